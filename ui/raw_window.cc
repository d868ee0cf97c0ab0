// Plain framed windows.
#include "ui/raw_window.h"

#include "ui/boxes.h"
#include "ui/toolkit/screen.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

std::unique_ptr<Window> OpenRawWindow(const Rect& interior, const RawWindowStyle& style) {
  const auto [left, top, right, bottom] = interior;
  if (right < left || bottom < top) {
    MessageBox(" Error! ", "Failed to initialize Raw Window.");
    Terminate(1);
  }
  // The frame lies one cell outside the interior and must stay on the screen (a shadow may be cut).
  if (left - 1 < 1 || top - 1 < 1 || right + 1 > kScreenCols || bottom + 1 > kScreenRows) {
    MessageBox(" Error! ", "Error setting Raw Window controls.");
    Terminate(1);
  }
  ColorScheme raw = style.scheme;
  raw.text = style.text_attr;
  WindowOptions options;
  options.shadow = style.shadow;
  return std::make_unique<Window>(interior, raw, options);
}

}  // namespace ui
