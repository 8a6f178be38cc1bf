// vvc-cli's command line: each command's own help, usage errors that name
// the option or argument at fault, and file names after "--".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"

namespace {

using testsupport::RunProgram;

const std::string kCli = VVC_CLI_PATH;

// Prepends the binary path so that rows list only the arguments.
int RunCli(const std::vector<std::string>& args, std::string* out, std::string* err) {
  std::vector<std::string> argv = {kCli};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, out, err);
}

// The program's help lists each command, and each command answers both --help and -h with exit 0,
// an empty stderr, its own usage line and one indented line per entry.
TEST(CommandLine, EveryCommandHasItsOwnHelp) {
  const struct {
    std::string command;
    std::vector<std::string> entries;  // as the lists show them
  } rows[] = {
      {"libraries", {"--library-dir DIR"}},
      {"formats", {"--library-dir DIR"}},
      {"info", {"FILE ...", "--json", "--library-dir DIR"}},
      {"transcode",
       {"-i IN", "--input-options LINES", "-o OUT", "--output-options LINES", "--parallel N"}},
      {"convert",
       {"FILE ...", "--format CODE", "--output-dir DIR", "--trim START[,LENGTH]",
        "--crop TOP,LEFT,BOTTOM,RIGHT", "--parallel N", "--library-dir DIR"}},
      {"play",
       {"FILE ...", "--headless", "--start S", "--for S", "--seek-to S", "--snapshot FILE.bmp",
        "--volume 0..128", "--mute"}},
  };
  std::string programHelp, err;
  ASSERT_EQ(RunCli({"--help"}, &programHelp, &err), 0) << err;
  EXPECT_EQ(programHelp.rfind("usage: vvc-cli COMMAND [OPTIONS]\n", 0), 0u) << programHelp;
  for (const auto& row : rows) {
    // The leading newline and two spaces, plus the trailing space, match only a list line that
    // starts with this exact command name.
    EXPECT_NE(programHelp.find("\n  " + row.command + " "), std::string::npos)
        << row.command << "\n"
        << programHelp;
    for (const char* flag : {"--help", "-h"}) {
      SCOPED_TRACE(row.command + " " + flag);
      std::string out;
      EXPECT_EQ(RunCli({row.command, flag}, &out, &err), 0);
      EXPECT_EQ(err, "");
      EXPECT_EQ(out.rfind("usage: vvc-cli " + row.command + " ", 0), 0u) << out;
      // The trailing space requires the entry to be followed by its description rather than being
      // the prefix of a longer entry.
      for (const std::string& entry : row.entries)
        EXPECT_NE(out.find("\n  " + entry + " "), std::string::npos) << entry << "\n" << out;
      // The command's help alone, not the program's list of commands.
      EXPECT_EQ(out.find("commands:"), std::string::npos) << out;
    }
  }
}

// Each row must exit 2 with an empty stdout, then print exactly the given problem as the first
// line of stderr, followed by that command's usage.
TEST(CommandLine, UsageErrorsNameTheOptionOrArgumentAtFault) {
  const struct {
    std::vector<std::string> args;
    std::string problem;  // the first line of stderr
  } rows[] = {
      {{"info", "--bogus", "a.mp4"}, "vvc-cli: info: unknown option '--bogus'"},
      {{"play", "a.mp4", "--mute", "--loud"}, "vvc-cli: play: unknown option '--loud'"},
      {{"libraries", "--", "x"}, "vvc-cli: libraries: unknown option '--'"},
      {{"formats", "--library-dir"}, "vvc-cli: formats: --library-dir needs a value"},
      {{"convert", "a.avi", "--crop"}, "vvc-cli: convert: --crop needs a value"},
      {{"convert", "--parallel", "65", "a.avi"},
       "vvc-cli: convert: --parallel takes a number of tasks from 1 to 64"},
      {{"play", "a.mp4", "--volume", "129"}, "vvc-cli: play: --volume needs a value 0..128"},
      {{"play", "a.mp4", "--seek-to", "soon"},
       "vvc-cli: play: --seek-to needs a number of seconds"},
      {{"play", "a.mp4", "b.mp4"}, "vvc-cli: play: takes one file"},
      {{"play"}, "vvc-cli: play: no file given"},
      {{"transcode", "-i", "a.mp4", "-o", "a.avi", "--parallel", "two"},
       "vvc-cli: transcode: --parallel needs a whole number of 1 or more"},
      {{"transcode", "-i", "a.mp4", "-o", "a.avi", "-o", "b.avi"},
       "vvc-cli: transcode: -o b.avi needs its -i first"},
      {{"transcode", "-i", "a.mp4", "-o", "a.avi", "stray"},
       "vvc-cli: transcode: unknown argument 'stray'"},
  };
  for (const auto& row : rows) {
    // The first argument is the command, whose usage must follow the problem.
    const std::string command = row.args.front();
    SCOPED_TRACE(row.problem);
    std::string out, err;
    EXPECT_EQ(RunCli(row.args, &out, &err), 2);
    EXPECT_EQ(out, "");
    // If stderr has no newline, find gives npos and substr takes the whole text.
    EXPECT_EQ(err.substr(0, err.find('\n')), row.problem) << err;
    // The usage of the command follows.
    EXPECT_NE(err.find("\nusage: vvc-cli " + command + " "), std::string::npos) << err;
  }
}

TEST(CommandLine, NamesAfterDoubleDashAndNamesSpelledLikeCommandsAreFiles) {
  const std::string good = testsupport::Wav();
  std::string out, err;
  // "--" after a first file, then a name that looks like an option; before
  // it a name spelled like a command.
  EXPECT_EQ(RunCli({"info", good, "convert", "--", "--json"}, &out, &err), 1);
  // Each missing file gets one line on stderr, in argument order.
  EXPECT_EQ(err, "convert: No such file or directory\n--json: No such file or directory\n");
  EXPECT_EQ(out.rfind("File Name: " + good + "\n", 0), 0u) << out;
}

}  // namespace
