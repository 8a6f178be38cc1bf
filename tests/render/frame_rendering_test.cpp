// Rendering on converted frames: the colour passes, the blending of
// overlays with their clipping, text and picture watermarks and their time
// windows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>
#include <vector>

#include "app/blend_overlay.h"
#include "app/color_effects.h"
#include "render/frame_renderer.h"
#include "tests/support/bitmap_pixels.h"
#include "tests/support/fixtures.h"

namespace {

using testsupport::Bgr;
using testsupport::PixelAt;
using testsupport::SetPixel;

// Every pixel different, including the padding bytes of the rows (a width
// of 7 pads each row by 3 bytes).
platform::Bitmap24 PatternFrame(int width = 7, int height = 5) {
  platform::Bitmap24 frame(width, height);
  // The bytes are filled over ByteSize, which counts the row padding; i * 37 + 11 wraps in
  // uint8_t.
  for (size_t i = 0; i < frame.ByteSize(); ++i) frame.Bits()[i] = static_cast<uint8_t>(i * 37 + 11);
  return frame;
}

bool SameBytes(const platform::Bitmap24& a, const platform::Bitmap24& b) {
  // Padding bytes count too, so a pass that writes into them also fails.
  return a.Width() == b.Width() && a.Height() == b.Height() &&
         std::equal(a.Bits(), a.Bits() + a.ByteSize(), b.Bits());
}

// ---------------------------------------------------------------------------

TEST(ColorEffects, NeutralEffectsAndNoWatermarkLeaveTheFrameBitForBit) {
  const platform::Bitmap24 original = PatternFrame();
  app::TlvFilesRecord record;  // neutral effects
  app::TWmRec outside;         // active in 0..0 only
  outside.Text = "x";
  outside.TextWidth = 5;
  outside.TextHeight = 5;
  record.WaterMarks.push_back(outside);
  dialogs::TFrameRenderer renderer(record, nullptr);
  // Times are in microseconds: 1 s and 59 s both fall outside the mark's 0..0 window.
  for (int64_t pts : {1000000LL, 59000000LL}) {
    platform::Bitmap24 frame = original;
    renderer.Render(frame, pts);
    EXPECT_TRUE(SameBytes(frame, original)) << pts;
  }
  // The identities of the two passes themselves.
  platform::Bitmap24 frame = original;
  // Brightness 256, contrast 0 and saturation 256 are the identity values; exposure 0 is also the
  // identity.
  dialogs::ApplyColorEffect(frame, 256, 0, 256);
  dialogs::ApplyExposure(frame, 0);
  EXPECT_TRUE(SameBytes(frame, original));
}

TEST(ColorEffects, LevelsOfTheEffectTables) {
  struct Row {
    const char* what;
    int brightness, contrast, saturation, exposure;
    Bgr in, out;
  };
  // Each row sends one pixel through the colour pass and then exposure. Worked rows: brightness
  // 512 turns 64 into 2 * 64 - 1 = 127. Saturation 0 turns (30, 60, 91) into 181 / 3 = 60.
  // Saturation 512 doubles the distances -20, 0, +20 around the grey 60 to give 20, 60, 100.
  const Row rows[] = {
      {"brightness 255 lowers levels from 2 up by one", 255, 0, 255, 0, {2, 1, 200}, {1, 1, 199}},
      {"brightness 255 keeps 0 and lowers 255", 255, 0, 255, 0, {0, 255, 0}, {0, 254, 0}},
      {"brightness 0 sends every level to level 1", 0, 0, 256, 0, {0, 128, 255}, {1, 1, 1}},
      {"brightness 512 doubles: 2j - 1", 512, 0, 256, 0, {0, 64, 128}, {0, 127, 255}},
      {"contrast -100 flattens to 170", 256, -100, 256, 0, {0, 90, 255}, {170, 170, 170}},
      {"contrast 50 stretches around 170", 256, 50, 256, 0, {170, 100, 200}, {170, 71, 212}},
      {"contrast -50 uses 0.015708", 256, -50, 256, 0, {0, 100, 255}, {50, 121, 230}},
      {"saturation 0 gives the grey of the sum div 3", 256, 0, 0, 0, {30, 60, 91}, {60, 60, 60}},
      {"saturation 512 doubles the distance to grey", 256, 0, 512, 0, {40, 60, 80}, {20, 60, 100}},
      {"exposure 512 keeps 0 and lifts 128 to 252", 256, 0, 256, 512, {0, 128, 255}, {0, 252, 255}},
      {"exposure -64 lowers levels, 255 stays", 256, 0, 256, -64, {16, 128, 255}, {1, 46, 255}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    platform::Bitmap24 picture(1, 1);
    SetPixel(picture, 0, 0, row.in);
    dialogs::ApplyColorEffect(picture, row.brightness, row.contrast, row.saturation);
    dialogs::ApplyExposure(picture, static_cast<float>(row.exposure));
    EXPECT_EQ(PixelAt(picture, 0, 0), row.out);
  }
  // Contrast 100 is taken as 99.
  platform::Bitmap24 a = PatternFrame(), b = PatternFrame();
  dialogs::ApplyColorEffect(a, 256, 100, 256);
  dialogs::ApplyColorEffect(b, 256, 99, 256);
  // Contrast 100 and 99 give the same bytes.
  EXPECT_TRUE(SameBytes(a, b));
}

// ---------------------------------------------------------------------------

// Overlay pixel (x, y) holds (x * 20 + 15, y * 30 + 15, 255): its origin
// can be read back from a blended pixel.
platform::Bitmap24 GradientOverlay(int width, int height) {
  platform::Bitmap24 overlay(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetPixel(overlay, x, y, {x * 20 + 15, y * 30 + 15, 255});
  return overlay;
}

TEST(BlendOverlay, OpacityOffsetsAndClipping) {
  struct Row {
    const char* what;
    int x, y, alpha;
    int overlayWidth, overlayHeight;
  };
  const Row rows[] = {
      {"inside", 2, 1, 255, 4, 3},
      {"half opacity", 2, 1, 128, 4, 3},
      {"opacity 0", 2, 1, 0, 4, 3},
      {"negative offsets", -2, -1, 255, 4, 3},
      {"past the right and bottom", 6, 4, 255, 4, 3},
      {"larger than the frame", -1, -2, 200, 12, 10},
      {"top row", 0, 0, 255, 8, 1},
      {"wholly left", -4, 0, 255, 4, 3},
      {"wholly below", 0, 6, 255, 4, 3},
      {"opacity above 255 held", 0, 0, 999, 2, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    platform::Bitmap24 frame(8, 6);  // black
    const platform::Bitmap24 overlay = GradientOverlay(row.overlayWidth, row.overlayHeight);
    dialogs::BlendOverlay(frame, overlay, row.x, row.y, row.alpha);
    // Opacity above 255 is held at 255.
    const int a = std::min(row.alpha, 255);
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) {
        // (ox, oy) is the overlay pixel that lands on frame pixel (x, y); pixels outside the
        // overlay stay black.
        const int ox = x - row.x, oy = y - row.y;
        Bgr expected{0, 0, 0};
        if (ox >= 0 && oy >= 0 && ox < overlay.Width() && oy < overlay.Height()) {
          const Bgr o = PixelAt(overlay, ox, oy);
          // On black the result is a * o >> 8; for example opacity 128 and level 255 give 127.
          expected = {(a * o.b) >> 8, (a * o.g) >> 8, (a * o.r) >> 8};
        }
        ASSERT_EQ(PixelAt(frame, x, y), expected) << "at " << x << "," << y;
      }
  }
  // 255 over 0 gives 254; over 255 it stays 255.
  platform::Bitmap24 frame(2, 1);
  SetPixel(frame, 1, 0, {255, 255, 255});
  platform::Bitmap24 white(2, 1);
  white.Fill(255, 255, 255);
  // Over black, white gives 255 * 255 >> 8 = 254, yet over white it stays 255, so the frame's own
  // share is kept.
  dialogs::BlendOverlay(frame, white, 0, 0, 255);
  EXPECT_EQ(PixelAt(frame, 0, 0), (Bgr{254, 254, 254}));
  EXPECT_EQ(PixelAt(frame, 1, 0), (Bgr{255, 255, 255}));
}

TEST(BlendOverlay, PerPixelOpacityScalesTheEntryOpacity) {
  platform::Bitmap24 white(4, 1);
  white.Fill(255, 255, 255);
  // The mask holds its width, its height and one opacity per pixel.
  const dialogs::TAlphaMask mask{4, 1, {255, 128, 0, 255}};
  platform::Bitmap24 frame(4, 1);
  dialogs::BlendOverlay(frame, white, mask, 0, 0, 255);
  EXPECT_EQ(PixelAt(frame, 0, 0), (Bgr{254, 254, 254}));  // as without a mask
  EXPECT_EQ(PixelAt(frame, 1, 0), (Bgr{127, 127, 127}));  // 128 x 255 >> 8
  EXPECT_EQ(PixelAt(frame, 2, 0), (Bgr{0, 0, 0}));
  platform::Bitmap24 half(4, 1);
  // With entry opacity 128, a mask pixel of 255 gives the same 127 that opacity 128 alone gives.
  dialogs::BlendOverlay(half, white, mask, 0, 0, 128);
  EXPECT_EQ(PixelAt(half, 0, 0), (Bgr{127, 127, 127}));
  EXPECT_EQ(PixelAt(half, 1, 0), (Bgr{63, 63, 63}));  // (128 x 128 + 127) / 255 = 64
  EXPECT_EQ(PixelAt(half, 3, 0), (Bgr{127, 127, 127}));
}

// ---------------------------------------------------------------------------

app::TWmRec TextMark(bool background) {
  app::TWmRec mark;
  // Red, bold, 20-point "Wm" at (10, 6) in a 60 x 34 box, at half opacity, from 0 to 100 s.
  mark.Kind = app::kWmKindText;
  mark.Text = "Wm";
  mark.Font.Name = "DejaVu Sans";
  mark.Font.Size = 20;
  mark.Font.Bold = true;
  mark.Font.Color = {255, 0, 0};
  mark.TextLeft = 10;
  mark.TextTop = 6;
  mark.TextWidth = 60;
  mark.TextHeight = 34;
  mark.TextAlpha = 128;
  mark.HasBackColor = background;
  mark.BackColor = {0, 0, 255};
  mark.StartTime = 0;
  mark.EndTime = 100;
  return mark;
}

// How much the text covers each pixel of its box: the same text drawn in
// white on black.
QImage TextCoverage(const app::TWmRec& mark) {
  QImage image(mark.TextWidth, mark.TextHeight, QImage::Format_BGR888);
  // The result is compared pixel by pixel with DrawTextMark's output, so the point size must turn
  // into the same pixels here.
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(Qt::black);
  QPainter painter(&image);
  QFont font(QString::fromStdString(mark.Font.Name));
  font.setPointSize(mark.Font.Size);
  font.setBold(true);
  painter.setFont(font);
  // White on black makes the red channel equal to the coverage, from 0 to 255.
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, image.width(), image.height()), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(mark.Text));
  return image;
}

// A grey ramp, so every pixel differs from the text colour.
platform::Bitmap24 GreyRamp(int width, int height) {
  platform::Bitmap24 frame(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Levels run from 40 to 199, so no pixel equals a level of the text colour.
      const int v = 40 + (x + y) % 160;
      SetPixel(frame, x, y, {v, v, v});
    }
  return frame;
}

TEST(TextWatermark, WithoutBackgroundOnlyTheTextPixelsChange) {
  const app::TWmRec mark = TextMark(false);
  const QImage coverage = TextCoverage(mark);
  const platform::Bitmap24 original = GreyRamp(96, 54);
  platform::Bitmap24 frame = original;
  dialogs::DrawTextMark(frame, mark);

  int changed = 0, full = 0;
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      const int bx = x - mark.TextLeft, by = y - mark.TextTop;
      const bool inBox = bx >= 0 && by >= 0 && bx < mark.TextWidth && by < mark.TextHeight;
      const int cover = inBox ? qRed(coverage.pixel(bx, by)) : 0;
      const Bgr before = PixelAt(original, x, y), after = PixelAt(frame, x, y);
      if (cover == 0) {
        ASSERT_EQ(after, before) << "at " << x << "," << y;
        continue;
      }
      // Partly covered pixels are only counted; their exact value is not checked.
      changed += after != before;
      if (cover == 255) {
        ++full;
        // Half of the way from the picture to the text's red.
        ASSERT_EQ(after, (Bgr{(128 * before.b) >> 8, (128 * before.g) >> 8,
                              (128 * before.r + 128 * 255) >> 8}))
            << "at " << x << "," << y;
      }
    }
  // More than 20 fully covered pixels keep the exact check from passing with nothing checked.
  EXPECT_GT(full, 20);
  EXPECT_GE(changed, full);
}

