// The about box: a fixed 340 x 187 dialog centred on the main window with
// the product title and version, a notice line with the current year, a
// link to the web site and "&Ok".
#pragma once

#include <QDialog>
#include <string>

class QLabel;

namespace app {

// The notice line for a year.
std::string AboutNoticeText(int year);

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* owner);

  // Fills the texts (title + version, notice of the current year, link) and
  // centres the box on its owner.
  void Prepare(const std::string& title, const std::string& version, const std::string& webSite);

  QLabel* lblTitle = nullptr;
  QLabel* lblNotice = nullptr;
  QLabel* lblWebSite = nullptr;
};

}  // namespace app
