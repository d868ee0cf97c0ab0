// The name and release both programs carry, written once: the desktop, the About box, the progress
// windows, the settings file's version line and "--version" all read them from here.
#pragma once

#include <string_view>

namespace platform {

inline constexpr char kProductName[] = "Tarvolin";
inline constexpr char kVersionNumber[] = "1.14";
inline constexpr char kVersionText[] = "Version 1.14";
static_assert(std::string_view(kVersionText).substr(0, 8) == "Version " &&
              std::string_view(kVersionText).substr(8) == std::string_view(kVersionNumber));

}  // namespace platform
