// TRectTracker: a rubber-band rectangle over other controls. The user
// resizes it by its eight handles and moves it by its inside; its own
// geometry in the parent is the rectangle. It draws only a dotted frame and
// the handles, white over whatever lies beneath, and lets the rest show
// through. An optional companion control (AcControl) is kept 5 pixels
// inside it. The arithmetic lives in rect_tracker_geometry.h.
//
// User-interface thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/rect_tracker_geometry.h"

namespace dialogs {

class TRectTracker;

// The track rectangle (the inner rectangle in the parent's coordinates).
using TTrackerEvent = std::function<void(TRectTracker* sender, const TTrackerRect& trackRect)>;
using TTrackerMouseEvent = std::function<void(TRectTracker* sender, Qt::MouseButtons buttons,
                                              Qt::KeyboardModifiers modifiers, int x, int y)>;

class TRectTracker : public QWidget {
  Q_OBJECT

 public:
  explicit TRectTracker(QWidget* parent = nullptr);

  TTrackerRect GetTrackRect() const;
  int HitTest(int x, int y) const { return TrackerHitTest(x, y, width(), height()); }
  QWidget* AcControl() const { return acControl_; }
  // Assigning the tracker itself clears it; otherwise the tracker moves so
  // that the control sits 5 pixels inside it.
  void SetAcControl(QWidget* control);
  TTrackerBounds Bounds() const { return {x(), y(), width(), height()}; }
  void SetBounds(const TTrackerBounds& bounds);
  // The cursor the last mouse move chose (a press can tell a move from a
  // resize by it).
  TTrackerCursor TrackerCursor() const { return cursor_; }
  int DragZone() const { return zone_; }

  TTrackerEvent OnChange;
  TTrackerMouseEvent OnMouseDown;
  TTrackerMouseEvent OnMouseMove;
  TTrackerMouseEvent OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Follow();  // the companion follows the tracker
  void SetTrackerCursor(TTrackerCursor cursor);

  int anchorX_ = -1, anchorY_ = -1;
  int zone_ = kTrackerIdle;
  TTrackerBounds pressed_;
  TTrackerCursor cursor_ = tcDefault;
  QPointer<QWidget> acControl_;  // becomes null when the control is destroyed
  bool adjusting_ = false;
};

}  // namespace dialogs
