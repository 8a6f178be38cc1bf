// The file information dialog (`TfrmFileInfo`, caption "File information",
// 420 x 460): the selected job's container, duration and first video and
// audio stream, read with a converter of its own (TFileInfoModel) on a
// worker thread, so a slow or stuck file never holds the window; the boxes
// fill when the reading ends. "&Ok" closes it.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/file_info_model.h"
#include "media/engine/media_converter.h"

class QLabel;
class QLineEdit;

namespace app {

inline constexpr int kFileInfoWidth = 420;
inline constexpr int kFileInfoHeight = 460;
inline constexpr int kFileInfoWideNameWidth = 270;
inline constexpr const char* kFileInfoReadingText = "Reading the file...";

// Test seam: called on the reading thread before a file is read.
void SetFileInfoProbeHook(std::function<void(const std::string& file)> hook);

class TfrmFileInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmFileInfo(QWidget* owner);
  // Waits for the readings still running (only a stuck file makes that long).
  ~TfrmFileInfo() override;

  // Showing for a job's source file ("" when the job list is empty): the
  // file is read on a worker thread and the boxes fill when it ends (the
  // name label says kFileInfoReadingText meanwhile). A failure of the media
  // libraries is shown as a message then.
  void Prepare(const std::string& fileName);
  // True while the last Prepare's reading runs.
  bool Reading() const { return reading_; }

 private:
  void Refresh();
  // On the window's thread: the reading `generation` ended with `model`
  // (or `error`); a later Prepare's reading makes it stale.
  void Finished(int generation, const TFileInfoModel& model, const std::string& error);

  TFileInfoModel model_;
  int generation_ = 0;
  bool reading_ = false;
  std::vector<std::thread> readers_;
  QLabel* lblSourceName = nullptr;
  QLabel* lblFileLength = nullptr;
  QLineEdit* edtFormat = nullptr;
  QLineEdit* edtResloution = nullptr;
  QLineEdit* edtBitRate = nullptr;
  QLineEdit* edtFrameRate = nullptr;
  QLineEdit* edtTotalFrame = nullptr;
  QLineEdit* edtAudioForamt = nullptr;
  QLineEdit* edtAudioBitRate = nullptr;
  QLineEdit* edtSampleRate = nullptr;
  QLineEdit* edtChannel = nullptr;
};

}  // namespace app
