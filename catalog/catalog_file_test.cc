// The catalog fileblock in a home directory: first start, key behaviour, conversion and conflicts.
#include "catalog/catalog_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalog/isam/test_util.h"
#include "platform/fault_env.h"

namespace catalog {
namespace {

// Each test gets a fresh temporary home directory and its own store; cat_ stays empty until
// OpenNew opens the catalog.
class CatalogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(isam::Store::Init(platform::Env::Default(), 0, 1 << 20, &store_).ok());
  }
  void OpenNew(bool save_mode = true) {
    CatalogOptions o;
    o.save_mode = save_mode;
    isam::IsamStatus s = CatalogFile::OpenOrCreate(store_.get(), dir_.path(), o, &cat_);
    ASSERT_TRUE(s.ok()) << s.code();
  }
  // Every record added here has the same location, disk type and date, so records differ only in
  // filename and description 1. The returned ref is the number the store gave the record.
  int32_t Add(const std::string& filename, const std::string& d1 = "") {
    CatalogRecord r;
    r.filename = filename;
    r.location = "C:\\IMG\\";
    r.descriptions[0] = d1;
    r.disk_type = 3;
    r.date_added = 155939;
    int32_t ref = 0;
    EXPECT_TRUE(cat_->Add(r, &ref).ok());
    return ref;
  }
  std::vector<int32_t> WalkRefs(int index) {
    std::vector<int32_t> refs;
    std::string key;
    int32_t ref = 0;
    // Searching for "" lands on the first entry of the index, and Next walks on until it returns
    // any status other than success.
    for (auto s = cat_->Search(index, "", &key, &ref); s.ok(); s = cat_->Next(index, &key, &ref)) {
      refs.push_back(ref);
    }
    return refs;
  }

  isam::test_support::TempDir dir_;
  std::unique_ptr<isam::Store> store_;
  std::unique_ptr<CatalogFile> cat_;
};

TEST_F(CatalogFileTest, FirstStartCreatesTheFiles) {
  OpenNew();
  // A new data file is one record length long, 662 bytes (the date at offset 658 plus its four
  // bytes), and holds no counted records.
  EXPECT_EQ(std::filesystem::file_size(dir_.File("TARVOLIN.DAT")), 662u);
  EXPECT_EQ(std::filesystem::file_size(dir_.File("TARVOLIN.IX")), 15852u);
  EXPECT_EQ(std::filesystem::file_size(dir_.File("TARVOLIN.DIA")), 1u);
  EXPECT_EQ(cat_->Count(), 0);
  std::string key;
  int32_t ref = 0;
  // An empty catalog has no first entry to find.
  EXPECT_EQ(cat_->Search(1, "", &key, &ref).code(), isam::kErrNoKeyFound);
}

TEST_F(CatalogFileTest, FilenamesDifferingInCaseWalkInRecordOrder) {
  OpenNew();
  Add("disk.rif");
  Add("OTHER.RIF");
  Add("DISK.RIF");
  // Keys are upper-cased, so refs 1 and 3 share the key DISK.RIF. They come in record order, both
  // before OTHER.RIF at ref 2.
  EXPECT_EQ(WalkRefs(1), (std::vector<int32_t>{1, 3, 2}));
  std::string key;
  int32_t ref = 0;
  // The searched text is upper-cased as well, and the first of the equal keys, ref 1, is found.
  ASSERT_TRUE(cat_->Search(1, "disk", &key, &ref).ok());
  EXPECT_EQ(key, "DISK.RIF");
  EXPECT_EQ(ref, 1);
}

