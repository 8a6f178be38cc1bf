/*
 * Holds the fixed usage text that lists each command with its options, and the usage-error path.
 * That path prints an optional problem line and then the usage text on stderr, and returns exit
 * code 2.
 */
#include "cli/usage.h"

#include <iostream>

namespace cli {

std::string UsageText() {
  return "usage: vvc-cli COMMAND [OPTIONS]\n"
         "\n"
         "commands:\n"
         "  libraries [--library-dir DIR]   load the media libraries and show each one\n"
         "  formats [--library-dir DIR]     list the output formats, marking unavailable ones\n"
         "  info [--json] FILE...            describe media files (container, streams)\n"
         "  play [--] FILE [--headless] [--start S] [--for S] [--seek-to S] [--snapshot FILE.bmp] [--volume 0..128] [--mute]   play a file\n"
         "  transcode -i IN [--input-options LINES] -o OUT [--output-options LINES] ... [--parallel N]\n"
         "                                  convert files, one task per -i/-o pair\n"
         "                                  (LINES: \"vcodec=mpeg4<CRLF>s=320x240\"; p pauses, r resumes)\n"
         "  convert [--format CODE] [--output-dir DIR] [--trim START[,LENGTH]]\n"
         "          [--crop TOP,LEFT,BOTTOM,RIGHT] [--parallel N] [--] FILE...\n"
         "                                  convert files to a catalogue format (seconds, source pixels)\n"
         "  --version                       print the program name and version\n"
         "  --help                          print this text\n";
}

int UsageError(const std::string& problem) {
  // An empty problem prints only the usage text, with no 'vvc-cli:' line.
  if (!problem.empty()) std::cerr << "vvc-cli: " << problem << "\n";
  std::cerr << UsageText();
  // 2 marks bad arguments, apart from 1 for failed tasks and 130 for a stop.
  return 2;
}

}  // namespace cli
