// Colour schemes: the attribute bytes (DOS text attributes: background << 4 | foreground) that a
// window, its frame and its controls are drawn in.
#pragma once

#include <cstdint>

namespace ui {

struct ColorScheme {
  uint8_t text;         // interior text
  uint8_t edge_hi;      // frame top and left edges
  uint8_t edge_lo;      // frame bottom and right edges
  uint8_t header;       // titles in the frame
  uint8_t hot_key;      // highlighted hot-key character in captions and menus
  uint8_t selected;     // highlighted menu entry / focused control
  uint8_t selected_hot; // hot key inside the highlighted entry
  uint8_t field;        // edit area of a field
  uint8_t field_focus;  // edit area of the focused field
  uint8_t button;       // push button
  uint8_t button_focus; // focused or default push button
  uint8_t close_symbol; // the small square in the close symbol
  uint8_t shadow;       // drop shadow attribute
};

// The schemes the program uses.
extern const ColorScheme kGreyRaised;
extern const ColorScheme kGreySunken;
extern const ColorScheme kBlueRaised;  // the main scheme
extern const ColorScheme kBlueSunken;
extern const ColorScheme kDesktopScheme;
extern const ColorScheme kRedFlat;
extern const ColorScheme kBlueFlat;

}  // namespace ui
