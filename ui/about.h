// The About box naming the program, its version and its maker, and the maker's credit lines.
#pragma once

#include <string>
#include <vector>

#include "ui/toolkit/colors.h"

namespace ui {

inline constexpr const char* kMakerName = "Velquist Software";
// The number the run-time error report asks the user to call.
inline constexpr const char* kMakerTelephone = "(218) 555-0147";

// The seven credit lines of the About box (rows 4-10): the year line, "by", the maker's name, two
// address lines and two telephone lines.
std::vector<std::string> MakerCreditLines();

// Shows the About box centred (interior columns 20-60, rows 6-19) in scheme, exploding with
// explode_delay, without drag bar or close symbol: product and version_text centred on rows 1 and
// 2, a separator on row 3, credit_lines centred in white on blue from row 4 (at most 7), a
// separator on row 11 and "O&k" on row 13. Runs until Enter, "O&k", Escape or the restore command,
// then erases the box. One waiting key is thrown away first.
void ShowAboutBox(const std::string& product, const std::string& version_text,
                  const std::vector<std::string>& credit_lines, const ColorScheme& scheme,
                  int explode_delay);

}  // namespace ui
