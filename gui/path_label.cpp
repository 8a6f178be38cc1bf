/*
 * Stores the whole path and, on SetPath, on a resize and on a font or style change, sets the shown
 * text again with ElidedPath at the current contents width. The tool tip always holds the
 * unshortened path.
 */
#include "gui/path_label.h"

#include <QEvent>
#include <QFontMetrics>

#include "gui/path_elision.h"

namespace app {

TPathLabel::TPathLabel(QWidget* parent) : QLabel(parent) {
  // A path is never markup, whatever characters its names hold.
  setTextFormat(Qt::PlainText);
}

void TPathLabel::SetPath(const QString& path) {
  path_ = path;
  setToolTip(path_);
  Fit();
}

void TPathLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void TPathLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Fit();
}

void TPathLabel::Fit() {
  setText(ElidedPath(fontMetrics(), path_, contentsRect().width()));
}

}  // namespace app
