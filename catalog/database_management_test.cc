// The Database Management window driven as a user drives it, over a headless terminal and a real
// catalog: adding, editing with the "Save Changes?" question, walking, deleting, the browse list,
// the search and the bulk location change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "catalog/browse_list.h"
#include "catalog/catalog_windows.h"
#include "catalog/isam/test_util.h"
#include "ui/dialog_build.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace catalog {
namespace {

using ui::Key;

// Screen rows of the window's interior rows (the interior starts at row 5, column 4).
constexpr int kFilenameRow = 6;
constexpr int kLocationRow = 7;
constexpr int kDescriptionRow = 9;

class DatabaseManagementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::InitToolkit(&term_, platform::Env::Default());
    ui::BindDialogArrowKeys();
    images_ = dir_.path() + "/images/";
    ASSERT_EQ(mkdir(images_.c_str(), 0777), 0);
    ASSERT_TRUE(isam::Store::Init(platform::Env::Default(), 0, 1 << 20, &store_).ok());
    std::unique_ptr<CatalogFile> file;
    ASSERT_TRUE(CatalogFile::OpenOrCreate(store_.get(), dir_.path(), {}, &file).ok());
    cat_ = std::make_unique<CatalogStore>(std::move(file));
    RememberedBrowsePlace() = BrowseWindowPlace{};
  }
  void TearDown() override {
    isam::VerifyReport report;
    EXPECT_TRUE(cat_->file().Verify(&report).ok());
    EXPECT_TRUE(report.sound) << (report.problems.empty() ? "" : report.problems[0]);
    EXPECT_TRUE(cat_->file().Close().ok());
  }

  void AddRecord(const std::string& filename, const std::string& d1 = "") {
    CatalogRecord r;
    r.filename = filename;
    r.location = images_;
    r.descriptions[0] = d1;
    int32_t ref = 0;
    ASSERT_TRUE(cat_->file().Add(r, &ref).ok());
  }
  std::vector<CatalogRecord> Records() {
    std::vector<CatalogRecord> records;
    std::string key;
    int32_t ref = 0;
    for (auto s = cat_->file().Search(1, "", &key, &ref); s.ok();
         s = cat_->file().Next(1, &key, &ref)) {
      CatalogRecord r;
      EXPECT_TRUE(cat_->file().Read(ref, &r).ok());
      records.push_back(r);
    }
    return records;
  }

  // At the next wait for input: check (which may read the screen), then the keys.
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
  static std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }
  static std::string Row(int row) { return ui::Tk().screen.RowText(row); }
  // The text of a field on a screen row (39 cells from column 23).
  static std::string FieldText(int row) {
    std::string text = Row(row).substr(22, 39);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::vector<std::string> BoxTitles() const {
    std::vector<std::string> titles;
    for (const ui::BoxRecord& b : ui::Tk().box_log) titles.push_back(b.title);
    return titles;
  }
  bool Shown(const std::string& title, const std::string& text) const {
    for (const ui::BoxRecord& b : ui::Tk().box_log) {
      if (b.title == title && b.text == text) return true;
    }
    return false;
  }
  void Run(int refresh_ms = 0) {
    CatalogWindowContext ctx{*cat_, "/HOME/", 0, refresh_ms};
    DatabaseManagement(ctx);
  }

  isam::test_support::TempDir dir_;
  std::string images_;
  ui::HeadlessTerminal term_;
  std::unique_ptr<isam::Store> store_;
  std::unique_ptr<CatalogStore> cat_;
};

