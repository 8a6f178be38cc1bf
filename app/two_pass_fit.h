// The two passes of a job that fits a file size: the private folder their
// statistics go to (removed with everything in it when the batch is done,
// whichever way it ended), the option lines of each pass for libx264,
// libx265 and libvpx-vp9 (pass 1 writes no file and takes the encoder's
// fast first-pass settings), the passes' captions, and the verdict on a
// finished second pass: within its limit, run once more at a corrected
// rate, or over the limit (never kept under its name).
#pragma once

#include <cstdint>
#include <string>

#include "app/size_fit.h"

namespace app {

// A folder only this process uses, made with mkdtemp in $XDG_RUNTIME_DIR,
// else $TMPDIR, else /tmp (a folder whose name holds ':' is passed over:
// x265 takes its statistics file inside a ':'-separated list). Removed with
// its contents when the object goes.
class TPassLogFolder {
 public:
  TPassLogFolder();
  ~TPassLogFolder();
  TPassLogFolder(const TPassLogFolder&) = delete;
  TPassLogFolder& operator=(const TPassLogFolder&) = delete;
  // "" when no folder could be made (Error() says why).
  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  std::string path_, error_;
};

// The output option lines `lines` with those of pass `pass` (1 or 2) of
// `encoder` added, its statistics under `logPrefix`. An existing
// x265-params line is extended rather than replaced. libvpx's second pass
// is told not to fall short of its rate (it undershoots easy pictures by
// several per cent otherwise).
std::string WithPassOptions(const std::string& lines, const std::string& encoder, int pass,
                            const std::string& logPrefix);

// The option lines that keep the second pass's sound at its nominal rate,
// which the bit rate of the picture counted on: constrained VBR for Opus
// (its free VBR spends less on easy sound, and the file ends short of its
// size); "" for other encoders.
std::string FitSoundOptionLines(const std::string& audioEncoder);

// "pass 1/2", "pass 2/2".
std::string PassCaption(int pass);

enum class TFitOutcome { Fits, Retry, Over };

struct TFitVerdict {
  TFitOutcome Outcome = TFitOutcome::Fits;
  int RetryKbit = 0;  // Retry: the bit rate of the further second pass
  std::string Text;   // Over: why the job failed
};

// The verdict on a second pass that wrote `actualBytes` for a job of plan
// `fit` (`retried`: it was the further one).
TFitVerdict JudgeFitOutput(const TSizeFit& fit, int64_t actualBytes, bool retried);

}  // namespace app
