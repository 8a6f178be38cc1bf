// The hidden log's relay: workers hand their lines over without waiting for
// the window's thread, each thread's lines arrive in their order and none
// is lost; on the window's thread a line shows at once, after the lines
// still waiting; after Detach, or once the relay is gone, nothing shows.
#include "gui/log_relay.h"

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gui/gui_application.h"

namespace {

// Every shown line, split from the relay's batches.
struct TShown {
  std::vector<std::string> Lines;
  int Batches = 0;
  void Add(const std::string& lines) {
    ++Batches;
    size_t from = 0;
    for (size_t at; (at = lines.find('\n', from)) != std::string::npos; from = at + 1)
      Lines.push_back(lines.substr(from, at - from));
    Lines.push_back(lines.substr(from));
  }
};

}  // namespace

class TLogRelayTest : public QObject {
  Q_OBJECT

 private slots:
  void workersNeverWaitForTheWindowAndEveryLineArrivesInItsThreadsOrder() {
    TShown shown;
    auto relay = app::TLogRelay::Create([&shown](const std::string& lines) { shown.Add(lines); });
    constexpr int kThreads = 4, kLines = 2000;
    // The window's thread serves nothing until every worker has finished:
    // a worker that waited for it would never finish.
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
      workers.emplace_back([&relay, t] {
        for (int i = 0; i < kLines; ++i) relay->Post(std::to_string(t) + ":" + std::to_string(i));
      });
    for (std::thread& worker : workers) worker.join();
    QVERIFY(shown.Lines.empty());

    relay->Post("window");  // the waiting lines first, then this one
    QCOMPARE(shown.Lines.size(), size_t{kThreads * kLines + 1});
    QCOMPARE(shown.Lines.back(), std::string("window"));
    std::vector<int> next(kThreads, 0);
    for (size_t k = 0; k + 1 < shown.Lines.size(); ++k) {
      const std::string& line = shown.Lines[k];
      const int t = std::stoi(line.substr(0, line.find(':')));
      QCOMPARE(std::stoi(line.substr(line.find(':') + 1)), next[static_cast<size_t>(t)]++);
    }
    // The wake-ups posted meanwhile find nothing more to show.
    const int batches = shown.Batches;
    QCoreApplication::processEvents();
    QCOMPARE(shown.Batches, batches);
  }

  void aWorkersLineShowsOnTheNextTurnOfTheEventLoop() {
    TShown shown;
    auto relay = app::TLogRelay::Create([&shown](const std::string& lines) { shown.Add(lines); });
    std::thread([&relay] { relay->Post("from a worker"); }).join();
    QVERIFY(shown.Lines.empty());
    QTRY_COMPARE(shown.Lines, std::vector<std::string>{"from a worker"});
  }

  void afterDetachOrOnceGoneNothingShows() {
    TShown shown;
    auto relay = app::TLogRelay::Create([&shown](const std::string& lines) { shown.Add(lines); });
    std::thread([&relay] { relay->Post("waiting"); }).join();
    relay->Detach();
    relay->Post("on the window's thread");
    std::thread([&relay] { relay->Post("later"); }).join();
    QCoreApplication::processEvents();
    QVERIFY(shown.Lines.empty());

    // A wake-up on its way when the relay goes does nothing.
    auto gone = app::TLogRelay::Create([&shown](const std::string& lines) { shown.Add(lines); });
    std::thread([&gone] { gone->Post("posted"); }).join();
    gone.reset();
    QCoreApplication::processEvents();
    QVERIFY(shown.Lines.empty());
  }
};

int main(int argc, char** argv) {
  app::TVeyApplication application(argc, argv);
  TLogRelayTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "log_relay_test.moc"
