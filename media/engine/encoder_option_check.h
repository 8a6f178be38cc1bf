// Checks, before anything runs, that an encoder and the output's muxer take
// every option line a conversion hands them: a name that neither the
// engine, the libraries' generic codec, container and scaler options, the
// encoder's own options nor the muxer's own options know would otherwise be
// set nowhere (logged as unused) while the task ends "finished". A
// dictionary option of the encoder ("svtav1-params") is tried on the
// encoder itself, one parameter at a time, with errors made fatal.
//
// Needs avcodec, avformat, avutil and swscale loaded.
#pragma once

#include <string>
#include <vector>

namespace media {

// One option the check refused and why.
struct TOptionProblem {
  std::string Option;  // "svtav1-params: enable-foo" for a parameter inside a dictionary
  std::string Reason;  // "not an option of libsvtav1"
};

// Every refused option of `optionLines` (ParseOptionLines text) for encoder
// `encoder` (an engine name, resolved as the engine resolves it) writing
// into `outputFile` (the muxer its extension selects, or `muxerName` when
// given). Lines that only choose codecs or rates the engine reads are
// known. An encoder the libraries lack gives one problem.
std::vector<TOptionProblem> CheckEncoderOptions(const std::string& encoder,
                                                const std::string& muxerName,
                                                const std::string& outputFile,
                                                const std::string& optionLines);

}  // namespace media
