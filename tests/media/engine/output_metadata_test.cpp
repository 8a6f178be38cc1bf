// Container metadata, chapters and the stream mapping log of outputs,
// checked with ffprobe.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "media/engine/transcoder.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/logged_engine_test.h"

namespace {

using testsupport::FfprobeEntries;

// Fixture named "output_metadata"; each test writes its files under the inherited folder and
// searches the inherited log, a list of engine lines, for the mapping and SDP text.
class OutputMetadataTest : public testsupport::LoggedEngineTest {
 protected:
  OutputMetadataTest() : LoggedEngineTest("output_metadata") {}

  // A 12 s video clip titled `title` with chapters One [0, 4 s), Two
  // [4 s, 8 s), Three [8 s, 12 s).
  std::string ChapteredClip(const std::string& title) {
    // The metadata file sits beside the clip and shares its title, so building "First" and
    // "Second" in one test keeps two separate pairs of files.
    const std::string meta = folder + "/" + title + ".txt";
    // The chapter times use a 1/1000 time base, so START=4000 is 4 s; the temporary stream is
    // closed at the end of this statement, before ffmpeg reads the file.
    std::ofstream(meta) << ";FFMETADATA1\ntitle=" << title
                        << "\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=4000\ntitle=One\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4000\nEND=8000\ntitle=Two\n"
                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=8000\nEND=12000\ntitle=Three\n";
    const std::string clip = folder + "/" + title + ".mkv";
    // Input 0 gives the test-pattern video, and input 1 gives the global title and the chapters;
    // -t 12 makes the clip exactly as long as the last chapter's END. EXPECT_EQ is used rather
    // than ASSERT_EQ because ASSERT_EQ cannot be used in a function that returns a value.
    EXPECT_EQ(testsupport::RunProgram({"ffmpeg",
                                       "-v",
                                       "error",
                                       "-y",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc=size=160x120:rate=25",
                                       "-i",
                                       meta,
                                       "-map",
                                       "0",
                                       "-map_metadata",
                                       "1",
                                       "-map_chapters",
                                       "1",
                                       "-t",
                                       "12",
                                       "-c:v",
                                       "mpeg4",
                                       clip}),
              0);
    return clip;
  }

