// Command numbers: what a key or mouse event means to the component that runs.
#pragma once

namespace ui {

inline constexpr int kCmdNone = 0;
inline constexpr int kCmdSelect = 3;
inline constexpr int kCmdQuit = 4;
inline constexpr int kCmdRestore = 5;
inline constexpr int kCmdMouseFrame = 6;   // a click on the frame (hot region code alongside)
inline constexpr int kCmdMouseHot = 134;   // a click on a hot region such as the close symbol
// Commands the components use internally (below 200).
inline constexpr int kCmdHelp = 10;
inline constexpr int kCmdUp = 11;
inline constexpr int kCmdDown = 12;
inline constexpr int kCmdLeft = 13;
inline constexpr int kCmdRight = 14;
inline constexpr int kCmdHome = 15;
inline constexpr int kCmdEnd = 16;
inline constexpr int kCmdPageUp = 17;
inline constexpr int kCmdPageDown = 18;
inline constexpr int kCmdNextField = 19;
inline constexpr int kCmdPrevField = 20;
inline constexpr int kCmdBackspace = 21;
inline constexpr int kCmdDelete = 22;
inline constexpr int kCmdInsertMode = 23;
inline constexpr int kCmdZoom = 24;
inline constexpr int kCmdWordLeft = 25;
inline constexpr int kCmdWordRight = 26;
inline constexpr int kCmdTop = 27;
inline constexpr int kCmdBottom = 28;
inline constexpr int kCmdChar = 29;       // an ordinary character typed
// Program commands start at 201; the dialogs' arrow commands are 245 and 246.
inline constexpr int kCmdUser = 201;
inline constexpr int kCmdArrowUp = 245;
inline constexpr int kCmdArrowDown = 246;

// Hot-region codes of window frames.
inline constexpr int kHotClose = 1;
inline constexpr int kHotDrag = 2;
inline constexpr int kHotResize = 3;

}  // namespace ui