TEST_F(CatalogFileTest, LongDescriptionsAndEmptyKeys) {
  OpenNew();
  std::string long_text = "A description of many words that goes on and on";
  Add("A.RIF", "Zebra");
  Add("B.RIF", long_text);
  Add("C.RIF", "");
  // Index 3 is built on description 1, so the order is "" (ref 3), then the long text (ref 2),
  // then ZEBRA (ref 1).
  EXPECT_EQ(WalkRefs(3), (std::vector<int32_t>{3, 2, 1}));  // the empty key first
  std::string key;
  int32_t ref = 0;
  ASSERT_TRUE(cat_->Search(3, long_text.substr(0, 30), &key, &ref).ok());
  EXPECT_EQ(ref, 2);
  // Keys are cut at 30 characters, as the length of the found key shows.
  EXPECT_EQ(key.size(), 30u);
  // Past the 30th character the text no longer narrows the search.
  ASSERT_TRUE(cat_->Search(3, long_text.substr(0, 30) + "zzz", &key, &ref).ok());
  EXPECT_EQ(ref, 2);
}

TEST_F(CatalogFileTest, UpdateAndDeleteWorkOnTheImageAsRead) {
  OpenNew();
  int32_t ref = Add("A.RIF", "first");
  CatalogRecord rec;
  isam::Record image;
  ASSERT_TRUE(cat_->Read(ref, &rec, &image).ok());
  CatalogRecord changed = rec;
  changed.descriptions[0] = "second";
  // Update compares the stored bytes with image, the bytes read before the change, and only then
  // writes.
  ASSERT_TRUE(cat_->Update(ref, image, changed).ok());
  // A station still holding the first image is told the record changed.
  CatalogRecord other = rec;
  other.descriptions[0] = "third";
  EXPECT_EQ(cat_->Update(ref, image, other).code(), isam::kErrModifiedByOther);
  isam::Record now;
  ASSERT_TRUE(cat_->Read(ref, &rec, &now).ok());
  EXPECT_EQ(rec.descriptions[0], "second");
  // After the delete, both a read and a second delete report the record as deleted by another
  // station.
  ASSERT_TRUE(cat_->Delete(ref, now).ok());
  EXPECT_EQ(cat_->Read(ref, &rec).code(), isam::kErrDeletedByOther);
  EXPECT_EQ(cat_->Delete(ref, now).code(), isam::kErrDeletedByOther);
}

TEST_F(CatalogFileTest, SaveFileBesideDataFileBlocksTheOpen) {
  OpenNew();
  ASSERT_TRUE(cat_->Close().ok());
  cat_.reset();
  // A copy of the data file under the SAV name stands in the place of an interrupted rebuild.
  std::filesystem::copy_file(dir_.File("TARVOLIN.DAT"), dir_.File("TARVOLIN.SAV"));
  EXPECT_EQ(CatalogFile::OpenOrCreate(store_.get(), dir_.path(), {}, &cat_).code(),
            isam::kErrSaveFileExists);
}

TEST_F(CatalogFileTest, IndexMissingThenRebuilt) {
  OpenNew();
  for (int i = 0; i < 40; ++i) Add("F" + std::to_string(i) + ".RIF", "d");
  ASSERT_TRUE(cat_->Close().ok());
  cat_.reset();
  // Without the index file, the open asks for a rebuild instead of creating anything.
  std::filesystem::remove(dir_.File("TARVOLIN.IX"));
  EXPECT_EQ(CatalogFile::OpenOrCreate(store_.get(), dir_.path(), {}, &cat_).code(),
            isam::kErrNeedsReindex);
  int32_t last_read = 0;
  ASSERT_TRUE(CatalogFile::RebuildIndex(store_.get(), dir_.path(), {},
                                        [&](int index, int32_t read, int32_t) {
                                          // Progress for index 0 reports the data file's records
                                          // as they are read; the last report must cover all 40.
                                          if (index == 0) last_read = read;
                                        },
                                        &cat_)
                  .ok());
  EXPECT_EQ(last_read, 40);
  EXPECT_EQ(cat_->Count(), 40);
  isam::VerifyReport report;
  ASSERT_TRUE(cat_->Verify(&report).ok());
  EXPECT_TRUE(report.sound);
}