TEST_F(DatabaseManagementTest, EmptyCatalogThenNewTypingAndSaveAddsTheFirstRecord) {
  std::vector<std::string> before, adding, after;
  Then({ui::AltKey('E'), ui::kKeyPgDn, ui::kKeyF10},  // nothing to edit, walk or save
       [&] { before = {Row(4), Row(6), Row(7), Row(9)}; });
  Then({ui::AltKey('N')});
  std::vector<Key> keys = Typed("disk1.rif");
  for (Key k : {ui::kKeyDown}) keys.push_back(k);
  for (Key k : Typed("/images/")) keys.push_back(k);
  keys.push_back(ui::kKeyTab);
  for (Key k : Typed("Utilities, mixed Case")) keys.push_back(k);
  keys.push_back(ui::kKeyF10);
  Then(keys, [&] { adding = {Row(6), Row(8)}; });
  Then({ui::kKeyEscape}, [&] { after = {FieldText(kFilenameRow), FieldText(kLocationRow),
                                        FieldText(kDescriptionRow), Row(6), Row(8)}; });
  Run();

  // The window, its divider and its buttons in viewing mode.
  EXPECT_NE(before[0].find(" Database Management "), std::string::npos) << before[0];
  EXPECT_EQ(before[0][63], '\xBF');  // the left pane ends 14 columns left of the right border
  EXPECT_EQ(before[0][65], '\xDA');
  EXPECT_EQ(before[1].substr(4, 17), "Filename.......: ");
  EXPECT_EQ(before[1].substr(21, 41), "[" + std::string(39, ' ') + "]");
  EXPECT_EQ(before[1].substr(67, 8), "  New   ");
  EXPECT_EQ(before[2].substr(4, 17), "Location.......: ");
  EXPECT_EQ(before[3].substr(4, 17), "Description # 1: ");
  // Adding: Save and Cancel stand in the places of New and Edit.
  EXPECT_EQ(adding[0].substr(67, 8), "  Save  ");
  EXPECT_EQ(adding[1].substr(67, 8), " Cancel ");
  EXPECT_TRUE(ui::Tk().box_log.empty());

  // Saved: viewing again, the record shown, and stored with the upper-case fields.
  EXPECT_EQ(after[0], "DISK1.RIF");
  EXPECT_EQ(after[1], "/IMAGES/");
  EXPECT_EQ(after[2], "Utilities, mixed Case");
  EXPECT_EQ(after[3].substr(67, 8), "  New   ");
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].filename, "DISK1.RIF");
  EXPECT_EQ(Records()[0].descriptions[0], "Utilities, mixed Case");
}

// The field turns what is typed into upper case; the directory is stored as the host spells it.
TEST_F(DatabaseManagementTest, TypedLocationIsStoredInTheHostsSpelling) {
  // A record stored in another spelling: editing only a description leaves its location as it
  // was; editing the location respells it.
  CatalogRecord old;
  old.filename = "OLD.RIF";
  old.location = Upper(images_);
  int32_t ref = 0;
  ASSERT_TRUE(cat_->file().Add(old, &ref).ok());
  for (bool change_location : {false, true}) {
    Then({ui::AltKey('E'), ui::AltKey(change_location ? 'L' : '1'),
          ui::KeyForChar(change_location ? '/' : 'x'), ui::kKeyF10});
    Then({ui::kKeyEscape});
    Run();
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].location, change_location ? images_ : Upper(images_));
  }

  // A new record's location typed without its separator.
  std::vector<Key> add = {ui::AltKey('N')};
  for (Key k : Typed("new.rif")) add.push_back(k);
  add.push_back(ui::kKeyDown);
  for (Key k : Typed(Upper(images_.substr(0, images_.size() - 1)))) add.push_back(k);
  add.push_back(ui::kKeyF10);
  Then(add);
  Then({ui::kKeyEscape});
  Run();
  ASSERT_EQ(Records().size(), 2u);
  EXPECT_EQ(Records()[0].filename, "NEW.RIF");
  EXPECT_EQ(Records()[0].location, images_);
}

