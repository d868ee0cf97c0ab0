// Helpers shared by the tests of this folder: a fresh directory per test, whole-file reads and
// writes through the Env, and readable output for Settings in failed comparisons.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "config/settings.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/path.h"

namespace config {

inline void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{Beep=" << s.BeepWhenDone << " Compression=" << s.DefaultCompression
      << " DiskSize=" << int{s.DefaultDiskSize} << " Drive='" << s.DefaultDrive << "' Path=\""
      << s.DefaultPath << "\" Network=" << int{s.NetworkType} << " Refresh=" << s.RefreshDelay
      << " Explode=" << s.ExplodeDelay << " SaveMode=" << s.UseSaveMode << "}";
}

// An empty directory named for the running test and process (the same test may run at the same
// time in another build tree), ending in a separator; anything left there is removed first, and
// the test removes it when it ends.
inline std::string FreshTestDirectory(platform::Env& env, const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string dir = platform::AddTrailingSeparator(::testing::TempDir()) + prefix +
                          info->name() + "_" + std::to_string(::getpid()) + "/";
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(env.CreateDirectory(dir).ok()) << dir;
  return dir;
}

inline void WriteTextFile(platform::Env& env, const std::string& path, const std::string& text) {
  std::unique_ptr<platform::File> file;
  ASSERT_TRUE(env.OpenFile(path, platform::OpenMode::kCreate, &file).ok()) << path;
  ASSERT_TRUE(file->Write(0, text.data(), text.size()).ok());
  ASSERT_TRUE(file->Close().ok());
}

// The whole file, or "<missing>" when it cannot be read.
inline std::string ReadTextFile(platform::Env& env, const std::string& path) {
  std::string text;
  if (!platform::ReadFileToString(env, path, &text).ok()) return "<missing>";
  return text;
}

}  // namespace config
