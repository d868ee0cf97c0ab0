// Fitting text into the lines of a box: pieces of text broken at blanks into lines of at most 63
// characters, over-long words cut.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

inline constexpr size_t kBoxLineWidth = 63;

// Breaks text into lines of at most width characters. Text that fits is one line as it stands.
// Longer text is broken at the last blank that leaves as many whole words as fit; the blanks at the
// break are dropped and the rest continues on the next line. A word longer than width (or one
// preceded only by blanks) is cut after its width-th character. Empty text gives no lines.
std::vector<std::string> FitLines(std::string_view text, size_t width = kBoxLineWidth);

// Text with leading and trailing blanks and control characters (codes below 32) removed.
std::string StripLine(std::string_view line);

}  // namespace ui