TEST(TextWatermark, ABackgroundTintsTheWholeBoxAndTheBoxIsCutAtTheEdges) {
  app::TWmRec mark = TextMark(true);
  mark.TextLeft = 70;  // past the right edge by 34 pixels
  mark.TextTop = -4;
  const platform::Bitmap24 original = GreyRamp(96, 54);
  platform::Bitmap24 frame = original;
  dialogs::DrawTextMark(frame, mark);
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      // The box is cut to columns 70 to 95 and, with its top at -4 and a height of 34, rows 0 to
      // 29.
      const bool inBox = x >= 70 && y < mark.TextHeight - 4;
      const Bgr before = PixelAt(original, x, y), after = PixelAt(frame, x, y);
      if (!inBox) {
        ASSERT_EQ(after, before) << "at " << x << "," << y;
      } else {
        ASSERT_NE(after, before) << "at " << x << "," << y;
        // Blue background or red text, half way: blue rises or red rises.
        ASSERT_TRUE(after.b > (128 * before.b) >> 8 || after.r > (128 * before.r) >> 8);
      }
    }
}

// ---------------------------------------------------------------------------

class PictureWatermark : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testsupport::TempFolder("picture_mark"); }

  // 4 x 2: white opaque, white half transparent, white transparent, black
  // opaque; the second row the same.
  std::string WritePng() const {
    // ARGB32 keeps the alpha channel, so the saved PNG carries its per-pixel opacity.
    QImage image(4, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y) {
      image.setPixel(0, y, qRgba(255, 255, 255, 255));
      image.setPixel(1, y, qRgba(255, 255, 255, 128));
      image.setPixel(2, y, qRgba(255, 255, 255, 0));
      image.setPixel(3, y, qRgba(0, 0, 0, 255));
    }
    const std::string path = folder_ + "/mark.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    return path;
  }
  std::string WriteJpeg() const {
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    const std::string path = folder_ + "/mark.jpg";
    // At quality 100 the picture stays close to white; JPEG has no alpha, so every pixel is
    // opaque.
    EXPECT_TRUE(image.save(QString::fromStdString(path), "JPG", 100));
    return path;
  }

  // The picture is placed at (1, 1).
  static app::TWmRec Mark(const std::string& file, int alpha, int start = 0, int end = 100) {
    app::TWmRec mark;
    mark.Kind = app::kWmKindImage;
    mark.ImageFile = file;
    mark.ImageLeft = 1;
    mark.ImageTop = 1;
    mark.ImageAlpha = alpha;
    mark.StartTime = start;
    mark.EndTime = end;
    return mark;
  }

  std::string folder_;
};

