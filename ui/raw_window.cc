// Plain framed windows.
#include "ui/raw_window.h"

#include "ui/boxes.h"
#include "ui/toolkit/screen.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

std::unique_ptr<Window> OpenRawWindow(int left, int top, int right, int bottom, uint8_t text_attr,
                                      bool shadow, const ColorScheme& scheme) {
  if (right < left || bottom < top) {
    MessageBox(" Error! ", "Failed to initialize Raw Window.");
    Terminate(1);
  }
  // The frame lies one cell outside the interior and must stay on the screen (a shadow may be cut).
  if (left - 1 < 1 || top - 1 < 1 || right + 1 > kScreenCols || bottom + 1 > kScreenRows) {
    MessageBox(" Error! ", "Error setting Raw Window controls.");
    Terminate(1);
  }
  ColorScheme raw = scheme;
  raw.text = text_attr;
  WindowOptions options;
  options.shadow = shadow;
  return std::make_unique<Window>(left, top, right, bottom, raw, options);
}

}  // namespace ui
