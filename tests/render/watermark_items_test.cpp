// The watermark dialog's rules without widgets: new entries, time windows,
// list order and selection, the preview's mapping to source pixels, and the
// text layer picture.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "app/watermark_items.h"
#include "render/watermark_text.h"

namespace {

// Every test calls this again rather than keeping a copy, so equal results from each call are
// assumed, for example in the BackColor and Font comparisons.
dialogs::TNewMarkLooks Looks() {
  dialogs::TNewMarkLooks looks;
  looks.Font.Name = "DejaVu Sans";
  looks.Font.Size = 26;
  looks.Font.Bold = true;
  looks.Font.Color = {0, 0, 255};
  looks.BackColor = {0, 128, 0};
  looks.Alpha = 125;
  return looks;
}

// Durations are in microseconds, and EndTime is their whole seconds truncated: 10 900 000 gives
// 10, 999 999 gives 0, and -1 (unknown) gives 0. Left is (frame - box) / 2 rounded down: (720 -
// 100) / 2 = 310, (720 - 101) / 2 = 309.5 gives 309, and (320 - 401) / 2 = -40.5 gives -41, not
// -40.
TEST(WatermarkItems, NewEntriesAreCentredTransparentAndCoverTheWholeFile) {
  struct Row {
    const char* what;
    int frameWidth, frameHeight, boxWidth, boxHeight;
    int64_t duration;
    int left, top, end;
  };
  const Row rows[] = {
      {"even differences", 720, 576, 100, 30, 10'900'000, 310, 273, 10},
      {"odd differences", 720, 576, 101, 31, 10'000'000, 309, 272, 10},
      {"box wider than the frame", 320, 240, 401, 20, 999'999, -41, 110, 0},
      {"unknown duration", 320, 240, 20, 20, -1, 150, 110, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const app::TWmRec text = dialogs::NewTextMark(Looks(), row.boxWidth, row.boxHeight,
                                                  row.frameWidth, row.frameHeight, row.duration);
    EXPECT_EQ(text.Kind, app::kWmKindText);
    EXPECT_EQ(text.Text, "Add Text");
    EXPECT_FALSE(text.HasBackColor);
    EXPECT_EQ(text.BackColor, Looks().BackColor);  // kept for when a background is chosen
    EXPECT_EQ(text.Font, Looks().Font);
    EXPECT_EQ(text.TextAlpha, 125);
    EXPECT_EQ(text.TextLeft, row.left);
    EXPECT_EQ(text.TextTop, row.top);
    EXPECT_EQ(text.TextWidth, row.boxWidth);
    EXPECT_EQ(text.TextHeight, row.boxHeight);
    EXPECT_EQ(text.StartTime, 0);
    EXPECT_EQ(text.EndTime, row.end);

    // An alpha of 300 is passed and 255 is expected, so picture entries must clamp opacity into
    // 0..255; they also carry no text.
    const app::TWmRec picture =
        dialogs::NewImageMark("/tmp/logo.png", row.boxWidth, row.boxHeight, 300, row.frameWidth,
                              row.frameHeight, row.duration);
    EXPECT_EQ(picture.Kind, app::kWmKindImage);
    EXPECT_EQ(picture.ImageFile, "/tmp/logo.png");
    EXPECT_TRUE(picture.Text.empty());
    EXPECT_EQ(picture.ImageAlpha, 255);  // held to the opacity range
    EXPECT_EQ(picture.ImageLeft, row.left);
    EXPECT_EQ(picture.ImageTop, row.top);
    EXPECT_EQ(picture.ImageWidth, row.boxWidth);
    EXPECT_EQ(picture.ImageHeight, row.boxHeight);
    EXPECT_EQ(picture.StartTime, 0);
    EXPECT_EQ(picture.EndTime, row.end);
  }
}

// pts is in microseconds. A mark shows when its whole second lies in start..end, both ends
// included: 12 999 999 is second 12, inside 10..12, while 13 000 000 is second 13 and outside.
// -400 000 must count as second 0 (truncation toward zero), and start > end matches nothing.
TEST(WatermarkItems, TimeWindowIsWholeSecondsBothInclusive) {
  struct Row {
    int start, end;
    int64_t pts;
    bool shown;
  };
  const Row rows[] = {
      {5, 5, 4'999'999, false}, {5, 5, 5'000'000, true},    {5, 5, 5'999'999, true},
      {5, 5, 6'000'000, false}, {10, 12, 12'999'999, true}, {10, 12, 13'000'000, false},
      {0, 0, -400'000, true},    // before the first second truncates to 0
      {3, 2, 2'500'000, false},  // an inverted window shows nothing
  };
  for (const Row& row : rows) {
    app::TWmRec mark;
    mark.StartTime = row.start;
    mark.EndTime = row.end;
    EXPECT_EQ(dialogs::MarkShownAt(mark, row.pts), row.shown)
        << row.start << ".." << row.end << " at " << row.pts;
  }
}

// The limit is 60, and 60 itself ("0:01:00") is accepted while 61 is not. A ".000" fraction is
// allowed, but any nonzero millisecond part, a decimal, a sign, an empty string or non-digits give
// no value.
TEST(WatermarkItems, TypedWindowSecondsAreWholeSecondsInsideTheFile) {
  const std::pair<const char*, std::optional<int32_t>> rows[] = {
      {"5", 5},
      {"0:00:05", 5},
      {"0:01:00", 60},
      {"0:00:05.000", 5},
      {"0", 0},
      {"61", std::nullopt},
      {"4.5", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"x", std::nullopt},
      {"0:00:05.001", std::nullopt},
  };
  for (const auto& [text, second] : rows)
    EXPECT_EQ(dialogs::TypedWindowSecond(text, 60), second) << text;
}

// The returned value is the selection afterwards. An index of -1 or one past the list leaves the
// entries unchanged and comes back as given. Deleting selects the entry above, or the new first
// entry when the first is deleted, or -1 when the list empties.
TEST(WatermarkItems, UpDownAndDeleteMoveEntriesAndSelection) {
  enum class Op { Up, Down, Delete };
  struct Row {
    const char* what;
    std::vector<std::string> before;
    Op op;
    int index;
    std::vector<std::string> after;
    int selected;
  };
  const std::vector<std::string> abc{"a", "b", "c"};
  const Row rows[] = {
      {"up from the top stays", abc, Op::Up, 0, abc, 0},
      {"up from the bottom", abc, Op::Up, 2, {"a", "c", "b"}, 1},
      {"down from the top", abc, Op::Down, 0, {"b", "a", "c"}, 1},
      {"down from the bottom stays", abc, Op::Down, 2, abc, 2},
      {"up without selection", abc, Op::Up, -1, abc, -1},
      {"down past the end", abc, Op::Down, 7, abc, 7},
      {"delete the middle selects the one above", abc, Op::Delete, 1, {"a", "c"}, 0},
      {"delete the last selects the one above", abc, Op::Delete, 2, {"a", "b"}, 1},
      {"delete the first selects the new first", abc, Op::Delete, 0, {"b", "c"}, 0},
      {"delete the only entry selects none", {"a"}, Op::Delete, 0, {}, -1},
      {"delete outside the list", abc, Op::Delete, 3, abc, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> entries = row.before;
    // -2 is not expected from any row, so a case that set nothing would fail.
    int selected = -2;
    switch (row.op) {
      case Op::Up:
        selected = dialogs::MoveEntryUp(entries, row.index);
        break;
      case Op::Down:
        selected = dialogs::MoveEntryDown(entries, row.index);
        break;
      case Op::Delete:
        selected = dialogs::DeleteEntry(entries, row.index);
        break;
    }
    EXPECT_EQ(entries, row.after);
    EXPECT_EQ(selected, row.selected);
  }
}

TEST(WatermarkItems, PreviewPositionsAreTheSameSourcePixelsAtAnyZoom) {
  struct Row {
    int viewWidth, viewHeight;
    double scale, offsetX, offsetY;
  };
  // A 720 x 576 source fitted and centred into views of several sizes.
  const Row rows[] = {
      {592, 427, 427.0 / 576, (592 - 720 * 427.0 / 576) / 2, 0},
      {720, 576, 1, 0, 0},
      {1440, 1400, 2, 0, (1400 - 1152) / 2.0},
      {100, 900, 100.0 / 720, 0, (900 - 80) / 2.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.viewWidth << "x" << row.viewHeight);
    const dialogs::TViewMapping mapping(720, 576, row.viewWidth, row.viewHeight);
    EXPECT_DOUBLE_EQ(mapping.Scale(), row.scale);
    EXPECT_NEAR(mapping.OffsetX(), row.offsetX, 1e-9);
    EXPECT_NEAR(mapping.OffsetY(), row.offsetY, 1e-9);
    const auto [vx, vy] = mapping.ToView(100, 50);
    const auto [sx, sy] = mapping.ToSource(vx, vy);
    EXPECT_NEAR(sx, 100, 1e-9);
    EXPECT_NEAR(sy, 50, 1e-9);
    // A centred 120 x 40 picture grabbed 7, 9 pixels inside its corner and
    // dropped where its corner lands on source pixel (100, 50).
    const std::pair<int32_t, int32_t> corner{300, 268};
    const auto grab = mapping.ToView(corner.first + 7, corner.second + 9);
    const auto drop = mapping.ToView(100 + 7, 50 + 9);
    EXPECT_EQ(mapping.DraggedCorner(corner, grab, drop), (std::pair<int32_t, int32_t>{100, 50}));
  }
  // A view or source without area keeps the identity.
  const dialogs::TViewMapping empty(720, 576, 0, 427);
  EXPECT_EQ(empty.Scale(), 1.0);
  EXPECT_EQ(empty.ToSource(100, 50), (std::pair<double, double>{100, 50}));
}

TEST(RenderTextLayer, TextSizedPictureWithOrWithoutItsBackground) {
  app::TWmFont font = Looks().Font;
  font.Color = {255, 0, 0};
  const app::TWmColor green{0, 128, 0};

  // An empty text must give a null picture, even with a background asked for.
  EXPECT_TRUE(dialogs::RenderTextLayer("", font, true, green).isNull());

  struct Row {
    bool hasBackColor;
    QRgb corner;  // the top-left pixel, off the glyphs
  };
  for (const Row row : {Row{false, qRgba(0, 0, 0, 0)}, Row{true, qRgb(0, 128, 0)}}) {
    SCOPED_TRACE(row.hasBackColor);
    const QImage layer = dialogs::RenderTextLayer("Add Text", font, row.hasBackColor, green)
                             .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(layer.isNull());
    EXPECT_EQ(layer.size(), dialogs::MarkTextSize("Add Text", font));
    EXPECT_EQ(layer.pixel(0, 0), row.corner);
    int textPixels = 0, other = 0;
    for (int y = 0; y < layer.height(); ++y)
      for (int x = 0; x < layer.width(); ++x) {
        const QRgb pixel = layer.pixel(x, y);
        // Pixels whose red is not zero are skipped, because edge pixels blending the red text with
        // the background keep some red. Only red-free pixels other than the corner colour count as
        // wrong.
        if (pixel == qRgb(255, 0, 0))
          ++textPixels;
        else if (pixel != row.corner && qRed(pixel) == 0)
          ++other;  // neither text nor background: a wrong colour
      }
    EXPECT_GT(textPixels, 20);
    EXPECT_EQ(other, 0);
  }

  // A larger font, a longer text: a larger box.
  app::TWmFont large = font;
  // A larger font must give a taller box, and a longer text a wider one.
  large.Size = 70;
  const QSize small = dialogs::MarkTextSize("Add Text", font);
  EXPECT_GT(dialogs::MarkTextSize("Add Text", large).height(), small.height());
  EXPECT_GT(dialogs::MarkTextSize("Add Text again", font).width(), small.width());
}

}  // namespace
