// Plain framed windows for displays that take no input: the progress display, "please wait"
// windows and the desktop.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/toolkit/colors.h"
#include "ui/toolkit/window.h"

namespace ui {

// A window with interior columns left-right and rows top-bottom, the two-tone single-line frame of
// scheme and, when shadow is set, a drop shadow; its interior is drawn in text_attr instead of the
// scheme's text colour. The window is made but not drawn.
//
// A window that cannot be made (an empty interior) shows " Error! " / "Failed to initialize Raw
// Window."; one whose frame would leave the screen shows " Error! " / "Error setting Raw
// Window controls."; both end the program through Terminate(1).
std::unique_ptr<Window> OpenRawWindow(int left, int top, int right, int bottom, uint8_t text_attr,
                                      bool shadow, const ColorScheme& scheme);

}  // namespace ui
