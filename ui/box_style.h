// How a box or a dialog looks and opens, as one value: its colours, how the lines of a text box are
// aligned, whether it explodes open and how slowly, and what its frame offers the mouse.
//
//   ui::TextBox(" Complete ", text, ui::BoxButtons::kOk,
//               {.alignment = ui::Alignment::kLeft, .explode_delay = settings.ExplodeDelay});
#pragma once

#include "ui/toolkit/colors.h"

namespace ui {

enum class Alignment {
  kLeft,    // several lines start at column 3
  kCenter,  // each line is centred
};

// The buttons of a text box and what TextBox answers for them: 1 for "O&k" or "&Yes", 2 for "&No",
// 3 for "&Cancel" (and Escape or the close symbol).
enum class BoxButtons {
  kOk,           // "O&k"
  kYesNo,        // "&Yes" "&No"
  kYesNoCancel,  // "&Yes" "&No" "&Cancel"
};

struct BoxStyle {
  ColorScheme scheme = kGreyRaised;
  Alignment alignment = Alignment::kLeft;  // the lines of a text box; dialogs have none
  bool explode = true;
  int explode_delay = 0;  // milliseconds per explode stage (the ExplodeDelay setting)
  bool drag_bar = true;
  bool close_symbol = true;
};

}  // namespace ui
