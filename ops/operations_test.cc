// The three imaging operations driven as a user drives them: the dialog, the boxes and the
// diskette, over a headless terminal, virtual diskettes, a real catalog and a stand-in companion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "catalog/catalog_file.h"
#include "catalog/catalog_store.h"
#include "config/settings.h"
#include "disk/drives/virtual_diskette.h"
#include "disk/format.h"
#include "ops/app_context.h"
#include "ops/companion.h"
#include "ops/copy_disk_to_file.h"
#include "ops/copy_file_to_disk.h"
#include "ops/format_a_diskette.h"
#include "ops/image_names.h"
#include "platform/cp437.h"
#include "platform/fault_env.h"
#include "ui/dialog_build.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace ops {
namespace {

constexpr uint64_t k144Size = 1474560;

// An Env whose running program lives where the test says, so no companion built beside the test
// program is ever found.
class ProgramDirEnv : public platform::FaultEnv {
 public:
  using FaultEnv::FaultEnv;
  std::string program;
  std::string ExecutablePath() override { return program; }
};

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool HostFileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvopsXXXXXX";
    root_ = mkdtemp(tmpl);
    home_ = root_ + "/home/";
    images_ = root_ + "/images/";
    ASSERT_EQ(mkdir(home_.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(images_.c_str(), 0777), 0);
    ASSERT_EQ(chdir(home_.c_str()), 0);
    env_.program = root_ + "/bin/tarvolin";
    ui::InitToolkit(&term_, &env_);
    ui::BindDialogArrowKeys();

    diskette_ = root_ + "/DRIVEA.IMG";
    drives_.Install(std::make_unique<disk::VirtualDisketteDrive>(
        env_, 0, diskette_, disk::VirtualDisketteDrive::Options{}));
    drives_.MakeBPhantomOfA();

    config::SetDefaultSettings(home_, &settings_);
    ASSERT_TRUE(isam::Store::Init(&env_, 0, 1 << 20, &store_).ok());
    std::unique_ptr<catalog::CatalogFile> file;
    ASSERT_TRUE(catalog::CatalogFile::OpenOrCreate(store_.get(), home_, {}, &file).ok());
    store_object_ = std::make_unique<catalog::CatalogStore>(std::move(file));
    catalog_ = &store_object_->file();

    ctx_ = std::make_unique<AppContext>(AppContext{
        .env = &env_,
        .home_directory = home_,
        .settings = settings_,
        .working = {},
        .drives = &drives_,
        .catalog = store_object_.get(),
        .catalog_unavailable = {},
    });
    SeedWorkingParams(settings_, &ctx_->working);
  }
  void TearDown() override {
    if (catalog_ != nullptr) {
      EXPECT_TRUE(catalog_->Close().ok());
    }
    EXPECT_EQ(chdir("/"), 0);
    std::system(("rm -rf " + root_).c_str());
  }

  // Formats the diskette file as a fresh DOS diskette of media type (4 = 1.44 MB, 3 = 720 KB).
  void FormatDiskette(const std::string& path, disk::BiosDriveType media,
                      const std::string& label) {
    WriteHostFile(path, "");
    disk::DiskDrives drives;
    drives.Install(std::make_unique<disk::VirtualDisketteDrive>(
        env_, 0, path, disk::VirtualDisketteDrive::Options{}));
    auto no_progress = [](int32_t, uint8_t, int) { return false; };
    ASSERT_EQ(disk::FormatDisk(drives, env_, 0, media, false, 0, label, no_progress), 0);
  }

