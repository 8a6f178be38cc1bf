// Two desktop programs on one job list, as real processes on a private
// session bus (a dbus-daemon of the test's own) and the offscreen
// platform: the second hands the file on its command line (given relative
// to its own working folder) to the first and ends; the first adds it and
// saves it; the list file is a whole list every time it is read while both
// run.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/global_object.h"
#include "app/job_list_file.h"
#include "tests/gui/support/gui_harness.h"
#include "tests/support/fixtures.h"

namespace {}  // namespace

class TSingleInstanceTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir scratch_;
  QProcess bus_;
  QString address_;
  QProcess first_;

  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("SDL_AUDIODRIVER", "dummy");
    environment.insert("VVC_CONFIG_DIR", scratch_.filePath("config") + "/");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    return environment;
  }
  std::string ListFile() const { return scratch_.filePath("config/jobs.json").toStdString(); }

  // The list file when there is one; a file that is there must be a whole
  // list (it is replaced by a rename, never written in place).
  bool ListHolds(const std::string& source) {
    if (!std::filesystem::exists(ListFile())) return false;
    try {
      for (const app::TJob& job : app::ParseJobListJson(testsupport::ReadFile(ListFile())).Jobs)
        if (job.Record.FileName == source) return true;
    } catch (const std::exception& e) {
      qFatal("the list file is not a whole list while both programs run: %s", e.what());
    }
    return false;
  }

 private slots:
  void initTestCase() {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed (Debian package dbus)");
    bus_.start(daemon, {"--session", "--nofork", "--print-address=1"});
    QVERIFY(bus_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(bus_.canReadLine(), 30000);
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());
  }

  void cleanupTestCase() {
    if (first_.state() != QProcess::NotRunning) {
      first_.kill();
      first_.waitForFinished();
    }
    if (bus_.state() != QProcess::NotRunning) {
      bus_.kill();
      bus_.waitForFinished();
    }
  }

  void theSecondProgramHandsItsFileToTheFirst() {
    QDir().mkpath(scratch_.filePath("config"));
    first_.setProcessEnvironment(Environment());
    first_.setProcessChannelMode(QProcess::ForwardedChannels);
    first_.start(VVC_DESKTOP_PATH, {});
    QVERIFY(first_.waitForStarted());
    QDBusConnection bus = QDBusConnection::connectToBus(address_, "single-instance-test");
    QVERIFY(bus.isConnected());
    // Waits for the first program to offer its name (ctest's limit applies
    // to a program that never does).
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(app::kDesktopAppId).value(),
                             60000);

    const QFileInfo clip(QString::fromStdString(guitest::VideoClip3s()));
    QProcess second;
    second.setProcessEnvironment(Environment());
    second.setWorkingDirectory(clip.absolutePath());
    second.start(VVC_DESKTOP_PATH, {clip.fileName()});
    QVERIFY(second.waitForStarted());
    while (!second.waitForFinished(50)) ListHolds("");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first_.state(), QProcess::Running);
    // The first program has the file, by its whole path, in its saved list.
    const std::string source = clip.absoluteFilePath().toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(ListHolds(source), 60000);
    QVERIFY(!std::filesystem::exists(ListFile() + ".damaged"));
  }
};

QTEST_GUILESS_MAIN(TSingleInstanceTest)

#include "single_instance_test.moc"