TEST_F(CatalogFileTest, VerifyFindsCountedStringsBeyondTheirCapacity) {
  OpenNew();
  Add("GOOD.RIF");
  Add("BAD.RIF");
  ASSERT_TRUE(cat_->Close().ok());
  cat_.reset();
  // The length byte of record 2's description 3 says 51 characters in a field of 50.
  const std::string dat = dir_.File("TARVOLIN.DAT");
  std::fstream f(dat, std::ios::in | std::ios::out | std::ios::binary);
  // Record ref n starts at n * kRecordLength, and description 3 starts 146 + 51 * 2 bytes into it.
  // Writing 51 into that length byte claims more than the field's 50 characters.
  f.seekp(2 * kRecordLength + 146 + 51 * 2);
  f.put(static_cast<char>(51));
  f.close();
  OpenNew();
  isam::VerifyReport report;
  ASSERT_TRUE(cat_->Verify(&report).ok());
  EXPECT_FALSE(report.sound);
  ASSERT_FALSE(report.problems.empty());
  // Descriptions are numbered from 1, so the fifth counted field checked (i = 4) is reported as
  // description 3.
  EXPECT_EQ(report.problems[0], "data file: slot 2: description 3 length 51 exceeds its capacity 50");
}

TEST_F(CatalogFileTest, AnOldLayoutOpenedAsTheCurrentOneIsRefused) {
  isam::FileblockSpec old_spec = CatalogSpec();
  old_spec.record_length = kOldRecordLength;
  // A fileblock of 658-byte records is created under the catalog's name and then opened with the
  // current layout's options.
  ASSERT_TRUE(store_->CreateFileblock(CatalogFile::BaseName(dir_.path()), old_spec).ok());
  EXPECT_EQ(CatalogFile::Open(store_.get(), dir_.path(), {}, &cat_).code(), isam::kErrConsistency);
}

TEST_F(CatalogFileTest, ConvertsAVersion101Catalog) {
  // Write a catalog of 658-byte records as version 1.01 kept it.
  isam::FileblockSpec old_spec = CatalogSpec();
  old_spec.record_length = kOldRecordLength;
  const std::string base = CatalogFile::BaseName(dir_.path());
  ASSERT_TRUE(store_->CreateFileblock(base, old_spec).ok());
  // Unlike StoreOptions, only build_key is set on these options, so the old records can be written
  // as they are.
  isam::OpenOptions o;
  o.build_key = BuildKey;
  std::unique_ptr<isam::Fileblock> fb;
  ASSERT_TRUE(store_->OpenFileblock(base, o, &fb).ok());
  for (int i = 0; i < 5; ++i) {
    CatalogRecord r;
    r.filename = "OLD" + std::to_string(i) + ".RIF";
    r.descriptions[0] = "old";
    int32_t ref = 0;
    ASSERT_TRUE(fb->AddRecord(EncodeOldRecord(r), &ref).ok());
  }
  isam::Record gone;
  ASSERT_TRUE(fb->ReadRecord(2, &gone).ok());
  // Slot 2 is deleted before conversion. Afterwards four records remain, at refs 1 to 4, and the
  // data file holds them after its first record length: 662 * 5 bytes.
  ASSERT_TRUE(fb->DeleteRecord(2, gone).ok());
  ASSERT_TRUE(fb->Close().ok());
  fb.reset();

  ASSERT_TRUE(CatalogFile::Convert(store_.get(), dir_.path(), {}, 155939, nullptr, &cat_).ok());
  EXPECT_EQ(cat_->Count(), 4);
  EXPECT_EQ(std::filesystem::file_size(dir_.File("TARVOLIN.DAT")), 662u * 5);
  for (int32_t ref = 1; ref <= 4; ++ref) {
    CatalogRecord r;
    ASSERT_TRUE(cat_->Read(ref, &r).ok());
    EXPECT_EQ(r.date_added, 155939);
    EXPECT_EQ(r.descriptions[0], "old");
  }
  // A conversion that succeeds leaves no SAV file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("TARVOLIN.SAV")));
}