  // A stand-in companion in the home directory. It appends its arguments, one a line, to
  // home/args; with -Z it archives the image named by the third argument at the second with
  // Info-ZIP zip (or, with holds_image false, writes a few bytes that are no archive there), with
  // -U it writes the source image as the ".RIF" beside the archive; then it exits with status.
  void WriteCompanion(int status, bool holds_image = true) {
    const std::string archive =
        holds_image ? "zip -qjX \"$2\" \"$3\"" : "printf 'PK-archive' > \"$2\"";
    WriteCompanionScript("printf '%s\\n' \"$@\" >> '" + home_ + "args'\n" +
                         "case \"$1\" in\n" +
                         "  -Z) " + archive + " ;;\n" +
                         "  -U) cp '" + root_ + "/source.img' \"${2%.ZIP}.RIF\" ;;\n" +
                         "esac\n" +
                         "exit " + std::to_string(status) + "\n");
  }
  void WriteCompanionScript(const std::string& body) {
    const std::string path = home_ + kCompanionName;
    WriteHostFile(path, "#!/bin/sh\n" + body);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  // An archive made by Info-ZIP zip at zip_path, holding bytes as the member member.
  void WriteArchive(const std::string& zip_path, const std::string& member,
                    const std::string& bytes) {
    const std::string dir = root_ + "/pack/";
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    WriteHostFile(dir + member, bytes);
    ASSERT_EQ(std::system(("cd '" + dir + "' && zip -qX '" + zip_path + "' '" + member + "'").c_str()),
              0);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string CompanionArgs() { return ReadHostFile(home_ + "args"); }

  // The next time the program waits for input, these keys arrive (all at once).
  void Keys(std::vector<ui::Key> keys) {
    term_.OnIdle([this, keys] {
      for (ui::Key k : keys) term_.PushKey(k);
    });
  }
  void Letter(char c) { Keys({ui::KeyForChar(static_cast<uint8_t>(c))}); }
  // At the next wait, runs check (which may look at the screen) and then delivers keys.
  void CheckThenKeys(std::function<void()> check, std::vector<ui::Key> keys) {
    term_.OnIdle([this, check, keys] {
      check();
      for (ui::Key k : keys) term_.PushKey(k);
    });
  }
  // Keys that empty the focused text field and type text into it.
  static std::vector<ui::Key> Retype(const std::string& text) {
    std::vector<ui::Key> keys = {ui::kKeyEnd};
    for (int i = 0; i < 130; ++i) keys.push_back(ui::kKeyBackspace);
    for (unsigned char c : text) keys.push_back(ui::KeyForChar(c));
    return keys;
  }

  // Clicks the close symbol ("[" FEh "]") of the box in front: boxes stand centred, below the top
  // border of any dialog behind them, so it is the lowest one on the screen.
  void ClickCloseSymbolOfTheBox() {
    for (int row = ui::kScreenRows; row >= 1; --row) {
      size_t at = ui::Tk().screen.RowText(row).find("[\xFE]");
      if (at != std::string::npos) {
        term_.Click(static_cast<int>(at) + 2, row);
        return;
      }
    }
    ADD_FAILURE() << "no close symbol on the screen";
  }

  std::vector<ui::BoxRecord> Boxes() const { return ui::Tk().box_log; }
  std::vector<std::string> BoxTitles() const {
    std::vector<std::string> titles;
    for (const ui::BoxRecord& b : ui::Tk().box_log) titles.push_back(b.title);
    return titles;
  }
  std::vector<catalog::CatalogRecord> CatalogRecords() {
    std::vector<catalog::CatalogRecord> records;
    std::string key;
    int32_t ref = 0;
    if (!catalog_->Search(1, "", &key, &ref).ok()) return records;
    for (int32_t i = 0; i < catalog_->Count(); ++i) {
      catalog::CatalogRecord r;
      EXPECT_TRUE(catalog_->Read(ref, &r).ok());
      records.push_back(r);
      if (!catalog_->Next(1, &key, &ref).ok()) break;
    }
    return records;
  }

  std::string root_;
  std::string home_;
  std::string images_;
  std::string diskette_;
  ui::HeadlessTerminal term_;
  ProgramDirEnv env_{platform::Env::Default()};
  config::Settings settings_;
  disk::DiskDrives drives_;
  std::unique_ptr<isam::Store> store_;
  std::unique_ptr<catalog::CatalogStore> store_object_;
  catalog::CatalogFile* catalog_ = nullptr;  // the store object's fileblock
  std::unique_ptr<AppContext> ctx_;
};

// --- The dialogs ---------------------------------------------------------------------------------

TEST_F(OperationsTest, DialogsStandWhereTheyBelongAndCarryTheirHelpTopics) {
  ctx_->working.drive_letter = 'A';
  ctx_->working.disk_class = disk::kFloppy144;
  ctx_->working.compress = true;
  ctx_->working.image_path = "/IMG/DISK1.RIF";
  std::vector<int> help_asked;
  ui::Processor(ui::ProcessorKind::kDialog).SetHelpProc([&](int topic) {
    help_asked.push_back(topic);
  });

  // A cell run that must read exactly text, or (for buttons, titles) hold it within width cells.
  struct Expect {
    int row, col;
    std::string text;
    int width = 0;
  };
  struct Case {
    const char* what;
    std::function<void()> run;
    std::vector<Expect> cells;
    int help;
  } cases[] = {
      // Interior columns 5-76, rows 3-23: interior (r, c) is screen (r + 2, c + 4).
      {"Copy Disk To File",
       [this] { CopyDiskToFile(*ctx_); },
       {
           {2, 5, " Copy Disk To File ", 72},
           {4, 6, "Drive...........: [A]"},
           {5, 6, "Disk Type.......:"},
           {5, 23, "(\x07) 1.44M"},
           {5, 32, "( ) 1.2M"},
           {5, 42, "( ) 720K"},
           {5, 52, "( ) 360K"},
           {7, 6, "File To Create..: [/IMG/DISK1.RIF "},
           {9, 6, "Compress File?..: [Y]"},
           {11, 6, "Description # 1.: [ "},
           {20, 6, "Description #10.: [ "},
           {20, 75, "]"},
           {22, 26, "Ok", 8},
           {22, 37, "Cancel", 8},
           {22, 48, "Clear", 8},
       },
       10},
      // Interior columns 7-73, rows 8-18: interior (r, c) is screen (r + 7, c + 6).
      {"Copy File To Disk",
       [this] { CopyFileToDisk(*ctx_); },
       {
           {7, 7, " Copy File To Disk ", 67},
           {9, 8, "File To Read: /IMG/DISK1.RIF "},
           {9, 64, "Browse", 8},
           {11, 8, "Target Drive: A"},
           {12, 8, "Disk Type...:(\x07) 1.44M"},
           {14, 8, "Verify Disk?: Y"},
       },
       11},
      // Interior columns 11-69, rows 8-18: interior (r, c) is screen (r + 7, c + 10).
      {"Format A Diskette",
       [this] { FormatADiskette(*ctx_); },
       {
           {7, 11, " Disk Formatting Options ", 59},
           {9, 12, "Drive.........: A"},
           {10, 12, "Disk Type.....:(\x07) 1.44M"},
           {12, 12, "Verify Disk?..: Y"},
           {14, 12, "Volume Label..:            "},
       },
       13},
  };
  for (Case& c : cases) {
    std::vector<std::string> seen;
    CheckThenKeys(
        [&] {
          for (const Expect& e : c.cells) {
            seen.push_back(ui::Tk().screen.RowText(e.row).substr(
                static_cast<size_t>(e.col - 1), e.width > 0 ? e.width : e.text.size()));
          }
        },
        {ui::kKeyF1, ui::kKeyEscape});
    c.run();
    for (size_t i = 0; i < c.cells.size(); ++i) {
      const Expect& e = c.cells[i];
      if (e.width > 0) {
        EXPECT_NE(seen[i].find(e.text), std::string::npos) << c.what << ": " << seen[i];
      } else {
        EXPECT_EQ(seen[i], e.text) << c.what << " row " << e.row << " column " << e.col;
      }
    }
    ASSERT_FALSE(help_asked.empty()) << c.what;
    EXPECT_EQ(help_asked.back(), c.help) << c.what;
  }
  ui::Processor(ui::ProcessorKind::kDialog).SetHelpProc(nullptr);
}

// --- Copy Disk To File ---------------------------------------------------------------------------

TEST_F(OperationsTest, CopyDiskToFileReadsRecordsAndReportsTheImage) {
  FormatDiskette(diskette_, 4, "SOURCE");
  std::string diskette_bytes = ReadHostFile(diskette_);
  ctx_->working.image_path = images_ + "disk1";
  ctx_->working.compress = false;
  ctx_->working.record.descriptions[0] = "Utilities";
  ctx_->working.record.descriptions[9] = "Last line";

  Keys({ui::kKeyEnter});  // O&k in the dialog
  Keys({ui::kKeyEnter});  // O&k at the insert prompt
  std::string title_row;
  CheckThenKeys([&] { title_row = ui::Tk().screen.RowText(2); }, {ui::kKeyEnter});  // " Complete "
  CopyDiskToFile(*ctx_);

  // The dialog was taken off the screen before the diskette was read.
  EXPECT_EQ(title_row.find("Copy Disk To File"), std::string::npos) << title_row;

  std::string rif = images_ + "DISK1.RIF";
  EXPECT_EQ(ReadHostFile(rif), diskette_bytes);
  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Complete "}));
  EXPECT_EQ(Boxes()[1].text,
            "The image file has been created successfully!\r\rImage File Size:       1,474,560");

  std::vector<catalog::CatalogRecord> records = CatalogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].filename, "DISK1.RIF");
  EXPECT_EQ(records[0].location, images_);
  EXPECT_EQ(records[0].descriptions[0], "Utilities");
  EXPECT_EQ(records[0].descriptions[9], "Last line");
  EXPECT_EQ(records[0].disk_type, 3);
  EXPECT_EQ(records[0].compressed, 0);
  platform::DateTime now = env_.Now();
  EXPECT_EQ(records[0].date_added, catalog::DayNumber(now.year, now.month, now.day));

