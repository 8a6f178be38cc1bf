// Converts one file through the main window's Start, as a user would, for
// the benchmarks: `vvc_batch_bench FILE [--marks PICTURE]`. The format and
// output folder come from the settings file (VVC_CONFIG_DIR); --marks adds
// colour effects, one text and one picture watermark over the whole file.
// Prints the wall seconds of the batch and exits 0 when it finished.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/batch_run.h"
#include "gui/gui_application.h"
#include "gui/job_list_model.h"
#include "gui/main_window.h"
#include "platform/message_box.h"

int main(int argc, char** argv) {
  app::TVeyApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: vvc_batch_bench FILE [--marks PICTURE]\n");
    return 2;
  }
  platform::SetMessageBoxHandler([](const platform::MessageRequest& request) {
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return platform::MsgAnswer::Yes;
  });
  app::TfrmMain window;
  window.show();
  window.AddPaths({argv[1]});
  // The file is probed on a worker; its row comes through the loop.
  while (window.Adding())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  if (window.Jobs().RowCount() != 1) return 1;
  if (argc >= 4 && std::strcmp(argv[2], "--marks") == 0) {
    app::TlvFilesRecord record = window.Jobs().Record(0);
    record.Brightness = 300;
    record.Contrast = 20;
    record.Saturation = 300;
    record.Exposure = 40;
    app::TWmRec text;
    text.Kind = app::kWmKindText;
    text.Text = "Vey Video Converter";
    text.Font.Name = "DejaVu Sans";
    text.Font.Size = 28;
    text.Font.Color = {255, 255, 255};
    text.TextLeft = 60;
    text.TextTop = 60;
    text.TextWidth = 520;
    text.TextHeight = 60;
    text.TextAlpha = 160;
    text.EndTime = 1000000;
    app::TWmRec picture;
    picture.Kind = app::kWmKindImage;
    picture.ImageFile = argv[3];
    picture.ImageLeft = 1500;
    picture.ImageTop = 800;
    picture.ImageAlpha = 200;
    picture.EndTime = 1000000;
    record.WaterMarks = {text, picture};
    window.Jobs().SetRecord(0, record);
  }
  QElapsedTimer timer;
  timer.start();
  window.StartClick();
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  const app::TBatchState state = window.BatchRun().State();
  std::printf("%.3f\n", seconds);
  return state.Finished == 1 ? 0 : 1;
}