TEST_F(DatabaseManagementTest, EscapeWhileEditingAsksSaveChangesAndCancelKeepsEditing) {
  AddRecord("A.RIF", "old");
  std::vector<Key> edit = {ui::AltKey('E'), ui::AltKey('1'), ui::kKeyEnd, ui::kKeyBackspace,
                           ui::kKeyBackspace, ui::kKeyBackspace};
  for (Key k : Typed("new")) edit.push_back(k);
  edit.push_back(ui::kKeyEscape);
  Then(edit);
  std::string still_editing;
  Then({ui::AltKey('C')});  // "&Cancel" in the question box: back to editing
  Then({ui::kKeyEscape}, [&] { still_editing = Row(6); });
  Then({ui::AltKey('Y')});  // this time "&Yes": saved
  Then({ui::kKeyEscape});
  Run();

  EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Warning! "}));
  EXPECT_TRUE(Shown(" Warning! ", "Save Changes?"));
  EXPECT_EQ(still_editing.substr(67, 8), "  Save  ");
  EXPECT_EQ(Records()[0].descriptions[0], "new");
}

TEST_F(DatabaseManagementTest, NewThenCancelWithoutTypingAsksNothingAndShowsTheRecordBefore) {
  AddRecord("A.RIF");
  AddRecord("B.RIF");
  std::string shown;
  Then({ui::kKeyPgDn, ui::AltKey('N'), ui::AltKey('C')});
  Then({ui::kKeyEscape}, [&] { shown = FieldText(kFilenameRow); });
  Run();
  EXPECT_TRUE(ui::Tk().box_log.empty());
  EXPECT_EQ(shown, "B.RIF");
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(DatabaseManagementTest, WalkingWrapsAroundAtBothEnds) {
  for (const char* name : {"C.RIF", "A.RIF", "D.ZIP", "B.RIF"}) AddRecord(name);
  struct Case {
    std::vector<Key> keys;
    const char* shown;
  };
  const Case cases[] = {
      {{}, "A.RIF"},                                    // opens on the first in filename order
      {{ui::kKeyPgUp}, "D.ZIP"},                        // previous on the first: the last
      {{ui::kKeyCtrlEnd, ui::kKeyPgDn}, "A.RIF"},       // next on the last: the first
      {{ui::kKeyCtrlPgDn, ui::kKeyPgUp}, "C.RIF"},
      {{ui::kKeyPgDn, ui::kKeyPgDn, ui::kKeyCtrlHome}, "A.RIF"},
      {{ui::kKeyPgDn, ui::kKeyCtrlPgUp, ui::kKeyPgDn}, "B.RIF"},
  };
  for (const Case& c : cases) {
    std::string shown;
    Then(c.keys);
    Then({ui::kKeyEscape}, [&] { shown = FieldText(kFilenameRow); });
    Run();
    EXPECT_EQ(shown, c.shown) << "after " << c.keys.size() << " keys";
  }
}

TEST_F(DatabaseManagementTest, DeleteAsksTwiceAndErasesTheImageWhenItIsThere) {
  AddRecord("A.RIF");
  AddRecord("B.RIF");
  std::ofstream(images_ + "A.RIF") << "image";
  // A.RIF (its image present), then B.RIF (its image missing): Yes to both questions each time.
  Then({ui::AltKey('D')});
  Then({ui::AltKey('Y')});
  Then({ui::AltKey('Y')});
  Then({ui::AltKey('D')});
  Then({ui::AltKey('Y')});
  Then({ui::AltKey('Y')});
  std::string filename_after, location_after;
  Then({ui::kKeyEscape}, [&] {
    filename_after = FieldText(kFilenameRow);
    location_after = FieldText(kLocationRow);
  });
  Run();

  EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! ", " Question ", " Warning! ",
                                                   " Question "}));
  // The last record gone: nothing of it stays on screen.
  EXPECT_EQ(filename_after, "");
  EXPECT_EQ(location_after, "");
  EXPECT_TRUE(Shown(" Warning! ", "Delete the current record?"));
  EXPECT_TRUE(Shown(" Question ",
                    "Do you want Tarvolin to search for and delete the file associated with this "
                    "record?"));
  EXPECT_EQ(access((images_ + "A.RIF").c_str(), F_OK), -1);
  EXPECT_TRUE(Records().empty());
}