  // Remembered for the next opening: the ".RIF" name and the record with its descriptions.
  EXPECT_EQ(ctx_->working.image_path, rif);
  EXPECT_EQ(ctx_->working.record.filename, "DISK1.RIF");
  EXPECT_EQ(ctx_->working.record.descriptions[0], "Utilities");
  EXPECT_EQ(env_.tones().size(), 3u);
}

TEST_F(OperationsTest, CompressedCopyShowsBothSizesMeasuredBeforeTheImageIsErased) {
  FormatDiskette(diskette_, 4, "");
  WriteCompanion(0);
  ctx_->working.image_path = images_ + "DISK1.IMG";
  ctx_->working.compress = true;

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  CopyDiskToFile(*ctx_);

  EXPECT_EQ(CompanionArgs(), "-Z\n" + images_ + "DISK1.ZIP\n" + images_ + "DISK1.RIF\n");
  EXPECT_FALSE(HostFileExists(images_ + "DISK1.RIF"));
  const std::string zip_size = FormatSizePicture(ReadHostFile(images_ + "DISK1.ZIP").size());
  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Complete "}));
  EXPECT_EQ(Boxes()[1].text,
            "The image file has been created successfully!\r\rImage File Size:       1,474,560"
            "\rZip File Size..: " + zip_size);
  std::vector<catalog::CatalogRecord> records = CatalogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].filename, "DISK1.ZIP");
  EXPECT_EQ(records[0].compressed, 1);
}

TEST_F(OperationsTest, FailedCompressionKeepsTheImageAndAddsNoRecord) {
  FormatDiskette(diskette_, 4, "");
  WriteCompanion(1);
  ctx_->working.image_path = images_ + "DISK1";
  ctx_->working.compress = true;

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // the companion's general error
  CopyDiskToFile(*ctx_);

  EXPECT_EQ(ReadHostFile(images_ + "DISK1.RIF").size(), k144Size);
  EXPECT_TRUE(CatalogRecords().empty());
  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Error! "}));
  EXPECT_TRUE(env_.tones().empty());
  // The attempt is still remembered.
  EXPECT_EQ(ctx_->working.image_path, images_ + "DISK1.RIF");
}

