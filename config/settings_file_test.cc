// TARVOLIN.INI on disk: first run, hand-edited files, the version probe, and failures of every
// step of writing, crashes included.
#include "config/settings_file.h"

#include <gtest/gtest.h>

#include "config/test_support.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/env.h"
#include "platform/fault_env.h"
#include "platform/path.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace config {
namespace {

constexpr char kVersion[] = "1.14";

// An Env whose read-side calls can fail: opening for reading, reading, or closing.
class ReadFaultEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  bool fail_open = false;
  bool fail_read = false;
  bool fail_close = false;

  platform::Status OpenFile(const std::string& path, platform::OpenMode mode,
                            std::unique_ptr<platform::File>* file) override {
    if (mode != platform::OpenMode::kRead) return EnvWrapper::OpenFile(path, mode, file);
    if (fail_open) return platform::Status(platform::kErrAccessDenied, "denied");
    std::unique_ptr<platform::File> inner;
    platform::Status status = EnvWrapper::OpenFile(path, mode, &inner);
    if (!status.ok()) return status;
    *file = std::make_unique<FaultyFile>(this, std::move(inner));
    return platform::Status::Ok();
  }

 private:
  class FaultyFile : public platform::File {
   public:
    FaultyFile(ReadFaultEnv* env, std::unique_ptr<platform::File> inner)
        : env_(env), inner_(std::move(inner)) {}
    platform::Status Read(uint64_t offset, void* buf, size_t n, size_t* got) override {
      if (env_->fail_read) return platform::Status(platform::kErrReadFault, "read fault");
      return inner_->Read(offset, buf, n, got);
    }
    platform::Status Write(uint64_t offset, const void* buf, size_t n) override {
      return inner_->Write(offset, buf, n);
    }
    platform::Status Size(uint64_t* size) override { return inner_->Size(size); }
    platform::Status Truncate(uint64_t size) override { return inner_->Truncate(size); }
    platform::Status Sync() override { return inner_->Sync(); }
    platform::Status Lock(uint64_t o, uint64_t l, platform::LockKind k) override {
      return inner_->Lock(o, l, k);
    }
    platform::Status Unlock(uint64_t o, uint64_t l) override { return inner_->Unlock(o, l); }
    platform::Status Close() override {
      platform::Status status = inner_->Close();
      if (env_->fail_close) return platform::Status(platform::kErrInvalidHandle, "close");
      return status;
    }

   private:
    ReadFaultEnv* env_;
    std::unique_ptr<platform::File> inner_;
  };
};

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = platform::Env::Default();
    home_ = FreshTestDirectory(*env_, "tv_config_");
    ui::InitToolkit(&terminal_, env_);
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  SettingsFile File(platform::Env* env) { return SettingsFileIn(env, home_, kVersion); }
  std::string IniPath() const { return home_ + "TARVOLIN.INI"; }

  // Answers each of the next n boxes with Enter once it waits for a key.
  void AnswerBoxes(int n) {
    for (int i = 0; i < n; ++i) terminal_.OnIdle([this] { terminal_.PushKey(ui::kKeyEnter); });
  }

  void WriteRaw(const std::string& path, const std::string& text) {
    WriteTextFile(*env_, path, text);
  }
  std::string ReadRaw(const std::string& path) { return ReadTextFile(*env_, path); }

  std::vector<std::string> DirectoryNames() {
    std::vector<platform::DirEntry> entries;
    EXPECT_TRUE(env_->ListDirectory(home_, &entries).ok());
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    return names;
  }

  Settings Defaults() const {
    Settings settings;
    SetDefaultSettings(home_, &settings);
    return settings;
  }

  std::string CanonicalDefaults() const {
    return "INIVersion=1.14\r\n\r\n[OPTIONS]\r\nUseSaveMode=TRUE\r\nNetworkType=NONET\r\n"
           "RefreshDelay=5\r\nExplodeDelay=3\r\nBeepWhenDone=TRUE\r\n"
           "DefaultCompression=TRUE\r\nDefaultDiskSize=Floppy144\r\nDefaultDrive=A\r\n"
           "DefaultPath=" + home_ + "\r\n";
  }

  const std::vector<ui::BoxRecord>& Boxes() const { return ui::Tk().box_log; }

  platform::Env* env_ = nullptr;
  std::string home_;
  ui::HeadlessTerminal terminal_;
};