TEST_F(PictureWatermark, AlphaChannelTimesTheEntryOpacityAnyFormat) {
  struct Row {
    const char* what;
    bool png;
    int alpha;
    std::vector<int> levels;  // frame row 1, columns 1 .. 4, on black
  };
  // PNG columns: opaque white 254, half white 255 * 128 >> 8 = 127, transparent 0, black 0; a half
  // entry halves them again. The 3-wide JPEG covers columns 1 to 3, so column 4 stays 0.
  const Row rows[] = {
      {"png opaque entry", true, 255, {254, 127, 0, 0}},
      {"png half entry", true, 128, {127, 63, 0, 0}},
      {"jpeg without alpha", false, 255, {254, 254, 254, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    app::TlvFilesRecord record;
    record.WaterMarks.push_back(Mark(row.png ? WritePng() : WriteJpeg(), row.alpha));
    dialogs::TFrameRenderer renderer(record, nullptr);
    platform::Bitmap24 frame(6, 4);
    renderer.Render(frame, 0);
    // Only green is checked, because white and black give equal levels in each channel.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(PixelAt(frame, 1 + c, 1).g, row.levels[c]) << c;
    // Pixel (0, 0) lies left of and above the picture.
    EXPECT_EQ(PixelAt(frame, 0, 0), (Bgr{0, 0, 0}));
  }
}

TEST_F(PictureWatermark, TimeWindowsAndOrderAndAnUnreadablePictureLoggedOnce) {
  std::vector<std::string> log;
  app::TlvFilesRecord record;
  // The missing picture is active the whole time, yet it must be logged only once over all
  // renders.
  record.WaterMarks.push_back(Mark(folder_ + "/missing.png", 255, 0, 100));
  record.WaterMarks.push_back(Mark(WriteJpeg(), 255, 10, 12));
  app::TWmRec dark = Mark(WritePng(), 255, 12, 12);  // black opaque column on top at 12 s
  dark.ImageLeft = -2;                               // its black column 3 lands on column 1
  record.WaterMarks.push_back(dark);
  dialogs::TFrameRenderer renderer(record,
                                   [&log](const std::string& line) { log.push_back(line); });

  struct Row {
    int64_t pts;
    int level;  // frame (1, 1) on black
  };
  // Timestamps are in microseconds, and the JPEG's window of 10 to 12 lasts until 13 s. At 12 s,
  // and at 12999999, the later dark PNG draws its black column over (1, 1), so entries are drawn
  // in list order. At 13 s both windows have ended, and -1 is before every window.
  const Row rows[] = {{9999999, 0},  {10000000, 254}, {11500000, 254}, {12000000, 0},
                      {12999999, 0}, {13000000, 0},   {-1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pts);
    platform::Bitmap24 frame(6, 4);
    renderer.Render(frame, row.pts);
    EXPECT_EQ(PixelAt(frame, 1, 1).g, row.level);
    // Pixel (2, 2) lies only under the JPEG, since the dark PNG covers columns -2 to 1.
    EXPECT_EQ(PixelAt(frame, 2, 2).g, row.pts >= 10000000 && row.pts < 13000000 ? 254 : 0);
  }
  // One line for seven renders: the failing picture is reported once.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("missing.png"), std::string::npos) << log[0];
}

// A picture that has become a named pipe (a list saved when it was a file)
// is left out as an unreadable one is, without waiting for a writer.
TEST_F(PictureWatermark, APictureThatIsANamedPipeIsLeftOutWithoutWaitingForIt) {
  const std::string pipe = folder_ + "/pipe.png";
  // mkfifo fails on a name that exists, so any leftover file is removed first.
  std::remove(pipe.c_str());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::vector<std::string> log;
  app::TlvFilesRecord record;
  record.WaterMarks.push_back(Mark(pipe, 255, 0, 100));
  dialogs::TFrameRenderer renderer(record,
                                   [&log](const std::string& line) { log.push_back(line); });
  platform::Bitmap24 frame(6, 4);
  // Opening a pipe for reading waits for a writer, so this call returns only if the pipe is left
  // out by its kind.
  renderer.Render(frame, 0);
  EXPECT_EQ(PixelAt(frame, 1, 1), (Bgr{0, 0, 0}));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("pipe.png"), std::string::npos) << log[0];
}

}  // namespace