TEST_F(DatabaseManagementTest, NoToTheFirstQuestionDeletesNothing) {
  AddRecord("A.RIF");
  Then({ui::AltKey('D')});
  Then({ui::AltKey('N')});
  Then({ui::kKeyEscape});
  Run();
  EXPECT_EQ(Records().size(), 1u);
}

TEST_F(DatabaseManagementTest, BrowseEscapeReturnsToTheRecordShownAndEnterShowsTheChosenOne) {
  for (const char* name : {"A.RIF", "B.RIF", "C.RIF", "D.RIF"}) AddRecord(name);
  std::string after_escape, after_enter, after_next;
  Then({ui::kKeyPgDn, ui::AltKey('B')});                 // on B.RIF, into the list
  Then({ui::kKeyDown, ui::kKeyDown, ui::kKeyEscape});     // moved, then left without choosing
  Then({ui::AltKey('B')}, [&] { after_escape = FieldText(kFilenameRow); });
  Then({ui::kKeyDown, ui::kKeyEnter});                    // C.RIF chosen
  Then({ui::kKeyPgDn}, [&] { after_enter = FieldText(kFilenameRow); });
  Then({ui::kKeyEscape}, [&] { after_next = FieldText(kFilenameRow); });
  Run();
  EXPECT_EQ(after_escape, "B.RIF");
  EXPECT_EQ(after_enter, "C.RIF");
  EXPECT_EQ(after_next, "D.RIF");
}

TEST_F(DatabaseManagementTest, SearchListsTheRecordsWhoseKeyBeginsWithTheString) {
  AddRecord("XAB.RIF");
  AddRecord("ABD.ZIP");
  AddRecord("ABC.RIF");
  std::vector<std::string> list;
  Then({ui::AltKey('R')});  // a dialog throws away one key typed ahead of it
  std::vector<Key> search = Typed("ab");
  search.push_back(ui::kKeyEnter);
  Then(search);
  Then({ui::kKeyEscape}, [&] {
    for (int row = 6; row <= 11; ++row) list.push_back(Row(row));
  });
  Then({ui::kKeyEscape});
  Run();
  EXPECT_NE(list[0].find(" Search Results "), std::string::npos) << list[0];
  EXPECT_EQ(list[2].substr(5, 14), " ABC.RIF      ");
  EXPECT_EQ(list[3].substr(5, 14), " ABD.ZIP      ");
  EXPECT_EQ(list[4].substr(5, 14), std::string(14, ' '));
  EXPECT_TRUE(ui::Tk().box_log.empty());
}

TEST_F(DatabaseManagementTest, SearchByDescriptionUsesThatIndex) {
  AddRecord("ONE.RIF", "Games");
  AddRecord("TWO.RIF", "gamma");
  AddRecord("THREE.RIF", "Utilities");
  std::vector<std::string> list;
  Then({ui::AltKey('R')});
  std::vector<Key> search = Typed("GAM");
  search.push_back(ui::kKeyTab);
  search.push_back(ui::KeyForChar('1'));  // "Description #&1"
  search.push_back(ui::kKeyEnter);
  Then(search);
  Then({ui::kKeyEscape}, [&] {
    for (int row = 8; row <= 11; ++row) list.push_back(Row(row).substr(5, 30));
    list.push_back(Row(19));
  });
  Then({ui::kKeyEscape});
  Run();
  EXPECT_EQ(list[0], " ONE.RIF       Games          ");
  EXPECT_EQ(list[1], " TWO.RIF       gamma          ");
  EXPECT_EQ(list[2], std::string(30, ' '));
  EXPECT_EQ(list[4].substr(5, 25), " Sorted by Description #1");
}

