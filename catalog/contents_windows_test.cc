// Find File In Images driven as a user drives it, over a headless terminal and a real catalog
// with its contents index: the dialog, the list of files found, Database Management on the chosen
// image and back, and the boxes for nothing found and nothing indexed; and indexing an added
// image.
#include "catalog/contents_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "catalog/browse_list.h"
#include "catalog/isam/test_util.h"
#include "ui/dialog_build.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace catalog {
namespace {

using ui::Key;

// Drives FindFileInImages and IndexCurrentImage over a headless terminal and a real catalog in a
// temporary directory. The fixture adds image records and writes their files straight into the
// contents index, so no image file is read; File builds those entries with the crc equal to the
// size and a fixed date. Then queues work for the terminal's next wait for input: first a check
// that may read the screen, then keys. Each test lists its steps in order before Run starts the
// command, and compares what the checks captured after it returns.
disk::FatFileEntry File(const std::string& path, uint32_t size) {
  disk::FatFileEntry f;
  f.path = path;
  f.size = size;
  f.crc32 = size;
  f.date = (11 << 9) | (5 << 5) | 17;  // 17 May 1991
  return f;
}

// Each test gets a fresh toolkit over its own headless terminal and a new catalog file; TearDown
// requires the catalog to close without error.
class ContentsWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::InitToolkit(&term_, platform::Env::Default());
    ui::BindDialogArrowKeys();
    ASSERT_TRUE(isam::Store::Init(platform::Env::Default(), 0, 1 << 20, &store_).ok());
    std::unique_ptr<CatalogFile> file;
    ASSERT_TRUE(CatalogFile::OpenOrCreate(store_.get(), dir_.path(), {}, &file).ok());
    cat_ = std::make_unique<CatalogStore>(std::move(file));
  }
  void TearDown() override { EXPECT_TRUE(cat_->file().Close().ok()); }

  // Adds the record, then replaces its index entries with the given files as though the image had
  // been read, without any image file. Returns the record's ref.
  int32_t AddImage(const std::string& filename, const std::string& d1,
                   std::vector<disk::FatFileEntry> files) {
    CatalogRecord r;
    r.filename = filename;
    r.location = dir_.path() + "/";
    r.descriptions[0] = d1;
    int32_t ref = 0;
    EXPECT_TRUE(cat_->file().Add(r, &ref).ok());
    ImageContents c;
    c.state = ImageState::kRead;
    c.volume.files = std::move(files);
    ContentsIndex* contents = cat_->file().Contents(true);
    EXPECT_NE(contents, nullptr);
    EXPECT_TRUE(contents->ReplaceImage(ref, ContentsEntries(ref, r, c)).ok());
    return ref;
  }
  // Each call registers one idle hook. The check runs before the keys are pushed, so it sees the
  // screen as it was before those keys act.
  void Then(std::vector<Key> keys, std::function<void()> check = nullptr) {
    term_.OnIdle([this, keys, check] {
      if (check) check();
      for (Key k : keys) term_.PushKey(k);
    });
  }
  static std::vector<Key> Typed(const std::string& text) {
    std::vector<Key> keys;
    for (unsigned char c : text) keys.push_back(ui::KeyForChar(c));
    return keys;
  }
  static std::string Row(int row) { return ui::Tk().screen.RowText(row); }
  bool Shown(const std::string& title, const std::string& text) const {
    for (const ui::BoxRecord& b : ui::Tk().box_log) {
      if (b.title == title && b.text == text) return true;
    }
    return false;
  }
  // Runs the command on the fixture's catalog; it returns once the user leaves the list or a box
  // ends the command.
  void Run() {
    CatalogWindowContext ctx{*cat_, "/HOME/", 0, 0};
    FindFileInImages(ctx);
  }

  isam::test_support::TempDir dir_;
  ui::HeadlessTerminal term_;
  std::unique_ptr<isam::Store> store_;
  std::unique_ptr<CatalogStore> cat_;
};

