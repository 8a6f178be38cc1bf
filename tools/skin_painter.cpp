// Draws the skin pictures of the desktop program into a folder (the build
// puts them in bin/resources/skin/, the install in share/): the splash, the
// empty job list's background, the toolbar, transport and format list
// pictures and the program icon. Every picture is our own drawing, at the
// sizes of app/skin_metrics.h; no maker's or device's logo.
//
// Usage: vvc_skin_painter <folder>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>

#include "app/format_catalogue.h"
#include "gui/skin_metrics.h"

namespace {

namespace skin = app::skin;

using Draw = std::function<void(QPainter&, const QRectF&)>;

// Every picture starts from this helper: a premultiplied ARGB image cleared to `background`
// (transparent unless the caller passes a colour), with antialiasing on, and the draw callback
// gets the whole image as its rectangle with the origin at the top left.
QImage Paint(int width, int height, const Draw& draw, QColor background = Qt::transparent) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter, QRectF(0, 0, width, height));
  return image;
}

// QImage::save picks the file format from the suffix of `name`, so the suffix in the skin names
// decides PNG, BMP or JPEG. A failed write is reported on stderr and returns false without
// stopping the run; main keeps going and only the exit code records it.
bool Save(const QDir& folder, const QString& name, const QImage& image) {
  const QString path = folder.filePath(name);
  // BMP and JPEG keep no transparency: flatten them on white.
  QImage out = image;
  if (name.endsWith(".bmp") || name.endsWith(".jpg"))
    out = image.convertToFormat(QImage::Format_RGB888);
  if (!out.save(path)) {
    std::fprintf(stderr, "vvc_skin_painter: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// --- Shapes shared by several pictures -------------------------------------

void FilmStrip(QPainter& p, const QRectF& r, QColor body, QColor holes) {
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  // Corner radius scales with width, so the strip keeps its look from a small icon to the large
  // job list picture.
  p.drawRoundedRect(r, r.width() * 0.08, r.width() * 0.08);
  p.setBrush(holes);
  const int count = 4;
  // Four holes per side, each one eighth of the height and spaced two hole heights apart; for a
  // height of 40 the hole is 5 and the tops fall at 2.5, 12.5, 22.5 and 32.5, leaving equal 2.5
  // margins at top and bottom.
  const double hole = r.height() / (count * 2.0);
  for (int i = 0; i < count; ++i) {
    const double y = r.top() + hole * 0.5 + i * hole * 2;
    p.drawRect(QRectF(r.left() + r.width() * 0.08, y, r.width() * 0.14, hole));
    // The right hole starts at 22% in from the right and is 14% wide, so it ends 8% from the right
    // edge, mirroring the left hole.
    p.drawRect(QRectF(r.right() - r.width() * 0.22, y, r.width() * 0.14, hole));
  }
}

// Fills a triangle whose apex sits at the middle of the right edge. It leaves the painter with no
// pen and `colour` as brush, which later drawing inherits.
void PlayTriangle(QPainter& p, const QRectF& r, QColor colour) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right(), r.center().y());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(path);
}

void Speaker(QPainter& p, const QRectF& r, QColor colour) {
  QPainterPath path;
  const double w = r.width(), h = r.height();
  // Six points outline a box from 10% to 30% of the width and a cone widening to 55%; the right
  // 45% stays empty for the sound waves or the cross that callers add.
  path.moveTo(r.left() + w * 0.10, r.top() + h * 0.36);
  path.lineTo(r.left() + w * 0.30, r.top() + h * 0.36);
  path.lineTo(r.left() + w * 0.55, r.top() + h * 0.12);
  path.lineTo(r.left() + w * 0.55, r.top() + h * 0.88);
  path.lineTo(r.left() + w * 0.30, r.top() + h * 0.64);
  path.lineTo(r.left() + w * 0.10, r.top() + h * 0.64);
  path.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(path);
}

void MusicNote(QPainter& p, const QRectF& r, QColor colour) {
  // The pen is 10% of the width and the brush is the same colour, so the note head is filled and
  // the stem and flag are thick strokes.
  p.setPen(QPen(colour, r.width() * 0.1));
  p.setBrush(colour);
  const double w = r.width(), h = r.height();
  p.drawEllipse(QRectF(r.left() + w * 0.15, r.top() + h * 0.62, w * 0.32, h * 0.24));
  p.drawLine(QPointF(r.left() + w * 0.45, r.top() + h * 0.72),
             QPointF(r.left() + w * 0.45, r.top() + h * 0.14));
  p.drawLine(QPointF(r.left() + w * 0.45, r.top() + h * 0.14),
             QPointF(r.left() + w * 0.80, r.top() + h * 0.28));
}

// --- Category icons ---------------------------------------------------------

enum class Kind { Player, Phone, Screen, Console, Disc, Film, Audio, Web };

Kind CategoryKind(int code) {
  // One entry per category code, read directly by index, so `code` must lie in [0,
  // kFormatCategoryCount). If the count grows beyond the 34 initialisers written here, the extra
  // entries are value-initialised to Kind::Player; more initialisers than the count fails to
  // compile.
  static const Kind kinds[app::kFormatCategoryCount] = {
      Kind::Player,  Kind::Phone,   Kind::Screen, Kind::Phone,  Kind::Console, Kind::Console,
      Kind::Player,  Kind::Player,  Kind::Player, Kind::Player, Kind::Player,  Kind::Player,
      Kind::Console, Kind::Console, Kind::Phone,  Kind::Phone,  Kind::Phone,   Kind::Phone,
      Kind::Film,    Kind::Web,     Kind::Player, Kind::Screen, Kind::Disc,    Kind::Disc,
      Kind::Disc,    Kind::Film,    Kind::Film,   Kind::Audio,  Kind::Film,    Kind::Phone,
      Kind::Web,     Kind::Film,    Kind::Film,   Kind::Audio};
  return kinds[code];
}

void CategoryIcon(QPainter& p, const QRectF& r, int code) {
  // Hue steps by 47 degrees per code and wraps at 360, so neighbouring codes differ in colour; for
  // example code 8 gives 376 % 360 = 16.
  const QColor base = QColor::fromHsv((code * 47) % 360, 150, 200);
  p.setPen(QPen(base.darker(140), 1));
  p.setBrush(base);
  // Half-pixel inset keeps the 1-pixel border on pixel centres so it is not clipped at the image
  // edge.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  const QColor ink = Qt::white;
  const QRectF in = r.adjusted(4, 4, -4, -4);
  p.setPen(QPen(ink, 1.4));
  // No brush here, so every shape below is a white outline, except Film and Audio, whose helpers
  // set their own brush.
  p.setBrush(Qt::NoBrush);
  switch (CategoryKind(code)) {
    case Kind::Player:
      p.drawRoundedRect(in.adjusted(1.5, 0, -1.5, 0), 2, 2);
      p.drawRect(QRectF(in.left() + 3.5, in.top() + 2, in.width() - 7, in.height() * 0.4));
      p.drawEllipse(QPointF(in.center().x(), in.bottom() - 3.2), 1.8, 1.8);
      break;
    case Kind::Phone:
      p.drawRoundedRect(in.adjusted(2.5, -0.5, -2.5, 0.5), 1.5, 1.5);
      p.drawLine(QPointF(in.center().x() - 1, in.bottom() - 1.5),
                 QPointF(in.center().x() + 1, in.bottom() - 1.5));
      break;
    case Kind::Screen:
      p.drawRect(in.adjusted(0, 0, 0, -3));
      p.drawLine(QPointF(in.center().x(), in.bottom() - 3), QPointF(in.center().x(), in.bottom()));
      p.drawLine(QPointF(in.left() + 3, in.bottom()), QPointF(in.right() - 3, in.bottom()));
      break;
    case Kind::Console:
      p.drawRoundedRect(in.adjusted(0, 2.5, 0, -2.5), 3, 3);
      p.drawLine(QPointF(in.left() + 2.5, in.center().y()),
                 QPointF(in.left() + 5.5, in.center().y()));
      p.drawLine(QPointF(in.left() + 4, in.center().y() - 1.5),
                 QPointF(in.left() + 4, in.center().y() + 1.5));
      p.drawPoint(QPointF(in.right() - 3, in.center().y()));
      break;
    case Kind::Disc:
      p.drawEllipse(in);
      p.drawEllipse(in.center(), 1.6, 1.6);
      break;
    case Kind::Film:
      // The holes are drawn in the badge colour, so on the white strip they read as cut-outs.
      FilmStrip(p, in.adjusted(1.5, 0, -1.5, 0), ink, base);
      break;
    case Kind::Audio:
      MusicNote(p, in, ink);
      break;
    case Kind::Web:
      p.drawEllipse(in);
      p.drawEllipse(
          QRectF(in.center().x() - in.width() * 0.22, in.top(), in.width() * 0.44, in.height()));
      p.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
      break;
  }
}

// --- Buttons ----------------------------------------------------------------

void RoundBadge(QPainter& p, const QRectF& r, QColor colour) {
  // Vertical gradient, lighter at the top and darker at the bottom, gives the badge a raised look.
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, colour.lighter(130));
  g.setColorAt(1, colour.darker(115));
  p.setPen(QPen(colour.darker(150), 1));
  p.setBrush(g);
  // Inset by one pixel so the 1-pixel outline stays inside the image.
  p.drawEllipse(r.adjusted(1, 1, -1, -1));
}

