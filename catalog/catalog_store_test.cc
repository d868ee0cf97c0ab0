// The store object's record operations: walking with wrap-around, an empty catalog, adding,
// saving an edit of a record whose stored bytes carry old text after its counted strings, and the
// error hook.
#include "catalog/catalog_store.h"

#include <gtest/gtest.h>

#include <optional>

#include "catalog/isam/format.h"
#include "catalog/isam/test_util.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace catalog {
namespace {

// Keeps every row 10 it was asked to show.
class RowTenTerminal : public ui::HeadlessTerminal {
 public:
  void Present(const ui::Screen& screen) override {
    rows.push_back(screen.RowText(10));
    HeadlessTerminal::Present(screen);
  }
  std::vector<std::string> rows;
};

class CatalogStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::InitToolkit(&term_, platform::Env::Default());
    ASSERT_TRUE(isam::Store::Init(platform::Env::Default(), 0, 1 << 20, &store_).ok());
    std::unique_ptr<CatalogFile> file;
    ASSERT_TRUE(CatalogFile::OpenOrCreate(store_.get(), dir_.path(), {}, &file).ok());
    cat_ = std::make_unique<CatalogStore>(std::move(file));
    cat_->SetErrorHook([this](CatalogStore&, int code) { failures_.push_back(code); });
  }
  void TearDown() override { EXPECT_TRUE(cat_->file().Close().ok()); }

  int32_t Add(const std::string& filename) {
    CatalogRecord r;
    r.filename = filename;
    r.location = "/IMAGES/";
    cat_->RecordBuffer = EncodeRecord(r);
    EXPECT_TRUE(cat_->Add());
    return cat_->CurrentRef;
  }
  std::string Shown() const { return cat_->Current().filename; }

  isam::test_support::TempDir dir_;
  RowTenTerminal term_;
  std::unique_ptr<isam::Store> store_;
  std::unique_ptr<CatalogStore> cat_;
  std::vector<int> failures_;
};

TEST_F(CatalogStoreTest, EmptyCatalogKeepsTheBufferAndWalksNowhere) {
  CatalogRecord r;
  r.filename = "KEPT.RIF";
  cat_->RecordBuffer = EncodeRecord(r);
  EXPECT_TRUE(cat_->GoToFirst());
  EXPECT_TRUE(cat_->GoToLast());
  EXPECT_FALSE(cat_->Step(true));
  EXPECT_FALSE(cat_->Step(false));
  EXPECT_FALSE(cat_->GoToKey(1, "A"));
  EXPECT_EQ(Shown(), "KEPT.RIF");
  EXPECT_EQ(cat_->Count(), 0);
  EXPECT_TRUE(failures_.empty());
}

TEST_F(CatalogStoreTest, StepsWrapAroundAtBothEndsOfFilenameOrder) {
  int32_t c = Add("C.RIF");
  Add("A.RIF");
  Add("B.ZIP");
  ASSERT_EQ(cat_->CurrentRef, 3);
  ASSERT_TRUE(cat_->GoToFirst());
  EXPECT_EQ(Shown(), "A.RIF");
  EXPECT_EQ(cat_->CurrentKey, "A.RIF");
  std::vector<std::string> forward;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(cat_->Step(true));
    forward.push_back(Shown());
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"B.ZIP", "C.RIF", "A.RIF", "B.ZIP"}));
  ASSERT_TRUE(cat_->GoToFirst());
  ASSERT_TRUE(cat_->Step(false));
  EXPECT_EQ(Shown(), "C.RIF");
  EXPECT_EQ(cat_->CurrentRef, c);
  ASSERT_TRUE(cat_->GoToLast());
  EXPECT_EQ(Shown(), "C.RIF");
  ASSERT_TRUE(cat_->GoToKey(1, "B"));
  EXPECT_EQ(Shown(), "B.ZIP");
  EXPECT_FALSE(cat_->GoToKey(1, "D"));
  EXPECT_TRUE(failures_.empty());
}

