/*
 * Shows a platform message request as a modal QMessageBox and turns the clicked button back into a
 * platform answer. InstallMessageBoxDialogs registers a handler that runs ShowMessageBoxDialog
 * through CallInMainThread, with the active window as parent. The three helpers in the unnamed
 * namespace translate the icon, the button set and the result; any case they do not list falls
 * back to no icon, a lone Ok button and an Ok answer.
 */
#include "gui/message_box_dialog.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/main_thread.h"

namespace app {
namespace {

// MsgIcon::None breaks out of the switch, so it gets NoIcon.
QMessageBox::Icon ToIcon(platform::MsgIcon icon) {
  switch (icon) {
    case platform::MsgIcon::Information:
      return QMessageBox::Information;
    case platform::MsgIcon::Warning:
      return QMessageBox::Warning;
    case platform::MsgIcon::Error:
      return QMessageBox::Critical;
    case platform::MsgIcon::Question:
      return QMessageBox::Question;
    case platform::MsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// MsgButtons::Ok breaks out of the switch, so it gets the single Ok button.
QMessageBox::StandardButtons ToButtons(platform::MsgButtons buttons) {
  switch (buttons) {
    case platform::MsgButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case platform::MsgButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case platform::MsgButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case platform::MsgButtons::Ok:
      break;
  }
  return QMessageBox::Ok;
}

// exec returns the standard button that closed the box; Ok and any other code are reported as Ok.
platform::MsgAnswer ToAnswer(int button) {
  switch (button) {
    case QMessageBox::Yes:
      return platform::MsgAnswer::Yes;
    case QMessageBox::No:
      return platform::MsgAnswer::No;
    case QMessageBox::Cancel:
      return platform::MsgAnswer::Cancel;
    default:
      return platform::MsgAnswer::Ok;
  }
}

}  // namespace

platform::MsgAnswer ShowMessageBoxDialog(const platform::MessageRequest& request, QWidget* parent) {
  QMessageBox box(ToIcon(request.icon), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text), ToButtons(request.buttons), parent);
  box.setObjectName("MessageBox");
  // exec blocks in its own event loop until a button closes the box.
  return ToAnswer(box.exec());
}

void InstallMessageBoxDialogs() {
  platform::SetMessageBoxHandler([](const platform::MessageRequest& request) {
    platform::MsgAnswer answer = platform::MsgAnswer::Ok;
    // The lambda writes `answer` by reference, so the value returned is the dialog's only once
    // CallInMainThread has run the lambda; otherwise it stays Ok.
    platform::CallInMainThread(
        [&] { answer = ShowMessageBoxDialog(request, QApplication::activeWindow()); });
    return answer;
  });
}

}  // namespace app