// A companion that reports success without the image in the archive (a member skipped, a file
// that is no archive) must not cost the image: it stays byte for byte and no record is added.
TEST_F(OperationsTest, ImageStaysUnlessTheArchiveHoldsItWhole) {
  FormatDiskette(diskette_, 4, "");
  const std::string diskette = ReadHostFile(diskette_);
  const struct {
    const char* what;
    std::function<void()> companion;
  } kCases[] = {
      {"no archive at all", [&] { WriteCompanion(0, false); }},
      {"an archive of another image of that name",
       [&] {
         WriteArchive(root_ + "/OTHER.ZIP", "DISK1.RIF", "another image");
         WriteCompanionScript("cp '" + root_ + "/OTHER.ZIP' \"$2\"\n");
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ui::Tk().box_log.clear();
    c.companion();
    ctx_->working.image_path = images_ + "DISK1";
    ctx_->working.compress = true;
    Keys({ui::kKeyEnter});
    Keys({ui::kKeyEnter});
    Keys({ui::kKeyEnter});  // the error
    CopyDiskToFile(*ctx_);

    EXPECT_EQ(ReadHostFile(images_ + "DISK1.RIF"), diskette);
    EXPECT_TRUE(CatalogRecords().empty());
    ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Error! "}));
    EXPECT_EQ(Boxes()[1].text, "The archive " + images_ + "DISK1.ZIP does not hold the image " +
                                   images_ + "DISK1.RIF whole, so the image file was kept.");
    std::remove((images_ + "DISK1.RIF").c_str());
    std::remove((images_ + "DISK1.ZIP").c_str());
  }
}

TEST_F(OperationsTest, OverwriteQuestionNamesTheArchiveAndYesErasesItBeforeTheRead) {
  FormatDiskette(diskette_, 4, "");
  WriteHostFile(images_ + "DISK1.ZIP", "old archive");
  ctx_->working.image_path = images_ + "DISK1";
  ctx_->working.compress = false;

  Keys({ui::kKeyEnter});
  Letter('Y');
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  CopyDiskToFile(*ctx_);

  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Warning! ", " Complete "}));
  EXPECT_EQ(Boxes()[0].text, OverwriteQuestionText(images_ + "DISK1.ZIP"));
  EXPECT_EQ(Boxes()[0].text,
            "The file " + images_ +
                "DISK1.ZIP already exists.  (Tarvolin does not allow you to have a compressed "
                "image file (.ZIP) and a non-compressed image file (.RIF) with the same name in "
                "the same directory.)  \rIf you choose to overwrite the existing file, you will "
                "lose its original disk image.  Do you want to overwrite it?");
  EXPECT_FALSE(HostFileExists(images_ + "DISK1.ZIP"));
  EXPECT_TRUE(HostFileExists(images_ + "DISK1.RIF"));
}

TEST_F(OperationsTest, NoToTheOverwriteQuestionKeepsTheDialogOnTheFileName) {
  WriteHostFile(images_ + "DISK1.RIF", "old image");
  ctx_->working.image_path = images_ + "DISK1";

  Keys({ui::kKeyEnter});
  Letter('N');
  int cursor_row = 0;
  std::string field_row;
  CheckThenKeys(
      [&] {
        cursor_row = ui::Tk().screen.cursor_row();
        field_row = ui::Tk().screen.RowText(3 + 5 - 1);
      },
      {ui::kKeyEscape});
  CopyDiskToFile(*ctx_);

  // Interior row 5 of a dialog whose interior starts on screen row 3.
  EXPECT_EQ(cursor_row, 7);
  EXPECT_NE(field_row.find("DISK1.RIF"), std::string::npos) << field_row;
  EXPECT_EQ(ReadHostFile(images_ + "DISK1.RIF"), "old image");
  EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! "}));
  EXPECT_EQ(ctx_->working.image_path, images_ + "DISK1");
}

TEST_F(OperationsTest, EscapeOrTheCloseSymbolAtTheOverwriteQuestionKeepsTheImage) {
  FormatDiskette(diskette_, 4, "");
  WriteHostFile(images_ + "DISK1.RIF", "old image");
  ctx_->working.image_path = images_ + "DISK1";
  ctx_->working.compress = false;
  struct Case {
    const char* name;
    std::function<void()> answer;
  };
  const Case cases[] = {
      {"Escape", [this] { term_.PushKey(ui::kKeyEscape); }},
      {"close symbol", [this] { ClickCloseSymbolOfTheBox(); }},
  };
  for (const Case& c : cases) {
    ui::Tk().box_log.clear();
    Keys({ui::kKeyEnter});  // O&k in the dialog
    term_.OnIdle(c.answer);
    Keys({ui::kKeyEscape});  // the dialog stayed open: close it
    CopyDiskToFile(*ctx_);
    EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! "})) << c.name;
    EXPECT_EQ(ReadHostFile(images_ + "DISK1.RIF"), "old image") << c.name;
  }
}

TEST_F(OperationsTest, CancelAtTheInsertPromptErasesNothing) {
  WriteHostFile(images_ + "DISK1.RIF", "old image");
  ctx_->working.image_path = images_ + "DISK1";

  Keys({ui::kKeyEnter});
  Letter('Y');
  Keys({ui::kKeyEscape});  // Cancel at the insert prompt: back in the dialog
  int cursor_row = 0;
  CheckThenKeys([&] { cursor_row = ui::Tk().screen.cursor_row(); }, {ui::kKeyEscape});
  CopyDiskToFile(*ctx_);

  EXPECT_EQ(cursor_row, 4);  // the first field, the drive
  EXPECT_EQ(ReadHostFile(images_ + "DISK1.RIF"), "old image");
  EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Warning! "}));
  EXPECT_EQ(Boxes()[1].text, "Insert a diskette and press Ok to start or Cancel to exit.");
}

TEST_F(OperationsTest, ReadFailingOnTheFirstTrackKeepsTheOlderImages) {
  FormatDiskette(diskette_, 3, "");  // a 720 KB diskette read as 1.44 MB
  WriteHostFile(images_ + "DISK1.ZIP", "old archive");
  WriteHostFile(images_ + "DISK1.RIF", "old image");
  ctx_->working.image_path = images_ + "DISK1";
  ctx_->working.disk_class = disk::kFloppy144;

  Keys({ui::kKeyEnter});
  Letter('Y');
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // " Error! " "Sector not found"
  CopyDiskToFile(*ctx_);

  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Warning! ", " Error! "}));
  EXPECT_EQ(Boxes()[2].text, "Sector not found");
  EXPECT_EQ(ReadHostFile(images_ + "DISK1.RIF"), "old image");
  EXPECT_EQ(ReadHostFile(images_ + "DISK1.ZIP"), "old archive");
  EXPECT_TRUE(CatalogRecords().empty());
}

TEST_F(OperationsTest, AFullDiskDuringTheReadLeavesNoPartialImage) {
  FormatDiskette(diskette_, 4, "");
  ctx_->working.image_path = images_ + "DISK1";
  ctx_->working.compress = false;

  Keys({ui::kKeyEnter});
  // From the insert prompt on, the tenth write-side call finds the disk full.
  CheckThenKeys([&] { env_.Arm(platform::FaultEnv::Fault::kDiskFull, 10); }, {ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // the read's error box
  CopyDiskToFile(*ctx_);
  env_.Disarm();

  ASSERT_TRUE(env_.fired());
  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Error! "}));
  EXPECT_FALSE(HostFileExists(images_ + "DISK1.RIF"));
  EXPECT_TRUE(CatalogRecords().empty());
  EXPECT_TRUE(env_.tones().empty());
}

TEST_F(OperationsTest, EscapeDuringASlowReadStopsItAndLeavesNoImage) {
  drives_.Install(std::make_unique<disk::VirtualDisketteDrive>(
      env_, 0, diskette_, disk::VirtualDisketteDrive::Options{.delay_ms = 200}));
  FormatDiskette(diskette_, 4, "");
  ctx_->working.image_path = images_ + "DISK1";

  Keys({ui::kKeyEnter});
  // O&k at the prompt, and Escape already waiting when the first track is done.
  Keys({ui::kKeyEnter, ui::kKeyEscape});
  Keys({ui::kKeyEnter});  // the cancel is said
  CopyDiskToFile(*ctx_);

  EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Information "}));
  EXPECT_EQ(Boxes()[1].text, "Reading the diskette was cancelled.");
  EXPECT_FALSE(HostFileExists(images_ + "DISK1.RIF"));
  EXPECT_TRUE(CatalogRecords().empty());
  // The drive was slowed through the Env's clock: a track or two, not the whole diskette.
  EXPECT_GE(env_.slept_ms(), 200u);
  EXPECT_LT(env_.slept_ms(), 160u * 200u);
}

TEST_F(OperationsTest, AnEmptyDriveIsSaidSoAndLeavesNoImage) {
  ctx_->working.image_path = images_ + "DISK1";

  Keys({ui::kKeyEnter});  // O&k
  Keys({ui::kKeyEnter});  // insert prompt
  Keys({ui::kKeyEnter});  // the error
  CopyDiskToFile(*ctx_);

  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Error! "}));
  EXPECT_EQ(Boxes()[1].text, "Disk timed out");
  EXPECT_FALSE(HostFileExists(images_ + "DISK1.RIF"));
  EXPECT_TRUE(CatalogRecords().empty());
}

TEST_F(OperationsTest, ACtrlBreakFromBeforeTheCopyDoesNotCancelIt) {
  FormatDiskette(diskette_, 4, "");
  std::string diskette_bytes = ReadHostFile(diskette_);
  ctx_->working.image_path = images_ + "DISK1";
  ctx_->working.compress = false;

  Keys({ui::kKeyCtrlBreak, ui::kKeyEnter});  // Ctrl-C in the dialog, then O&k
  Keys({ui::kKeyEnter});                     // insert prompt
  Keys({ui::kKeyEnter});                     // " Complete "
  CopyDiskToFile(*ctx_);

  EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Complete "}));
  EXPECT_TRUE(ReadHostFile(images_ + "DISK1.RIF") == diskette_bytes);
}

TEST_F(OperationsTest, TypedLowerCaseRelativeNameIsMadeFromTheCurrentDirectory) {
  FormatDiskette(diskette_, 4, "");
  ASSERT_EQ(chdir(images_.c_str()), 0);
  ctx_->working.compress = false;

  std::vector<ui::Key> keys = {ui::AltKey('F')};
  for (ui::Key k : Retype("longfilename")) keys.push_back(k);
  keys.push_back(ui::kKeyEnter);
  Keys(keys);
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  CopyDiskToFile(*ctx_);

  EXPECT_EQ(ReadHostFile(images_ + "LONGFILE.RIF").size(), k144Size);
  EXPECT_EQ(ctx_->working.image_path, images_ + "LONGFILE.RIF");
}

TEST_F(OperationsTest, ADirectoryIsRecordedInTheHostsOwnSpellingHoweverItWasReached) {
  FormatDiskette(diskette_, 4, "");
  ctx_->working.compress = false;
  // Typed in upper case as the dialog shows it, and taken from the current directory.
  struct Case {
    const char* name;
    std::string typed;
  } cases[] = {
      {"typed in upper case", platform::UpCase(images_) + "DISK1"},
      {"from the current directory", "disk2"},
  };
  ASSERT_EQ(chdir(images_.c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx_->working.image_path = c.typed;
    Keys({ui::kKeyEnter});  // O&k
    Keys({ui::kKeyEnter});  // insert prompt
    Keys({ui::kKeyEnter});  // " Complete "
    CopyDiskToFile(*ctx_);
  }
  std::vector<catalog::CatalogRecord> records = CatalogRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].filename, "DISK1.RIF");
  EXPECT_EQ(records[0].location, images_);
  EXPECT_EQ(records[1].filename, "DISK2.RIF");
  EXPECT_EQ(records[1].location, images_);
}

TEST_F(OperationsTest, DescriptionsAreReachedByTheirDigitHotKeys) {
  FormatDiskette(diskette_, 4, "");
  ctx_->working.image_path = images_ + "DISK1";
  ctx_->working.compress = false;

  std::vector<ui::Key> keys = {ui::AltKey('1')};
  for (unsigned char c : std::string("First")) keys.push_back(ui::KeyForChar(c));
  keys.push_back(ui::AltKey('0'));
  for (unsigned char c : std::string("Tenth")) keys.push_back(ui::KeyForChar(c));
  keys.push_back(ui::kKeyEnter);
  Keys(keys);
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  CopyDiskToFile(*ctx_);

  std::vector<catalog::CatalogRecord> records = CatalogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].descriptions[0], "First");
  EXPECT_EQ(records[0].descriptions[9], "Tenth");
}

TEST_F(OperationsTest, ReopeningShowsTheLastCopyAndClearRestoresTheDefaults) {
  FormatDiskette(diskette_, 4, "");
  ctx_->working.image_path = images_ + "DISK1";
  ctx_->working.compress = false;
  ctx_->working.drive_letter = 'A';
  ctx_->working.record.descriptions[1] = "Second line";
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  CopyDiskToFile(*ctx_);
  ASSERT_TRUE(HostFileExists(images_ + "DISK1.RIF"));

  // Screen rows: interior row r of the dialog is screen row r + 2.
  std::string name_row, description_row, cleared_name_row, cleared_description_row;
  CheckThenKeys(
      [&] {
        name_row = ui::Tk().screen.RowText(7);
        description_row = ui::Tk().screen.RowText(12);
      },
      {ui::AltKey('L')});
  CheckThenKeys(
      [&] {
        cleared_name_row = ui::Tk().screen.RowText(7);
        cleared_description_row = ui::Tk().screen.RowText(12);
      },
      {ui::kKeyEscape});
  CopyDiskToFile(*ctx_);

  EXPECT_NE(name_row.find(images_ + "DISK1.RIF"), std::string::npos) << name_row;
  EXPECT_NE(description_row.find("Second line"), std::string::npos) << description_row;
  EXPECT_NE(cleared_name_row.find(home_), std::string::npos) << cleared_name_row;
  EXPECT_EQ(cleared_description_row.find("Second line"), std::string::npos);
  // Cancel after "C&lear" leaves the remembered values alone.
  EXPECT_EQ(ctx_->working.record.descriptions[1], "Second line");
}

TEST_F(OperationsTest, DirectoryTooLongForTheCatalogIsRefusedBeforeTheRead) {
  FormatDiskette(diskette_, 4, "");
  // A name short enough to type, in a current directory too long for a catalog location.
  std::string deep = images_ + std::string(120, 'D') + "/";
  ASSERT_EQ(mkdir(deep.c_str(), 0777), 0);
  ASSERT_EQ(chdir(deep.c_str()), 0);
  ctx_->working.image_path = "DISK1";

  Keys({ui::kKeyEnter});
  std::string shown;  // the refusal as it stands on the screen
  CheckThenKeys(
      [&] {
        for (int row = 1; row <= ui::kScreenRows; ++row) shown += ui::Tk().screen.RowText(row);
      },
      {ui::kKeyEnter});
  int cursor_row = 0;
  CheckThenKeys([&] { cursor_row = ui::Tk().screen.cursor_row(); }, {ui::kKeyEscape});
  CopyDiskToFile(*ctx_);

  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Error! "}));
  EXPECT_EQ(Boxes()[0].text,
            "The directory of the image file is longer than the 128 characters the catalog can "
            "hold.  Please choose a shorter path than " + deep);
  // The reason stands whole on the screen, however long the directory.
  for (const std::string& words : {std::string("is longer than the 128"),
                                    std::string("characters the catalog can hold."),
                                    std::string("Please choose a shorter path"),
                                    deep.substr(0, 40)}) {
    EXPECT_NE(shown.find(words), std::string::npos) << words << " not in " << shown;
  }
  EXPECT_EQ(cursor_row, 7);
  EXPECT_FALSE(HostFileExists(deep + "DISK1.RIF"));
}

TEST_F(OperationsTest, DirectoryTheCatalogCannotNameIsRefusedBeforeTheRead) {
  FormatDiskette(diskette_, 4, "");
  const std::string cyrillic = images_ + "\xD0\x90\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2/";  // Архив
  ASSERT_EQ(mkdir(cyrillic.c_str(), 0777), 0);
  ASSERT_EQ(chdir(cyrillic.c_str()), 0);
  ctx_->working.image_path = "DISK1";

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // the refusal
  Keys({ui::kKeyEscape});
  CopyDiskToFile(*ctx_);

  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Error! "}));
  EXPECT_EQ(Boxes()[0].text,
            "The directory of the image file has characters in its name that the catalog cannot "
            "hold.  Please choose another directory than " + images_ + "?????" "/");
  EXPECT_FALSE(HostFileExists(cyrillic + "DISK1.RIF"));
  EXPECT_TRUE(CatalogRecords().empty());

  // Without a catalog nothing is stored: the image is made in that very directory.
  ctx_->catalog = nullptr;
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // the record that was not added
  Keys({ui::kKeyEnter});
  CopyDiskToFile(*ctx_);
  EXPECT_EQ(ReadHostFile(cyrillic + "DISK1.RIF"), ReadHostFile(diskette_));
}

TEST_F(OperationsTest, WithoutACatalogTheImageIsMadeAndTheMissingRecordIsSaid) {
  FormatDiskette(diskette_, 4, "");
  ctx_->catalog = nullptr;
  ctx_->catalog_unavailable = "the catalog is held by another program";
  ctx_->working.image_path = images_ + "DISK1";
  ctx_->working.compress = false;

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // the record that was not added
  Keys({ui::kKeyEnter});
  CopyDiskToFile(*ctx_);

  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Warning! ", " Complete "}));
  EXPECT_EQ(Boxes()[1].text,
            "The image file DISK1.RIF was created but not added to the catalog: the catalog is "
            "held by another program.");
  EXPECT_TRUE(HostFileExists(images_ + "DISK1.RIF"));
  EXPECT_TRUE(CatalogRecords().empty());
}

TEST_F(OperationsTest, AFailedAddIsShownAndTheImageStillReported) {
  FormatDiskette(diskette_, 4, "");
  ASSERT_TRUE(catalog_->Close().ok());  // every later store call fails with "Fileblock not open"
  ctx_->working.image_path = images_ + "DISK1";
  ctx_->working.compress = false;

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // the error hook's box
  Keys({ui::kKeyEnter});  // the store's error box
  Keys({ui::kKeyEnter});  // the completion box
  CopyDiskToFile(*ctx_);
  catalog_ = nullptr;

  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Error! ",
                                                   " Isam Error # 10080 ", " Complete "}));
  EXPECT_EQ(Boxes()[1].text, "An unknown hard error has occurred!  Error=10080");
  EXPECT_EQ(Boxes()[2].text, "Fileblock not open");
  EXPECT_TRUE(HostFileExists(images_ + "DISK1.RIF"));
}

