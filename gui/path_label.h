// A label for a file path that may be wider than the label, fitted with
// ElidedPath (folders give way first, the file name stays whole while it
// fits); the tool tip holds the whole path. The shown text is fitted again
// whenever the label's width or font changes.
#pragma once

#include <QLabel>
#include <QString>

namespace app {

class TPathLabel : public QLabel {
 public:
  explicit TPathLabel(QWidget* parent);
  // The whole path (empty: nothing shown, no tool tip).
  void SetPath(const QString& path);
  const QString& Path() const { return path_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Fit();

  QString path_;
};

}  // namespace app
