/*
 * Builds Qt fonts from saved watermark fonts and uses them to measure and draw one line of text.
 * Measuring and drawing both go through MarkCanvas, an ARGB image set to kMarkDotsPerMeter. As a
 * result, point sizes become the same pixel sizes in the text box and in its layer.
 */
#include "render/watermark_text.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>

namespace dialogs {

// A size of 0 sets neither a point size nor a pixel size, so the font keeps Qt's default.
QFont MarkQFont(const app::TWmFont& font) {
  QFont qfont(QString::fromStdString(font.Name));
  // A negative size is a height in pixels, as in the font dialogs of old.
  if (font.Size > 0)
    qfont.setPointSize(font.Size);
  else if (font.Size < 0)
    qfont.setPixelSize(-font.Size);
  qfont.setBold(font.Bold);
  qfont.setItalic(font.Italic);
  qfont.setUnderline(font.Underline);
  qfont.setStrikeOut(font.StrikeOut);
  return qfont;
}

namespace {

QImage MarkCanvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.setDotsPerMeterX(kMarkDotsPerMeter);
  image.setDotsPerMeterY(kMarkDotsPerMeter);
  return image;
}

}  // namespace

QSize MarkTextSize(const std::string& text, const app::TWmFont& font) {
  // The 1 x 1 canvas serves only as the paint device whose resolution the metrics use.
  const QImage device = MarkCanvas(1, 1);
  const QFontMetrics metrics(MarkQFont(font), &device);
  const QString line = QString::fromStdString(text);
  // Both sides are at least 1, so a zero-width text still gives a drawable box.
  return QSize(std::max(1, metrics.horizontalAdvance(line)), std::max(1, metrics.height()));
}

QImage RenderTextLayer(const std::string& text, const app::TWmFont& font, bool hasBackColor,
                       const app::TWmColor& backColor) {
  if (text.empty()) return QImage();
  const QSize size = MarkTextSize(text, font);
  QImage layer = MarkCanvas(size.width(), size.height());
  layer.fill(hasBackColor ? QColor(backColor.Red, backColor.Green, backColor.Blue)
                          : QColor(Qt::transparent));
  QPainter painter(&layer);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(MarkQFont(font));
  painter.setPen(QColor(font.Color.Red, font.Color.Green, font.Color.Blue));
  painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(text));
  return layer;
}

}  // namespace dialogs
