// Moving the predecessor's files: the names, the checks made before anything moves, and a move to
// another file system.
#include "upgrade/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/test_support.h"
#include "platform/path.h"

namespace upgrade {
namespace {

// A host on which renaming between two directories fails as between two drives.
class TwoDeviceEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  platform::Status RenameFile(const std::string& from, const std::string& to) override {
    // Renames between different directories fail with kErrNotSameDevice, so MoveDataFile takes the
    // copy path without needing two real file systems. Renames within a directory pass through.
    if (platform::DirectoryPart(from) != platform::DirectoryPart(to)) {
      return platform::Status(platform::kErrNotSameDevice, "not the same device");
    }
    return EnvWrapper::RenameFile(from, to);
  }
};

class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = config::FreshTestDirectory(env_, "tv_datafiles_");
    // Both paths end in '/', so PlanDataFileMoves adds no backslash to them.
    old_ = root_ + "OLD/";
    new_ = root_ + "NEW/";
    ASSERT_TRUE(env_.CreateDirectory(old_).ok());
    ASSERT_TRUE(env_.CreateDirectory(new_).ok());
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void WriteOldFiles() {
    for (const char* ext : {"DAT", "IX", "DIA", "INI"}) {
      config::WriteTextFile(env_, old_ + "TARVOLA." + ext, std::string("old ") + ext);
    }
  }
  size_t FilesIn(const std::string& dir) const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                             std::filesystem::directory_iterator()));
  }

  std::string root_, old_, new_;
  TwoDeviceEnv env_{platform::Env::Default()};
};

TEST_F(DataFilesTest, PlanAddsTheSeparatorAndKeepsTheOrder) {
  // The old path gains a backslash; the new one already ends with one and is left as it is.
  const auto moves = PlanDataFileMoves("C:\\TARVOLA", "C:\\TARVOLIN\\");
  EXPECT_EQ(moves[0].source, "C:\\TARVOLA\\TARVOLA.DAT");
  EXPECT_EQ(moves[0].target, "C:\\TARVOLIN\\TARVOLIN.DAT");
  EXPECT_EQ(moves[1].target, "C:\\TARVOLIN\\TARVOLIN.IX");
  EXPECT_EQ(moves[2].target, "C:\\TARVOLIN\\TARVOLIN.DIA");
  EXPECT_EQ(moves[3].source, "C:\\TARVOLA\\TARVOLA.INI");
  EXPECT_EQ(moves[3].target, "C:\\TARVOLIN\\TARVOLIN.INI");
}

TEST_F(DataFilesTest, AnyMissingFileOfTheFourStopsTheMove) {
  for (const char* ext : {"DAT", "IX", "DIA", "INI"}) {
    // Each round rewrites all four files and removes only one, so exactly one is missing each
    // time.
    WriteOldFiles();
    std::filesystem::remove(old_ + "TARVOLA." + ext);
    EXPECT_EQ(WhyDataFilesCannotMove(env_, PlanDataFileMoves(old_, new_)),
              "One or more of the data files could not be found.")
        << ext;
  }
}

TEST_F(DataFilesTest, TargetsThatCannotBeReplacedAreFoundBeforeTheFirstMove) {
  WriteOldFiles();
  EXPECT_EQ(WhyDataFilesCannotMove(env_, PlanDataFileMoves(old_, new_)), "");
  // The backslash added to "NONE" appears in the message, and the directory check comes before any
  // probe.
  EXPECT_EQ(WhyDataFilesCannotMove(env_, PlanDataFileMoves(old_, root_ + "NONE")),
            "The directory " + root_ + "NONE\\ could not be found.");
  // DAT and IX pass every check, including their probes beside NEW and OLD. DIA then fails because
  // a directory holds its target name.
  ASSERT_TRUE(env_.CreateDirectory(new_ + "TARVOLIN.DIA").ok());
  EXPECT_EQ(WhyDataFilesCannotMove(env_, PlanDataFileMoves(old_, new_)),
            "The file " + new_ + "TARVOLIN.DIA could not be replaced.");
  // The one entry is the TARVOLIN.DIA directory, so the probes left no temporary files behind.
  EXPECT_EQ(FilesIn(new_), 1u) << "the probe leaves nothing behind";
}

TEST_F(DataFilesTest, AMoveToAnotherDeviceCopiesReplacesAndDeletesTheSource) {
  const std::string source = old_ + "TARVOLA.DAT";
  // 204807 bytes is more than three 64 KiB chunks (196608), leaving 8199 for a fourth read.
  const std::string big(200 * 1024 + 7, 'd');
  config::WriteTextFile(env_, source, big);
  // An existing target must be replaced by the copied data.
  config::WriteTextFile(env_, new_ + "TARVOLIN.DAT", "current catalog");
  ASSERT_TRUE(MoveDataFile(env_, source, new_ + "TARVOLIN.DAT").ok());
  EXPECT_EQ(config::ReadTextFile(env_, new_ + "TARVOLIN.DAT"), big);
  EXPECT_FALSE(env_.FileExists(source));
  // Only the replaced target remains in NEW, and OLD is empty after the source is deleted.
  EXPECT_EQ(FilesIn(new_), 1u);
  EXPECT_EQ(FilesIn(old_), 0u);
}

TEST_F(DataFilesTest, AMoveWithinADirectoryRenamesOverTheTarget) {
  // Both files sit in one directory, so the rename passes through TwoDeviceEnv and replaces the
  // target in one step.
  config::WriteTextFile(env_, new_ + "TARVOLA.IX", "old index");
  config::WriteTextFile(env_, new_ + "TARVOLIN.IX", "current index");
  ASSERT_TRUE(MoveDataFile(env_, new_ + "TARVOLA.IX", new_ + "TARVOLIN.IX").ok());
  EXPECT_EQ(config::ReadTextFile(env_, new_ + "TARVOLIN.IX"), "old index");
  EXPECT_EQ(FilesIn(new_), 1u);
}

}  // namespace
}  // namespace upgrade