TEST_F(DatabaseManagementTest, EmptyOrUnmatchedSearchStringIsNotFound) {
  AddRecord("ABC.RIF");
  AddRecord("XAB.RIF");
  for (const std::string text : {"", "AC"}) {  // AC: no key begins with it, a larger one exists
    ui::Tk().box_log.clear();
    std::string shown;
    Then({ui::AltKey('R')});
    std::vector<Key> search = Typed(text);
    search.push_back(ui::kKeyEnter);
    Then(search);
    Then({ui::kKeyEnter});  // the error box
    Then({ui::kKeyEscape}, [&] { shown = FieldText(kFilenameRow); });
    Run();
    EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Error! "})) << text;
    EXPECT_TRUE(Shown(" Error! ", "Search string not found!")) << text;
    EXPECT_EQ(shown, "ABC.RIF") << text;
  }
}

TEST_F(DatabaseManagementTest, ChangeLocationWritesTheNewLocationIntoEveryRecord) {
  for (const char* name : {"C.RIF", "A.RIF", "B.RIF"}) AddRecord(name);
  Then({ui::AltKey('P')});
  std::vector<Key> paths = {ui::kKeyEnd};
  for (int i = 0; i < 10; ++i) paths.push_back(ui::kKeyBackspace);
  for (Key k : Typed(images_ + "new")) paths.push_back(k);
  paths.push_back(ui::kKeyEnter);
  Then(paths);
  Then({ui::AltKey('Y')});
  Then({ui::kKeyEscape});
  Run();
  EXPECT_TRUE(Shown(" Warning! ",
                    "This process will change the location field of all records to the path you "
                    "specified.  Do you want to continue?"));
  std::vector<CatalogRecord> records = Records();
  ASSERT_EQ(records.size(), 3u);
  // In the host's spelling of the existing part, with the separator added.
  for (const CatalogRecord& r : records) EXPECT_EQ(r.location, images_ + "NEW/") << r.filename;
}

TEST_F(DatabaseManagementTest, ChangeLocationInAnEmptyCatalogDoesNothing) {
  Then({ui::AltKey('P')});
  Then({ui::kKeyEnter});
  Then({ui::AltKey('Y')});
  Then({ui::kKeyEscape});
  Run();
  EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Warning! "}));
  EXPECT_TRUE(Records().empty());
}

TEST_F(DatabaseManagementTest, BrowseListShowsTheDescriptionColumnsAndScrollsSideways) {
  AddRecord("A.RIF", "first description");
  std::string start, right, end;
  Then({ui::AltKey('B')});
  Then({ui::kKeyRight, ui::kKeyRight, ui::CtrlKey('d')}, [&] { start = Row(8).substr(5, 70); });
  Then({ui::kKeyEnd}, [&] { right = Row(8).substr(5, 70); });
  Then({ui::kKeyEscape}, [&] { end = Row(7).substr(5, 70); });
  Then({ui::kKeyEscape});
  Run();
  EXPECT_EQ(start.substr(0, 32), " A.RIF" + std::string(9, ' ') + "first description");
  EXPECT_EQ(right.substr(0, 60), start.substr(3, 60));
  // At the end of the lines: the last columns of the header, description 5 cut at 255.
  EXPECT_EQ(end.substr(0, 70), BrowseHeader().substr(255 - 70));
}

TEST_F(DatabaseManagementTest, CtrlCInTheBrowseListPagesDownAndLeavesNoBreak) {
  for (int i = 0; i < 30; ++i) AddRecord("F" + std::to_string(100 + i) + ".RIF");
  std::string top;
  Then({ui::AltKey('B')});
  Then({ui::kKeyCtrlBreak});  // how a terminal delivers Ctrl+C
  Then({ui::kKeyEscape}, [&] { top = Row(8).substr(5, 14); });
  Then({ui::kKeyEscape});
  Run();
  EXPECT_EQ(top, " F111.RIF     ");  // one page of 11 entries further
  EXPECT_FALSE(ui::TakeCtrlBreak());
}