// --- Copy File To Disk ---------------------------------------------------------------------------

class CopyFileTest : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    // The image to copy: a formatted 1.44 MB diskette with a label, kept as source.img.
    FormatDiskette(root_ + "/source.img", 4, "SOURCE");
    source_ = ReadHostFile(root_ + "/source.img");
    FormatDiskette(diskette_, 4, "TARGET");
    ctx_->working.drive_letter = 'A';
    ctx_->working.disk_class = disk::kFloppy144;
  }
  std::string source_;
};

TEST_F(CopyFileTest, OnlyTheArchiveIsExpandedWrittenAndTheExpandedImageErased) {
  WriteCompanion(0);
  WriteArchive(images_ + "DISK1.ZIP", "DISK1.RIF", source_);
  const std::string archive = ReadHostFile(images_ + "DISK1.ZIP");
  ctx_->working.image_path = images_ + "disk1.zip";

  Keys({ui::kKeyEnter});  // O&k
  Keys({ui::kKeyEnter});  // insert prompt
  Keys({ui::kKeyEnter});  // " Another Copy? ": &No
  CopyFileToDisk(*ctx_);

  EXPECT_EQ(CompanionArgs(), "-U\n" + images_ + "DISK1.ZIP\n");
  EXPECT_EQ(ReadHostFile(diskette_), source_);
  EXPECT_FALSE(HostFileExists(images_ + "DISK1.RIF"));
  EXPECT_EQ(ReadHostFile(images_ + "DISK1.ZIP"), archive);
  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Another Copy? "}));
  EXPECT_EQ(Boxes()[1].text, "Do you want to make another copy of this diskette?");
  EXPECT_EQ(env_.tones().size(), 3u);
  EXPECT_EQ(ctx_->working.image_path, images_ + "disk1.zip");
}

