// The desktop: the full-screen window that stays under everything for the whole run.
#pragma once

#include <memory>
#include <string>

#include "ui/toolkit/window.h"

namespace shell {

// The maker's line centred in the desktop's bottom border.
inline constexpr char kDesktopCreditLine[] = " Velquist Software  \xFA  Diskette Imaging Tools ";

// Creates and draws the desktop: a single-line frame around interior columns 2-79, rows 2-24 in
// the desktop scheme, its interior patterned with "Tarvolin  " slanting to the right in dark grey,
// and the credit line in the bottom border.
std::unique_ptr<ui::Window> DrawDesktop();

// The 76 pattern characters of desktop interior row (1-23).
std::string DesktopPatternRow(int row);

}  // namespace shell
