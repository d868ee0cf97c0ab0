// The whole program, headless: start-up in a fresh home, the exit path, a run-time error, and the
// conversion of an old catalog.
#include "shell/tarvolin_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "catalog/catalog_file.h"
#include "catalog/catalog_record.h"
#include "catalog/isam/test_util.h"
#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace shell {
namespace {

class TarvolinAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvappXXXXXX";
    home_ = mkdtemp(tmpl);
    env_.SetEnvironment("TARVOLIN", home_);
    env_.SetEnvironment("TARVOLIN_DRIVE_A", home_ + "/DRIVEA.IMG");
    env_.SetEnvironment("TARVOLIN_DRIVE_B", "");
  }
  void TearDown() override { std::system(("rm -rf " + home_).c_str()); }

  // Each string is typed when the program next waits with nothing left to read (boxes throw away
  // one key typed ahead of them).
  void Stages(const std::vector<std::string>& stages) {
    for (const std::string& keys : stages) {
      term_.OnIdle([this, keys] {
        for (char c : keys) {
          term_.PushKey(c == 27 ? ui::kKeyEscape : ui::KeyForChar(static_cast<uint8_t>(c)));
        }
      });
    }
  }
  bool Shown(const std::string& title, const std::string& text_part) const {
    for (const ui::BoxRecord& b : ui::Tk().box_log) {
      if (b.title == title && b.text.find(text_part) != std::string::npos) return true;
    }
    return false;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(home_ + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool Exists(const std::string& name) const { return access((home_ + "/" + name).c_str(), F_OK) == 0; }

  std::string home_;
  ui::HeadlessTerminal term_;
  platform::FaultEnv env_{platform::Env::Default()};
};

TEST_F(TarvolinAppTest, FirstStartCreatesItsFilesAndExitsAfterTheQuestion) {
  // The settings box, the About box, then Exit Tarvolin and Yes.
  Stages({"\r", "\x1b", "x", "y"});
  EXPECT_EQ(RunTarvolin(&env_, &term_), 0);
  EXPECT_TRUE(Shown(" Information ", "could not be found!  Tarvolin will create a new one for you."));
  EXPECT_TRUE(Shown(" Warning ", "Are you sure you want to exit Tarvolin?"));
  EXPECT_EQ(ReadFile("TARVOLIN.INI").rfind("INIVersion=1.14\r\n", 0), 0u);
  EXPECT_TRUE(Exists("TARVOLIN.DAT"));
  EXPECT_TRUE(Exists("TARVOLIN.IX"));
  // The screen is reset at the end.
  EXPECT_EQ(ui::Tk().screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(ui::Tk().screen.At(1, 1).attr, 0x07);
}

TEST_F(TarvolinAppTest, DatabaseManagementOpensFromTheMenuOnTheNewEmptyCatalog) {
  std::string title_row, filename_row;
  // The settings box, the About box, Utilities, Database Management.
  Stages({"\r", "\x1b", "u", "m"});
  term_.OnIdle([&] {
    title_row = ui::Tk().screen.RowText(4);
    filename_row = ui::Tk().screen.RowText(6);
    term_.PushKey(ui::kKeyEscape);
  });
  Stages({"\x1b", "x", "y"});
  EXPECT_EQ(RunTarvolin(&env_, &term_), 0);
  EXPECT_NE(title_row.find(" Database Management "), std::string::npos) << title_row;
  EXPECT_EQ(filename_row.substr(4, 58), "Filename.......: [" + std::string(39, ' ') + "]");
  EXPECT_FALSE(Shown(" Information ", "not available"));
}

// A catalog of the current layout in the home directory holding these filenames.
void MakeCatalog(platform::Env* env, const std::string& home,
                 const std::vector<std::string>& filenames) {
  std::unique_ptr<isam::Store> store;
  ASSERT_TRUE(isam::Store::Init(env, 0, 1 << 20, &store).ok());
  std::unique_ptr<catalog::CatalogFile> cat;
  ASSERT_TRUE(catalog::CatalogFile::OpenOrCreate(store.get(), home, {}, &cat).ok());
  for (const std::string& name : filenames) {
    catalog::CatalogRecord record;
    record.filename = name;
    record.date_added = 150000;
    int32_t ref = 0;
    ASSERT_TRUE(cat->Add(record, &ref).ok());
  }
  ASSERT_TRUE(cat->Close().ok());
}

std::vector<std::string> CatalogFilenames(platform::Env* env, const std::string& home) {
  std::unique_ptr<isam::Store> store;
  std::unique_ptr<catalog::CatalogFile> cat;
  std::vector<std::string> names;
  EXPECT_TRUE(isam::Store::Init(env, 0, 1 << 20, &store).ok());
  if (!catalog::CatalogFile::Open(store.get(), home, {}, &cat).ok()) return names;
  isam::VerifyReport report;
  EXPECT_TRUE(cat->Verify(&report).ok() && report.sound);
  std::string key;
  int32_t ref = 0;
  for (auto s = cat->Search(1, "", &key, &ref); s.ok(); s = cat->Next(1, &key, &ref)) {
    catalog::CatalogRecord r;
    EXPECT_TRUE(cat->Read(ref, &r).ok());
    names.push_back(r.filename);
  }
  EXPECT_TRUE(cat->Close().ok());
  return names;
}

// What a kill during an index rebuild leaves, at each point the store can be stopped: the data
// file renamed to SAV with the new one not yet in place; the finished data file beside the SAV
// not yet deleted; and an empty data file an older start-up made beside a lone SAV.
TEST_F(TarvolinAppTest, AnInterruptedRebuildIsFinishedOnRequestKeepingEveryRecord) {
  enum class Left { kSavOnly, kFinishedDatAndSav, kEmptyDatAndSav };
  for (Left left : {Left::kSavOnly, Left::kFinishedDatAndSav, Left::kEmptyDatAndSav}) {
    std::system(("rm -f " + home_ + "/TARVOLIN.*").c_str());
    std::ofstream(home_ + "/TARVOLIN.INI") << "[Tarvolin]\r\nINIVersion=1.14\r\n";
    MakeCatalog(&env_, home_ + "/", {"B.RIF", "A.RIF", "C.ZIP"});
    const std::string dat = home_ + "/TARVOLIN.DAT";
    const std::string sav = home_ + "/TARVOLIN.SAV";
    if (left == Left::kFinishedDatAndSav) {
      ASSERT_EQ(std::system(("cp " + dat + " " + sav).c_str()), 0);
    } else {
      ASSERT_EQ(std::rename(dat.c_str(), sav.c_str()), 0);
      if (left == Left::kEmptyDatAndSav) {
        std::unique_ptr<isam::Store> store;
        ASSERT_TRUE(isam::Store::Init(&env_, 0, 1 << 20, &store).ok());
        ASSERT_TRUE(catalog::CatalogFile::Create(store.get(), home_ + "/").ok());
      }
      std::remove((home_ + "/TARVOLIN.IX").c_str());
    }
    ui::HeadlessTerminal term;
    for (const char* keys : {"y", "\x1b", "x", "y"}) {
      term.OnIdle([&term, keys] {
        for (const char* c = keys; *c; ++c) {
          term.PushKey(*c == 27 ? ui::kKeyEscape : ui::KeyForChar(static_cast<uint8_t>(*c)));
        }
      });
    }
    EXPECT_EQ(RunTarvolin(&env_, &term), 0);
    EXPECT_TRUE(Shown(" Error ", "A rebuild of the database was interrupted.  Finish it now?"));
    EXPECT_FALSE(Shown(" Error! ", "being rebuilt by another user"));
    EXPECT_FALSE(Exists("TARVOLIN.SAV"));
    EXPECT_EQ(CatalogFilenames(&env_, home_ + "/"),
              (std::vector<std::string>{"A.RIF", "B.RIF", "C.ZIP"}))
        << static_cast<int>(left);
  }
}

TEST_F(TarvolinAppTest, NoToFinishingTheRebuildLeavesTheFilesAndAsksAgainNextTime) {
  std::ofstream(home_ + "/TARVOLIN.INI") << "[Tarvolin]\r\nINIVersion=1.14\r\n";
  MakeCatalog(&env_, home_ + "/", {"A.RIF"});
  ASSERT_EQ(std::rename((home_ + "/TARVOLIN.DAT").c_str(), (home_ + "/TARVOLIN.SAV").c_str()), 0);
  for (int run = 0; run < 2; ++run) {
    ui::HeadlessTerminal term;
    for (const char* keys : {"n", "\x1b", "x", "y"}) {
      term.OnIdle([&term, keys] {
        for (const char* c = keys; *c; ++c) {
          term.PushKey(*c == 27 ? ui::kKeyEscape : ui::KeyForChar(static_cast<uint8_t>(*c)));
        }
      });
    }
    EXPECT_EQ(RunTarvolin(&env_, &term), 0);
    EXPECT_TRUE(Shown(" Error ", "A rebuild of the database was interrupted.  Finish it now?"));
    EXPECT_TRUE(Exists("TARVOLIN.SAV"));
    EXPECT_FALSE(Exists("TARVOLIN.DAT"));  // no empty data file made beside it
  }
}

// A kill after the conversion but before the settings file named the new version: the next start
// finds a data file of the new layout and only corrects the settings file.
TEST_F(TarvolinAppTest, AConvertedCatalogIsNotConvertedAgain) {
  MakeCatalog(&env_, home_ + "/", {"NEW.RIF"});
  std::ofstream(home_ + "/TARVOLIN.INI") << "[Tarvolin]\r\nINIVersion=1.01\r\n";
  Stages({"\x1b", "x", "y"});
  EXPECT_EQ(RunTarvolin(&env_, &term_), 0);
  EXPECT_FALSE(Shown(" Information ", "Database has been converted"));
  EXPECT_EQ(ReadFile("TARVOLIN.INI").rfind("INIVersion=1.14\r\n", 0), 0u);
  EXPECT_EQ(CatalogFilenames(&env_, home_ + "/"), (std::vector<std::string>{"NEW.RIF"}));
}

// An Env on which the settings file exists but cannot be opened for reading.
// A settings file kept elsewhere through a link, readable by its owner alone: the exit saves through
// the link into that file and keeps its mode.
TEST_F(TarvolinAppTest, ALinkedPrivateSettingsFileIsSavedInPlace) {
  ASSERT_EQ(mkdir((home_ + "/keep").c_str(), 0700), 0);
  std::ofstream(home_ + "/keep/settings") << "[Tarvolin]\r\nINIVersion=1.14\r\nDefaultDrive=B\r\n";
  ASSERT_EQ(chmod((home_ + "/keep/settings").c_str(), 0600), 0);
  ASSERT_EQ(symlink("keep/settings", (home_ + "/TARVOLIN.INI").c_str()), 0);
  Stages({"\x1b", "x", "y"});
  EXPECT_EQ(RunTarvolin(&env_, &term_), 0);
  struct stat st;
  ASSERT_EQ(lstat((home_ + "/TARVOLIN.INI").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat((home_ + "/keep/settings").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const std::string saved = ReadFile("keep/settings");
  EXPECT_NE(saved.find("DefaultDrive=B\r\n"), std::string::npos);
  EXPECT_NE(saved.find("RefreshDelay="), std::string::npos);
}

class UnreadableSettingsEnv : public platform::FaultEnv {
 public:
  using FaultEnv::FaultEnv;
  platform::Status OpenFile(const std::string& p, platform::OpenMode m,
                            std::unique_ptr<platform::File>* f) override {
    if (m == platform::OpenMode::kRead && p.find("TARVOLIN.INI") != std::string::npos) {
      return platform::Status(platform::kErrAccessDenied, "denied");
    }
    return FaultEnv::OpenFile(p, m, f);
  }
};

TEST_F(TarvolinAppTest, RunTimeErrorEndsInTheReportWithStatus1) {
  std::ofstream(home_ + "/TARVOLIN.INI") << "INIVersion=1.14\r\n";
  UnreadableSettingsEnv env(platform::Env::Default());
  env.SetEnvironment("TARVOLIN", home_);
  Stages({"\r"});
  EXPECT_EQ(RunTarvolin(&env, &term_), 1);
  ASSERT_FALSE(ui::Tk().box_log.empty());
  const ui::BoxRecord& report = ui::Tk().box_log.back();
  EXPECT_EQ(report.title, " Error! ");
  EXPECT_NE(report.text.find("A run-time error has occurred."), std::string::npos);
  EXPECT_NE(report.text.find("Address = "), std::string::npos);
  EXPECT_NE(report.text.find("Code = 5\r"), std::string::npos);
  EXPECT_NE(report.text.find("Message = File access denied "), std::string::npos);
}

// Network mode on a file system that does not enforce locks: the catalog is refused with the
// store's box, and the program goes on without it.
TEST_F(TarvolinAppTest, ACatalogOnAFileSystemWithoutLocksIsRefusedInNetworkMode) {
  MakeCatalog(&env_, home_ + "/", {"A.RIF"});
  std::ofstream(home_ + "/TARVOLIN.INI")
      << "INIVersion=1.14\r\n\r\n[OPTIONS]\r\nNetworkType=MSNET\r\n";
  isam::test_support::NoLockEnv no_locks(&env_);
  // The store's box, the About box, then Exit Tarvolin and Yes.
  Stages({"\r", "\x1b", "x", "y"});
  EXPECT_EQ(RunTarvolin(&no_locks, &term_), 0);
  EXPECT_TRUE(Shown(" Isam Error # 10480 ", "Fileblock cannot be opened in net mode"));
  EXPECT_EQ(CatalogFilenames(&env_, home_ + "/"), (std::vector<std::string>{"A.RIF"}));
}

TEST_F(TarvolinAppTest, OldCatalogIsConvertedOnce) {
  // A catalog of the old 658-byte layout, and a settings file of version 1.01.
  {
    std::unique_ptr<isam::Store> store;
    ASSERT_TRUE(isam::Store::Init(&env_, 0, 1 << 20, &store).ok());
    isam::FileblockSpec shape = catalog::CatalogSpec();
    shape.record_length = catalog::kOldRecordLength;
    std::string name = catalog::CatalogFile::BaseName(home_ + "/");
    ASSERT_TRUE(store->CreateFileblock(name, shape).ok());
    isam::OpenOptions options;
    options.build_key = [](const isam::Record& r, int k) { return catalog::BuildKey(r, k); };
    std::unique_ptr<isam::Fileblock> fb;
    ASSERT_TRUE(store->OpenFileblock(name, options, &fb).ok());
    catalog::CatalogRecord record;
    record.filename = "OLD.RIF";
    record.location = "/IMAGES/";
    int32_t ref = 0;
    ASSERT_TRUE(fb->AddRecord(catalog::EncodeOldRecord(record), &ref).ok());
    ASSERT_TRUE(fb->Close().ok());
  }
  std::ofstream(home_ + "/TARVOLIN.INI") << "[Tarvolin]\r\nINIVersion=1.01\r\n";

  Stages({"\r", "\x1b", "x", "y"});
  EXPECT_EQ(RunTarvolin(&env_, &term_), 0);
  EXPECT_TRUE(Shown(" Information ", "Database has been converted to version 1.14 successfully!"));
  EXPECT_EQ(ReadFile("TARVOLIN.INI").rfind("INIVersion=1.14\r\n", 0), 0u);

  // The next start skips the conversion and finds the record in the new layout.
  ui::HeadlessTerminal second;
  platform::FaultEnv env2(platform::Env::Default());
  env2.SetEnvironment("TARVOLIN", home_);
  env2.SetEnvironment("TARVOLIN_DRIVE_A", home_ + "/DRIVEA.IMG");
  for (const char* keys : {"\x1b", "x", "y"}) {
    second.OnIdle([&second, keys] {
      for (const char* c = keys; *c; ++c) {
        second.PushKey(*c == 27 ? ui::kKeyEscape : ui::KeyForChar(static_cast<uint8_t>(*c)));
      }
    });
  }
  EXPECT_EQ(RunTarvolin(&env2, &second), 0);
  EXPECT_FALSE(Shown(" Information ", "Database has been converted"));
  std::unique_ptr<isam::Store> store;
  ASSERT_TRUE(isam::Store::Init(&env2, 0, 1 << 20, &store).ok());
  std::unique_ptr<catalog::CatalogFile> cat;
  ASSERT_TRUE(catalog::CatalogFile::Open(store.get(), home_ + "/", {}, &cat).ok());
  EXPECT_EQ(cat->Count(), 1);
  catalog::CatalogRecord read;
  ASSERT_TRUE(cat->Read(1, &read).ok());
  EXPECT_EQ(read.filename, "OLD.RIF");
  EXPECT_GT(read.date_added, 0);
  ASSERT_TRUE(cat->Close().ok());
}

}  // namespace
}  // namespace shell
