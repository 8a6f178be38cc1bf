// A bar of news inside a window (no box to click away): a few lines of
// text, an optional action button ("Open folder") and a close button. The
// main window shows the files an Add skipped, the end of a batch and the
// snapshot that was written in bars like this over the foot of its job
// list; each new notice replaces the bar's text.
#pragma once

#include <QFrame>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace app {

class TNoticeBar : public QFrame {
  Q_OBJECT

 public:
  // `name` is the bar's object name; its buttons are named name + "Action"
  // and name + "Close".
  TNoticeBar(QWidget* parent, const QString& name);

  // Shows `text`; with an action caption, the action button runs `action`.
  void Show(const QString& text, const QString& actionCaption = {},
            std::function<void()> action = {});
  QString Text() const;
  QPushButton* ActionButton() const { return action_; }
  QToolButton* CloseButton() const { return close_; }

 signals:
  // Shown or closed: the owner places its bars again.
  void VisibilityChanged();

 private:
  QLabel* label_ = nullptr;
  QPushButton* action_ = nullptr;
  QToolButton* close_ = nullptr;
  std::function<void()> run_;
};

}  // namespace app