// Another program on the same catalog: both open it in network mode, each as its own station.
class TwoStationsTest : public DatabaseManagementTest {
 protected:
  void SetUp() override {
    DatabaseManagementTest::SetUp();
    AddRecord("A.RIF", "first");
    AddRecord("B.RIF", "second");
    ASSERT_TRUE(cat_->file().Close().ok());
    CatalogOptions net;
    net.network = true;
    std::unique_ptr<CatalogFile> mine;
    ASSERT_TRUE(CatalogFile::Open(store_.get(), dir_.path(), net, &mine).ok());
    cat_ = std::make_unique<CatalogStore>(std::move(mine));
    ASSERT_TRUE(CatalogFile::Open(store_.get(), dir_.path(), net, &other_).ok());
  }
  void TearDown() override {
    EXPECT_TRUE(other_->Close().ok());
    DatabaseManagementTest::TearDown();
  }
  // The other station's change of record ref, from the image it reads itself.
  void OtherChanges(int32_t ref, const std::string& d1) {
    CatalogRecord r;
    isam::Record image;
    ASSERT_TRUE(other_->Read(ref, &r, &image).ok());
    r.descriptions[0] = d1;
    ASSERT_TRUE(other_->Update(ref, image, r).ok());
  }
  void OtherDeletes(int32_t ref) {
    CatalogRecord r;
    isam::Record image;
    ASSERT_TRUE(other_->Read(ref, &r, &image).ok());
    ASSERT_TRUE(other_->Delete(ref, image).ok());
  }

  std::unique_ptr<CatalogFile> other_;
};

TEST_F(TwoStationsTest, SavingARecordChangedElsewhereShowsTheirTextAndKeepsEditing) {
  std::vector<Key> edit = {ui::AltKey('E'), ui::AltKey('1'), ui::kKeyEnd};
  for (Key k : Typed(" mine")) edit.push_back(k);
  edit.push_back(ui::kKeyF10);
  std::string shown, button, after_second_save;
  Then(edit, [&] { OtherChanges(1, "theirs"); });
  Then({ui::kKeyEnter});  // the conflict box
  Then({ui::kKeyF10}, [&] {
    shown = FieldText(kDescriptionRow);
    button = Row(6).substr(67, 8);
  });
  Then({ui::kKeyEnter});  // the same conflict again
  Then({ui::kKeyEscape}, [&] { after_second_save = FieldText(kDescriptionRow); });
  Then({ui::AltKey('N')});  // "Save Changes?": No
  Then({ui::kKeyEscape});
  Run();
  EXPECT_EQ(BoxTitles(), (std::vector<std::string>{" Error! ", " Error! ", " Warning! "}));
  EXPECT_TRUE(Shown(" Error! ", "Record has been modified by another user!"));
  EXPECT_EQ(shown, "theirs");
  EXPECT_EQ(button, "  Save  ");  // still editing
  EXPECT_EQ(after_second_save, "theirs");
  EXPECT_EQ(Records()[0].descriptions[0], "theirs");
}

TEST_F(TwoStationsTest, ARecordDeletedElsewhereIsReportedAndTheWindowMovesToTheFirst) {
  struct Case {
    const char* what;
    std::vector<std::vector<Key>> keys;  // the first set typed after the other station's delete
    std::vector<std::string> titles;
  };
  std::vector<Key> edit_and_save = {ui::AltKey('E'), ui::AltKey('1'), ui::KeyForChar('x'),
                                    ui::kKeyF10};
  const Case cases[] = {
      {"delete",
       {{ui::AltKey('D')}, {ui::AltKey('Y')}, {ui::kKeyEnter}, {ui::kKeyEnter}},
       {" Warning! ", " Error! ", " Error! "}},
      // Still editing on the first record: Escape asks to save, and No goes back to viewing.
      {"save", {edit_and_save, {ui::kKeyEnter}}, {" Error! ", " Warning! "}},
  };
  for (const Case& c : cases) {
    ui::Tk().box_log.clear();
    if (Records().size() < 2) {
      CatalogRecord again;
      again.filename = "B.RIF";
      int32_t ref = 0;
      ASSERT_TRUE(other_->Add(again, &ref).ok());
    }
    std::string shown;
    Then({ui::kKeyCtrlEnd});  // B.RIF
    Then(c.keys[0], [&] { OtherDeletes(cat_->CurrentRef); });
    for (size_t i = 1; i < c.keys.size(); ++i) Then(c.keys[i]);
    Then({ui::kKeyEscape}, [&] { shown = FieldText(kFilenameRow); });
    if (std::string(c.what) == "save") Then({ui::AltKey('N'), ui::kKeyEscape});
    Run();
    EXPECT_EQ(BoxTitles(), c.titles) << c.what;
    EXPECT_TRUE(Shown(" Error! ", "Record has been deleted by another user!")) << c.what;
    if (std::string(c.what) == "delete") {
      EXPECT_TRUE(Shown(" Error! ", "Error deleting current record.")) << c.what;
    }
    EXPECT_EQ(shown, "A.RIF") << c.what;
  }
}

