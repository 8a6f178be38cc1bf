// The two colour passes of a job's effects, on a 24-bit picture in place:
// brightness, contrast and saturation in one pass, exposure in another.
// Both build their lookup tables once per call and touch every byte once;
// there is no floating point per pixel. Shared by the crop dialog's preview
// and by the rendering of converted frames. No Qt.
#pragma once

#include "platform/bitmap24.h"

namespace dialogs {

// Brightness 0..512 (256 leaves levels as they are, 255 lowers every level
// from 2 upwards by one), contrast -100..100 (100 counts as 99; the pivot is
// level 170), saturation 0..512 (255 and 256 leave colours as they are).
void ApplyColorEffect(platform::Bitmap24& picture, int brightness, int contrast, int saturation);

// Exposure -255..512: 0 leaves the picture as it is, above 0 lifts levels
// toward 255, below 0 lowers them (the dark levels most).
void ApplyExposure(platform::Bitmap24& picture, float exposure);

}  // namespace dialogs
