// Fitting a file size: the size as typed, the bit rate a size leaves, the
// frame size ladder, the refusal, the retry rate, the verdict on an output
// and the option lines of the two passes.
#include "app/size_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/two_pass_fit.h"

namespace {

TEST(SizeFit, SizesAreTypedInMegabytesOfAMillionBytes) {
  const struct {
    const char* text;
    int64_t bytes;  // -1: refused
  } cases[] = {
      {"25MB", 25000000}, {"25 MB", 25000000}, {"25mb", 25000000}, {"9.5MB", 9500000},
      {"10", 10000000},   {" 1 MB ", 1000000}, {"0.1MB", 100000},  {"0", -1},
      {"-5MB", -1},       {"25MiB", -1},       {"25GB", -1},       {"MB", -1},
      {"", -1},           {"0.05MB", -1},      {"200000MB", -1},
  };
  for (const auto& c : cases) {
    const auto bytes = app::SizeFromText(c.text);
    EXPECT_EQ(bytes.value_or(-1), c.bytes) << c.text;
  }
  EXPECT_EQ(app::SizeText(25000000), "25 MB");
  EXPECT_EQ(app::SizeText(9500000), "9.5 MB");
}

// A 1080p 30 fps source of 8 Mbit/s, 60 s, 96 kbit/s of encoded sound.
app::TFitSource Source(double seconds, int64_t audioBytes) {
  app::TFitSource source;
  source.Seconds = seconds;
  source.AudioBytes = audioBytes;
  source.Width = 1920;
  source.Height = 1080;
  source.FrameRate = 30;
  source.VideoBitRate = 8000000;
  return source;
}

TEST(SizeFit, TheBitRateIsWhatTheSizeLeavesAfterSoundAndContainer) {
  const struct {
    int64_t limit;
    const char* extension;
    double seconds;
    int64_t audioBytes;
  } cases[] = {
      {10000000, "mp4", 60, 720000}, {25000000, "mp4", 60, 720000},
      {25000000, "mkv", 120, 0},     {10000000, "webm", 30, 480000},
      {1000000, "mp4", 10, 160000},  {25000000, "mov", 300, 3600000},
  };
  for (const auto& c : cases) {
    const app::TFitPlan plan =
        app::PlanSizeFit(c.limit, c.extension, Source(c.seconds, c.audioBytes));
    ASSERT_EQ(plan.Refusal, "") << c.limit << " " << c.seconds;
    const double expected = (c.limit * 8 * 0.97 - c.audioBytes * 8.0 -
                             app::ContainerBytesPerSecond(c.extension) * 8 * c.seconds) /
                            c.seconds / 1000;
    EXPECT_EQ(plan.VideoKbit, static_cast<int>(std::floor(expected)))
        << c.limit << " " << c.seconds;
    EXPECT_FALSE(plan.CappedBySource);
  }
  // Every container costs something; an unknown one is counted at the
  // largest figure; extensions in capitals are the same.
  double largest = 0;
  for (const char* extension : {"mp4", "mkv", "webm"}) {
    EXPECT_GT(app::ContainerBytesPerSecond(extension), 0) << extension;
    largest = std::max(largest, app::ContainerBytesPerSecond(extension));
  }
  EXPECT_EQ(app::ContainerBytesPerSecond("mov"), largest);
  EXPECT_EQ(app::ContainerBytesPerSecond("MKV"), app::ContainerBytesPerSecond("mkv"));
}

TEST(SizeFit, TheBitRateIsNeverAboveTheSourcesOwn) {
  app::TFitSource source = Source(10, 0);
  source.VideoBitRate = 1500000;
  const app::TFitPlan plan = app::PlanSizeFit(25000000, "mp4", source);
  EXPECT_EQ(plan.VideoKbit, 1500);
  EXPECT_TRUE(plan.CappedBySource);
  // An unknown source rate caps nothing.
  source.VideoBitRate = -1;
  EXPECT_GT(app::PlanSizeFit(25000000, "mp4", source).VideoKbit, 15000);
}

// The largest of 1080p, 720p, 540p and 360p whose bits per pixel stay at
// 0.05 or above, never above the source, the smallest when none does.
TEST(SizeFit, TheFrameSizeFollowsTheBitRateDownTheLadder) {
  const struct {
    int width, height;
    double fps;
    int64_t limit;
    double seconds;
    int expectedWidth, expectedHeight;
  } cases[] = {
      {1920, 1080, 30, 25000000, 60, 1920, 1080},  // 3.2 Mbit/s: 0.052 bpp at 1080p
      {1920, 1080, 30, 25000000, 120, 1280, 720},  // 1.6 Mbit/s
      {1920, 1080, 30, 10000000, 60, 960, 540},    // 1.28 Mbit/s
      {1920, 1080, 30, 10000000, 120, 640, 360},   // 0.64 Mbit/s
      {1920, 1080, 30, 10000000, 300, 640, 360},   // 0.25 Mbit/s: below every floor
      {1920, 1080, 24, 25000000, 120, 1280, 720},  // fewer frames, same rung here
      {1280, 720, 30, 25000000, 30, 1280, 720},    // never above the source
      {640, 360, 25, 25000000, 10, 640, 360},
      {480, 270, 25, 1000000, 10, 480, 270},       // below the smallest rung: as it is
      {1080, 1920, 30, 25000000, 60, 1080, 1920},  // upright: the rung turns with it
      {1080, 1920, 30, 10000000, 120, 360, 640},
      {3840, 1600, 30, 25000000, 60, 1920, 800},  // wide: the width bounds it
  };
  for (const auto& c : cases) {
    app::TFitSource source = Source(c.seconds, 0);
    source.Width = c.width;
    source.Height = c.height;
    source.FrameRate = c.fps;
    source.VideoBitRate = -1;
    const app::TFitPlan plan = app::PlanSizeFit(c.limit, "mp4", source);
    EXPECT_EQ(plan.Frame, (app::TFrameSize{c.expectedWidth, c.expectedHeight}))
        << c.width << "x" << c.height << " " << c.limit << " " << c.seconds
        << " s: " << plan.VideoKbit << " kbit/s";
  }
}

TEST(SizeFit, TooSmallASizeForTheDurationIsRefusedNamingBoth) {
  const struct {
    int64_t limit;
    double seconds;
    const char* words;  // in the refusal
  } cases[] = {
      {1000000, 300, "1 MB and 5:00 do not fit"},
      {1000000, 60, "1 MB and 1:00 do not fit"},
      {10000000, 3725, "10 MB and 1:02:05 do not fit"},
  };
  for (const auto& c : cases) {
    const app::TFitPlan plan = app::PlanSizeFit(c.limit, "mp4", Source(c.seconds, 0));
    EXPECT_NE(plan.Refusal.find(c.words), std::string::npos) << plan.Refusal;
    EXPECT_NE(plan.Refusal.find("150"), std::string::npos) << plan.Refusal;
  }
  // Just above the floor it fits.
  const double seconds = 1000000 * 8 * 0.97 / (160000 + 8 * app::ContainerBytesPerSecond("mp4"));
  EXPECT_EQ(app::PlanSizeFit(1000000, "mp4", Source(seconds, 0)).Refusal, "");
  // The sound counts: the same size and duration refused with a lot of it.
  EXPECT_NE(app::PlanSizeFit(1000000, "mp4", Source(seconds, 100000)).Refusal, "");
  EXPECT_NE(app::PlanSizeFit(1000000, "mp4", Source(0, 0)).Refusal, "");
}

TEST(SizeFit, AnOutputOverItsLimitRunsOnceMoreThenFails) {
  app::TSizeFit fit;
  fit.LimitBytes = 10000000;
  fit.Plan.VideoKbit = 1000;
  const struct {
    int64_t actual;
    bool retried;
    app::TFitOutcome outcome;
    int retryKbit;
  } cases[] = {
      {9700000, false, app::TFitOutcome::Fits, 0},
      {10000000, false, app::TFitOutcome::Fits, 0},
      {10500000, false, app::TFitOutcome::Retry, 933},  // 1000 x 10 / 10.5 x 0.98
      {12000000, false, app::TFitOutcome::Retry, 816},
      {10000001, true, app::TFitOutcome::Over, 0},
      {9990000, true, app::TFitOutcome::Fits, 0},
      {80000000, false, app::TFitOutcome::Over, 0},  // the retry would fall below 150 kbit/s
  };
  for (const auto& c : cases) {
    const app::TFitVerdict verdict = app::JudgeFitOutput(fit, c.actual, c.retried);
    EXPECT_EQ(verdict.Outcome, c.outcome) << c.actual << " " << c.retried;
    if (c.outcome == app::TFitOutcome::Retry) {
      EXPECT_EQ(verdict.RetryKbit, c.retryKbit);
    }
    if (c.outcome == app::TFitOutcome::Over) {
      EXPECT_NE(verdict.Text.find(std::to_string(c.actual) + " bytes"), std::string::npos);
      EXPECT_NE(verdict.Text.find("10 MB"), std::string::npos);
    }
  }
}

TEST(SizeFit, EachPassTakesItsOwnOptionLines) {
  const struct {
    const char* lines;
    const char* encoder;
    int pass;
    const char* expected;
  } cases[] = {
      {"preset=medium", "libx264", 1, "preset=medium\npass=1\npasslogfile=/t/job0"},
      {"", "libvpx-vp9", 1, "pass=1\npasslogfile=/t/job0"},
      {"row-mt=1", "libvpx-vp9", 2, "row-mt=1\npass=2\npasslogfile=/t/job0\nundershoot-pct=0"},
      {"preset=fast", "libx265", 1,
       "preset=fast\nx265-params=pass=1:stats=/t/job0.x265.log:slow-firstpass=0"},
      // An entry's own x265-params line is extended, not replaced.
      {"x265-params=level-idc=4.1\nvtag=hvc1", "libx265", 2,
       "x265-params=level-idc=4.1:pass=2:stats=/t/job0.x265.log\nvtag=hvc1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::WithPassOptions(c.lines, c.encoder, c.pass, "/t/job0"), c.expected)
        << c.encoder << " " << c.pass;
  EXPECT_EQ(app::FitSoundOptionLines("libopus"), "vbr=constrained");
  EXPECT_EQ(app::FitSoundOptionLines("aac"), "");
  EXPECT_EQ(app::PassCaption(1), "pass 1/2");
  EXPECT_EQ(app::PassCaption(2), "pass 2/2");
}

TEST(SizeFit, ThePassLogFolderIsPrivateAndGoesWithEverythingInIt) {
  std::string path;
  {
    app::TPassLogFolder folder;
    path = folder.Path();
    ASSERT_FALSE(path.empty()) << folder.Error();
    EXPECT_NE(path.find("vvc-fit-"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    std::ofstream(path + "/job0-0.log") << "statistics";
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
