// Readable test output for Settings: gtest prints a failing comparison field by field.
#pragma once

#include <ostream>

#include "config/settings.h"

namespace config {

inline void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{Beep=" << s.BeepWhenDone << " Compression=" << s.DefaultCompression
      << " DiskSize=" << int{s.DefaultDiskSize} << " Drive='" << s.DefaultDrive << "' Path=\""
      << s.DefaultPath << "\" Network=" << int{s.NetworkType} << " Refresh=" << s.RefreshDelay
      << " Explode=" << s.ExplodeDelay << " SaveMode=" << s.UseSaveMode << "}";
}

}  // namespace config