TEST_F(TwoStationsTest, TheListShowsAnotherStationsNewRecordWithoutAKey) {
  std::vector<std::string> before, after;
  auto entries = [] {
    std::vector<std::string> rows;
    for (int row = 8; row <= 10; ++row) rows.push_back(Row(row).substr(5, 14));
    return rows;
  };
  Then({ui::AltKey('B')});
  // The list waits with a time limit; no key comes, so it reads its entries again and waits anew.
  term_.OnIdle([&] {
    before = entries();
    CatalogRecord r;
    r.filename = "AA.RIF";
    int32_t ref = 0;
    ASSERT_TRUE(other_->Add(r, &ref).ok());
    term_.PushMouse(ui::Event::Mouse::kRelease, 1, 1);  // no key: the period starts again
  });
  Then({ui::kKeyEscape}, [&] { after = entries(); });
  Then({ui::kKeyEscape});
  Run(RefreshPeriodMs(5));
  EXPECT_EQ(before, (std::vector<std::string>{" A.RIF        ", " B.RIF        ",
                                              std::string(14, ' ')}));
  EXPECT_EQ(after, (std::vector<std::string>{" A.RIF        ", " AA.RIF       ",
                                             " B.RIF        "}));
}

// Pauses are recorded instead of slept; at each one a hook may act as another station would.
class PauseEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  void SleepMillis(uint32_t ms) override {
    pauses.push_back(ms);
    if (on_pause) on_pause(ms);
  }
  std::vector<uint32_t> pauses;
  std::function<void(uint32_t)> on_pause;
};

// The list reads under the read lock of the store, which another station's write lock excludes.
class BrowseLockTest : public DatabaseManagementTest {
 protected:
  void SetUp() override {
    DatabaseManagementTest::SetUp();
    for (int i = 0; i < 80; ++i) AddRecord("F" + std::to_string(100 + i) + ".RIF");
    ASSERT_TRUE(cat_->file().Close().ok());
    cat_.reset();
    ASSERT_TRUE(isam::Store::Init(&env_, 2, 1 << 20, &store_).ok());
    CatalogOptions net;
    net.network = true;
    std::unique_ptr<CatalogFile> file;
    ASSERT_TRUE(CatalogFile::Open(store_.get(), dir_.path(), net, &file).ok());
    cat_ = std::make_unique<CatalogStore>(std::move(file));
    ASSERT_TRUE(platform::Env::Default()
                    ->OpenFile(dir_.path() + "/TARVOLIN.DIA", platform::OpenMode::kReadWrite, &dia_)
                    .ok());
  }
  // Another station's write lock: every station slot of the dialog file.
  bool TakeWriteLock() {
    return dia_->Lock(isam::StationSlotOffset(7, 0), kSlotsLength, platform::LockKind::kExclusive)
        .ok();
  }
  void DropWriteLock() { ASSERT_TRUE(dia_->Unlock(isam::StationSlotOffset(7, 0), kSlotsLength).ok()); }

  static constexpr uint64_t kSlotsLength = isam::kStationSlots * isam::StationSlotLength(7);
  PauseEnv env_{platform::Env::Default()};
  std::unique_ptr<platform::File> dia_;
};