// The horizontal bar is always drawn and the vertical one only when `plus` is true. Only the pen
// is changed, so the caller's brush survives.
void PlusMinus(QPainter& p, const QRectF& r, bool plus, QColor colour, double width) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
  if (plus) p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
}

void Gear(QPainter& p, const QRectF& r, QColor colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const QPointF c = r.center();
  const double outer = r.width() * 0.5, inner = r.width() * 0.36;
  QPainterPath path;
  // Sixteen points at 22.5-degree steps alternate between the outer radius (half the width) and
  // the inner one (0.36), giving eight teeth.
  for (int i = 0; i < 16; ++i) {
    const double a = i * M_PI / 8;
    const double rad = (i % 2 == 0) ? outer : inner;
    const QPointF pt(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a));
    if (i == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  path.closeSubpath();
  path.addEllipse(c, r.width() * 0.14, r.width() * 0.14);
  // The centre circle is part of the same path, and odd-even filling leaves it unpainted as the
  // gear's hole.
  path.setFillRule(Qt::OddEvenFill);
  p.drawPath(path);
}

// `index` follows the order of skin::kToolbarPictures as main loops over it, 0 to 6; any other
// index draws nothing.
void ToolbarPicture(QPainter& p, const QRectF& r, int index) {
  const QRectF in = r.adjusted(4, 4, -4, -4);
  switch (index) {
    case 0:  // add
      // The strip gives up 9 pixels on the right so the 16-pixel badge in the bottom right corner
      // overlaps it only partly.
      FilmStrip(p, r.adjusted(3, 2, -9, -2), QColor(70, 110, 170), Qt::white);
      RoundBadge(p, QRectF(r.right() - 16, r.bottom() - 16, 16, 16), QColor(60, 170, 70));
      // The 8-pixel sign sits 4 pixels inside the 16-pixel badge, so it is centred on it.
      PlusMinus(p, QRectF(r.right() - 12, r.bottom() - 12, 8, 8), true, Qt::white, 2);
      break;
    case 1:  // remove
      FilmStrip(p, r.adjusted(3, 2, -9, -2), QColor(70, 110, 170), Qt::white);
      RoundBadge(p, QRectF(r.right() - 16, r.bottom() - 16, 16, 16), QColor(200, 60, 50));
      PlusMinus(p, QRectF(r.right() - 12, r.bottom() - 12, 8, 8), false, Qt::white, 2);
      break;
    case 2: {  // clear
      p.setPen(QPen(QColor(90, 90, 100), 2));
      p.setBrush(QColor(235, 235, 240));
      p.drawRect(in.adjusted(3, 4, -3, 0));
      p.drawLine(QPointF(in.left(), in.top() + 3), QPointF(in.right(), in.top() + 3));
      p.drawLine(QPointF(in.center().x() - 3, in.top()), QPointF(in.center().x() + 3, in.top()));
      // Three slats 4 pixels apart, centred on the can, run from below the lid to 3 pixels above
      // the bottom.
      for (int i = -1; i <= 1; ++i)
        p.drawLine(QPointF(in.center().x() + i * 4, in.top() + 8),
                   QPointF(in.center().x() + i * 4, in.bottom() - 3));
      break;
    }
    case 3: {  // edit
      // save/translate/rotate draws the pencil around the origin turned 45 degrees; restore keeps
      // the rotation from leaking into later pictures drawn with other painters' state.
      p.save();
      p.translate(r.center());
      p.rotate(45);
      p.setPen(QPen(QColor(120, 80, 20), 1));
      p.setBrush(QColor(240, 180, 60));
      // The body spans y -13 to 7 and the tip 7 to 13, so the pencil is 26 long and centred on the
      // picture.
      p.drawRect(QRectF(-4, -13, 8, 20));
      p.setBrush(QColor(250, 220, 180));
      QPainterPath tip;
      tip.moveTo(-4, 7);
      tip.lineTo(4, 7);
      tip.lineTo(0, 13);
      tip.closeSubpath();
      p.drawPath(tip);
      p.restore();
      break;
    }
    case 4:  // settings
      Gear(p, in, QColor(90, 100, 120));
      break;
    case 5:  // start
      RoundBadge(p, r, QColor(50, 160, 70));
      PlayTriangle(p, QRectF(r.left() + 12, r.top() + 9, 12, 14), Qt::white);
      break;
    case 6: {  // exit
      RoundBadge(p, r, QColor(190, 60, 50));
      p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      // Qt arc angles are in sixteenths of a degree, counted anticlockwise from three o'clock:
      // starting at 120 and sweeping 300 ends at 60, leaving a 60-degree gap at the top where the
      // stem of the power sign passes.
      p.drawArc(in.adjusted(4, 4, -4, -4), 120 * 16, 300 * 16);
      p.drawLine(QPointF(r.center().x(), r.top() + 7), QPointF(r.center().x(), r.center().y()));
      break;
    }
  }
}

void TransportPicture(QPainter& p, const QRectF& r, int index) {
  const QColor ink(50, 60, 80);
  const QRectF in = r.adjusted(5, 5, -5, -5);
  // No pen and the ink brush are set once, so the plain rectangles of pause, stop and the bars
  // come out filled.
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  switch (index) {
    case 0:  // play
      PlayTriangle(p, in.adjusted(2, 0, 0, 0), ink);
      break;
    case 1:  // pause
      // Two 4.5-wide bars, each inset 1 pixel from the inner rectangle's sides.
      p.drawRect(QRectF(in.left() + 1, in.top(), 4.5, in.height()));
      p.drawRect(QRectF(in.right() - 5.5, in.top(), 4.5, in.height()));
      break;
    case 2:  // stop
      p.drawRect(in.adjusted(1, 1, -1, -1));
      break;
    case 3:  // previous
      p.drawRect(QRectF(in.left(), in.top(), 2.5, in.height()));
      // Translate, mirror and translate back flips the picture about the image centre, so the play
      // triangle points left. The bar above is drawn before the flip and stays on the left.
      p.save();
      p.translate(r.center());
      p.scale(-1, 1);
      p.translate(-r.center());
      // Before mirroring the triangle spans in.left to in.right - 3; mirrored about the same
      // centre it spans in.left + 3 to in.right, leaving 0.5 pixel between its apex and the
      // 2.5-wide bar.
      PlayTriangle(p, in.adjusted(0, 0, -3, 0), ink);
      p.restore();
      break;
    case 4:  // next
      PlayTriangle(p, in.adjusted(0, 0, -3, 0), ink);
      // Same geometry as previous without the flip: the triangle ends 3 pixels short of the right
      // edge and the bar fills the last 2.5.
      p.drawRect(QRectF(in.right() - 2.5, in.top(), 2.5, in.height()));
      break;
    case 5: {  // snapshot
      p.drawRoundedRect(QRectF(in.left() - 1, in.top() + 3, in.width() + 2, in.height() - 3), 2, 2);
      p.drawRect(QRectF(in.center().x() - 3, in.top() + 1, 6, 3));
      p.setBrush(Qt::white);
      // The white lens is drawn over the dark camera body, slightly below centre.
      p.drawEllipse(QPointF(in.center().x(), in.center().y() + 1.5), 3.5, 3.5);
      break;
    }
    case 6:  // sound on
      Speaker(p, r.adjusted(1, 2, -1, -2), ink);
      p.setPen(QPen(ink, 1.6));
      p.setBrush(Qt::NoBrush);
      // Both arcs sweep from -50 to +50 degrees around three o'clock, drawing the sound waves to
      // the right of the speaker.
      p.drawArc(QRectF(r.left() + 8, r.top() + 7, 10, 10), -50 * 16, 100 * 16);
      p.drawArc(QRectF(r.left() + 6, r.top() + 4, 16, 16), -50 * 16, 100 * 16);
      break;
    case 7:  // muted
      Speaker(p, r.adjusted(1, 2, -1, -2), ink);
      // Red round-capped cross in the space to the right of the speaker, 6 pixels on each side.
      p.setPen(QPen(QColor(200, 50, 40), 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(r.left() + 15, r.top() + 9), QPointF(r.left() + 21, r.top() + 15));
      p.drawLine(QPointF(r.left() + 21, r.top() + 9), QPointF(r.left() + 15, r.top() + 15));
      break;
  }
}

// --- Large pictures ---------------------------------------------------------

// Watermark list icons: a letter T on a page (text), a landscape (picture).
void WaterMarkListPicture(QPainter& p, const QRectF& r, int index) {
  const QRectF page = r.adjusted(1.5, 1.5, -1.5, -1.5);
  p.setPen(QPen(QColor(70, 95, 140), 1));
  p.setBrush(index == 0 ? QColor(255, 255, 255) : QColor(200, 225, 250));
  p.drawRoundedRect(page, 2, 2);
  // Index 0 is the text page: a crossbar and a centred stem drawn as filled bars, and the function
  // returns before the landscape code.
  if (index == 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 70, 130));
    p.drawRect(QRectF(r.left() + 4, r.top() + 4, r.width() - 8, 2));
    p.drawRect(QRectF(r.center().x() - 1, r.top() + 4, 2, r.height() - 8));
    return;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(240, 180, 40));
  // Sun in the top right corner of the page, then a two-peaked hill path filled green over the
  // light blue page.
  p.drawEllipse(QPointF(page.right() - 4, page.top() + 4), 2, 2);
  QPainterPath hills;
  hills.moveTo(page.left() + 1, page.bottom() - 1);
  hills.lineTo(page.left() + 5, page.top() + 6);
  hills.lineTo(page.left() + 8, page.bottom() - 4);
  hills.lineTo(page.right() - 3, page.top() + 8);
  hills.lineTo(page.right() - 1, page.bottom() - 1);
  hills.closeSubpath();
  p.setBrush(QColor(60, 140, 70));
  p.drawPath(hills);
}

