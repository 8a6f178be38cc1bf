// The file information dialog (`TfrmFileInfo`, caption "File information",
// 420 x 460): the selected job's container, duration and first video and
// audio stream, read with a converter of the dialog's own (TFileInfoModel);
// "&Ok" closes it.
#pragma once

#include <QDialog>
#include <string>

#include "app/file_info_model.h"
#include "media/engine/media_converter.h"

class QLabel;
class QLineEdit;

namespace app {

inline constexpr int kFileInfoWidth = 420;
inline constexpr int kFileInfoHeight = 460;
inline constexpr int kFileInfoWideNameWidth = 270;

class TfrmFileInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmFileInfo(QWidget* owner);

  // Showing for a job's source file ("" when the job list is empty). A
  // failure of the media libraries is shown as a message.
  void Prepare(const std::string& fileName);

  media::TMediaConverter& CCAVC() { return converter_; }

 private:
  void Refresh();

  media::TMediaConverter converter_;
  TFileInfoModel model_;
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