TEST_F(BrowseLockTest, ALongScanLetsOthersInEvery64EntriesAndAnEntryItCannotReadShowsAsLocked) {
  int tries = 0;  // pauses between attempts at the read lock
  bool free_in_pause = false;
  env_.on_pause = [&](uint32_t ms) {
    // When the list lets go of its read lock, another station's write lock gets in, and stays.
    if (ms == 50) free_in_pause = TakeWriteLock();
    if (ms == 30) ++tries;
  };
  auto page = [] {
    std::vector<std::string> rows;
    for (int row = 8; row <= 18; ++row) rows.push_back(Row(row).substr(5, 19));
    return rows;
  };
  std::vector<std::string> locked, after_reread, after_unlock;
  bool free_while_waiting = false;
  Then({ui::AltKey('B')});
  // Six pages typed ahead: one scan without a wait between.
  Then({ui::kKeyPgDn, ui::kKeyPgDn, ui::kKeyPgDn, ui::kKeyPgDn, ui::kKeyPgDn, ui::kKeyPgDn});
  Then({ui::KeyForChar('+')}, [&] { locked = page(); });
  Then({ui::KeyForChar('+')}, [&] {
    after_reread = page();
    DropWriteLock();  // the other station is done
  });
  Then({ui::kKeyEscape}, [&] {
    after_unlock = page();
    free_while_waiting = TakeWriteLock();
    DropWriteLock();
  });
  Then({ui::kKeyEscape});
  Run();

  EXPECT_TRUE(free_in_pause);
  EXPECT_TRUE(free_while_waiting);
  EXPECT_EQ(std::count(env_.pauses.begin(), env_.pauses.end(), 50u), 1);
  std::vector<std::string> readable;
  for (int i = 164; i <= 174; ++i) readable.push_back(" F" + std::to_string(i) + ".RIF          ");
  // The 64th entry of the scan, tried 33 times, is shown as locked; the scan ends there.
  std::vector<std::string> with_locked = readable;
  with_locked.back() = " Record is locked. ";
  EXPECT_EQ(locked, with_locked);
  // Reading again while the lock stays leaves the list as it was.
  EXPECT_EQ(after_reread, with_locked);
  EXPECT_EQ(tries, 2 * 32);
  EXPECT_EQ(after_unlock, readable);
}

// Keys typed ahead keep one scan going; a two-key command waiting for its second key does not
// keep the lock.
TEST_F(BrowseLockTest, TheListHoldsNoLockWhileItWaitsForTheSecondKeyOfACommand) {
  bool free_while_waiting = false;
  std::string top;
  Then({ui::AltKey('B')});
  Then({ui::kKeyPgDn, ui::CtrlKey('q')});
  Then({ui::KeyForChar('r')}, [&] {
    free_while_waiting = TakeWriteLock();
    DropWriteLock();
  });
  Then({ui::kKeyEscape}, [&] { top = Row(8).substr(5, 14); });
  Then({ui::kKeyEscape});
  Run();
  EXPECT_TRUE(free_while_waiting);
  EXPECT_EQ(top, " F100.RIF     ");  // Ctrl+Q R: the first entry
}

TEST(RefreshPeriodTest, SecondsBecomeMillisecondsWithoutOverflow) {
  struct Case {
    uint32_t seconds;
    int ms;
  };
  for (const Case& c : {Case{1, 1000}, Case{65, 65000}, Case{66, 66000}, Case{9999, 9999000},
                        Case{65535, 65535000}}) {
    EXPECT_EQ(RefreshPeriodMs(c.seconds), c.ms) << c.seconds;
  }
}

TEST(HighKeyBoundTest, PadsWithCharacter255To30) {
  EXPECT_EQ(HighKeyBound(""), "");
  EXPECT_EQ(HighKeyBound("AB"), "AB" + std::string(28, '\xFF'));
  EXPECT_EQ(HighKeyBound(std::string(31, 'X')), std::string(30, 'X'));
}

}  // namespace
}  // namespace catalog