TEST_F(SettingsFileTest, FirstRunAnnouncesAndCreatesTheTwelveDefaultLines) {
  AnswerBoxes(1);
  Settings settings;
  settings.DefaultDrive = 'Z';
  LoadSettings(File(env_), &settings);

  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].title, " Information ");
  EXPECT_EQ(Boxes()[0].text, "The file " + IniPath() +
                                 " could not be found!  Tarvolin will create a new one for you.");
  EXPECT_EQ(settings, Defaults());
  EXPECT_EQ(ReadRaw(IniPath()), CanonicalDefaults());
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"TARVOLIN.INI"});

  // The second start finds the file and says nothing; the path read from it is upper case.
  LoadSettings(File(env_), &settings);
  EXPECT_EQ(Boxes().size(), 1u);
  Settings expected = Defaults();
  expected.DefaultPath = platform::UpCase(home_);
  EXPECT_EQ(settings, expected);
}

TEST_F(SettingsFileTest, HandEditedReadOnlyFileIsReadAndRewrittenCanonically) {
  WriteRaw(IniPath(),
           "; my settings\n"
           "[OPTIONS]\n"
           "  NetworkType=novell\t\n"
           "DefaultDiskSize=floppy720\n"
           "ExplodeDelay=-1\n"
           "RefreshDelay=1EH\n"
           "BeepWhenDone=no\n"
           "DefaultCompression=FALSE\n"
           "DefaultDrive=a\n"
           "DefaultDrive=b\n"
           "DefaultPath=/data/images/\n"
           "[EXTRA]\n"
           "Colour=blue\n");
  ASSERT_TRUE(env_->SetAttributes(IniPath(), platform::kAttrReadOnly).ok());

  Settings settings;
  LoadSettings(File(env_), &settings);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(settings.NetworkType, kNovell);
  EXPECT_EQ(settings.DefaultDiskSize, kFloppy720);
  EXPECT_EQ(settings.ExplodeDelay, 65535);
  EXPECT_EQ(settings.RefreshDelay, 30);
  EXPECT_TRUE(settings.BeepWhenDone);
  EXPECT_FALSE(settings.DefaultCompression);
  EXPECT_EQ(settings.DefaultDrive, 'B');
  EXPECT_EQ(settings.DefaultPath, "/DATA/IMAGES/");
  EXPECT_TRUE(settings.UseSaveMode);

  SaveSettings(File(env_), settings);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadRaw(IniPath()),
            "INIVersion=1.14\r\n\r\n[OPTIONS]\r\nUseSaveMode=TRUE\r\nNetworkType=NOVELL\r\n"
            "RefreshDelay=30\r\nExplodeDelay=65535\r\nBeepWhenDone=TRUE\r\n"
            "DefaultCompression=FALSE\r\nDefaultDiskSize=Floppy720\r\nDefaultDrive=B\r\n"
            "DefaultPath=/DATA/IMAGES/\r\n");
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"TARVOLIN.INI"});
}

TEST_F(SettingsFileTest, RemovedKeyReturnsToItsDefaultAtTheNextReading) {
  WriteRaw(IniPath(), "DefaultDrive=B\r\nExplodeDelay=9\r\n");
  Settings settings;
  LoadSettings(File(env_), &settings);
  EXPECT_EQ(settings.DefaultDrive, 'B');
  WriteRaw(IniPath(), "ExplodeDelay=9\r\n");
  LoadSettings(File(env_), &settings);
  EXPECT_EQ(settings.DefaultDrive, 'A');
  EXPECT_EQ(settings.ExplodeDelay, 9);
}