void ProgramIcon(QPainter& p, const QRectF& r) {
  // Coordinates below are written for a 64-unit grid and scaled by `s`; for the 96-pixel icon in
  // the splash s is 1.5, so the corner radius becomes 18.
  const double s = r.width() / 64.0;
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, QColor(52, 120, 210));
  g.setColorAt(1, QColor(28, 60, 130));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(r.adjusted(2 * s, 2 * s, -2 * s, -2 * s), 12 * s, 12 * s);
  FilmStrip(p, QRectF(r.left() + 10 * s, r.top() + 12 * s, 22 * s, 40 * s), Qt::white,
            QColor(40, 90, 170));
  QPainterPath arrow;
  // Seven points trace an arrow pointing right: a shaft from 36 to 44 and a head reaching 56,
  // placed to the right of the film strip.
  arrow.moveTo(r.left() + 36 * s, r.top() + 26 * s);
  arrow.lineTo(r.left() + 44 * s, r.top() + 26 * s);
  arrow.lineTo(r.left() + 44 * s, r.top() + 18 * s);
  arrow.lineTo(r.left() + 56 * s, r.top() + 32 * s);
  arrow.lineTo(r.left() + 44 * s, r.top() + 46 * s);
  arrow.lineTo(r.left() + 44 * s, r.top() + 38 * s);
  arrow.lineTo(r.left() + 36 * s, r.top() + 38 * s);
  arrow.closeSubpath();
  p.setBrush(QColor(255, 190, 60));
  p.drawPath(arrow);
}

