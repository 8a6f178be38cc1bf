// The desktop program's answer to the message-box seam: every message is a
// modal QMessageBox over the active window. A message from another thread is
// shown on the main thread while the caller waits.
#pragma once

#include "platform/message_box.h"

class QWidget;

namespace app {

// Installs the QMessageBox handler (tests install a scripted one instead).
void InstallMessageBoxDialogs();

// Shows one request in a QMessageBox over `parent` and returns the answer.
platform::MsgAnswer ShowMessageBoxDialog(const platform::MessageRequest& request, QWidget* parent);

}  // namespace app
