// The Upgrade Program as the user runs it: the dialog, the predecessor's catalog and settings taken
// over (an old-layout catalog converted), and the ways it refuses without changing anything.
#include "upgrade/upgrade_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/catalog_file.h"
#include "catalog/catalog_record.h"
#include "config/test_support.h"
#include "platform/fault_env.h"
#include "ui/boxes.h"
#include "ui/dialog_build.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/keys.h"
#include "ui/toolkit/toolkit.h"
#include "upgrade/autoexec.h"

namespace upgrade {
namespace {

// The predecessor's settings text that WriteTarvola puts in TARVOLA.INI. Its DefaultDrive differs
// from kCurrentIni's, so reading the settings file after a run shows which of the two texts it now
// holds.
constexpr char kOldIni[] = "INIVersion=1.01\r\n\r\n[OPTIONS]\r\nDefaultDrive=B\r\n";
// The settings text SetUp writes as the current settings file. Tests that expect nothing to change
// compare the file against it after the run.
constexpr char kCurrentIni[] = "INIVersion=1.14\r\n\r\n[OPTIONS]\r\nDefaultDrive=A\r\n";

// Fails the rename of one file, as a host error would.
class RefusingEnv : public platform::FaultEnv {
 public:
  using FaultEnv::FaultEnv;
  // Refuses only when refused is non-empty and the source path ends with it; every other rename
  // goes to FaultEnv. With refused set to "TARVOLA.DIA", home + "TARVOLA.DIA" is refused while
  // TARVOLA.DAT and TARVOLA.IX still move.
  platform::Status RenameFile(const std::string& from, const std::string& to) override {
    if (!refused.empty() && from.ends_with(refused)) {
      return platform::Status(platform::kErrAccessDenied, "refused");
    }
    return FaultEnv::RenameFile(from, to);
  }
  // The path suffix whose rename is refused; left empty, no rename is refused.
  std::string refused;
};

// Each test gets a fresh home directory with current settings and a catalog holding the single
// record CURRENT.RIF. Finding that record alone after a run shows the catalog was not replaced.
class UpgradeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = config::FreshTestDirectory(env_, "tv_upgrade_");
    ui::InitToolkit(&terminal_, &env_);
    ui::BindDialogArrowKeys();
    // Gives the variable named kAutoexecVariable an empty value, so every test starts from the
    // same setting whatever the host has.
    env_.SetEnvironment(kAutoexecVariable, "");
    settings_file_ = config::SettingsFileIn(&env_, home_, "1.14");
    config::WriteTextFile(env_, settings_file_.path, kCurrentIni);
    config::LoadSettings(settings_file_, &settings_);
    // The store has to exist before OpenCatalog and WriteTarvola, since both create or open
    // fileblocks through it.
    ASSERT_TRUE(isam::Store::Init(&env_, 0, 1 << 20, &store_).ok());
    catalog_ = catalog::OpenCatalog(store_.get(), home_, Options());
    ASSERT_TRUE(catalog_);
    int32_t ref = 0;
    catalog::CatalogRecord current;
    current.filename = "CURRENT.RIF";
    ASSERT_TRUE(catalog_->file().Add(current, &ref).ok());
  }
  void TearDown() override {
    // catalog_ is null after a run that failed halfway, since the upgrade closed it before the
    // moves, so Close is only called when a catalog is still there.
    if (catalog_) {
      EXPECT_TRUE(catalog_->file().Close().ok());
    }
    std::filesystem::remove_all(home_);
  }

  catalog::CatalogOptions Options() const {
    catalog::CatalogOptions options;
    options.save_mode = settings_.UseSaveMode;
    return options;
  }

  // The context points at the fixture's own members. When the upgrade closes and reopens the
  // catalog, the result lands in catalog_ and any reason in unavailable_, where the tests read
  // them. today is the value converted records get as date_added.
  UpgradeContext Context() {
    UpgradeContext context;
    context.env = &env_;
    context.home_directory = home_;
    context.settings_file = &settings_file_;
    context.settings = &settings_;
    context.store = store_.get();
    context.catalog = &catalog_;
    context.catalog_unavailable = &unavailable_;
    context.today = 155939;
    context.version_number = "1.14";
    return context;
  }

