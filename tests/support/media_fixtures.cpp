/*
 * Builds the standard test clips by handing ffmpeg argument lists to Fixture, which generates each
 * file once under the build tree's fixture folder and returns its path. Text and empty files come
 * from WriteOnce instead. The truncated MP4 and the rotated clips are made by reading a generated
 * clip's bytes and writing a changed copy. Because each derived clip calls its source's function
 * first, the source is generated whenever it is needed.
 */
#include "tests/support/media_fixtures.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "tests/support/fixtures.h"

namespace testsupport {
namespace fs = std::filesystem;

std::string Mp4H264Aac() {
  return Fixture("h264-aac.mp4",
                 {"-f",       "lavfi",     "-i",       "testsrc=size=320x240:rate=25:duration=2",
                  "-f",       "lavfi",     "-i",       "sine=frequency=440:duration=2",
                  "-ac",      "2",         "-c:v",     "libx264",
                  "-preset",  "ultrafast", "-pix_fmt", "yuv420p",
                  "-c:a",     "aac",       "-b:a",     "96k",
                  "-shortest"});
}

std::string MkvWithSubtitle() {
  std::string srt = WriteOnce("subtitle.srt",
                              "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n"
                              "2\n00:00:01,000 --> 00:00:02,000\nWorld\n\n");
  // The three -map options keep every stream of the video, tone and subtitle inputs; stream
  // metadata indices count within each type, so a:0 and s:0 are the one audio and the one subtitle
  // stream.
  return Fixture("with-subtitle.mkv", {"-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc=size=176x144:rate=25:duration=2",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=duration=2",
                                       "-i",
                                       srt,
                                       "-map",
                                       "0",
                                       "-map",
                                       "1",
                                       "-map",
                                       "2",
                                       "-c:v",
                                       "mpeg4",
                                       "-c:a",
                                       "aac",
                                       "-c:s",
                                       "srt",
                                       "-metadata:s:a:0",
                                       "language=eng",
                                       "-metadata:s:s:0",
                                       "language=ger",
                                       "-metadata",
                                       "title=Matroska Title"});
}

std::string AviMpeg4Mp3() {
  return Fixture("mpeg4-mp3.avi",
                 {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi",
                  "-i", "sine=duration=2", "-c:v", "mpeg4", "-c:a", "libmp3lame", "-shortest"});
}

std::string Mp3WithTitle() {
  return Fixture("titled.mp3", {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libmp3lame",
                                "-id3v2_version", "3", "-metadata", "title=Probe Title"});
}

std::string Wav() {
  return Fixture("tone-1s.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "1"});
}

std::string Ac3Surround() {
  return Fixture("surround.ac3", {"-f", "lavfi", "-i", "sine=duration=1", "-ac", "6", "-c:a", "ac3",
                                  "-b:a", "384k"});
}

std::string MpegTs() {
  return Fixture("ntsc.ts", {"-f", "lavfi", "-i", "testsrc=size=352x240:rate=30000/1001:duration=1",
                             "-f", "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg2video", "-c:a",
                             "mp2", "-metadata:s:a:0", "language=eng", "-shortest"});
}

std::string TextFile() {
  return WriteOnce("notes.txt", "These are not the frames you are looking for.\n");
}

std::string EmptyFile() {
  return WriteOnce("empty.mp4", "");
}

std::string TruncatedMp4() {
  fs::path path = fs::path(VVC_TEST_FIXTURE_DIR) / "truncated.mp4";
  // Checked before any reading, so an existing truncated copy is returned without touching
  // Mp4H264Aac's file.
  if (!fs::exists(path)) {
    std::ifstream in(Mp4H264Aac(), std::ios::binary);
    std::string head(3000, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // gcount gives the bytes actually read, so a source shorter than 3,000 bytes yields its whole
    // content rather than trailing zero bytes.
    head.resize(static_cast<size_t>(in.gcount()));
    return WriteOnce("truncated.mp4", head);
  }
  return path.string();
}

std::string Mpeg4Aac640x480() {
  return Fixture("mpeg4_aac_640x480.mp4",
                 {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=3", "-f", "lavfi",
                  "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-ac", "2", "-c:v",
                  "mpeg4", "-q:v", "4", "-c:a", "aac", "-b:a", "128k", "-shortest"});
}

std::string ClipRotated(int degrees) {
  const std::string name = "rotated_" + std::to_string(degrees) + ".mp4";
  // An existing clip for this angle is returned at once; otherwise the unrotated source is
  // generated or reused, then patched.
  if (fs::exists(fs::path(VVC_TEST_FIXTURE_DIR) / name))
    return (fs::path(VVC_TEST_FIXTURE_DIR) / name).string();
  const std::string stored =
      Fixture("rotation_stored.mp4",
              {"-f", "lavfi", "-i",
               "color=c=0x6090E0:s=320x192:r=25:d=1,drawbox=x=0:y=0:w=40:h=40:c=white:t=fill,"
               "drawbox=x=0:y=176:w=320:h=16:c=black:t=fill",
               "-c:v", "mpeg4", "-q:v", "2"});
  std::ifstream in(stored, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The track header's matrix (a b u / c d v / x y w, 16.16 and 2.30 fixed
  // point, big-endian) lies 40 bytes after its type; the stored picture is
  // turned counter-clockwise by `degrees`, so showing it takes a clockwise
  // turn.
  const auto at = bytes.find("tkhd");
  EXPECT_NE(at, std::string::npos);
  // When no track header is found, the test is already marked failed, an empty path is returned
  // and no rotated file is written.
  if (at == std::string::npos) return "";
  // For 90 this gives sine 1 and cosine 0, so the matrix is {0, 65536, 0, -65536, 0, 0, 0, 0,
  // 0x40000000}; 180 puts -65536 on the diagonal; any angle other than 0, 90, 180 or 270 leaves
  // both zero.
  const int sine = degrees == 90 ? 1 : degrees == 270 ? -1 : 0;
  const int cosine = degrees == 180 ? -1 : degrees == 0 ? 1 : 0;
  const int32_t matrix[9] = {
      cosine * 65536, sine * 65536, 0, -sine * 65536, cosine * 65536, 0, 0, 0, 0x40000000};
  // Each entry goes in as four big-endian bytes from at + 44 (4 for the type plus the 40 above); b
  // = 0 takes bits 24 to 31, so 65536 becomes 00 01 00 00 and -65536 becomes FF FF 00 00.
  for (int i = 0; i < 9; ++i)
    for (int b = 0; b < 4; ++b)
      bytes[at + 44 + 4 * i + b] =
          static_cast<char>((static_cast<uint32_t>(matrix[i]) >> (24 - 8 * b)) & 0xFF);
  // Only the 36 matrix bytes differ from the stored clip; the frame data is left exactly as
  // generated.
  return WriteOnce(name, bytes);
}

}  // namespace testsupport
