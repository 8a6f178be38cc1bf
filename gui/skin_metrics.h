// The skin's picture names and the sizes that enter the windows' arithmetic,
// in one place: the skin painter draws the pictures at these sizes and the
// windows place and centre them with the same numbers.
#pragma once

namespace app::skin {

// Folder of the pictures inside the shipped resources.
inline constexpr const char* kSkinFolder = "skin/";
// One style sheet for every window of the program.
inline constexpr const char* kStyleSheetFile = "veyvideoconverter.qss";

// Splash picture (the splash window takes its size).
inline constexpr const char* kSplashPicture = "videocover.jpg";
inline constexpr int kSplashWidth = 480;
inline constexpr int kSplashHeight = 300;

// Background of the empty job list, drawn at the list's top left corner; the
// size of the list's inside (the main window places the list at 506 x 372
// with a one-pixel frame).
inline constexpr const char* kJobListBackPicture = "lvBack.bmp";
inline constexpr int kJobListBackWidth = 504;
inline constexpr int kJobListBackHeight = 370;

// Format drop-down: category icons (one per category code, 20 x 20) and the
// two expand glyphs (0 collapsed, 1 expanded).
inline constexpr int kCategoryIconSize = 20;
inline constexpr int kExpandGlyphSize = 16;
inline constexpr const char* kCategoryIconPattern = "category%02d.png";  // code
inline constexpr const char* kExpandGlyphCollapsed = "expand_collapsed.png";
inline constexpr const char* kExpandGlyphExpanded = "expand_expanded.png";
// The arrow button at the right end of the format box.
inline constexpr const char* kDropArrowPicture = "drop_arrow.png";
inline constexpr int kDropArrowWidth = 20;

// Toolbar pictures (large buttons with the caption below).
inline constexpr int kToolbarPictureSize = 32;
inline constexpr const char* kToolbarPictures[] = {
    "tool_add.png",      "tool_remove.png", "tool_clear.png", "tool_edit.png",
    "tool_settings.png", "tool_start.png",  "tool_exit.png"};

// Transport and preview buttons (play, pause, stop, previous, next,
// snapshot, sound on, muted).
inline constexpr int kTransportPictureSize = 24;
inline constexpr const char* kTransportPictures[] = {"play.png",     "pause.png", "stop.png",
                                                     "previous.png", "next.png",  "snapshot.png",
                                                     "sound.png",    "muted.png"};
// Thumb picture of the seek and volume bars.
inline constexpr const char* kThumbPicture = "thumb.png";
inline constexpr int kThumbWidth = 21;
inline constexpr int kThumbHeight = 14;

// Entry icons of the watermark list: 0 a text entry, 1 a picture entry.
inline constexpr int kWaterMarkListPictureSize = 16;
inline constexpr const char* kWaterMarkListPictures[] = {"wm_text.png", "wm_picture.png"};

// The program's own icon (also installed as the scalable desktop icon).
inline constexpr const char* kAppIconPicture = "veyvideoconverter.png";
inline constexpr int kAppIconSize = 64;

}  // namespace app::skin