TEST_F(CopyFileTest, ExpandedImageIsErasedAlsoAfterCancelAtTheFirstPrompt) {
  WriteCompanion(0);
  WriteArchive(images_ + "DISK1.ZIP", "DISK1.RIF", source_);
  std::string target_before = ReadHostFile(diskette_);
  ctx_->working.image_path = images_ + "DISK1";

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEscape});  // Cancel: the dialog stays
  Keys({ui::kKeyEscape});  // and is closed
  CopyFileToDisk(*ctx_);

  EXPECT_FALSE(HostFileExists(images_ + "DISK1.RIF"));
  EXPECT_EQ(ReadHostFile(diskette_), target_before);
  EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! "}));
}

TEST_F(CopyFileTest, WithBothFilesTheImageIsUsedAndTheArchiveUntouched) {
  WriteCompanion(0);
  WriteHostFile(images_ + "DISK1.RIF", source_);
  WriteHostFile(images_ + "DISK1.ZIP", "archive");
  ctx_->working.image_path = images_ + "DISK1";

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  CopyFileToDisk(*ctx_);

  EXPECT_FALSE(HostFileExists(home_ + "args"));  // the companion did not run
  EXPECT_EQ(ReadHostFile(diskette_), source_);
  EXPECT_EQ(ReadHostFile(images_ + "DISK1.RIF"), source_);
  EXPECT_EQ(ReadHostFile(images_ + "DISK1.ZIP"), "archive");
}

TEST_F(CopyFileTest, WithNeitherFileBothFullNamesAreGiven) {
  ctx_->working.image_path = images_ + "DISK1.RIF";
  ctx_->working.drive_letter = 'B';

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  CopyFileToDisk(*ctx_);

  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Error! "}));
  EXPECT_EQ(Boxes()[0].text, "Neither of the files " + images_ + "DISK1.RIF or " + images_ +
                                 "DISK1.ZIP could be found!");
  // Stored as typed even though nothing was found.
  EXPECT_EQ(ctx_->working.drive_letter, 'B');
  EXPECT_EQ(ctx_->working.image_path, images_ + "DISK1.RIF");
}

TEST_F(CopyFileTest, AnotherCopyWritesASecondDiskette) {
  WriteHostFile(images_ + "DISK1.RIF", source_);
  ctx_->working.image_path = images_ + "DISK1";
  std::string second = root_ + "/second.img";
  FormatDiskette(second, 4, "OTHER");

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  // Another copy: the first diskette comes out, the second goes in, and "&Yes".
  CheckThenKeys([&] { ASSERT_EQ(std::rename(second.c_str(), diskette_.c_str()), 0); }, {});
  Letter('Y');
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // "&No"
  CopyFileToDisk(*ctx_);

  EXPECT_EQ(ReadHostFile(diskette_), source_);
  EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Another Copy? ", " Warning! ",
                                                   " Another Copy? "}));
  EXPECT_EQ(env_.tones().size(), 6u);
}