TEST_F(CatalogStoreTest, AddShowsItsWaitWindowAndKeepsTheStoredImage) {
  CatalogRecord r;
  r.reserved = 77;  // never stored: the store chains free slots there
  r.filename = "NEW.RIF";
  cat_->RecordBuffer = EncodeRecord(r);
  ASSERT_TRUE(cat_->Add());
  ASSERT_FALSE(term_.rows.empty());
  EXPECT_EQ(term_.rows.back().substr(14, 52),
            "     Adding record to database.  Please wait...     ");
  EXPECT_EQ(ui::Tk().screen.RowText(10).find("Adding"), std::string::npos);  // closed again
  EXPECT_EQ(cat_->CurrentRef, 1);
  EXPECT_EQ(cat_->Current().reserved, 0);
  EXPECT_TRUE(EqualRecords(cat_->SavedCopy, cat_->RecordBuffer));
  isam::Record stored;
  ASSERT_TRUE(cat_->file().ReadImage(1, &stored).ok());
  EXPECT_TRUE(EqualRecords(stored, cat_->RecordBuffer));
}

// Records written elsewhere keep old characters after a shortened text; an edit of another field
// must neither drop them nor be taken for another station's change.
TEST_F(CatalogStoreTest, EditKeepsTheBytesOfUnchangedFields) {
  CatalogRecord r;
  r.filename = "LONGNAME.RIF";
  isam::Record image = EncodeRecord(r);
  image[4] = 5;  // "LONGN", with "AME.RIF" left behind in the field
  int32_t ref = 0;
  ASSERT_TRUE(cat_->file().AddImage(image, &ref).ok());
  ASSERT_TRUE(cat_->GoToFirst());
  cat_->TakeCopy();
  CatalogRecord edited = cat_->Current();
  EXPECT_EQ(edited.filename, "LONGN");
  edited.descriptions[2] = "Games";
  cat_->SetCurrent(edited);
  ASSERT_TRUE(cat_->Update());
  isam::Record stored;
  ASSERT_TRUE(cat_->file().ReadImage(ref, &stored).ok());
  EXPECT_EQ(std::string(stored.begin() + 4, stored.begin() + 17),
            std::string(image.begin() + 4, image.begin() + 17));
  EXPECT_EQ(DecodeRecord(stored).descriptions[2], "Games");
  EXPECT_TRUE(failures_.empty());
}

TEST_F(CatalogStoreTest, FailuresGoThroughTheErrorHook) {
  Add("A.RIF");
  ASSERT_TRUE(cat_->GoToFirst());
  isam::Record as_read = cat_->RecordBuffer;
  ASSERT_TRUE(cat_->file().Delete(cat_->CurrentRef, as_read).ok());  // as another station would
  cat_->TakeCopy();
  CatalogRecord edited = cat_->Current();
  edited.descriptions[0] = "changed";
  cat_->SetCurrent(edited);
  EXPECT_FALSE(cat_->Update());
  EXPECT_FALSE(cat_->Delete());
  EXPECT_FALSE(cat_->ReadCurrent());
  EXPECT_EQ(failures_, (std::vector<int>{isam::kErrDeletedByOther, isam::kErrDeletedByOther,
                                         isam::kErrDeletedByOther}));

  // Ends and misses never reach the hook.
  failures_.clear();
  EXPECT_FALSE(cat_->PositionOn(1, "Z", 1));
  EXPECT_TRUE(failures_.empty());
}