void Splash(QPainter& p, const QRectF& r) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(30, 70, 140));
  g.setColorAt(1, QColor(10, 25, 60));
  p.fillRect(r, g);
  // A row of film frames across the bottom.
  p.setPen(Qt::NoPen);
  // White at alpha 30 of 255 gives faint frames; nine frames 44 wide at a 52 step run from x 20 to
  // 20 + 8 × 52 + 44 = 480.
  p.setBrush(QColor(255, 255, 255, 30));
  for (int i = 0; i < 9; ++i) p.drawRoundedRect(QRectF(20 + i * 52, r.bottom() - 70, 44, 34), 4, 4);
  // The icon occupies x 36 to 132, so the title and subtitle start to its right at 150 and 152.
  ProgramIcon(p, QRectF(36, 60, 96, 96));
  p.setPen(Qt::white);
  QFont title("DejaVu Sans", 24, QFont::Bold);
  p.setFont(title);
  p.drawText(QRectF(150, 70, r.width() - 160, 44), Qt::AlignLeft | Qt::AlignVCenter,
             "Vey Video Converter");
  QFont sub("DejaVu Sans", 11);
  p.setFont(sub);
  p.setPen(QColor(200, 215, 240));
  p.drawText(QRectF(152, 116, r.width() - 160, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             "Convert video and audio for players, phones, consoles and discs");
  p.drawText(QRectF(0, r.bottom() - 28, r.width() - 16, 20), Qt::AlignRight | Qt::AlignVCenter,
             "Loading...");
}

