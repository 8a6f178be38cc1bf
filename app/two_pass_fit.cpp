/*
 * Supports the two-pass size-fit encode. TPassLogFolder makes a private temporary folder for the
 * pass statistics and removes it recursively when destroyed, so it must outlive both passes.
 * WithPassOptions adds per-encoder pass and log options to newline-separated option text.
 * JudgeFitOutput decides after a second pass whether the output fits, gets one retry at a
 * corrected rate, or fails.
 */
#include "app/two_pass_fit.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace app {

TPassLogFolder::TPassLogFolder() {
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* base = std::getenv(variable);
    // An unset, empty or ':'-containing base is skipped and the next variable is tried.
    if (base == nullptr || *base == '\0' || std::strchr(base, ':') != nullptr) continue;
    std::string pattern = std::string(base) + "/vvc-fit-XXXXXX";
    // mkdtemp rewrites the XXXXXX in the buffer itself, so the changed pattern is the folder's
    // path.
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      return;
    }
  }
  std::string pattern = "/tmp/vvc-fit-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr)
    path_ = pattern;
  else
    error_ = std::string("cannot make a folder for the pass statistics: ") + std::strerror(errno);
}

TPassLogFolder::~TPassLogFolder() {
  if (path_.empty()) return;
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string WithPassOptions(const std::string& lines, const std::string& encoder, int pass,
                            const std::string& logPrefix) {
  const std::string number = std::to_string(pass);
  if (encoder == "libx265") {
    // x265 keeps its own statistics file; its first pass is fast unless
    // told otherwise.
    std::string params = "pass=" + number + ":stats=" + logPrefix + ".x265.log";
    if (pass == 1) params += ":slow-firstpass=0";
    std::istringstream in(lines);
    std::string result, line;
    bool extended = false;
    while (std::getline(in, line)) {
      // rfind at position 0 tests for the prefix. For example, "x265-params=aq-mode=3" in pass 1
      // with prefix P becomes "x265-params=aq-mode=3:pass=1:stats=P.x265.log:slow-firstpass=0".
      if (line.rfind("x265-params=", 0) == 0) {
        line += ":" + params;
        extended = true;
      }
      result += (result.empty() ? "" : "\n") + line;
    }
    if (!extended) result += (result.empty() ? "" : "\n") + ("x265-params=" + params);
    return result;
  }
  // libx264 (its wrapper applies the fast first-pass settings) and
  // libvpx-vp9 (its first pass analyses fast whatever the speed) take the
  // pass from the encoder flags and the log from the engine.
  std::string added = "pass=" + number + "\npasslogfile=" + logPrefix;
  if (encoder == "libvpx-vp9" && pass == 2) added += "\nundershoot-pct=0";
  // For example, empty lines, libvpx-vp9, pass 2 and prefix P give
  // "pass=2\npasslogfile=P\nundershoot-pct=0".
  return lines.empty() ? added : lines + "\n" + added;
}

std::string FitSoundOptionLines(const std::string& audioEncoder) {
  return audioEncoder == "libopus" ? "vbr=constrained" : "";
}

std::string PassCaption(int pass) {
  return "pass " + std::to_string(pass) + "/2";
}

TFitVerdict JudgeFitOutput(const TSizeFit& fit, int64_t actualBytes, bool retried) {
  TFitVerdict verdict;
  // An output exactly at the limit counts as fitting.
  if (actualBytes <= fit.LimitBytes) return verdict;
  if (!retried) {
    verdict.Outcome = TFitOutcome::Retry;
    verdict.RetryKbit = RetryVideoKbit(fit.Plan.VideoKbit, fit.LimitBytes, actualBytes);
    // A corrected rate below kLowestFitVideoKbit, or a failing retry, falls through to Over.
    if (verdict.RetryKbit >= kLowestFitVideoKbit) return verdict;
  }
  verdict.Outcome = TFitOutcome::Over;
  std::ostringstream text;
  text << "the output came out at " << actualBytes << " bytes, over the limit of "
       << SizeText(fit.LimitBytes) << " (" << fit.LimitBytes << " bytes); it is not kept";
  verdict.Text = text.str();
  return verdict;
}

}  // namespace app