// The program's own hook: what each kind of failure shows and where the store stands after it.
// Another station's change is made through the file directly, as that station would make it.
TEST_F(CatalogStoreTest, TheProgramsHookShowsEachConflictAndFollowsItUp) {
  cat_ = std::make_unique<CatalogStore>(cat_->ReleaseFile());
  Add("A.RIF");
  const int32_t b = Add("B.RIF");
  auto answer_boxes = [this](int boxes) {
    ui::Tk().box_log.clear();
    for (int i = 0; i < boxes; ++i) term_.OnIdle([this] { term_.PushKey(ui::kKeyEnter); });
  };

  // Changed elsewhere: the other version is shown; SavedCopy still holds the one read first.
  ASSERT_TRUE(cat_->GoToKey(1, "B"));
  cat_->TakeCopy();
  CatalogRecord theirs = cat_->Current();
  theirs.descriptions[0] = "their text";
  ASSERT_TRUE(cat_->file().Update(b, cat_->SavedCopy, theirs).ok());
  CatalogRecord mine = cat_->Current();
  mine.descriptions[0] = "my text";
  cat_->SetCurrent(mine);
  const isam::Record first_read = cat_->SavedCopy;
  answer_boxes(1);
  EXPECT_FALSE(cat_->Update());
  ASSERT_EQ(ui::Tk().box_log.size(), 1u);
  EXPECT_EQ(ui::Tk().box_log[0].title, " Error! ");
  EXPECT_EQ(ui::Tk().box_log[0].text, "Record has been modified by another user!");
  EXPECT_EQ(cat_->Current().descriptions[0], "their text");
  EXPECT_EQ(cat_->CurrentRef, b);
  EXPECT_TRUE(EqualRecords(cat_->SavedCopy, first_read));
  answer_boxes(1);  // saving again meets the same conflict
  EXPECT_FALSE(cat_->Update());
  EXPECT_EQ(ui::Tk().box_log.size(), 1u);

  // Deleted elsewhere: the first record is shown.
  ASSERT_TRUE(cat_->ReadCurrent());
  ASSERT_TRUE(cat_->file().Delete(b, cat_->RecordBuffer).ok());
  answer_boxes(1);
  EXPECT_FALSE(cat_->Delete());
  ASSERT_EQ(ui::Tk().box_log.size(), 1u);
  EXPECT_EQ(ui::Tk().box_log[0].text, "Record has been deleted by another user!");
  EXPECT_EQ(Shown(), "A.RIF");
  EXPECT_EQ(cat_->CurrentKey, "A.RIF");

  // Anything else: the code in words, then the store's own box.
  cat_->CurrentRef = 99;
  answer_boxes(2);
  EXPECT_FALSE(cat_->ReadCurrent());
  ASSERT_EQ(ui::Tk().box_log.size(), 2u);
  EXPECT_EQ(ui::Tk().box_log[0].title, " Error! ");
  EXPECT_EQ(ui::Tk().box_log[0].text, "An unknown hard error has occurred!  Error=10070");
  EXPECT_EQ(ui::Tk().box_log[1].title, " Isam Error # 10070 ");
  EXPECT_EQ(ui::Tk().box_log[1].text, "File read error");
}

// The fixture holds the catalog open, as another program on the same home would: a second open
// shows the store's box and then says in plain words what it means.
TEST_F(CatalogStoreTest, ACatalogHeldByAnotherProgramIsSaidSoInPlainWords) {
  for (int box = 0; box < 2; ++box) term_.OnIdle([this] { term_.PushKey(ui::kKeyEnter); });
  std::string unavailable;
  EXPECT_EQ(OpenCatalog(store_.get(), dir_.path(), {}, &unavailable), nullptr);
  const std::vector<ui::BoxRecord>& boxes = ui::Tk().box_log;
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, " Isam Error # 10140 ");
  EXPECT_EQ(boxes[0].text, "Access not possible, undefined error");
  EXPECT_EQ(boxes[1].title, " Information ");
  EXPECT_EQ(boxes[1].text,
            "The catalog is held by another program.  Tarvolin goes on without it: images can be "
            "made, but they are not added to the catalog.");
  EXPECT_EQ(unavailable, "the catalog is held by another program");
}

// An Env that says how much memory the process could still take, or cannot say.
class MemoryEnv : public platform::EnvWrapper {
 public:
  explicit MemoryEnv(std::optional<uint64_t> available)
      : EnvWrapper(platform::Env::Default()), available_(available) {}
  platform::Status AvailableMemory(uint64_t* bytes) override {
    if (!available_) return platform::Status(platform::kErrInvalidParameter, "unknown");
    *bytes = *available_;
    return platform::Status::Ok();
  }

 private:
  std::optional<uint64_t> available_;
};

// The page buffer is what the host can give, capped, less what is kept free: 1,000,000 bytes of a
// block above 1,500,000, else 500,000.
TEST(PageBufferTest, SizedFromTheHostWithinTheCapKeepingTheRestFree) {
  struct Case {
    std::optional<uint64_t> available;
    int64_t block;
    int64_t buffer;
  } cases[] = {
      {std::nullopt, kFallbackFreeBlock, kFallbackFreeBlock - 1000000},
      {uint64_t{32} << 30, kPageBufferCap + 1000000, kPageBufferCap},
      {20000000, 20000000, 19000000},
      {1500001, 1500001, 500001},
      {1500000, 1500000, 1000000},
      {400000, 400000, 0},
  };
  for (const Case& c : cases) {
    MemoryEnv env(c.available);
    EXPECT_EQ(LargestFreeBlock(&env), c.block) << c.block;
    EXPECT_EQ(PageBufferBytes(LargestFreeBlock(&env)), c.buffer) << c.block;
  }
}

}  // namespace
}  // namespace catalog
