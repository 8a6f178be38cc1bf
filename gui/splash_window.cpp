/*
 * Shows a frameless splash picture until the main window appears. The constructor loads the skin
 * picture or draws a fallback. ShowNow sizes, centres and paints the window at once, then starts
 * the timer. Each Tick closes the splash once mainWindow_ is visible.
 */
#include "gui/splash_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/global_object.h"
#include "gui/skin.h"
#include "gui/skin_metrics.h"

namespace app {
namespace {

// Shown when the skin has no splash picture.
QPixmap BuiltInPicture() {
  // The fallback is painted at the skin's splash size, so the window has the same dimensions
  // either way.
  QPixmap picture(skin::kSplashWidth, skin::kSplashHeight);
  picture.fill(QColor(40, 70, 120));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPointSize(20);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(picture.rect(), Qt::AlignCenter, kProductTitle);
  return picture;
}

}  // namespace

TfrmSplash::TfrmSplash(QWidget* mainWindow)
    : QLabel(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), mainWindow_(mainWindow) {
  setObjectName("frmSplash");
  // Not deleted on close; the object stays with its owner.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Closing the main window ends the program even while the splash is up.
  setAttribute(Qt::WA_QuitOnClose, false);
  QPixmap picture = skin::Picture(skin::kSplashPicture);
  setPixmap(picture.isNull() ? BuiltInPicture() : picture);
  setAccessibleName(kProductTitle);
  timer_.setInterval(kSplashInterval);
  connect(&timer_, &QTimer::timeout, this, &TfrmSplash::Tick);
}

void TfrmSplash::ShowNow() {
  // Sized to the pixmap first, so the centring below uses the final rect.
  resize(pixmap().size());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  // repaint paints synchronously, so the picture appears even if the event loop is busy before it
  // next runs.
  repaint();
  timer_.start();
}

bool TfrmSplash::Tick() {
  // A null or still hidden main window keeps the timer running, so the check repeats every
  // kSplashInterval.
  if (mainWindow_ == nullptr || !mainWindow_->isVisible()) return false;
  timer_.stop();
  close();
  return true;
}

}  // namespace app
