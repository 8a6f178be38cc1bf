// Benchmark driver for bench/job-list-save: fills a job list of N rows,
// each cropped, trimmed, with colour effects and two watermarks, and times
// the saving of it (the JSON text, the write to a temporary file, fsync,
// the backup and the rename) as the desktop program does after a change.
// Prints the median and the slowest of the runs in milliseconds.
//
// usage: vvc_bench_job_list_save FOLDER [ROWS] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/job_list.h"
#include "app/job_list_file.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [ROWS] [RUNS]\n", argv[0]);
    return 1;
  }
  const std::string path = std::string(argv[1]) + "/jobs.json";
  const int rows = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 21;
  app::TJobList jobs;
  for (int i = 0; i < rows; ++i) {
    app::TlvFilesRecord record;
    record.FileName = "/home/user/Videos/holiday/clip number " + std::to_string(i) + ".mp4";
    record.OutputFile =
        "/home/user/Videos/videoconverter/clip number " + std::to_string(i) + "_(new).mp4";
    record.DurationSeconds = 600;
    record.TrimStart = 1500000;
    record.TrimLength = 60000000;
    record.CropTop = record.CropBottom = 40;
    record.Brightness = 300;
    app::TWmRec text;
    text.Text = "Holiday 2026";
    text.Font.Name = "DejaVu Sans";
    app::TWmRec image;
    image.Kind = app::kWmKindImage;
    image.ImageFile = "/home/user/Pictures/logo.png";
    record.WaterMarks = {text, image};
    jobs.AddRow(record, "clip number " + std::to_string(i) + "_(new).mp4");
  }
  // Wall time, and the CPU time of this process (a loaded machine stretches
  // the first, not the second).
  auto cpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  std::vector<double> times, cpu;
  size_t bytes = 0;
  for (int run = 0; run < runs; ++run) {
    jobs.SetChecked(run % rows, run % 2 == 0);  // a change, as a click makes
    const double cpuStart = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    const std::string text = app::JobListJson(jobs, 7);
    const std::string error = app::WriteJobListFile(path, text);
    const auto end = std::chrono::steady_clock::now();
    cpu.push_back(cpuMs() - cpuStart);
    if (!error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    bytes = text.size();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf(
      "%d rows, %zu bytes: median %.1f ms, slowest %.1f ms; CPU median %.1f ms (%d saves)\n", rows,
      bytes, times[times.size() / 2], times.back(), cpu[cpu.size() / 2], runs);
  return 0;
}
