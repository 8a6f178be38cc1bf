// Frame-hook plug-ins (option vhook) end to end: a plug-in built with the
// tests paints into every decoded picture, which the ffmpeg tool sees in
// the output; loading and configuring failures give the system's texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/engine/engine_exception.h"
#include "media/engine/transcoder.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/logged_engine_test.h"

namespace {

// The plug-in paints video-range luma; the ffmpeg tool's grey output is
// full range.
int FullRange(int luma) {
  return (luma - 16) * 255 / 219;
}

class FrameHookPluginTest : public testsupport::LoggedEngineTest {
 protected:
  FrameHookPluginTest() : LoggedEngineTest("frame_hook") {}

  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(FrameHookPluginTest, PluginPaintsIntoEveryPictureAndIsReleased) {
  const std::string out = folder + "/hooked.avi";
  const std::string log = folder + "/hook.log";
  const std::string cwdBefore = std::filesystem::current_path().string();
  media::TCustomTranscoder task;
  testsupport::OpenTask(
      task, {{testsupport::Clip4sGrey25fps()},
             "",
             out,
             "vcodec=mpeg4<CRLF>qscale=2<CRLF>vhook=" VVC_TEST_HOOK_PAINT "|luma=235|size=32|log=" +
                 log});
  // Configured in its own folder, and the folder is switched back.
  EXPECT_EQ(std::filesystem::current_path().string(), cwdBefore);
  const std::string hookFolder = std::filesystem::path(VVC_TEST_HOOK_PAINT).parent_path().string();
  EXPECT_EQ(ReadFile(log), "configure cwd=" + hookFolder + "\n");
  const char* libraryPath = std::getenv("LD_LIBRARY_PATH");
  ASSERT_NE(libraryPath, nullptr);
  EXPECT_EQ(std::string(libraryPath).rfind(hookFolder, 0), 0u);

  task.Transcode();
  EXPECT_TRUE(task.Finished());
  EXPECT_EQ(ReadFile(log), "configure cwd=" + hookFolder + "\nrelease pictures=100\n");
  // White square over the grey source, as the ffmpeg tool decodes it.
  EXPECT_NEAR(testsupport::CornerLuma(out), FullRange(235), 12);
  EXPECT_EQ(testsupport::FfprobeEntries(out, "stream=nb_frames", "v:0"), "nb_frames=100\n");
}

// Two entries of one library each keep their own context, in chain order:
// the second paints over the first.
TEST_F(FrameHookPluginTest, EntriesOfOneLibraryChainInOrder) {
  const std::string out = folder + "/chained.avi";
  media::TCustomTranscoder task;
  testsupport::OpenTask(task, {{testsupport::Clip4sGrey25fps()},
                               "",
                               out,
                               "vcodec=mpeg4<CRLF>qscale=2"
                               "<CRLF>vhook=" VVC_TEST_HOOK_PAINT "|luma=40|size=64"
                               "<CRLF>vhook=" VVC_TEST_HOOK_PAINT "|luma=200|size=8"});
  task.Transcode();
  EXPECT_NEAR(testsupport::CornerLuma(out), (FullRange(200) * 64 + FullRange(40) * 192) / 256, 8);
}

TEST_F(FrameHookPluginTest, VideoCopyRefusesPlugins) {
  const std::string out = folder + "/copy.avi";
  media::TCustomTranscoder task;
  testsupport::OpenTask(
      task,
      {{testsupport::Clip4sGrey25fps()}, "", out, "vcodec=copy<CRLF>vhook=" VVC_TEST_HOOK_PAINT});
  try {
    task.Transcode();
    FAIL() << "copy with a plug-in ran";
  } catch (const media::EngineException& e) {
    EXPECT_STREQ(e.what(), "-vcodec copy and -vhook are incompatible (frames are not decoded)");
  }
}

TEST_F(FrameHookPluginTest, LoadingFailuresGiveTheirTexts) {
  const std::string missing = folder + "/no_such_hook.so";
  const struct {
    std::string value;
    std::string logged;
  } cases[] = {
      {missing, missing + ": cannot open shared object file: No such file or directory"},
      {VVC_TEST_HOOK_NO_PROCESS,
       std::string("Failed to find Process entrypoint in ") + VVC_TEST_HOOK_NO_PROCESS},
      {std::string(VVC_TEST_HOOK_NO_CONFIGURE) + " luma=10",
       std::string("Failed to find Configure entrypoint in ") + VVC_TEST_HOOK_NO_CONFIGURE},
      {std::string(VVC_TEST_HOOK_PAINT) + " fail",
       std::string("Failed to Configure ") + VVC_TEST_HOOK_PAINT},
  };
  const std::string cwdBefore = std::filesystem::current_path().string();
  for (const auto& c : cases) {
    errors.clear();
    media::TCustomTranscoder task;
    try {
      task.ApplyOption("vhook", c.value);
      ADD_FAILURE() << c.value << " was accepted";
    } catch (const media::EngineException& e) {
      EXPECT_EQ(e.what(), "Failed to add video hook function: " + c.value);
    }
    EXPECT_TRUE(ErrorLogged(c.logged)) << c.logged;
    EXPECT_FALSE(task.State().FrameHooksEnabled);
    EXPECT_EQ(std::filesystem::current_path().string(), cwdBefore) << c.value;
  }
  // Without arguments a plug-in needs no Configure.
  media::TCustomTranscoder task;
  EXPECT_NO_THROW(task.ApplyOption("vhook", VVC_TEST_HOOK_NO_CONFIGURE));
  EXPECT_TRUE(task.State().FrameHooksEnabled);
}

}  // namespace