TEST_F(CopyFileTest, EscapeOrTheCloseSymbolAtAnotherCopyEndsTheCopies) {
  WriteHostFile(images_ + "DISK1.RIF", source_);
  ctx_->working.image_path = images_ + "DISK1";
  struct Case {
    const char* name;
    std::function<void()> answer;
  };
  const Case cases[] = {
      {"Escape", [this] { term_.PushKey(ui::kKeyEscape); }},
      {"close symbol", [this] { ClickCloseSymbolOfTheBox(); }},
  };
  for (const Case& c : cases) {
    ui::Tk().box_log.clear();
    Keys({ui::kKeyEnter});  // O&k
    Keys({ui::kKeyEnter});  // insert prompt
    term_.OnIdle(c.answer);
    CopyFileToDisk(*ctx_);
    EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Another Copy? "})) << c.name;
  }
  EXPECT_EQ(ReadHostFile(diskette_), source_);
}

TEST_F(CopyFileTest, AnEmptyDriveIsSaidSoAndNotOfferedForFormatting) {
  WriteHostFile(images_ + "DISK1.RIF", source_);
  ctx_->working.image_path = images_ + "DISK1";
  ASSERT_EQ(std::remove(diskette_.c_str()), 0);

  Keys({ui::kKeyEnter});  // O&k
  Keys({ui::kKeyEnter});  // insert prompt
  Keys({ui::kKeyEnter});  // the write error
  Keys({ui::kKeyEnter});  // " Another Copy? ": &No
  CopyFileToDisk(*ctx_);

  ASSERT_EQ(BoxTitles(),
            (std::vector<std::string>{" Warning! ", " Write Error! ", " Another Copy? "}));
  EXPECT_EQ(Boxes()[1].text, "Disk timed out");
  EXPECT_FALSE(HostFileExists(diskette_));
}

TEST_F(CopyFileTest, FailedExpansionErasesTheSuspectImageItLeft) {
  WriteCompanion(1);  // writes DISK1.RIF and then reports failure, as on a CRC mismatch
  WriteHostFile(images_ + "DISK1.ZIP", "archive");
  ctx_->working.image_path = images_ + "DISK1";
  ASSERT_EQ(chdir(images_.c_str()), 0);

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // the companion's general error
  Keys({ui::kKeyEnter});  // not successfully decompressed
  CopyFileToDisk(*ctx_);

  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Error! ", " Error! "}));
  EXPECT_EQ(Boxes()[0].text,
            "An error occurred while attempting to compress and/or decompress the image file.");
  EXPECT_EQ(Boxes()[1].text,
            "The file " + images_ + "DISK1.ZIP was not successfully decompressed!");
  EXPECT_FALSE(HostFileExists(images_ + "DISK1.RIF"));
  EXPECT_EQ(ReadHostFile(images_ + "DISK1.ZIP"), "archive");
  // The current directory is the home directory again.
  EXPECT_EQ(env_.GetCurrentDirectory() + "/", home_);
}

// An expanded image the archive does not hold whole (the expansion made something else) is the
// only copy of those bytes: it stays after the copies, and the user is told.
TEST_F(CopyFileTest, ExpandedImageTheArchiveDoesNotHoldIsKept) {
  WriteCompanion(0);
  WriteArchive(images_ + "DISK1.ZIP", "DISK1.RIF", "another image");
  const std::string archive = ReadHostFile(images_ + "DISK1.ZIP");
  ctx_->working.image_path = images_ + "DISK1";

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // " Another Copy? ": &No
  Keys({ui::kKeyEnter});  // the error
  CopyFileToDisk(*ctx_);

  EXPECT_EQ(ReadHostFile(diskette_), source_);
  EXPECT_EQ(ReadHostFile(images_ + "DISK1.RIF"), source_);
  EXPECT_EQ(ReadHostFile(images_ + "DISK1.ZIP"), archive);
  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Another Copy? ", " Error! "}));
  EXPECT_EQ(Boxes()[2].text, "The archive " + images_ + "DISK1.ZIP does not hold the image " +
                                 images_ + "DISK1.RIF whole, so the image file was kept.");
}

TEST_F(CopyFileTest, ExpansionThatMakesNoImageIsReported) {
  WriteCompanion(0);
  WriteHostFile(images_ + "DISK1.ZIP", "archive");
  ctx_->working.image_path = images_ + "DISK1";
  ASSERT_EQ(std::remove((root_ + "/source.img").c_str()), 0);  // the stand-in then makes nothing

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  CopyFileToDisk(*ctx_);

  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Error! "}));
  EXPECT_EQ(Boxes()[0].text, "The file " + images_ + "DISK1.RIF could not be found!");
}

TEST_F(CopyFileTest, BrowseWithoutACatalogSaysSo) {
  ctx_->catalog = nullptr;
  Keys({ui::AltKey('B')});
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEscape});
  CopyFileToDisk(*ctx_);
  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Information "}));
  EXPECT_EQ(Boxes()[0].text,
            "The catalog is not available, so there is nothing to browse.  Please type the name "
            "of the image file.");
}

TEST_F(CopyFileTest, BrowsePicksARecordInFilenameOrderAndWritesFromIt) {
  for (const char* name : {"C.RIF", "A.ZIP", "B.RIF"}) {
    catalog::CatalogRecord record;
    record.filename = name;
    record.location = images_;
    record.descriptions[0] = std::string("About ") + name;
    int32_t ref = 0;
    ASSERT_TRUE(catalog_->Add(record, &ref).ok());
  }
  WriteHostFile(images_ + "B.RIF", source_);
  ctx_->working.image_path = "";

  std::vector<std::string> list_rows;
  std::string field_row;
  Keys({ui::AltKey('B')});
  CheckThenKeys(
      [&] {
        for (int row = 6; row <= 20; ++row) list_rows.push_back(ui::Tk().screen.RowText(row));
      },
      {ui::kKeyDown, ui::kKeyEnter});  // the second entry, B.RIF
  CheckThenKeys([&] { field_row = ui::Tk().screen.RowText(9); }, {ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // insert prompt
  Keys({ui::kKeyEnter});  // " Another Copy? ": &No
  CopyFileToDisk(*ctx_);

  // The list window: interior columns 6-75, rows 7-19, titled in its top border.
  EXPECT_EQ(list_rows[0].substr(4, 72).find(" Search For Filename "), 25u) << list_rows[0];
  EXPECT_EQ(list_rows[1].substr(5, 70),
            " Filename      Description #1" + std::string(37, ' ') + "Desc");
  EXPECT_EQ(list_rows[2].substr(5, 30), " A.ZIP         About A.ZIP    ") << list_rows[2];
  EXPECT_EQ(list_rows[3].substr(5, 30), " B.RIF         About B.RIF    ") << list_rows[3];
  EXPECT_EQ(list_rows[4].substr(5, 30), " C.RIF         About C.RIF    ") << list_rows[4];
  EXPECT_EQ(list_rows[13].substr(5, 20), " Sorted by Filename ");
  EXPECT_NE(field_row.find(images_ + "B.RIF"), std::string::npos) << field_row;
  EXPECT_EQ(ReadHostFile(diskette_), source_);
  EXPECT_EQ(ctx_->working.image_path, images_ + "B.RIF");
}

TEST_F(CopyFileTest, BrowseClosedWithEscapeLeavesTheName) {
  ctx_->working.image_path = images_ + "TYPED";
  catalog::CatalogRecord record;
  record.filename = "A.RIF";
  record.location = images_;
  int32_t ref = 0;
  ASSERT_TRUE(catalog_->Add(record, &ref).ok());
  std::string field_row;
  Keys({ui::AltKey('B')});
  Keys({ui::kKeyEscape});  // out of the list
  CheckThenKeys([&] { field_row = ui::Tk().screen.RowText(9); }, {ui::kKeyEscape});
  CopyFileToDisk(*ctx_);

  EXPECT_TRUE(BoxTitles().empty());
  EXPECT_NE(field_row.find(images_ + "TYPED"), std::string::npos) << field_row;
}

// The real companion, found beside the running program: an image compressed by Copy Disk To File
// comes back byte for byte through Copy File To Disk.
TEST_F(CopyFileTest, RoundTripThroughTheRealCompanion) {
  env_.program = platform::Env::Default()->ExecutablePath();
  ASSERT_NE(LocateCompanion(env_, home_), "") << "tarvzip is built beside the test program";
  WriteHostFile(diskette_, source_);
  ctx_->working.image_path = images_ + "REAL";
  ctx_->working.compress = true;
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // " Complete "
  CopyDiskToFile(*ctx_);
  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Complete "}));
  ASSERT_TRUE(HostFileExists(images_ + "REAL.ZIP"));
  ASSERT_FALSE(HostFileExists(images_ + "REAL.RIF"));

  FormatDiskette(diskette_, 4, "BLANK");
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});  // " Another Copy? ": &No
  CopyFileToDisk(*ctx_);
  EXPECT_EQ(ReadHostFile(diskette_), source_);
  EXPECT_FALSE(HostFileExists(images_ + "REAL.RIF"));
  EXPECT_EQ(BoxTitles().back(), " Another Copy? ");
}

