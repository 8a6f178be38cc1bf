// The desktop program's application object: serves the main-thread
// dispatcher from the Qt event loop and shows every exception that reaches
// the event loop through the message seam (an engine exception with a
// warning icon, any other with an error icon, the application title as
// caption). A crash by signal is never caught.
#pragma once

#include <QApplication>
#include <string>

namespace app {

class TVeyApplication : public QApplication {
  Q_OBJECT

 public:
  TVeyApplication(int& argc, char** argv);
  ~TVeyApplication() override;

  bool notify(QObject* receiver, QEvent* event) override;

  // The caption of exception messages (the main window sets the product
  // title).
  void SetTitle(const std::string& title) { title_ = title; }
  const std::string& Title() const { return title_; }

 private:
  std::string title_;
};

}  // namespace app