void JobListBack(QPainter& p, const QRectF& r) {
  p.fillRect(r, Qt::white);
  const QColor faint(215, 223, 240);
  // The strip spans 90 above to 20 below the centre, and the caption starts 36 below it, so they
  // never overlap.
  FilmStrip(p, QRectF(r.center().x() - 36, r.center().y() - 90, 72, 110), faint, Qt::white);
  p.setPen(QColor(140, 150, 175));
  QFont font("DejaVu Sans", 11);
  p.setFont(font);
  p.drawText(QRectF(0, r.center().y() + 36, r.width(), 24), Qt::AlignCenter,
             "Click \"Add\" or drop video and audio files here");
}

}  // namespace

int main(int argc, char** argv) {
  // A gui application object is created before any QPainter or QFont work, since font handling
  // needs one.
  QGuiApplication application(argc, argv);
  // Exactly one argument, the output folder; anything else exits with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: vvc_skin_painter <folder>\n");
    return 2;
  }
  QDir folder(QString::fromLocal8Bit(argv[1]));
  // mkpath(".") creates the folder and any parents; an existing folder also counts as success.
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "vvc_skin_painter: cannot create %s\n", argv[1]);
    return 1;
  }
  // `&=` records a failure but still writes the remaining pictures, so one bad file does not hide
  // the others.
  bool ok = true;
  ok &= Save(folder, skin::kSplashPicture,
             Paint(skin::kSplashWidth, skin::kSplashHeight, Splash, Qt::black));
  ok &= Save(folder, skin::kJobListBackPicture,
             Paint(skin::kJobListBackWidth, skin::kJobListBackHeight, JobListBack, Qt::white));
  // One icon per category code, named by formatting the code into kCategoryIconPattern; this loop
  // bound is what keeps CategoryKind's index in range.
  for (int code = 0; code < app::kFormatCategoryCount; ++code)
    ok &= Save(folder, QString::asprintf(skin::kCategoryIconPattern, code),
               Paint(skin::kCategoryIconSize, skin::kCategoryIconSize,
                     [code](QPainter& p, const QRectF& r) { CategoryIcon(p, r, code); }));
  for (int expanded = 0; expanded < 2; ++expanded)
    ok &= Save(folder, expanded ? skin::kExpandGlyphExpanded : skin::kExpandGlyphCollapsed,
               Paint(skin::kExpandGlyphSize, skin::kExpandGlyphSize,
                     [expanded](QPainter& p, const QRectF& r) {
                       // Antialiasing is off so the 1-pixel frame and sign stay sharp at this
                       // small size.
                       p.setRenderHint(QPainter::Antialiasing, false);
                       p.setPen(QColor(110, 130, 160));
                       p.setBrush(Qt::white);
                       p.drawRect(r.adjusted(3, 3, -4, -4));
                       // A collapsed node shows a plus and an expanded one a minus, hence the
                       // negation.
                       PlusMinus(p, r.adjusted(5.5, 5.5, -6.5, -6.5), !expanded, QColor(40, 50, 70),
                                 1);
                     }));
  ok &= Save(folder, skin::kDropArrowPicture,
             Paint(skin::kDropArrowWidth, skin::kDropArrowWidth, [](QPainter& p, const QRectF& r) {
               // The list opens upwards: the arrow points up.
               QPainterPath path;
               path.moveTo(r.center().x() - 5, r.center().y() + 3);
               path.lineTo(r.center().x() + 5, r.center().y() + 3);
               path.lineTo(r.center().x(), r.center().y() - 3);
               path.closeSubpath();
               p.setPen(Qt::NoPen);
               p.setBrush(QColor(50, 60, 80));
               p.drawPath(path);
             }));
  // The bounds 7 and 8 must match the switch cases in ToolbarPicture and TransportPicture and the
  // lengths of the skin name arrays.
  for (int i = 0; i < 7; ++i)
    ok &= Save(folder, skin::kToolbarPictures[i],
               Paint(skin::kToolbarPictureSize, skin::kToolbarPictureSize,
                     [i](QPainter& p, const QRectF& r) { ToolbarPicture(p, r, i); }));
  for (int i = 0; i < 8; ++i)
    ok &= Save(folder, skin::kTransportPictures[i],
               Paint(skin::kTransportPictureSize, skin::kTransportPictureSize,
                     [i](QPainter& p, const QRectF& r) { TransportPicture(p, r, i); }));
  ok &= Save(folder, skin::kThumbPicture,
             Paint(skin::kThumbWidth, skin::kThumbHeight,
                   [](QPainter& p, const QRectF& r) { RoundBadge(p, r, QColor(80, 120, 190)); }));
  for (int i = 0; i < 2; ++i)
    ok &= Save(folder, skin::kWaterMarkListPictures[i],
               Paint(skin::kWaterMarkListPictureSize, skin::kWaterMarkListPictureSize,
                     [i](QPainter& p, const QRectF& r) { WaterMarkListPicture(p, r, i); }));
  ok &= Save(folder, skin::kAppIconPicture,
             Paint(skin::kAppIconSize, skin::kAppIconSize, ProgramIcon));
  // 0 only when every picture was written, otherwise 1.
  return ok ? 0 : 1;
}
