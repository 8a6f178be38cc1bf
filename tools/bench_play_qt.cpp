// Plays a file from start to end into the preview's drawing area (a
// 385 x 278 TVideoWidget on the screen) and prints, as `vvc-cli play`
// does, "shown N dropped M position P" as its last line, plus the
// pictures the widget painted. `bench/play` runs it under a virtual X
// display beside the headless run.
//
// Usage: vvc_bench_play_qt FILE
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "gui/gui_application.h"
#include "gui/video_widget.h"
#include "media/player/media_player.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  // The program's application: it serves the player's main-thread calls.
  app::TVeyApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: vvc_bench_play_qt FILE\n");
    return 2;
  }
  media::TMediaPlayer player;
  if (!player.LoadLibraries(platform::MediaLibraryFolder())) {
    std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
    return 1;
  }
  app::TVideoWidget panel;
  panel.resize(385, 278);
  panel.show();
  player.SetOnFileOpen(
      [&](media::TCustomPlayer*, int64_t, int32_t, int32_t, int32_t& width, int32_t& height) {
        width = panel.width();
        height = panel.height();
      });
  player.SetOnState([&](media::TCustomPlayer*, media::TPlayState state) {
    if (state == media::psEnd) QTimer::singleShot(0, &application, &QApplication::quit);
  });
  if (!player.Open(argv[1], &panel)) {
    std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
    return 1;
  }
  application.exec();
  const int shown = player.FramesShown(), dropped = player.FramesDropped();
  const int64_t position = player.Position();
  player.Stop(true);
  std::printf("painted %d presented %d\n", panel.PaintedCount(), panel.PresentedCount());
  std::printf("shown %d dropped %d position %.3f\n", shown, dropped, position / 1e6);
  return 0;
}
