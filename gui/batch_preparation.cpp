#include "gui/batch_preparation.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "app/option_builder.h"
#include "gui/read_seam.h"

namespace app {
namespace {

// A preparation that ends this soon shows no dialog.
constexpr int kDialogDelayMs = 500;
// How often the waiting thread looks at the worker.
constexpr int kLookMs = 50;

TReadSeam& PreparationSeam() {
  static TReadSeam seam;
  return seam;
}

// What the worker and the waiting thread share.
struct TShared {
  std::atomic<int> Begun{0};  // jobs the worker has come to
  std::atomic<bool> Cancel{false};
  std::atomic<bool> Finished{false};
  // The frame-size question, asked once and answered by the window.
  std::mutex Mutex;
  std::condition_variable Answered;
  bool Asked = false;          // guarded by Mutex
  std::optional<bool> Answer;  // guarded by Mutex
};

}  // namespace

void SetPreparationProbeHook(std::function<void(const std::string& file)> hook) {
  PreparationSeam().Set(std::move(hook));
}

TPreparationResult PrepareOnWorker(QWidget* owner, media::TMediaConverter& converter,
                                   std::vector<TBatchJob> checked, TBatchOptions options) {
  auto shared = std::make_shared<TShared>();
  // Receives the question posted by the worker, in this thread.
  QObject receiver;
  const TAskQuestion ask = options.Ask ? options.Ask : TAskQuestion(AskThroughMessageSeam);
  options.Ask = [shared, ask, &receiver](const std::string& caption, const std::string& text) {
    std::unique_lock lock(shared->Mutex);
    if (!shared->Asked) {
      shared->Asked = true;
      QMetaObject::invokeMethod(
          &receiver,
          [shared, ask, caption, text] {
            const bool yes = ask(caption, text);
            {
              std::lock_guard answered(shared->Mutex);
              shared->Answer = yes;
            }
            shared->Answered.notify_all();
          },
          Qt::QueuedConnection);
    }
    shared->Answered.wait(lock, [&shared] { return shared->Answer.has_value(); });
    return *shared->Answer;
  };

  TPreparationResult result;
  const int count = static_cast<int>(checked.size());
  std::thread worker([&] {
    try {
      result.Plan = PrepareTasks(converter, checked, options, [&] {
        if (shared->Cancel.load()) return true;
        const int k = shared->Begun.fetch_add(1);
        if (k < count) PreparationSeam().Call(checked[static_cast<size_t>(k)].Record.FileName);
        return shared->Cancel.load();
      });
    } catch (...) {
      result.Error = std::current_exception();
    }
    shared->Finished.store(true);
  });

  // The worker is looked at every kLookMs; the loop ends when it has
  // finished, or when the dialog's time has come.
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  std::unique_ptr<QProgressDialog> dialog;
  bool looked = false;  // the loop was ended by the look, not from outside
  QTimer look;
  look.setInterval(kLookMs);
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (dialog && !shared->Cancel.load()) {
      const int done = std::min(shared->Begun.load(), count);
      dialog->setValue(done);
      dialog->setLabelText(QString::fromStdString(PreparationProgressText(done, count)));
    }
    if (shared->Finished.load() || (!dialog && clock.elapsed() >= kDialogDelayMs)) {
      looked = true;
      loop.quit();
    }
  });
  look.start();
  while (!shared->Finished.load()) {
    if (!dialog && clock.elapsed() >= kDialogDelayMs) {
      dialog = std::make_unique<QProgressDialog>(
          QString::fromStdString(PreparationProgressText(shared->Begun.load(), count)), "Cancel", 0,
          count, owner);
      dialog->setObjectName("dlgPreparing");
      dialog->setWindowTitle("Vey Video Converter");
      dialog->setMinimumWidth(380);
      dialog->setAutoClose(false);
      dialog->setAutoReset(false);
      dialog->setMinimumDuration(0);
      // The dialog hides itself on Cancel; it shows again until the
      // worker has stopped, so that the window stays out of reach.
      QObject::connect(dialog.get(), &QProgressDialog::canceled, &loop, [&] {
        shared->Cancel.store(true);
        dialog->setLabelText("Cancelling...");
        dialog->show();
      });
      dialog->setWindowModality(Qt::WindowModal);
      dialog->show();
    }
    looked = false;
    // Until the dialog shows, clicks and keys wait in the queue: the
    // window must not change the list or start again meanwhile.
    loop.exec(dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // Ended from outside (the program is quitting): stop before the next
    // file and keep serving the question, if one is on its way.
    if (!looked) shared->Cancel.store(true);
  }
  worker.join();
  return result;
}

}  // namespace app
