// The program's name and version as it shows them.
#pragma once

namespace shell {

inline constexpr char kProductName[] = "Tarvolin";
inline constexpr char kVersionText[] = "Version 1.14";
inline constexpr char kVersionNumber[] = "1.14";

}  // namespace shell
