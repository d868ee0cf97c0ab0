// The program's name as it shows it; its version is platform::kVersionText.
#pragma once

namespace shell {

inline constexpr char kProductName[] = "Tarvolin";

}  // namespace shell
