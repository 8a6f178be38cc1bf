// The program's own answers to the seams: message requests become modal
// QMessageBoxes with the request's caption, text, icon and buttons, and the
// pressed button comes back as the answer, also for a request made on a
// worker thread (shown on the main thread while the worker waits). The open
// dialog's filter text lists the job list's filters in Qt's form.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "gui/file_choice.h"
#include "gui/gui_application.h"
#include "gui/message_box_dialog.h"
#include "platform/message_box.h"

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// Holds what PressWhenShown read off the box before it pressed, so the test can compare it after
// ShowMessage has returned; the icon starts as NoIcon and the buttons empty, so a record that was
// never filled does not match any row's expected values.
struct TSeenBox {
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Once the next modal box is up: records it and presses `press`.
void PressWhenShown(QMessageBox::StandardButton press, TSeenBox* seen) {
  // A zero-delay timer fires on the next turn of the event loop, so it runs inside the loop that
  // keeps the modal box up while ShowMessage is still waiting for an answer.
  QTimer::singleShot(0, [press, seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      // Re-arming itself keeps it polling once per loop turn until a QMessageBox is the active
      // modal widget.
      PressWhenShown(press, seen);  // not up yet: look again on the next turn
      return;
    }
    // Every field is read before the click, because the click closes the box and ends
    // ShowMessage's wait.
    seen->caption = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    seen->buttons = box->standardButtons();
    box->button(press)->click();
  });
}

}  // namespace

class TSeamsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test starts with the QMessageBox-based handler installed, and cleanup removes it again so
  // that no later code meets a real box.
  void init() { app::InstallMessageBoxDialogs(); }
  void cleanup() { platform::SetMessageBoxHandler(nullptr); }

  // Each row pairs a platform icon and button set with the Qt icon and buttons the box must show,
  // the Qt button to press and the answer expected back. For example, Error with OkCancel must
  // show Critical with Ok and Cancel, and pressing Cancel must answer Cancel.
  void messageBoxesShowTheRequestAndReturnThePressedButton_data() {
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("shownIcon");
    QTest::addColumn<int>("shownButtons");
    QTest::newRow("question, No") << int(MsgIcon::Question) << int(MsgButtons::YesNo)
                                  << int(QMessageBox::No) << int(MsgAnswer::No)
                                  << int(QMessageBox::Question)
                                  << int(QMessageBox::Yes | QMessageBox::No);
    QTest::newRow("warning, Ok") << int(MsgIcon::Warning) << int(MsgButtons::Ok)
                                 << int(QMessageBox::Ok) << int(MsgAnswer::Ok)
                                 << int(QMessageBox::Warning) << int(QMessageBox::Ok);
    QTest::newRow("error, Cancel")
        << int(MsgIcon::Error) << int(MsgButtons::OkCancel) << int(QMessageBox::Cancel)
        << int(MsgAnswer::Cancel) << int(QMessageBox::Critical)
        << int(QMessageBox::Ok | QMessageBox::Cancel);
    QTest::newRow("information, Yes of three")
        << int(MsgIcon::Information) << int(MsgButtons::YesNoCancel) << int(QMessageBox::Yes)
        << int(MsgAnswer::Yes) << int(QMessageBox::Information)
        << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  }

  void messageBoxesShowTheRequestAndReturnThePressedButton() {
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(int, answer);
    QFETCH(int, shownIcon);
    QFETCH(int, shownButtons);
    TSeenBox seen;
    // Armed before the call, because ShowMessage does not return until a button has been pressed.
    PressWhenShown(QMessageBox::StandardButton(press), &seen);
    const MsgAnswer got = platform::ShowMessage("Warning", "Do you really want to exit?",
                                                MsgIcon(icon), MsgButtons(buttons));
    QCOMPARE(int(got), answer);
    QCOMPARE(seen.caption, QString("Warning"));
    QCOMPARE(seen.text, QString("Do you really want to exit?"));
    QCOMPARE(int(seen.icon), shownIcon);
    QCOMPARE(int(seen.buttons), shownButtons);
  }

  void aWorkerThreadsMessageIsShownOnTheMainThread() {
    TSeenBox seen;
    PressWhenShown(QMessageBox::No, &seen);
    // -1 marks that no answer has come yet; the wait below ends once the worker's ShowMessage has
    // stored its result.
    std::atomic<int> answer{-1};
    std::thread worker([&] {
      answer = int(
          platform::ShowMessage("Warning", "from a worker", MsgIcon::Question, MsgButtons::YesNo));
    });
    // QTRY_VERIFY_WITH_TIMEOUT processes events while it polls, for up to 30 seconds, so the main
    // thread can show the box and run the pressing timer while the worker is blocked.
    QTRY_VERIFY_WITH_TIMEOUT(answer.load() >= 0, 30000);
    // Joined only after the answer is in, so the thread has finished with the captured locals
    // before they go.
    worker.join();
    QCOMPARE(answer.load(), int(MsgAnswer::No));
    QCOMPARE(seen.text, QString("from a worker"));
  }

  void openDialogFiltersInQtForm() {
    const QString filters = QString::fromStdString(app::OpenDialogFilterText());
    // Qt separates filters with ";;" and writes each filter's patterns space-separated in
    // parentheses after its label. Entry 4 shows the label keeping its own comma list, with Qt's
    // list added after it.
    const QStringList entries = filters.split(";;");
    QCOMPARE(entries.size(), 36);
    QVERIFY(entries[0].startsWith("All Supported Video Formats (*.AVI *.AVM *.ASF "));
    QVERIFY(entries[0].endsWith(" *.SWF)"));
    QCOMPARE(entries[4], QString("MPEG files (*.mpg,*.mpeg) (*.mpg *.mpeg)"));
    QCOMPARE(entries.last(), QString("All files (*.*) (*.*)"));
    // The separate first-filter call must give back exactly the first entry of the full text.
    QCOMPARE(QString::fromStdString(app::FirstOpenDialogFilter()), entries[0]);
  }
};

int main(int argc, char** argv) {
  // The application object must exist before any widget, and it provides the event loop that the
  // boxes and timers run on.
  app::TVeyApplication application(argc, argv);
  TSeamsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "seams_test.moc"