// --- Format A Diskette ---------------------------------------------------------------------------

TEST_F(OperationsTest, FormatWritesTheLabelUpperCasedAndSignalsDone) {
  WriteHostFile(diskette_, "");  // a blank diskette
  ctx_->working.drive_letter = 'A';
  ctx_->working.disk_class = disk::kFloppy720;

  std::vector<ui::Key> keys = {ui::AltKey('L')};
  for (unsigned char c : std::string("backup")) keys.push_back(ui::KeyForChar(c));
  keys.push_back(ui::AltKey('V'));
  keys.push_back(ui::KeyForChar('N'));  // no verify pass
  keys.push_back(ui::kKeyEnter);
  Keys(keys);
  Keys({ui::kKeyEnter});  // insert prompt
  FormatADiskette(*ctx_);

  std::string disk = ReadHostFile(diskette_);
  ASSERT_EQ(disk.size(), 737280u);
  // 720 KB: the root directory follows the boot sector and two FATs of 3 sectors.
  std::string entry = disk.substr(7 * 512, 12);
  EXPECT_EQ(entry.substr(0, 11), "BACKUP     ");
  EXPECT_EQ(static_cast<uint8_t>(entry[11]), 0x08);
  EXPECT_EQ(env_.tones().size(), 3u);
  EXPECT_EQ(ctx_->working.disk_class, disk::kFloppy720);
  EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! "}));
}

TEST_F(OperationsTest, ALabelDosCannotHoldIsRefusedAndTheDialogStaysOnIt) {
  WriteHostFile(diskette_, "");

  std::vector<ui::Key> keys = {ui::AltKey('L')};
  for (unsigned char c : std::string("disk*1")) keys.push_back(ui::KeyForChar(c));
  keys.push_back(ui::kKeyEnter);
  Keys(keys);
  Keys({ui::kKeyEnter});  // the error box
  // The cursor is back on the label: the label is typed again, and O&k goes on to the prompt.
  keys.assign(6, ui::kKeyBackspace);
  keys.insert(keys.begin(), ui::kKeyEnd);
  for (unsigned char c : std::string("disk1")) keys.push_back(ui::KeyForChar(c));
  keys.push_back(ui::kKeyEnter);
  Keys(keys);
  Keys({ui::kKeyEscape});  // Cancel at the insert prompt
  Keys({ui::kKeyEscape});  // and the dialog is closed
  FormatADiskette(*ctx_);

  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Error! ", " Warning! "}));
  EXPECT_EQ(Boxes()[0].text, "The character \"*\" is not allowed in a volume label.");
  EXPECT_EQ(ReadHostFile(diskette_), "");
}

TEST_F(OperationsTest, CancelAtTheFormatPromptStoresNothing) {
  WriteHostFile(diskette_, "");
  ctx_->working.disk_class = disk::kFloppy144;
  ctx_->working.drive_letter = 'A';

  // Drive B:, type 720K (the third button: two steps right from 1.44M), then O&k.
  Keys({ui::KeyForChar('b'), ui::AltKey('T'), ui::kKeyRight, ui::kKeyRight, ui::kKeyEnter});
  Keys({ui::kKeyEscape});  // Cancel at the prompt: the dialog stays
  std::string drive_row;
  CheckThenKeys([&] { drive_row = ui::Tk().screen.RowText(9); }, {ui::kKeyEscape});
  FormatADiskette(*ctx_);

  EXPECT_EQ(ctx_->working.drive_letter, 'A');
  EXPECT_EQ(ctx_->working.disk_class, disk::kFloppy144);
  EXPECT_NE(drive_row.find("B"), std::string::npos) << drive_row;  // the dialog kept its values
  EXPECT_EQ(ReadHostFile(diskette_), "");
  EXPECT_TRUE(env_.tones().empty());
}

TEST_F(OperationsTest, FailedFormatGivesNoSignal) {
  WriteHostFile(diskette_, "");
  ASSERT_EQ(chmod(diskette_.c_str(), 0444), 0);  // write-protected

  Keys({ui::kKeyEnter});
  Keys({ui::kKeyEnter});
  std::string title_row;
  CheckThenKeys([&] { title_row = ui::Tk().screen.RowText(7); },
                {ui::kKeyEnter});  // " Format Failed! "
  FormatADiskette(*ctx_);

  // The dialog stayed on the screen behind the format.
  EXPECT_NE(title_row.find(" Disk Formatting Options "), std::string::npos) << title_row;

  ASSERT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Format Failed! "}));
  EXPECT_EQ(Boxes()[1].text, "Disk write protected");
  EXPECT_TRUE(env_.tones().empty());
}

}  // namespace
}  // namespace ops