TEST_F(SettingsFileTest, ReadIniVersion) {
  std::string version = "stale";
  EXPECT_FALSE(ReadIniVersion(File(env_), &version));
  EXPECT_EQ(version, "");

  WriteRaw(IniPath(), "INIVersion=1.01\r\n\r\n[OPTIONS]\r\nDefaultDrive=B\r\n");
  EXPECT_TRUE(ReadIniVersion(File(env_), &version));
  EXPECT_EQ(version, "1.01");

  WriteRaw(IniPath(), "[OPTIONS]\nDefaultDrive=B\n");
  version = "stale";
  EXPECT_TRUE(ReadIniVersion(File(env_), &version));
  EXPECT_EQ(version, "");

  // After a save the line names the program that wrote it.
  Settings settings = Defaults();
  SaveSettings(File(env_), settings);
  EXPECT_TRUE(ReadIniVersion(File(env_), &version));
  EXPECT_EQ(version, "1.14");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SettingsFileTest, DirectoryOfThatNameCountsAsMissingAndCannotBeOpened) {
  ASSERT_TRUE(env_->CreateDirectory(IniPath()).ok());
  AnswerBoxes(2);
  Settings settings;
  LoadSettings(File(env_), &settings);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].title, " Information ");
  EXPECT_EQ(Boxes()[1].title, " Error! ");
  EXPECT_EQ(Boxes()[1].text, "The file " + IniPath() + " could not be opened.");
  EXPECT_EQ(settings, Defaults());

  // Settings changed later (a dialog, the exit) are kept in memory and said not saved the same way.
  settings.DefaultDrive = 'B';
  AnswerBoxes(1);
  SaveSettings(File(env_), settings);
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[2].text, "The file " + IniPath() + " could not be opened.");
  EXPECT_EQ(settings.DefaultDrive, 'B');
  EXPECT_TRUE(env_->DirectoryExists(IniPath()));
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"TARVOLIN.INI"});
}

TEST_F(SettingsFileTest, OpenOrReadFailureIsARunTimeError) {
  WriteRaw(IniPath(), "DefaultDrive=B\r\n");
  ReadFaultEnv env(env_);
  Settings settings;
  env.fail_open = true;
  try {
    LoadSettings(File(&env), &settings);
    ADD_FAILURE() << "an open failure must end the program";
  } catch (const ui::RunTimeError& error) {
    EXPECT_EQ(error.code, platform::kErrAccessDenied);
    EXPECT_EQ(error.file, IniPath());
  }
  env.fail_open = false;
  env.fail_read = true;
  std::string version;
  try {
    ReadIniVersion(File(&env), &version);
    ADD_FAILURE() << "a read failure must end the program";
  } catch (const ui::RunTimeError& error) {
    EXPECT_EQ(error.code, platform::kErrReadFault);
    EXPECT_EQ(error.file, IniPath());
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SettingsFileTest, CloseFailureAfterReadingKeepsTheValues) {
  WriteRaw(IniPath(), "INIVersion=1.01\r\nDefaultDrive=B\r\n");
  ReadFaultEnv env(env_);
  env.fail_close = true;
  AnswerBoxes(2);
  Settings settings;
  LoadSettings(File(&env), &settings);
  EXPECT_EQ(settings.DefaultDrive, 'B');
  std::string version;
  EXPECT_FALSE(ReadIniVersion(File(&env), &version));
  EXPECT_EQ(version, "1.01");
  ASSERT_EQ(Boxes().size(), 2u);
  for (const auto& box : Boxes()) {
    EXPECT_EQ(box.title, " Error! ");
    EXPECT_EQ(box.text, "Attempt to close file failed!");
  }
}

TEST_F(SettingsFileTest, FileThatCannotBeCreatedLeavesTheOldOne) {
  WriteRaw(IniPath(), "DefaultDrive=B\r\n");
  platform::FaultEnv env(env_);
  env.Arm(platform::FaultEnv::Fault::kFailOnce, 1);
  AnswerBoxes(1);
  SaveSettings(File(&env), Defaults());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].title, " Error! ");
  EXPECT_EQ(Boxes()[0].text, "The file " + IniPath() + " could not be opened.");
  EXPECT_EQ(ReadRaw(IniPath()), "DefaultDrive=B\r\n");
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"TARVOLIN.INI"});
}

