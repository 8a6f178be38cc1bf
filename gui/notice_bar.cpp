/*
 * Builds a frame that starts hidden and is tinted pale yellow. It holds a word-wrapped plain-text
 * label, an action button and a close button. Show fills the text and caption, stores the
 * callback, then shows and raises the bar. Both Show and the close button emit VisibilityChanged,
 * so the owner can lay out its bars again either way.
 */
#include "gui/notice_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace app {

TNoticeBar::TNoticeBar(QWidget* parent, const QString& name) : QFrame(parent) {
  setObjectName(name);
  setFrameShape(QFrame::StyledPanel);
  // Without auto-fill, the Window colour set below would not be painted behind the children.
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(255, 250, 220));
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  label_ = new QLabel(this);
  label_->setObjectName(name + "Text");
  // Plain text makes characters such as < and & in a notice appear literally.
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  action_ = new QPushButton(this);
  action_->setObjectName(name + "Action");
  close_ = new QToolButton(this);
  close_->setObjectName(name + "Close");
  close_->setText(QStringLiteral("\u00d7"));
  close_->setToolTip("Close");
  close_->setAccessibleName("Close");
  close_->setAutoRaise(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 4, 4);
  layout->addWidget(label_, 1);
  layout->addWidget(action_, 0, Qt::AlignTop);
  layout->addWidget(close_, 0, Qt::AlignTop);
  connect(action_, &QPushButton::clicked, this, [this] {
    // run_ is empty when Show got no action, and calling an empty std::function throws.
    if (run_) run_();
  });
  connect(close_, &QToolButton::clicked, this, [this] {
    hide();
    emit VisibilityChanged();
  });
  // The bar stays hidden until Show is first called.
  hide();
}

void TNoticeBar::Show(const QString& text, const QString& actionCaption,
                      std::function<void()> action) {
  label_->setText(text);
  action_->setText(actionCaption);
  // An empty caption hides the button, but run_ is still replaced by the passed action.
  action_->setVisible(!actionCaption.isEmpty());
  run_ = std::move(action);
  show();
  // Raising puts the bar above any sibling widgets it overlaps.
  raise();
  emit VisibilityChanged();
}

QString TNoticeBar::Text() const {
  return label_->text();
}

}  // namespace app