  // Runs one task; the exception text, "" on success.
};

// Chapters are clipped to the kept window and shifted to start at zero; with ss=5 and t=2 the
// window is [5 s, 7 s), so One [0, 4) and Three [8, 12) fall outside and Two [4, 8) becomes [0,
// 2).
TEST_F(OutputMetadataTest, ChaptersAreShiftedByTheStartAndCutToTheLength) {
  const std::string clip = ChapteredClip("Chaptered");
  const struct {
    std::string inputOptions, outputOptions, chapters;
  } cases[] = {
      {"", "vcodec=mpeg4",
       "start_time=0.000000\nend_time=4.000000\nTAG:title=One\n"
       "start_time=4.000000\nend_time=8.000000\nTAG:title=Two\n"
       "start_time=8.000000\nend_time=12.000000\nTAG:title=Three\n"},
      // From 3 s for 6 s: the first chapter keeps 1 s, the last starts at 5 s.
      {"ss=3", "vcodec=mpeg4<CRLF>t=6",
       "start_time=0.000000\nend_time=1.000000\nTAG:title=One\n"
       "start_time=1.000000\nend_time=5.000000\nTAG:title=Two\n"
       "start_time=5.000000\nend_time=6.000000\nTAG:title=Three\n"},
      // From 5 s for 2 s: only the middle chapter.
      {"ss=5", "vcodec=mpeg4<CRLF>t=2", "start_time=0.000000\nend_time=2.000000\nTAG:title=Two\n"},
  };
  for (const auto& c : cases) {
    // Every case writes the same path, so each run replaces the previous case's output.
    const std::string out = folder + "/chapters.mkv";
    ASSERT_EQ(testsupport::RunTask({{clip}, c.inputOptions, out, c.outputOptions}), "");
    EXPECT_EQ(FfprobeEntries(out, "chapter=start_time,end_time:chapter_tags=title"), c.chapters)
        << c.inputOptions << " " << c.outputOptions;
  }
}

// Both inputs are chaptered clips that differ only in title, so the probed title shows which input
// the metadata came from.
TEST_F(OutputMetadataTest, MetadataMapsChooseTheInput) {
  const std::string first = ChapteredClip("First");
  const std::string second = ChapteredClip("Second");
  const struct {
    std::string options, result, title;
  } cases[] = {
      {"", "", "TAG:title=First\n"},
      {"map_meta_data=0:1", "", "TAG:title=Second\n"},
      // The output's own metadata wins over a map.
      {"metadata=title=Own<CRLF>map_meta_data=0:1", "", "TAG:title=Own\n"},
      {"map_meta_data=3:0", "Invalid output file index 3 map_meta_data(3,0)", ""},
      {"map_meta_data=0:5", "Invalid input file index 5 map_meta_data(0,5)", ""},
  };
  for (const auto& c : cases) {
    // Clearing the log makes the search for "Stream mapping:" see only the lines of this case.
    log.clear();
    const std::string out = folder + "/titled.mkv";
    EXPECT_EQ(
        testsupport::RunTask({{first, second}, "", out, "vcodec=mpeg4<CRLF>v=0<CRLF>" + c.options}),
        c.result)
        << c.options;
    if (c.result.empty()) {
      EXPECT_EQ(FfprobeEntries(out, "format_tags=title"), c.title) << c.options;
    } else {
      // The mapping is logged before the error.
      EXPECT_NE(std::find(log.begin(), log.end(), "Stream mapping:"), log.end()) << c.options;
    }
  }
}

// map=0:0:0:1 takes stream 0:0 and syncs it to stream 0:1; only that stream's log line gets a sync
// note.
TEST_F(OutputMetadataTest, StreamMappingNamesASyncStreamThatDiffers) {
  const std::string out = folder + "/synced.mp4";
  ASSERT_EQ(
      testsupport::RunTask({{testsupport::Clip5sAv()},
                            "",
                            out,
                            "v=0<CRLF>map=0:0:0:1<CRLF>map=0:1<CRLF>vcodec=mpeg4<CRLF>acodec=aac"}),
      "");
  const auto at = std::find(log.begin(), log.end(), "Stream mapping:");
  ASSERT_NE(at, log.end());
  // This guarantees that at[1] and at[2] exist before they are read.
  ASSERT_GE(log.end() - at, 3);
  EXPECT_EQ(at[1], "  Stream #0.0 -> #0.0 (Video) [sync #0.1 (Audio)]");
  EXPECT_EQ(at[2], "  Stream #0.1 -> #0.1 (Audio)");

  // The sync stream 0:7 does not exist in the two-stream clip, so the task fails with that error
  // before any output is written.
  EXPECT_EQ(testsupport::RunTask({{testsupport::Clip5sAv()},
                                  "",
                                  folder + "/bad_sync.mp4",
                                  "map=0:0:0:7<CRLF>map=0:1<CRLF>vcodec=mpeg4<CRLF>acodec=aac"}),
            "Could not find sync stream #0.7");
}

TEST_F(OutputMetadataTest, RtpOutputsLogTheirSessionDescription) {
  // Sent to a local port nobody listens on; only the description matters.
  ASSERT_EQ(testsupport::RunTask({{testsupport::Clip4sGrey25fps()},
                                  "",
                                  "rtp://127.0.0.1:45932",
                                  "f=rtp<CRLF>vcodec=mpeg4<CRLF>t=0.2"}),
            "");
  // The log is joined into one string so the SDP fields can be searched for on any line after the
  // "SDP:" marker.
  std::string all;
  for (const auto& line : log) all += line + "\n";
  const size_t at = all.find("SDP:");
  ASSERT_NE(at, std::string::npos) << all;
  // The searches start at the marker, so they only match text inside the session description,
  // which has to name the port and address of the output URL.
  EXPECT_NE(all.find("m=video 45932 RTP/AVP 96", at), std::string::npos) << all;
  EXPECT_NE(all.find("c=IN IP4 127.0.0.1", at), std::string::npos) << all;

  // A file output is not described.
  log.clear();
  // This is the same source written to a plain file; none of its log lines may contain the SDP
  // marker.
  ASSERT_EQ(
      testsupport::RunTask({{testsupport::Clip4sGrey25fps()}, "", folder + "/plain.avi", "t=0.2"}),
      "");
  for (const auto& line : log) EXPECT_EQ(line.find("SDP:"), std::string::npos) << line;
}

}  // namespace
