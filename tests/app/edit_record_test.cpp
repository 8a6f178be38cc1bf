// The per-file edit record: neutral edits of a new record, the effects and
// crop tests, and which watermark item decides about content.
#include <gtest/gtest.h>

#include <vector>

#include "app/edit_record.h"

namespace {

// The duration 59'900'000 comes back as 59 seconds: it is divided down and truncated, not rounded
// to 60. Brightness and saturation start at 255, and contrast and exposure at 0, which are the
// values EffectsNeutral accepts.
TEST(EditRecord, NewRecordsCarryNeutralEdits) {
  const app::TlvFilesRecord r =
      app::NewFilesRecord(3, "/in/clip.avi", "/out/clip_(new)_ipod.mp4", 59'900'000, "pan");
  EXPECT_EQ(r.SelectionIndex, 3);
  EXPECT_EQ(r.FileName, "/in/clip.avi");
  EXPECT_EQ(r.OutputFile, "/out/clip_(new)_ipod.mp4");
  EXPECT_EQ(r.DurationSeconds, 59);
  EXPECT_EQ(r.Zoom, "pan");
  EXPECT_EQ(r.TrimStart, 0);
  EXPECT_EQ(r.TrimLength, 0);
  EXPECT_EQ(r.CropTop + r.CropLeft + r.CropBottom + r.CropRight, 0);
  EXPECT_EQ(r.PreviewTop + r.PreviewLeft + r.PreviewBottom + r.PreviewRight, 0);
  EXPECT_TRUE(r.WaterMarks.empty());
  EXPECT_EQ(r.Brightness, 255);
  EXPECT_EQ(r.Contrast, 0);
  EXPECT_EQ(r.Saturation, 255);
  EXPECT_EQ(r.Exposure, 0);
  EXPECT_FALSE(r.ProcessText);
  EXPECT_FALSE(r.ProcessImage);
  EXPECT_TRUE(app::EffectsNeutral(r));
  EXPECT_FALSE(app::HasCrop(r));
  EXPECT_FALSE(app::FirstWaterMarkHasContent(r));
}

TEST(EditRecord, EffectsAreNeutralOnlyAtTheNeutralValues) {
  struct Case {
    const char* name;
    void (*change)(app::TlvFilesRecord&);
  };
  // Each case moves one field just off its neutral value, so brightness 256 already counts as an
  // effect here even though 255 is the neutral value.
  const Case cases[] = {
      {"brightness 256", [](app::TlvFilesRecord& r) { r.Brightness = 256; }},
      {"contrast -1", [](app::TlvFilesRecord& r) { r.Contrast = -1; }},
      {"saturation 0", [](app::TlvFilesRecord& r) { r.Saturation = 0; }},
      {"exposure 1", [](app::TlvFilesRecord& r) { r.Exposure = 1; }},
  };
  for (const Case& c : cases) {
    app::TlvFilesRecord r;
    c.change(r);
    EXPECT_FALSE(app::EffectsNeutral(r)) << c.name;
  }
  // A single nonzero margin, here the right one, is enough for HasCrop.
  app::TlvFilesRecord cropped;
  cropped.CropRight = 2;
  EXPECT_TRUE(app::HasCrop(cropped));
}

// Only item 0 is checked. Text or an image file there counts, and an empty first item hides text
// in any later item.
TEST(EditRecord, OnlyTheFirstWaterMarkDecidesAboutContent) {
  app::TWmRec text;
  text.Text = "Vey";
  app::TWmRec picture;
  picture.Kind = app::kWmKindImage;
  picture.ImageFile = "/pics/logo.bmp";
  app::TWmRec empty;
  // The kind stays "image" while the image file is gone and only text is left; that still counts
  // as content, so the kind is not consulted.
  app::TWmRec textInPictureItem = picture;
  textInPictureItem.ImageFile.clear();
  textInPictureItem.Text = "left over";

  struct Case {
    const char* name;
    std::vector<app::TWmRec> items;
    bool content;
  };
  const Case cases[] = {
      {"none", {}, false},
      {"text first", {text, empty}, true},
      {"picture first", {picture}, true},
      {"empty first", {empty, text}, false},
      {"whatever the kind", {textInPictureItem}, true},
  };
  for (const Case& c : cases) {
    app::TlvFilesRecord r;
    r.WaterMarks = c.items;
    EXPECT_EQ(app::FirstWaterMarkHasContent(r), c.content) << c.name;
  }
}

TEST(EditRecord, EditsNameWhatTheDialogsChanged) {
  struct Row {
    const char* what;
    void (*edit)(app::TlvFilesRecord&);
    const char* text;
  };
  // An empty added watermark still yields "watermark", unlike FirstWaterMarkHasContent, which
  // wants text or a file.
  const Row rows[] = {
      {"as added", [](app::TlvFilesRecord&) {}, ""},
      {"a crop margin", [](app::TlvFilesRecord& r) { r.CropLeft = 2; }, "crop"},
      {"a trim start", [](app::TlvFilesRecord& r) { r.TrimStart = 4900000; }, "trim"},
      {"a trim length", [](app::TlvFilesRecord& r) { r.TrimLength = 2500000; }, "trim"},
      {"an effect", [](app::TlvFilesRecord& r) { r.Exposure = 10; }, "effects"},
      {"a watermark", [](app::TlvFilesRecord& r) { r.WaterMarks.emplace_back(); }, "watermark"},
      {"all of them, in order",
       [](app::TlvFilesRecord& r) {
         // The edits are made in the reverse of the listed order, showing that EditsText always
         // names them in its own fixed order.
         r.WaterMarks.emplace_back();
         r.Contrast = -5;
         r.TrimLength = 1;
         r.CropBottom = 2;
       },
       "crop, trim, effects, watermark"},
      {"a zoom alone is no edit", [](app::TlvFilesRecord& r) { r.Zoom = "full"; }, ""},
  };
  for (const Row& row : rows) {
    // The record starts at "lbox", so setting "full" is a real zoom change that still yields no
    // text.
    app::TlvFilesRecord record = app::NewFilesRecord(0, "/a.mp4", "", 10000000, "lbox");
    row.edit(record);
    EXPECT_EQ(app::EditsText(record), row.text) << row.what;
  }
}

}  // namespace