// A virtual clock on which another station's lock goes away at a set time.
class LockClock : public platform::FaultEnv {
 public:
  using FaultEnv::FaultEnv;
  // Each sleep advances the clock. Once the clock reaches release_at_, the holding file is closed
  // and the lock goes with it; a release_at_ of 0 keeps the lock held.
  void SleepMillis(uint32_t ms) override {
    FaultEnv::SleepMillis(ms);
    if (release_at_ != 0 && slept_ms() >= release_at_ && holder_ != nullptr) holder_.reset();
  }
  // Holds every station slot of the dialog file, as a station inside a change does.
  void HoldWriteLock(const std::string& dia, uint64_t release_at) {
    // The lock is taken through the default environment on a handle of its own, apart from the
    // store's handles.
    ASSERT_TRUE(platform::Env::Default()->OpenFile(dia, platform::OpenMode::kReadWrite, &holder_).ok());
    ASSERT_TRUE(holder_->Lock(3, 51 * 2, platform::LockKind::kExclusive).ok());
    release_at_ = release_at;
  }

 private:
  std::unique_ptr<platform::File> holder_;
  uint64_t release_at_ = 0;
};

TEST(CatalogLockRetryTest, ReadingRetriesWithinItsBudgetAndChangesDoNot) {
  isam::test_support::TempDir dir;
  LockClock clock(platform::Env::Default());
  std::unique_ptr<isam::Store> store;
  ASSERT_TRUE(isam::Store::Init(&clock, 2, 1 << 20, &store).ok());
  CatalogOptions network;
  network.network = true;
  std::unique_ptr<CatalogFile> cat;
  ASSERT_TRUE(CatalogFile::OpenOrCreate(store.get(), dir.path(), network, &cat).ok());
  int32_t ref = 0;
  CatalogRecord rec;
  rec.filename = "ONE.RIF";
  ASSERT_TRUE(cat->Add(rec, &ref).ok());
  std::string key;

  // Held for good: every attempt waits the store's 768 ms for the read lock, and the pauses
  // between attempts (1 to 64 ms each) add up to exactly the 768 ms budget; then 8100.
  clock.HoldWriteLock(dir.File("TARVOLIN.DIA"), 0);
  uint64_t before = clock.slept_ms();
  EXPECT_EQ(cat->Search(1, "", &key, &ref).code(), isam::kErrRetryBudget);
  const uint64_t waited = clock.slept_ms() - before;
  // Each attempt spends the store's 768 ms waiting for the lock, and the pauses add up to one more
  // 768. So beyond one budget the total is a whole number of 768 ms.
  EXPECT_EQ((waited - 768) % 768, 0u);
  EXPECT_GE(waited, 13u * 768 + 768);  // at least twelve pauses, so thirteen attempts
  // Count fails under the held lock and so gives 0, though one record exists.
  EXPECT_EQ(cat->Count(), 0);
  // A change waits once for the write lock (3072 ms) and is not repeated.
  before = clock.slept_ms();
  EXPECT_EQ(cat->Add(rec, &ref).code(), isam::kErrRetryBudget);
  // The add gets one wait for the write lock, which Changing maps to kErrRetryBudget, with none of
  // the reading retries.
  EXPECT_EQ(clock.slept_ms() - before, 3072u);

  // Let go after two of the store's waits: the read succeeds on a later attempt.
  clock.HoldWriteLock(dir.File("TARVOLIN.DIA"), clock.slept_ms() + 2 * 768);
  isam::IsamStatus s = cat->Search(1, "", &key, &ref);
  ASSERT_TRUE(s.ok()) << s.code();
  EXPECT_EQ(key, "ONE.RIF");
  // With the lock gone, Count succeeds and sees the one record.
  EXPECT_EQ(cat->Count(), 1);
}

}  // namespace
}  // namespace catalog