TEST_F(SettingsFileTest, FullDiskEndsTheProgramAndKeepsTheOldFile) {
  WriteRaw(IniPath(), "DefaultDrive=B\r\n");
  platform::FaultEnv env(env_);
  env.Arm(platform::FaultEnv::Fault::kDiskFull, 2);
  try {
    SaveSettings(File(&env), Defaults());
    ADD_FAILURE() << "a write failure must end the program";
  } catch (const ui::RunTimeError& error) {
    EXPECT_EQ(error.code, platform::kErrDiskFull);
    EXPECT_EQ(error.file, IniPath());
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadRaw(IniPath()), "DefaultDrive=B\r\n");
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"TARVOLIN.INI"});
}

// Cut at every write-side call: by a kill (what was written stays), by a power cut (what was not
// synced is lost), and by power cuts keeping a random part of it as disks do. Settings file there
// before or not, what is left is the old file or the new one whole, read at the next start without
// a word.
TEST_F(SettingsFileTest, CutAtEveryStepLeavesTheOldFileOrTheNewOne) {
  const std::string old_text = "INIVersion=1.13\r\nDefaultDrive=B\r\n";
  Settings changed = Defaults();
  changed.DefaultDrive = 'B';
  changed.NetworkType = kMsNet;
  const std::string new_text = FormatSettings(changed, kVersion);
  struct Cut {
    bool power;
    std::optional<uint32_t> keep;
  };
  std::vector<Cut> cuts = {{false, std::nullopt}, {true, std::nullopt}};
  for (uint32_t seed = 1; seed <= 40; ++seed) cuts.push_back({true, seed});

  int points = 0;
  for (const bool had_file : {true, false}) {
    for (const Cut& cut : cuts) {
      bool completed = false;
      for (uint64_t crash_at = 1; !completed; ++crash_at) {
        SCOPED_TRACE("file before " + std::to_string(had_file) + ", power " +
                     std::to_string(cut.power) + ", keep " + std::to_string(cut.keep.value_or(0)) +
                     ", cut at write-side call " + std::to_string(crash_at));
        ASSERT_LT(crash_at, 20u);
        for (const std::string& name : DirectoryNames()) (void)env_->DeleteFile(home_ + name);
        if (had_file) WriteRaw(IniPath(), old_text);
        ASSERT_TRUE(env_->SyncDirectory(home_).ok());
        platform::FaultEnv env(env_);
        if (cut.power) env.TrackPowerCut();
        env.Arm(platform::FaultEnv::Fault::kCrash, crash_at);
        ui::InitToolkit(&terminal_, env_);
        AnswerBoxes(1);
        try {
          SaveSettings(File(&env), changed);
        } catch (const ui::RunTimeError&) {
        }
        completed = !env.fired();
        ASSERT_TRUE(env.PowerCut(cut.keep ? std::optional<uint32_t>(*cut.keep * 7919u +
                                                                    static_cast<uint32_t>(crash_at))
                                          : std::nullopt)
                        .ok());
        if (!completed) ++points;
        const std::string text = ReadRaw(IniPath());
        if (had_file) {
          EXPECT_TRUE(text == old_text || text == new_text) << text;
        } else {
          EXPECT_TRUE(text == "<missing>" || text == new_text) << text;
        }
        if (completed) {
          EXPECT_EQ(text, new_text);
        }
        if (text == "<missing>") continue;
        // The next run reads whichever file survived without a word.
        const size_t boxes_shown = Boxes().size();
        Settings reread;
        LoadSettings(File(env_), &reread);
        EXPECT_EQ(Boxes().size(), boxes_shown);
        EXPECT_EQ(reread.DefaultDrive, 'B');
      }
    }
  }
  EXPECT_GT(points, 200);
}

}  // namespace
}  // namespace config
