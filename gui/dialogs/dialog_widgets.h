// Pieces the editing dialogs build their forms from: the picture buttons of
// the transport, the text buttons, the close button, and the colours of the
// user-drawn seek and volume bars.
#pragma once

#include <QColor>

class QDialog;
class QPushButton;
class QToolButton;
class QWidget;

namespace dialogs {

// The bars' background, played part and rest: RGB(32, 75, 139),
// RGB(118, 152, 202) and RGB(36, 75, 123).
inline const QColor kBarBack{32, 75, 139};
inline const QColor kBarPlayed{118, 152, 202};
inline const QColor kBarRest{36, 75, 123};

// A 32 x 30 picture button with transport picture `picture` of the skin
// and `hint` as tool tip and accessible name.
QToolButton* TransportButton(QWidget* parent, const char* name, int picture, const char* hint,
                             int x, int y);
// A 90 x 28 text button.
QPushButton* DialogButton(QWidget* parent, const char* name, const char* caption, int x, int y);
// The close button at the top right corner (`btnClose`); it rejects.
QToolButton* CloseButton(QDialog* dialog);

}  // namespace dialogs
