// What the application-wide exception display shows for an exception that
// reached the event loop: the text with a closing point and the icon.
#pragma once

#include <exception>
#include <string>

#include "platform/message_box.h"

namespace app {

// The message with "." appended when its last character sorts after ".".
std::string ExceptionDisplayText(const std::string& message);

struct TExceptionDisplay {
  std::string Text;
  platform::MsgIcon Icon = platform::MsgIcon::Error;
};
// An engine exception is shown with a warning icon, every other with an
// error icon.
TExceptionDisplay DescribeException(const std::exception& error);

// Shows the exception through the message seam with `caption` (the
// application title) and an OK button.
void ShowException(const std::exception& error, const std::string& caption);

}  // namespace app