TEST_F(ContentsWindowsTest, ListsTheFilesFoundAndShowsTheChosenImageInDatabaseManagement) {
  AddImage("GAMES.RIF", "Games 1991", {File("\\PRIME.EXE", 1234), File("\\README.TXT", 9)});
  AddImage("TOOLS.ZIP", "Tools", {File("\\BIN\\SORT.EXE", 77)});
  std::string dialog_title, list_title, header, first, second, footer, record_shown;
  // Typed in lower case; the dialog field upper-cases it, as the list title *.EXE shows.
  std::vector<Key> keys = Typed("*.exe");
  keys.push_back(ui::kKeyEnter);
  Then(keys, [&] { dialog_title = Row(7); });
  // The list: Down to the second file, Enter shows its image's record.
  Then({ui::kKeyDown, ui::kKeyEnter}, [&] {
    list_title = Row(4);
    header = Row(5);
    first = Row(6);
    second = Row(7);
    footer = Row(20);
  });
  // Read while Database Management shows the chosen image's record; this Escape leaves that window
  // and returns to the list.
  Then({ui::kKeyEscape}, [&] { record_shown = Row(6); });
  // Back in the list, on the same file; Escape leaves.
  std::string back;
  Then({ui::kKeyEscape}, [&] { back = Row(7); });
  Run();
  EXPECT_NE(dialog_title.find(" Find File In Images "), std::string::npos) << dialog_title;
  EXPECT_NE(list_title.find(" Files Found: *.EXE "), std::string::npos) << list_title;
  EXPECT_EQ(header.substr(2, 61),
            " File Name         Size  Date        Image File   Description");
  // PRIME.EXE sorts before SORT.EXE, so Down then Enter chose the TOOLS.ZIP image.
  EXPECT_EQ(first.substr(2, 70),
            " PRIME.EXE         1234  1991-05-17  GAMES.RIF    Games 1991          ");
  EXPECT_EQ(second.substr(2, 55), " SORT.EXE            77  1991-05-17  TOOLS.ZIP    Tools");
  EXPECT_NE(footer.find(" 2 found, sorted by File Name "), std::string::npos) << footer;
  EXPECT_NE(record_shown.find("TOOLS.ZIP"), std::string::npos) << record_shown;
  // The reopened list stands on the same match, so its row equals the one read before the choice.
  EXPECT_EQ(back, second);
}

TEST_F(ContentsWindowsTest, NothingFoundAndNothingIndexedAreSaid) {
  // The first Run finds no contents index at all; the second Then dismisses the Information box.
  std::vector<Key> keys = Typed("x.com");
  keys.push_back(ui::kKeyEnter);
  Then(keys);
  Then({ui::kKeyEnter});
  Run();
  EXPECT_TRUE(Shown(" Information ",
                    "No image has been indexed yet.  Copy Disk To File indexes each new image; "
                    "tarvolin-catalog scan indexes the images already in the catalog."));
  // Creating the index with one unrelated file turns the same search into the nothing-found box.
  AddImage("GAMES.RIF", "", {File("\\PRIME.EXE", 1)});
  Then(keys);
  Then({ui::kKeyEnter});
  Run();
  EXPECT_TRUE(Shown(" Information ", "No file matching X.COM was found in the images."));
}

TEST_F(ContentsWindowsTest, AnAddedImageIsIndexedAndAFailureIsNoError) {
  // Builds a real image file with mtools, so the test is skipped where mtools is missing.
  if (std::system("command -v mformat mcopy >/dev/null") != 0) GTEST_SKIP() << "no mtools";
  const std::string d = dir_.path();
  // Formats a 720 KB floppy image NEW.RIF in the catalog's directory and copies a three-byte A.TXT
  // onto it.
  const std::string sh = "cd " + d + " && export MTOOLS_SKIP_CHECK=1"
                         " && mformat -C -f 720 -i NEW.RIF :: && printf abc > A.TXT"
                         " && mcopy -i NEW.RIF A.TXT ::A.TXT";
  ASSERT_EQ(std::system(sh.c_str()), 0);
  CatalogRecord r;
  r.filename = "NEW.RIF";
  r.location = d + "/";
  // The record goes in through RecordBuffer and Add, which leaves it as the store's current
  // record, the one IndexCurrentImage indexes.
  cat_->RecordBuffer = EncodeRecord(r);
  ASSERT_TRUE(cat_->Add());
  std::string shown;
  EXPECT_TRUE(IndexCurrentImage(platform::Env::Default(), *cat_));
  std::vector<ImageFileMatch> matches;
  ASSERT_TRUE(FindInImages(cat_->file(), *cat_->file().Contents(false), "A.TXT", &matches).ok());
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].image.filename, "NEW.RIF");
  // An image that is gone by now: the record stays, nothing is said.
  r.filename = "GONE.RIF";
  cat_->RecordBuffer = EncodeRecord(r);
  ASSERT_TRUE(cat_->Add());
  // GONE.RIF has no file in the directory, so the call returns false, no box is logged, and the
  // record still counts.
  EXPECT_FALSE(IndexCurrentImage(platform::Env::Default(), *cat_));
  EXPECT_TRUE(ui::Tk().box_log.empty());
  EXPECT_EQ(cat_->Count(), 2);
}

}  // namespace
}  // namespace catalog
