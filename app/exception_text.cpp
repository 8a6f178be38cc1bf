/*
 * Turns an exception into the text and icon of the application's message box and shows it.
 */
#include "app/exception_text.h"

#include "media/engine/engine_exception.h"

namespace app {

std::string ExceptionDisplayText(const std::string& message) {
  // A last byte above '.' gets a point, including bytes of multi-byte characters. A text ending in
  // '.', ' ', '!' or ')' is left as it is, as is an empty one.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

TExceptionDisplay DescribeException(const std::exception& error) {
  TExceptionDisplay display;
  display.Text = ExceptionDisplayText(error.what());
  // Types derived from the engine exception also match the cast and get the warning icon.
  display.Icon = dynamic_cast<const media::EngineException*>(&error) != nullptr
                     ? platform::MsgIcon::Warning
                     : platform::MsgIcon::Error;
  return display;
}

void ShowException(const std::exception& error, const std::string& caption) {
  const TExceptionDisplay display = DescribeException(error);
  platform::ShowMessage(caption, display.Text, display.Icon, platform::MsgButtons::Ok);
}

}  // namespace app
