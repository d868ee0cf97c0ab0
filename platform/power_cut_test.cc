// The power-cut mode of FaultEnv: what was not synced is gone after the cut, what was synced stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/fault_env.h"

namespace platform {
namespace {

class PowerCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("tvcut" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Read(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  // A file on the disk that the power cut treats as old and synced.
  void Put(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  void Write(FaultEnv& env, const std::string& name, OpenMode mode, uint64_t at,
             const std::string& text, bool sync) {
    std::unique_ptr<File> f;
    ASSERT_TRUE(env.OpenFile(Path(name), mode, &f).ok());
    ASSERT_TRUE(f->Write(at, text.data(), text.size()).ok());
    if (sync) {
      ASSERT_TRUE(f->Sync().ok());
    }
  }

  std::filesystem::path dir_;
};

TEST_F(PowerCutTest, WhatWasNotSyncedIsGone) {
  Put("OLD.DAT", "old content");
  Put("GONE.DAT", "deleted");
  Put("TARGET.DAT", "target");
  FaultEnv env(Env::Default());
  env.TrackPowerCut();
  Write(env, "OLD.DAT", OpenMode::kReadWrite, 4, "CONTENT", false);
  Write(env, "SYNCED.DAT", OpenMode::kCreate, 0, "synced", true);
  Write(env, "KEPT.DAT", OpenMode::kCreate, 0, "kept", true);
  ASSERT_TRUE(env.SyncDirectory(dir_.string()).ok());
  Write(env, "KEPT.DAT", OpenMode::kReadWrite, 4, " and more", false);
  ASSERT_TRUE(env.DeleteFile(Path("GONE.DAT")).ok());
  Write(env, "NEW.TMP", OpenMode::kCreate, 0, "new", true);
  ASSERT_TRUE(env.RenameFile(Path("NEW.TMP"), Path("TARGET.DAT")).ok());
  {
    std::unique_ptr<File> f;
    ASSERT_TRUE(env.OpenFile(Path("OLD.DAT"), OpenMode::kReadWrite, &f).ok());
    ASSERT_TRUE(f->Truncate(2).ok());
  }
  ASSERT_EQ(Read("OLD.DAT"), "ol");
  ASSERT_TRUE(env.PowerCut().ok());
  EXPECT_EQ(Read("OLD.DAT"), "old content");
  EXPECT_EQ(Read("SYNCED.DAT"), "synced");  // created before the directory was synced
  EXPECT_EQ(Read("KEPT.DAT"), "kept");
  EXPECT_EQ(Read("GONE.DAT"), "deleted");
  EXPECT_EQ(Read("TARGET.DAT"), "target");
  EXPECT_FALSE(Exists("NEW.TMP"));  // its creation never reached the directory
}

TEST_F(PowerCutTest, ACreatedFileNeedsItsDirectorySynced) {
  FaultEnv env(Env::Default());
  env.TrackPowerCut();
  Write(env, "A.DAT", OpenMode::kCreate, 0, "a", true);
  ASSERT_TRUE(env.PowerCut().ok());
  EXPECT_FALSE(Exists("A.DAT"));
  Write(env, "A.DAT", OpenMode::kCreate, 0, "a", true);
  ASSERT_TRUE(env.SyncDirectory(dir_.string()).ok());
  ASSERT_TRUE(env.PowerCut().ok());
  EXPECT_EQ(Read("A.DAT"), "a");
}

TEST_F(PowerCutTest, KeepingAPartFindsTornWritesAndHalfDoneCuts) {
  // A file cut back to one byte may come back with its old length and zeros after the first byte.
  std::string journal(10000, 'J');
  bool zeros_seen = false;
  bool whole_seen = false;
  bool cut_seen = false;
  std::string torn_write;
  for (uint32_t seed = 1; seed <= 64; ++seed) {
    Put("X.DIA", journal);
    FaultEnv env(Env::Default());
    env.TrackPowerCut();
    {
      std::unique_ptr<File> f;
      ASSERT_TRUE(env.OpenFile(Path("X.DIA"), OpenMode::kReadWrite, &f).ok());
      ASSERT_TRUE(f->Truncate(1).ok());
    }
    ASSERT_TRUE(env.PowerCut(seed).ok());
    std::string got = Read("X.DIA");
    if (got == journal) whole_seen = true;
    if (got == "J") cut_seen = true;
    if (got.size() == journal.size() && got[1] == 0 && got[4095] == 0 && got[4096] == 'J') {
      zeros_seen = true;
    }
    // A two-sector write keeps either sector on its own.
    Put("W.DAT", std::string(1024, 'o'));
    Write(env, "W.DAT", OpenMode::kReadWrite, 0, std::string(1024, 'n'), false);
    ASSERT_TRUE(env.PowerCut(seed).ok());
    got = Read("W.DAT");
    ASSERT_EQ(got.size(), 1024u);
    if (got[0] != got[512]) torn_write = got;
  }
  EXPECT_TRUE(whole_seen);
  EXPECT_TRUE(cut_seen);
  EXPECT_TRUE(zeros_seen);
  EXPECT_FALSE(torn_write.empty());
}

}  // namespace
}  // namespace platform
