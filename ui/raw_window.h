// Plain framed windows for displays that take no input: the progress display, "please wait"
// windows and the desktop.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/toolkit/colors.h"
#include "ui/toolkit/window.h"

namespace ui {

// How a raw window looks: the two-tone single-line frame of scheme, the interior drawn in text_attr
// instead of the scheme's text colour, and a drop shadow when shadow is set.
struct RawWindowStyle {
  ColorScheme scheme;
  uint8_t text_attr = 0;
  bool shadow = false;
};

// A window over interior in style. The window is made but not drawn.
//
// A window that cannot be made (an empty interior) shows " Error! " / "Failed to initialize Raw
// Window."; one whose frame would leave the screen shows " Error! " / "Error setting Raw
// Window controls."; both end the program through Terminate(1).
std::unique_ptr<Window> OpenRawWindow(const Rect& interior, const RawWindowStyle& style);

}  // namespace ui
