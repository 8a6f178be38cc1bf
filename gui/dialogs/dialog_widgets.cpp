/*
 * Builds the buttons the editing dialogs share, at positions the caller gives: skin picture
 * buttons for the transport, plain text buttons, and a close button that rejects the dialog. Each
 * button gets an object name, and its parent owns it under Qt's parent-child rule.
 */
#include "gui/dialogs/dialog_widgets.h"

#include <QDialog>
#include <QPushButton>
#include <QToolButton>

#include "gui/skin.h"
#include "gui/skin_metrics.h"

namespace dialogs {

QToolButton* TransportButton(QWidget* parent, const char* name, int picture, const char* hint,
                             int x, int y) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  button->setIcon(QIcon(app::skin::Picture(app::skin::kTransportPictures[picture])));
  button->setIconSize(QSize(app::skin::kTransportPictureSize, app::skin::kTransportPictureSize));
  button->setAutoRaise(true);
  button->setGeometry(x, y, 32, 30);
  return button;
}

QPushButton* DialogButton(QWidget* parent, const char* name, const char* caption, int x, int y) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(x, y, 90, 28);
  return button;
}

QToolButton* CloseButton(QDialog* dialog) {
  auto* button = new QToolButton(dialog);
  button->setObjectName("btnClose");
  button->setText("x");
  button->setToolTip("Close");
  button->setAccessibleName("Close");
  button->setAutoRaise(true);
  // Placed from the dialog's width at call time, so the dialog needs its final size before this
  // runs.
  button->setGeometry(dialog->width() - 34, 6, 28, 24);
  QObject::connect(button, &QToolButton::clicked, dialog, &QDialog::reject);
  return button;
}

}  // namespace dialogs