  // The predecessor's catalog (658-byte records, as versions 1.00 and 1.01 kept them) with the
  // given file names, and its settings file, in dir.
  void WriteTarvola(const std::string& dir, const std::vector<std::string>& names) {
    // The current catalog spec with its record length set to the old one, so the fileblock has the
    // layout the upgrade has to convert.
    isam::FileblockSpec spec = catalog::CatalogSpec();
    spec.record_length = catalog::kOldRecordLength;
    ASSERT_TRUE(store_->CreateFileblock(dir + "TARVOLA", spec).ok());
    isam::OpenOptions open;
    open.build_key = catalog::BuildKey;
    open.save_mode = true;
    std::unique_ptr<isam::Fileblock> fileblock;
    ASSERT_TRUE(store_->OpenFileblock(dir + "TARVOLA", open, &fileblock).ok());
    for (const std::string& name : names) {
      catalog::CatalogRecord record;
      record.filename = name;
      record.descriptions[0] = "from Tarvola";
      int32_t ref = 0;
      ASSERT_TRUE(fileblock->AddRecord(catalog::EncodeOldRecord(record), &ref).ok());
    }
    ASSERT_TRUE(fileblock->Close().ok());
    // An existing TARVOLA.DIA is kept as it is; otherwise an empty one supplies the fourth of the
    // files the upgrade requires.
    if (!env_.FileExists(dir + "TARVOLA.DIA")) config::WriteTextFile(env_, dir + "TARVOLA.DIA", "");
    config::WriteTextFile(env_, dir + "TARVOLA.INI", kOldIni);
  }

  // Each box the run showed, as title and text joined by "/", in the order shown. Tests compare
  // these with strings such as " Error! /...".
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const ui::BoxRecord& b : ui::Tk().box_log) texts.push_back(b.title + "/" + b.text);
    return texts;
  }
  // The file names of the open catalog, in file name order.
  std::vector<std::string> CatalogNames() {
    std::vector<std::string> names;
    // Returns no names when the catalog is closed, cannot go to its first record, or is empty.
    if (!catalog_ || !catalog_->GoToFirst() || catalog_->Count() == 0) return names;
    // Count bounds the walk, and a failed Step ends it early.
    for (int32_t i = 0; i < catalog_->Count(); ++i) {
      names.push_back(catalog_->Current().filename);
      if (!catalog_->Step(true)) break;
    }
    return names;
  }
  // Each of the next count boxes is answered with Enter.
  void AnswerBoxes(int count) {
    for (int i = 0; i < count; ++i) terminal_.OnIdle([this] { terminal_.PushKey(ui::kKeyEnter); });
  }
  // row, from and to are 1-based and inclusive. Cells(9, 13, 37) takes the 25 characters starting
  // at index 12 of row 9.
  static std::string Cells(int row, int from, int to) {
    return ui::Tk().screen.RowText(row).substr(static_cast<size_t>(from - 1),
                                              static_cast<size_t>(to - from + 1));
  }

  std::string home_;
  RefusingEnv env_{platform::Env::Default()};
  ui::HeadlessTerminal terminal_;
  config::SettingsFile settings_file_;
  config::Settings settings_;
  std::unique_ptr<isam::Store> store_;
  std::unique_ptr<catalog::CatalogStore> catalog_;
  std::string unavailable_;
};

TEST_F(UpgradeProgramTest, OkAtTheHomeDirectoryTakesOverAndConvertsTheOldCatalog) {
  WriteTarvola(home_, {"ZETA.RIF", "ALPHA.RIF", "MID.RIF"});
  // The checks run once the dialog is drawn and waiting for keys; Enter then chooses Ok with every
  // field at its default.
  terminal_.OnIdle([&] {
    // Interior columns 12-69, rows 8-18; fields at interior column 28.
    EXPECT_NE(ui::Tk().screen.RowText(7).find(" Upgrade Tarvola To Tarvolin "), std::string::npos);
    EXPECT_EQ(Cells(9, 13, 37), "Path To Old Version.....:");
    // The path field spans columns 39 to 68, which is 30 cells. The old path is checked by its
    // last 20 characters, and the new path shows the first 30 characters of home.
    EXPECT_NE(Cells(9, 39, 68).find(home_.substr(home_.size() - 20)), std::string::npos);
    EXPECT_EQ(Cells(11, 13, 37), "Path To New Version.....:");
    EXPECT_EQ(Cells(11, 39, 68), home_.substr(0, 30));
    EXPECT_EQ(Cells(13, 13, 39), "Remove Old SET Statement: Y");
    EXPECT_EQ(Cells(14, 13, 39), "Use Old Database Files..: Y");
    EXPECT_NE(Cells(17, 13, 69).find("Ok"), std::string::npos);
    EXPECT_NE(Cells(17, 13, 69).find("Cancel"), std::string::npos);
    terminal_.PushKey(ui::kKeyEnter);
  });
  // Enter answers the information box reporting the conversion.
  AnswerBoxes(1);
  UpgradeProgram(Context());

  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         " Information /Database has been converted to version 1.14 successfully!"});
  EXPECT_EQ(CatalogNames(), (std::vector<std::string>{"ALPHA.RIF", "MID.RIF", "ZETA.RIF"}));
  ASSERT_TRUE(catalog_);
  catalog::CatalogRecord first = catalog_->Current();
  EXPECT_EQ(first.descriptions[0], "from Tarvola");
  EXPECT_EQ(first.date_added, 155939);
  isam::VerifyReport report;
  EXPECT_TRUE(catalog_->file().Verify(&report).ok());
  // The settings file now holds the predecessor's text, taken over along with the catalog.
  EXPECT_EQ(config::ReadTextFile(env_, settings_file_.path), kOldIni);
  for (const char* ext : {"DAT", "IX", "DIA", "INI"}) {
    EXPECT_FALSE(env_.FileExists(home_ + "TARVOLA." + ext)) << ext;
  }
  EXPECT_EQ(settings_.DefaultDrive, 'A') << "the settings in memory are not read again";
}

TEST_F(UpgradeProgramTest, CancelAndEscapeChangeNothing) {
  WriteTarvola(home_, {"OLD.RIF"});
  // Both keys close the dialog. box_log is never cleared inside this loop, so an empty log after
  // each pass means neither key produced a box.
  for (ui::Key key : {ui::kKeyEscape, ui::AltKey('C')}) {
    terminal_.OnIdle([&] { terminal_.PushKey(key); });
    UpgradeProgram(Context());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(CatalogNames(), std::vector<std::string>{"CURRENT.RIF"});
    EXPECT_TRUE(env_.FileExists(home_ + "TARVOLA.DAT"));
  }
}

TEST_F(UpgradeProgramTest, UseOldDatabaseFilesAnsweredNoLeavesTheCatalogAlone) {
  WriteTarvola(home_, {"OLD.RIF"});
  terminal_.OnIdle([&] {
    // Alt+U moves to Use Old Database Files, N answers it, and Enter chooses Ok while Remove Old
    // SET Statement stays Y.
    terminal_.PushKey(ui::AltKey('U'));
    terminal_.PushKey(ui::KeyForChar('N'));
    terminal_.PushKey(ui::kKeyEnter);
  });
  UpgradeProgram(Context());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(CatalogNames(), std::vector<std::string>{"CURRENT.RIF"});
  EXPECT_EQ(config::ReadTextFile(env_, settings_file_.path), kCurrentIni);
  EXPECT_TRUE(env_.FileExists(home_ + "TARVOLA.DAT"));
}

TEST_F(UpgradeProgramTest, AMissingOldFileIsSaidAndNothingMoves) {
  // One file is removed per pass. Clearing box_log keeps only this pass's box, and WriteTarvola
  // writes the other files again.
  for (const char* ext : {"IX", "INI"}) {
    ui::Tk().box_log.clear();
    WriteTarvola(home_, {"OLD.RIF"});
    std::filesystem::remove(home_ + "TARVOLA." + ext);
    AnswerBoxes(1);
    // Calls the steps directly, skipping the dialog, with both choices set to yes.
    RunUpgrade(Context(), home_, home_, true, true);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           " Error! /One or more of the data files could not be found.  The data "
                           "files have not been changed!"})
        << ext;
    EXPECT_EQ(CatalogNames(), std::vector<std::string>{"CURRENT.RIF"}) << ext;
    EXPECT_EQ(config::ReadTextFile(env_, settings_file_.path), kCurrentIni) << ext;
    EXPECT_TRUE(env_.FileExists(home_ + "TARVOLA.DAT")) << ext;
  }
}

TEST_F(UpgradeProgramTest, AMoveThatFailsHalfwaySaysWhichFilesMovedAndEnds) {
  WriteTarvola(home_, {"OLD.RIF"});
  // TARVOLA.DIA is the third file moved, after TARVOLA.DAT and TARVOLA.IX, so the report names two
  // files moved and two not.
  env_.refused = "TARVOLA.DIA";
  AnswerBoxes(1);
  // The run ends by throwing ui::RunTimeError carrying the host's error code; returning normally
  // is a failure.
  try {
    RunUpgrade(Context(), home_, home_, false, true);
    ADD_FAILURE() << "the program goes on";
  } catch (const ui::RunTimeError& error) {
    EXPECT_EQ(error.code, platform::kErrAccessDenied);
  }
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         " Error! /The file " + home_ + "TARVOLA.DIA could not be moved.  Moved "
                         "already: " + home_ + "TARVOLA.DAT, " + home_ + "TARVOLA.IX.  Not moved: " +
                         home_ + "TARVOLA.DIA, " + home_ + "TARVOLA.INI."});
  EXPECT_FALSE(catalog_) << "the catalog was closed before the moves";
  EXPECT_EQ(config::ReadTextFile(env_, settings_file_.path), kCurrentIni);
}

}  // namespace
}  // namespace upgrade
