// Creating, opening, changing, rebuilding and reorganizing fileblocks.
#include "catalog/isam/fileblock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <utility>
#include <iterator>
#include <random>
#include <set>

#include "catalog/isam/test_util.h"
#include "platform/fault_env.h"

namespace isam {
namespace {

using test_support::MakeRecord;
using test_support::TempDir;
using test_support::TestOptions;
using test_support::TestSpec;

std::vector<uint8_t> ReadHostFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // The bytes of a whole host file; a file that cannot be opened yields none.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  // The host file is truncated and written directly, bypassing the store, to plant damaged or
  // stale files.
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class FileblockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No network and a 1 MiB page buffer. The name is a path without extension, and the store adds
    // DAT, IX, DIA, SAV and TMP to it.
    ASSERT_TRUE(Store::Init(platform::Env::Default(), 0, 1 << 20, &store_).ok());
    name_ = dir_.File("TARVOLIN");
  }
  void Create() { ASSERT_TRUE(store_->CreateFileblock(name_, TestSpec()).ok()); }
  void Open(bool save_mode = true) {
    IsamStatus s = store_->OpenFileblock(name_, TestOptions(save_mode), &fb_);
    ASSERT_TRUE(s.ok()) << s.code();
  }
  int32_t Add(const std::vector<std::string>& fields) {
    int32_t ref = 0;
    IsamStatus s = fb_->AddRecord(MakeRecord(fields), &ref);
    // An EXPECT rather than an ASSERT lets the test go on; a failed add returns ref 0.
    EXPECT_TRUE(s.ok()) << s.code();
    return ref;
  }
  void ExpectSound() {
    VerifyReport report;
    ASSERT_TRUE(fb_->Verify(&report).ok());
    EXPECT_TRUE(report.sound) << (report.problems.empty() ? "" : report.problems[0]);
  }
  // Every (key, ref) of index k from first to last.
  std::vector<std::pair<std::string, int32_t>> Walk(int k) {
    std::vector<std::pair<std::string, int32_t>> out;
    std::string key;
    int32_t ref = 0;
    while (fb_->NextKey(k, &key, &ref).ok()) out.emplace_back(key, ref);
    return out;
  }

  TempDir dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Fileblock> fb_;
  std::string name_;
};

TEST_F(FileblockTest, NewEmptyFileblockIsOneSlotAndOneRow) {
  Create();
  std::vector<uint8_t> dat = ReadHostFile(dir_.File("TARVOLIN.DAT"));
  std::vector<uint8_t> ix = ReadHostFile(dir_.File("TARVOLIN.IX"));
  ASSERT_EQ(dat.size(), 662u);
  // Index 1's header sits at the start of the IX file with page length 1308; each later one is
  // 2424 further. Seven indexes give 1308 + 6 × 2424 = 15852 bytes.
  ASSERT_EQ(ix.size(), 15852u);
  // An empty data file is only its header slot, of one record length. Its header has no free chain
  // (-1), no free slots, no slots, record length 662, 7 keys and OpenFlag 0.
  EXPECT_EQ(DecodeDataHeader(dat.data()), (DataHeader{-1, 0, 0, 662, 7, 0}));
  // Everything after the first 21 bytes of the header slot is zero; 21 is also the smallest record
  // length Create accepts.
  EXPECT_TRUE(std::all_of(dat.begin() + 21, dat.end(), [](uint8_t b) { return b == 0; }));
  KeyHeader k1 = DecodeKeyHeader(ix.data());
  EXPECT_EQ(k1, (KeyHeader{-1, 0, 0, 1308, 0, 1, 0, 0, 62}));
  KeyHeader k2 = DecodeKeyHeader(ix.data() + 1308);
  EXPECT_EQ(k2.page_length, 2424);
  EXPECT_EQ(k2.root_page, 0);
  EXPECT_EQ(DecodeKeyHeader(ix.data() + 1308 + 5 * 2424).page_length, 2424);
  EXPECT_FALSE(dir_.File("TARVOLIN.DIA").empty());
  Open();
  EXPECT_EQ(ReadHostFile(dir_.File("TARVOLIN.DIA")).size(), 1u);  // save mode: one byte
  EXPECT_EQ(fb_->UsedRecords(), 0);
  std::string key;
  int32_t ref = 0;
  // On an empty index, a search finds nothing (10210) and a forward step ends at once (10250).
  EXPECT_EQ(fb_->SearchKey(1, "", &key, &ref).code(), kErrNoKeyFound);
  EXPECT_EQ(fb_->NextKey(1, &key, &ref).code(), kErrNoLargerKey);
}

TEST_F(FileblockTest, CreateChecksAndDeletesOldFiles) {
  FileblockSpec bad = TestSpec(20);
  // A record length of 20 is one below the minimum.
  EXPECT_EQ(store_->CreateFileblock(name_, bad).code(), kErrRecordLength);
  bad = TestSpec();
  // 101 indexes is one over the limit of 100.
  bad.indexes.assign(101, IndexSpec{10, true});
  EXPECT_EQ(store_->CreateFileblock(name_, bad).code(), kErrKeyCount);
  bad = TestSpec();
  bad.indexes[3].key_length = 31;
  EXPECT_EQ(store_->CreateFileblock(name_, bad).code(), kErrKeyTooLong);
  bad.indexes[3].key_length = 0;
  // Key lengths 31 and 0 both fall outside 1-30.
  EXPECT_EQ(store_->CreateFileblock(name_, bad).code(), kErrKeyTooLong);
  FileblockSpec none;
  none.record_length = 21;
  // No indexes at all, with the minimum record length, is accepted.
  EXPECT_TRUE(store_->CreateFileblock(name_, none).ok());

  WriteHostFile(dir_.File("TARVOLIN.DIA"), {0, 0xE8, 0x03, 1, 2, 3});
  WriteHostFile(dir_.File("TARVOLIN.IX"), std::vector<uint8_t>(50000, 7));
  // Create must replace the planted oversized index with a fresh one and delete the stale dialog
  // file.
  Create();
  EXPECT_EQ(ReadHostFile(dir_.File("TARVOLIN.IX")).size(), 15852u);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("TARVOLIN.DIA")));
}

// Plants a symbolic link to outside at a file just before the store creates it (after the store
// deleted what was there), as another user of a shared directory could.
class LinkPlantingEnv : public platform::EnvWrapper {
 public:
  LinkPlantingEnv(std::string at, std::string outside)
      : EnvWrapper(platform::Env::Default()), at_(std::move(at)), outside_(std::move(outside)) {}
  platform::Status OpenFile(const std::string& p, platform::OpenMode m,
                            std::unique_ptr<platform::File>* f) override {
    // The link is planted only for opens in a creating mode; plain read or read-write opens of the
    // same path pass untouched.
    if (p == at_ && m != platform::OpenMode::kRead && m != platform::OpenMode::kReadWrite) {
      std::filesystem::create_symlink(outside_, p);
    }
    return EnvWrapper::OpenFile(p, m, f);
  }

 private:
  std::string at_;
  std::string outside_;
};

TEST_F(FileblockTest, FixedNamesAreNeverCreatedThroughALink) {
  TempDir outside_dir;
  const std::string outside = outside_dir.File("precious");
  const std::vector<uint8_t> precious = {'k', 'e', 'e', 'p', 0, 1, 2, 3};
  // DAT and IX are created by Create, DIA by a save-mode open, and TMP by a rebuild, so each round
  // drives the operation that creates that file.
  for (const char* ext : {"DAT", "IX", "DIA", "TMP"}) {
    SCOPED_TRACE(ext);
    // The fileblock is released before its store, and each round starts from an empty directory.
    fb_.reset();
    store_.reset();
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    WriteHostFile(outside, precious);
    const std::string at = dir_.File(std::string("TARVOLIN.") + ext);
    LinkPlantingEnv env(at, outside);
    ASSERT_TRUE(Store::Init(&env, 0, 1 << 20, &store_).ok());
    IsamStatus s;
    if (std::string(ext) == "DAT" || std::string(ext) == "IX") {
      s = store_->CreateFileblock(name_, TestSpec());
    } else {
      Create();
      if (std::string(ext) == "DIA") {
        s = store_->OpenFileblock(name_, TestOptions(true), &fb_);
      } else {
        s = store_->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &fb_);
      }
    }
    // The operation must fail rather than follow the link: the link stays, and the file outside
    // keeps its bytes.
    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(std::filesystem::is_symlink(at));
    EXPECT_EQ(ReadHostFile(outside), precious);
  }
}

TEST_F(FileblockTest, DeletingTheOnlyRecordFreesSlotOneForReuse) {
  Create();
  Open();
  int32_t ref = Add({"A.RIF", "C:\\"});
  // Slot 0 holds the data header, so the first record gets ref 1.
  EXPECT_EQ(ref, 1);
  Record rec;
  ASSERT_TRUE(fb_->ReadRecord(1, &rec).ok());
  ASSERT_TRUE(fb_->DeleteRecord(1, rec).ok());
  // The slot is not given back to the file: the slot count stays 1, and slot 1 becomes the free
  // chain's head.
  EXPECT_EQ(fb_->data_header().slot_count, 1);
  EXPECT_EQ(fb_->data_header().free_count, 1);
  EXPECT_EQ(fb_->data_header().first_free, 1);
  EXPECT_EQ(fb_->UsedRecords(), 0);
  ExpectSound();
  ASSERT_TRUE(fb_->Close().ok());
  std::vector<uint8_t> dat = ReadHostFile(dir_.File("TARVOLIN.DAT"));
  EXPECT_EQ(DecodeDataHeader(dat.data()), (DataHeader{1, 1, 1, 662, 7, 0}));
  EXPECT_EQ(Get32(dat.data() + 662), -1);  // end of the free chain
  Open();
  // The freed slot is reused before the file grows, which empties the chain again.
  EXPECT_EQ(Add({"B.RIF"}), 1);
  EXPECT_EQ(fb_->data_header().free_count, 0);
  EXPECT_EQ(fb_->data_header().first_free, -1);
  ExpectSound();
}

TEST_F(FileblockTest, HandMadeIndexHeadersGiveKeyLengths) {
  // Data header: no free slot, no records, record length 100, 2 indexes.
  std::vector<uint8_t> dat(100, 0);
  Put32(dat.data(), -1);
  Put32(dat.data() + 12, 100);
  Put32(dat.data() + 16, 2);
  WriteHostFile(dir_.File("TARVOLIN.DAT"), dat);
  // The two index headers are laid out in the opposite order to Create's, 2424 then 1308.
  std::vector<uint8_t> ix(2424 + 1308, 0);
  for (auto [offset, length] : {std::pair{0, 2424}, std::pair{2424, 1308}}) {
    Put32(ix.data() + offset, -1);
    Put32(ix.data() + offset + 12, length);
    ix[offset + 20] = 1;
    Put16(ix.data() + offset + 26, 62);
  }
  WriteHostFile(dir_.File("TARVOLIN.IX"), ix);
  OpenOptions o = TestOptions();
  ASSERT_TRUE(store_->OpenFileblock(name_, o, &fb_).ok());
  EXPECT_EQ(fb_->key_count(), 2);
  EXPECT_EQ(fb_->key_len(1), 30);
  // The key length follows from the page length alone: 2424 gives 30 and 1308 gives 12.
  EXPECT_EQ(fb_->key_len(2), 12);
}

TEST_F(FileblockTest, OpeningErrorsFromDamagedFiles) {
  struct Case {
    const char* what;
    size_t offset;  // into DAT (below 662) or IX (662 + offset)
    std::vector<uint8_t> bytes;
    bool delete_ix;
    int code;
  } cases[] = {
      {"PageSize 63", 662 + 26, {63, 0}, false, kErrMaxPageSize},
      {"PageLength 2425", 662 + 1308 + 12, {0x79, 0x09, 0, 0}, false, kErrPageSizeIncompatible},
      {"KeyLen 31", 662 + 12, {0xB6, 0x09, 0, 0}, false, kErrMaxKeyLen},
      {"OpenFlag 1", 20, {1}, false, kErrNeedsReindex},
      {"index missing", 0, {}, true, kErrNeedsReindex},
      {"KeyCount 101", 16, {101}, false, kErrTooManyKeys},
      {"RecordLength 658 where 662 is expected", 12, {0x92, 0x02}, false, kErrConsistency},
      {"SlotCount 5 in a file of one slot", 8, {5}, false, kErrConsistency},
  };
  OpenOptions options = TestOptions();
  // With an explicit record length the open checks it, which the 658 case relies on.
  options.record_length = 662;
  for (const Case& c : cases) {
    // Each case starts from a freshly created fileblock, so every damage is met alone.
    Create();
    if (c.delete_ix) std::filesystem::remove(dir_.File("TARVOLIN.IX"));
    if (!c.bytes.empty()) {
      bool in_ix = c.offset >= 662;
      std::string path = dir_.File(in_ix ? "TARVOLIN.IX" : "TARVOLIN.DAT");
      std::vector<uint8_t> file = ReadHostFile(path);
      std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + (in_ix ? c.offset - 662 : c.offset));
      WriteHostFile(path, file);
    }
    EXPECT_EQ(store_->OpenFileblock(name_, options, &fb_).code(), c.code) << c.what;
  }
  std::filesystem::remove(dir_.File("TARVOLIN.DAT"));
  // With no data file the open fails with 9903.
  EXPECT_EQ(store_->OpenFileblock(name_, TestOptions(), &fb_).code(), kErrFileNotFound);
}

TEST_F(FileblockTest, EqualKeysInRefOrderSearchAndWrap) {
  Create();
  Open();
  Add({"b.rif", "X"});
  Add({"A.RIF", "Y"});
  Add({"b.rif", "Z"});
  Add({"AB", ""});
  std::vector<std::pair<std::string, int32_t>> want = {
      {"A.RIF", 2}, {"AB", 4}, {"b.rif", 1}, {"b.rif", 3}};
  // Keys compare byte by byte, so "A.RIF" ('.' below 'B') comes before "AB", and upper case before
  // lower; equal keys follow in ref order.
  EXPECT_EQ(Walk(1), want);
  // After the end, the next call starts again at the first entry.
  std::string key;
  int32_t ref = 0;
  ASSERT_TRUE(fb_->NextKey(1, &key, &ref).ok());
  EXPECT_EQ(ref, 2);
  // "b" is a prefix; the first key at or above it is "b.rif" with the smaller ref, 1.
  ASSERT_TRUE(fb_->SearchKey(1, "b", &key, &ref).ok());
  EXPECT_EQ(key, "b.rif");
  EXPECT_EQ(ref, 1);
  // Stepping back from ("b.rif", 1) reaches ("AB", 4), then ("A.RIF", 2), and then the start
  // (10260).
  ASSERT_TRUE(fb_->PrevKey(1, &key, &ref).ok());
  EXPECT_EQ(ref, 4);
  ASSERT_TRUE(fb_->PrevKey(1, &key, &ref).ok());
  EXPECT_EQ(fb_->PrevKey(1, &key, &ref).code(), kErrNoSmallerKey);
  ASSERT_TRUE(fb_->PrevKey(1, &key, &ref).ok());  // wraps to the last entry
  EXPECT_EQ(ref, 3);
  // No key is at or above "c".
  EXPECT_EQ(fb_->SearchKey(1, "c", &key, &ref).code(), kErrNoKeyFound);
  // The empty key is stored and sorts first.
  ASSERT_TRUE(fb_->SearchKey(2, "", &key, &ref).ok());
  EXPECT_EQ(key, "");
  EXPECT_EQ(ref, 4);
  // FindKeyAndRef: exact, then neighbours when missing.
  ASSERT_TRUE(fb_->FindKeyAndRef(1, "b.rif", 3, 1, &key, &ref).ok());
  EXPECT_EQ(ref, 3);
  // The missing ("b.rif", 2) gives its next neighbour ("b.rif", 3) forward and ("b.rif", 1)
  // backward, both with 10270 and the outputs set.
  EXPECT_EQ(fb_->FindKeyAndRef(1, "b.rif", 2, 1, &key, &ref).code(), kErrNoKeyAndRef);
  EXPECT_EQ(ref, 3);
  EXPECT_EQ(fb_->FindKeyAndRef(1, "b.rif", 2, -1, &key, &ref).code(), kErrNoKeyAndRef);
  EXPECT_EQ(ref, 1);
  // Nothing lies at or above "zz", so a forward search reports 10250.
  EXPECT_EQ(fb_->FindKeyAndRef(1, "zz", 1, 1, &key, &ref).code(), kErrNoLargerKey);
}

TEST_F(FileblockTest, LongKeysAreCutToTheIndexKeyLength) {
  Create();
  Open();
  Add({"ABCDEFGHIJKLMNOP", std::string(30, 'x')});
  std::string key;
  int32_t ref = 0;
  ASSERT_TRUE(fb_->SearchKey(1, "", &key, &ref).ok());
  // The 16-character field is cut to index 1's key length, 12.
  EXPECT_EQ(key, "ABCDEFGHIJKL");
  ExpectSound();
}

TEST_F(FileblockTest, UpdateAndDeleteDetectOtherChanges) {
  Create();
  Open();
  int32_t ref = Add({"A", "L1", "D1"});
  Record read;
  ASSERT_TRUE(fb_->ReadRecord(ref, &read).ok());
  Record mine = MakeRecord({"A", "L2", "D1"});
  ASSERT_TRUE(fb_->UpdateRecord(ref, read, mine).ok());
  // The image read first no longer matches what is stored.
  EXPECT_EQ(fb_->UpdateRecord(ref, read, MakeRecord({"B"})).code(), kErrModifiedByOther);
  EXPECT_EQ(fb_->DeleteRecord(ref, read).code(), kErrModifiedByOther);
  ASSERT_TRUE(fb_->DeleteRecord(ref, mine).ok());
  // After the delete the slot is free, and 8102 comes before any comparison.
  EXPECT_EQ(fb_->UpdateRecord(ref, mine, MakeRecord({"C"})).code(), kErrDeletedByOther);
  EXPECT_EQ(fb_->DeleteRecord(ref, mine).code(), kErrDeletedByOther);
  EXPECT_EQ(fb_->ReadRecord(0, &read).code(), kErrRecordZero);
  // The file has one slot, so 0 gives 10130 and 9 gives 10070.
  EXPECT_EQ(fb_->ReadRecord(9, &read).code(), kErrReadFile);
  ExpectSound();
}

TEST_F(FileblockTest, ChangeRecordsRemovesAndAddsAsOneOperation) {
  Create();
  Open();
  const int32_t a = Add({"A"});
  const int32_t b = Add({"B"});
  Record read_a, read_b;
  ASSERT_TRUE(fb_->ReadRecord(a, &read_a).ok());
  ASSERT_TRUE(fb_->ReadRecord(b, &read_b).ok());
  // One removal no longer as read: nothing changes, the other removal and the additions included.
  std::vector<int32_t> refs;
  // b's image is given as {"X"}, which does not match, so neither removal nor the addition
  // happens.
  EXPECT_EQ(fb_->ChangeRecords({{a, read_a}, {b, MakeRecord({"X"})}}, {MakeRecord({"C"})}, &refs)
                .code(),
            kErrModifiedByOther);
  EXPECT_EQ(fb_->UsedRecords(), 2);
  // Freed slots are taken again by the additions of the same operation, then the file grows.
  ASSERT_TRUE(fb_->ChangeRecords({{a, read_a}, {b, read_b}},
                                 {MakeRecord({"C"}), MakeRecord({"D"}), MakeRecord({"E"})}, &refs)
                  .ok());
  ASSERT_EQ(refs.size(), 3u);
  // Two freed slots and one new slot are taken in an order that is not fixed, so the refs are
  // compared as a set.
  EXPECT_EQ((std::set<int32_t>{refs.begin(), refs.end()}), (std::set<int32_t>{1, 2, 3}));
  std::vector<std::string> keys;
  for (const auto& [key, ref] : Walk(1)) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"C", "D", "E"}));
  ExpectSound();
}

TEST_F(FileblockTest, ManyRecordsSplitAndMergePagesSoundly) {
  Create();
  Open(false);
  std::vector<int32_t> refs;
  for (int i = 0; i < 3000; ++i) {
    // There are 97 distinct first fields, unique second fields and one shared third field, so
    // index 3 holds 3000 equal keys in ref order.
    refs.push_back(Add({"F" + std::to_string(i % 97), "L" + std::to_string(i), "same"}));
  }
  ExpectSound();
  // Over 50 pages in index 2 means the pages were split.
  EXPECT_GT(fb_->key_header(2).page_count, 50);
  // Every third record is deleted: 1000 removals, leaving 2000.
  for (int i = 0; i < 3000; i += 3) {
    Record rec;
    ASSERT_TRUE(fb_->ReadRecord(refs[i], &rec).ok());
    ASSERT_TRUE(fb_->DeleteRecord(refs[i], rec).ok());
  }
  ExpectSound();
  EXPECT_EQ(fb_->UsedRecords(), 2000);
  EXPECT_EQ(Walk(3).size(), 2000u);
  ASSERT_TRUE(fb_->Close().ok());
  Open(false);
  ExpectSound();
}

TEST_F(FileblockTest, PageCacheStaysWithinItsBuffer) {
  const int64_t budget = 64 * 1024;
  // This replaces the fixture's store with one holding a 64 KiB page buffer.
  ASSERT_TRUE(Store::Init(platform::Env::Default(), 0, budget, &store_).ok());
  Create();
  Open(false);
  for (int i = 0; i < 1500; ++i) Add({"N" + std::to_string(i), "L" + std::to_string(i * 7919)});
  EXPECT_LE(fb_->pager().cache_bytes_used(), static_cast<size_t>(budget));
  // The cache stays within its budget yet still holds more than 10 pages.
  EXPECT_GT(fb_->pager().cached_pages(), 10u);
  ExpectSound();
  ASSERT_TRUE(fb_->Close().ok());
  Open(false);
  ExpectSound();
  std::unique_ptr<Store> small;
  // A buffer of 1000 bytes cannot hold one operation's pages, and a negative size counts as 0, so
  // both give 10000.
  EXPECT_EQ(Store::Init(platform::Env::Default(), 0, 1000, &small).code(), kErrPageBuffer);
  EXPECT_EQ(Store::Init(platform::Env::Default(), 0, -5, &small).code(), kErrPageBuffer);
}

TEST_F(FileblockTest, SpeedModeCrashLeavesOpenFlagAndRebuildRestores) {
  Create();
  platform::FaultEnv faults(platform::Env::Default());
  std::unique_ptr<Store> store;
  ASSERT_TRUE(Store::Init(&faults, 0, 1 << 20, &store).ok());
  ASSERT_TRUE(store->OpenFileblock(name_, TestOptions(false), &fb_).ok());
  for (int i = 0; i < 200; ++i) Add({"R" + std::to_string(i)});
  Record rec;
  ASSERT_TRUE(fb_->ReadRecord(5, &rec).ok());
  ASSERT_TRUE(fb_->DeleteRecord(5, rec).ok());
  // The process dies: nothing more reaches the files.
  faults.Arm(platform::FaultEnv::Fault::kCrash, 1);
  // Destruction tries Close, but its writes no longer reach the files, so the data file keeps
  // OpenFlag 1.
  fb_.reset();
  // The fixture's store, without faults, sees the flag left by the speed-mode open.
  EXPECT_EQ(store_->OpenFileblock(name_, TestOptions(false), &fb_).code(), kErrNeedsReindex);
  std::vector<int> progress_index;
  IsamStatus s = store_->RebuildFileblock(name_, TestSpec(), TestOptions(false),
                                          [&](int index, int32_t, int32_t) {
                                            // Each index value is recorded once, when it first
                                            // appears.
                                            if (progress_index.empty() ||
                                                progress_index.back() != index) {
                                              progress_index.push_back(index);
                                            }
                                          },
                                          &fb_);
  ASSERT_TRUE(s.ok()) << s.code();
  // The data pass (0) comes first, then each of the 7 indexes in order.
  EXPECT_EQ(progress_index, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(fb_->UsedRecords(), 199);
  // 200 adds and one delete leave 199 records. The rebuild copies only records in use, so no free
  // slot remains.
  EXPECT_EQ(fb_->data_header().free_count, 0);
  ExpectSound();
  EXPECT_FALSE(std::filesystem::exists(dir_.File("TARVOLIN.SAV")));
}

TEST_F(FileblockTest, RebuildSaveFileRules) {
  Create();
  Open(false);
  for (int i = 0; i < 50; ++i) Add({"S" + std::to_string(i)});
  ASSERT_TRUE(fb_->Close().ok());
  fb_.reset();
  std::filesystem::copy_file(dir_.File("TARVOLIN.DAT"), dir_.File("TARVOLIN.SAV"));
  // A save file beside a data file refuses the rebuild with 10465.
  EXPECT_EQ(store_->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &fb_).code(),
            kErrSaveFileExists);
  // An interrupted run left only the save file (and a half-written new one): start over from it.
  std::filesystem::remove(dir_.File("TARVOLIN.DAT"));
  // A leftover TMP from an interrupted run must not stop the rebuild.
  WriteHostFile(dir_.File("TARVOLIN.TMP"), {1, 2, 3});
  IsamStatus s = store_->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &fb_);
  ASSERT_TRUE(s.ok()) << s.code();
  EXPECT_EQ(fb_->UsedRecords(), 50);
  ExpectSound();
  fb_.reset();
  std::filesystem::remove(dir_.File("TARVOLIN.DAT"));
  // With neither DAT nor SAV there is nothing to rebuild from (10410).
  EXPECT_EQ(store_->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &fb_).code(),
            kErrDataFileNotFound);
}

TEST_F(FileblockTest, InterruptedRebuildResumesFromSaveFile) {
  Create();
  Open(false);
  for (int i = 0; i < 120; ++i) Add({"I" + std::to_string(i), "x"});
  ASSERT_TRUE(fb_->Close().ok());
  fb_.reset();
  test_support::NoSyncEnv nosync(platform::Env::Default());
  // The crash is armed after n steps for n = 1, 2, ..., and the loop ends at the first run that
  // completes.
  for (uint64_t n = 1;; ++n) {
    platform::FaultEnv faults(&nosync);
    std::unique_ptr<Store> store;
    ASSERT_TRUE(Store::Init(&faults, 0, 1 << 20, &store).ok());
    faults.Arm(platform::FaultEnv::Fault::kCrash, n);
    IsamStatus s = store->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &fb_);
    fb_.reset();
    if (s.ok()) break;
    // A failed run must be the crash's doing, not an error of the rebuild itself.
    ASSERT_TRUE(faults.fired());
    // Only the save file may stand beside no data file, or the data file alone.
    bool dat = std::filesystem::exists(dir_.File("TARVOLIN.DAT"));
    bool sav = std::filesystem::exists(dir_.File("TARVOLIN.SAV"));
    if (dat && sav) {
      // Crashed between putting the new data file in place and deleting the save file.
      std::filesystem::remove(dir_.File("TARVOLIN.SAV"));
    } else {
      ASSERT_TRUE(dat || sav) << n;
    }
  }
  // A plain store finishes from whatever state the last crash left.
  IsamStatus s = store_->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &fb_);
  ASSERT_TRUE(s.ok()) << s.code();
  EXPECT_EQ(fb_->UsedRecords(), 120);
  ExpectSound();
}

// What a rebuild, reorganization or creation meets while the fileblock is in use: it refuses
// (10140) and every file stays as it was.
TEST_F(FileblockTest, RestructuringRefusesAFileblockInUse) {
  Create();
  Open(false);
  for (int i = 0; i < 20; ++i) Add({"U" + std::to_string(i)});
  ASSERT_TRUE(fb_->Close().ok());
  fb_.reset();
  const std::vector<uint8_t> dat = ReadHostFile(dir_.File("TARVOLIN.DAT"));
  const std::vector<uint8_t> ix = ReadHostFile(dir_.File("TARVOLIN.IX"));
  OpenOptions network = TestOptions(true);
  network.network = true;
  OpenOptions read_only = TestOptions(true);
  read_only.read_only = true;
  const ConvertFn keep = [](const Record& old_image, Record* image) {
    *image = old_image;
    return true;
  };
  // These are opens in save mode, speed mode, network mode and read-only. Each one must block all
  // three restructuring calls.
  for (const OpenOptions& user : {TestOptions(true), TestOptions(false), network, read_only}) {
    std::unique_ptr<Fileblock> other;
    IsamStatus s = store_->OpenFileblock(name_, user, &other);
    ASSERT_TRUE(s.ok()) << s.code();
    std::unique_ptr<Fileblock> fb;
    EXPECT_EQ(store_->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &fb).code(),
              kErrAccess);
    EXPECT_EQ(store_->ReorganizeFileblock(name_, TestSpec(), test_support::kRecordLength, keep,
                                          TestOptions(), nullptr, &fb)
                  .code(),
              kErrAccess);
    EXPECT_EQ(store_->CreateFileblock(name_, TestSpec()).code(), kErrAccess);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("TARVOLIN.SAV")));
    // The refusal comes before anything is touched: both files stay byte for byte as they were.
    EXPECT_EQ(ReadHostFile(dir_.File("TARVOLIN.DAT")), dat);
    EXPECT_EQ(ReadHostFile(dir_.File("TARVOLIN.IX")), ix);
    EXPECT_EQ(other->UsedRecords(), 20);
  }
  // A rebuild running from the save file (its lock held by another open): a second one does not
  // start over from it, nothing creates a new catalog beside it, and nobody opens the fileblock.
  std::filesystem::rename(dir_.File("TARVOLIN.DAT"), dir_.File("TARVOLIN.SAV"));
  std::unique_ptr<platform::File> running;
  ASSERT_TRUE(platform::Env::Default()
                  ->OpenFile(dir_.File("TARVOLIN.SAV"), platform::OpenMode::kReadWrite, &running)
                  .ok());
  // A running rebuild is imitated: the data file sits under the SAV name and its lock byte is held
  // exclusively by another handle.
  ASSERT_TRUE(running->Lock(kLockBase, 1, platform::LockKind::kExclusive).ok());
  EXPECT_EQ(store_->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &fb_).code(),
            kErrAccess);
  EXPECT_EQ(store_->CreateFileblock(name_, TestSpec()).code(), kErrAccess);
  // With no DAT, an open reports 9903 rather than touching the save file.
  EXPECT_EQ(store_->OpenFileblock(name_, TestOptions(), &fb_).code(), kErrFileNotFound);
  EXPECT_EQ(ReadHostFile(dir_.File("TARVOLIN.SAV")), dat);
  EXPECT_EQ(ReadHostFile(dir_.File("TARVOLIN.IX")), ix);
  running.reset();
  // Once the lock is released, the rebuild starts over from SAV and keeps all 20 records.
  IsamStatus s = store_->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &fb_);
  ASSERT_TRUE(s.ok()) << s.code();
  EXPECT_EQ(fb_->UsedRecords(), 20);
}

// A rebuild reads only a data file of its record length whose counts fit the file: swapped data
// and index files, or any other file in the data file's place, are refused before anything changes.
TEST_F(FileblockTest, RebuildRefusesAFileThatIsNotADataFile) {
  Create();
  Open(false);
  for (int i = 0; i < 40; ++i) Add({"D" + std::to_string(i)});
  ASSERT_TRUE(fb_->Close().ok());
  fb_.reset();
  const std::vector<uint8_t> dat = ReadHostFile(dir_.File("TARVOLIN.DAT"));
  const std::vector<uint8_t> ix = ReadHostFile(dir_.File("TARVOLIN.IX"));
  auto with_header = [&](const DataHeader& h) {
    std::vector<uint8_t> bytes = dat;
    EncodeDataHeader(h, bytes.data());
    return bytes;
  };
  const DataHeader good = DecodeDataHeader(dat.data());
  DataHeader too_many = good;
  // One slot more than the file's length holds.
  too_many.slot_count = good.slot_count + 1;
  DataHeader other_length = good;
  other_length.record_length = 658;
  DataHeader bad_free = good;
  // This file has no free slot, so a free count of 3 has no chain behind it.
  bad_free.free_count = 3;
  struct Case {
    const char* what;
    std::vector<uint8_t> in_dat;
    std::vector<uint8_t> in_ix;
  };
  const Case cases[] = {
      {"swapped data and index files", ix, dat},
      {"more slots than the file holds", with_header(too_many), ix},
      {"another record length", with_header(other_length), ix},
      {"free count without a free chain", with_header(bad_free), ix},
      {"a few bytes", {1, 2, 3, 4, 5}, ix},
  };
  for (const Case& c : cases) {
    WriteHostFile(dir_.File("TARVOLIN.DAT"), c.in_dat);
    WriteHostFile(dir_.File("TARVOLIN.IX"), c.in_ix);
    EXPECT_EQ(store_->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &fb_).code(),
              kErrInconsistentData)
        << c.what;
    // The refusal comes before any change: both files are unchanged, and no SAV is made.
    EXPECT_EQ(ReadHostFile(dir_.File("TARVOLIN.DAT")), c.in_dat) << c.what;
    EXPECT_EQ(ReadHostFile(dir_.File("TARVOLIN.IX")), c.in_ix) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("TARVOLIN.SAV"))) << c.what;
  }
  // Put back in order, the files rebuild.
  WriteHostFile(dir_.File("TARVOLIN.DAT"), dat);
  IsamStatus s = store_->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &fb_);
  ASSERT_TRUE(s.ok()) << s.code();
  EXPECT_EQ(fb_->UsedRecords(), 40);
  ExpectSound();
}

// An Env that runs a callback once, right after the data file is opened and before the opener
// gets to lock it: a rebuild that runs to its end in that moment.
class RebuildBetweenOpenAndLockEnv : public platform::EnvWrapper {
 public:
  RebuildBetweenOpenAndLockEnv(platform::Env* target, std::function<void()> between)
      : EnvWrapper(target), between_(std::move(between)) {}
  platform::Status OpenFile(const std::string& p, platform::OpenMode m,
                            std::unique_ptr<platform::File>* f) override {
    platform::Status s = EnvWrapper::OpenFile(p, m, f);
    // std::exchange clears the callback before calling it, so it runs once, and only after a
    // successful open of a .DAT file.
    if (s.ok() && between_ && p.ends_with(".DAT")) std::exchange(between_, nullptr)();
    return s;
  }

 private:
  std::function<void()> between_;
};

TEST_F(FileblockTest, AnOpenerNeverLocksADataFileARebuildReplaced) {
  Create();
  Open(false);
  for (int i = 0; i < 10; ++i) Add({"R" + std::to_string(i)});
  ASSERT_TRUE(fb_->Close().ok());
  fb_.reset();
  // The rebuild runs through the fixture's store on the default Env, then adds a record. The
  // rebuilt file holds 11 records.
  RebuildBetweenOpenAndLockEnv env(platform::Env::Default(), [&] {
    std::unique_ptr<Fileblock> rebuilt;
    ASSERT_TRUE(store_->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &rebuilt).ok());
    int32_t ref = 0;
    ASSERT_TRUE(rebuilt->AddRecord(MakeRecord({"AFTER"}), &ref).ok());
  });
  std::unique_ptr<Store> store;
  ASSERT_TRUE(Store::Init(&env, 0, 1 << 20, &store).ok());
  IsamStatus s = store->OpenFileblock(name_, TestOptions(), &fb_);
  ASSERT_TRUE(s.ok()) << s.code();
  // The open reached the rebuilt file, not the old one the rebuild deleted.
  EXPECT_EQ(fb_->UsedRecords(), 11);
  int32_t ref = 0;
  // The change must land in the rebuilt file; the reopen below shows 12.
  ASSERT_TRUE(fb_->AddRecord(MakeRecord({"LATER"}), &ref).ok());
  ASSERT_TRUE(fb_->Close().ok());
  Open();
  EXPECT_EQ(fb_->UsedRecords(), 12);
  ExpectSound();
}

TEST_F(FileblockTest, ReorganizeConvertsOldRecordsAndSkipsFreeSlots) {
  const int32_t old_length = 658;
  ASSERT_TRUE(store_->CreateFileblock(name_, TestSpec(old_length)).ok());
  ASSERT_TRUE(store_->OpenFileblock(name_, TestOptions(), &fb_).ok());
  for (int i = 0; i < 30; ++i) {
    int32_t ref = 0;
    // The records are built with the old length of 658.
    ASSERT_TRUE(fb_->AddRecord(MakeRecord({"O" + std::to_string(i)}, old_length), &ref).ok());
  }
  Record rec;
  ASSERT_TRUE(fb_->ReadRecord(7, &rec).ok());
  ASSERT_TRUE(fb_->DeleteRecord(7, rec).ok());
  ASSERT_TRUE(fb_->Close().ok());
  fb_.reset();
  ConvertFn convert = [](const Record& old_image, Record* image) {
    // A deleted slot has a nonzero first word and is skipped.
    if (Get32(old_image.data()) != 0) return false;
    std::copy(old_image.begin(), old_image.end(), image->begin());
    // The 4 bytes beyond the old length get a value the test checks after the reorganization.
    Put32(image->data() + 658, 151234);
    return true;
  };
  IsamStatus s =
      store_->ReorganizeFileblock(name_, TestSpec(), old_length, convert, TestOptions(), nullptr, &fb_);
  ASSERT_TRUE(s.ok()) << s.code();
  EXPECT_EQ(fb_->record_length(), 662);
  EXPECT_EQ(fb_->UsedRecords(), 29);
  // With slot 7 dropped, each later record moves down one slot, so "O29", once ref 30, is now ref
  // 29.
  ASSERT_TRUE(fb_->ReadRecord(29, &rec).ok());
  EXPECT_EQ(Get32(rec.data() + 658), 151234);
  EXPECT_EQ(test_support::Field(rec, 1), "O29");
  ExpectSound();
  // The header slot plus 29 records, with no free slot: 30 × 662 bytes.
  EXPECT_EQ(ReadHostFile(dir_.File("TARVOLIN.DAT")).size(), 662u * 30);
}

TEST_F(FileblockTest, DialogFileOutsideSaveModeIsReplayedThenDeleted) {
  Create();
  Open();
  int32_t ref = Add({"KEEP"});
  ASSERT_TRUE(fb_->Close().ok());
  fb_.reset();
  // A journal that says the data header once had no records: replaying it undoes the add.
  std::vector<uint8_t> dia = {0};
  JournalRecord r;
  r.kind = JournalRecord::Kind::kHeaderImage;
  r.part = 0;
  r.bytes.assign(28, 0);
  EncodeDataHeader(DataHeader{-1, 0, 0, 662, 7, 0}, r.bytes.data());
  AppendJournalRecord(r, 0, &dia);
  AppendJournalEnd(&dia);
  WriteHostFile(dir_.File("TARVOLIN.DIA"), dia);
  OpenOptions ro = TestOptions();
  ro.read_only = true;
  // A pending journal cannot be replayed by a read-only open (10430).
  EXPECT_EQ(store_->OpenFileblock(name_, ro, &fb_).code(), kErrNoRepairReadOnly);
  Open(false);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("TARVOLIN.DIA")));
  EXPECT_EQ(fb_->UsedRecords(), 0);
  EXPECT_EQ(ref, 1);
  // Replaying the header image leaves the data file as its header slot alone.
  EXPECT_EQ(ReadHostFile(dir_.File("TARVOLIN.DAT")).size(), 662u);
  fb_.reset();
  // A fresh fileblock holding one record.
  Create();
  Open();
  Add({"AGAIN"});
  ASSERT_TRUE(fb_->Close().ok());
  fb_.reset();
  // A journal that cannot be read (tag 513 is no record) while the data file is whole: the open
  // asks for the index to be rebuilt, and the rebuild keeps the record.
  WriteHostFile(dir_.File("TARVOLIN.DIA"), {0, 0x01, 0x02});
  // The unreadable journal asks for a rebuild (10010), and the rebuild keeps the record, because
  // the data file is whole.
  EXPECT_EQ(store_->OpenFileblock(name_, TestOptions(), &fb_).code(), kErrNeedsReindex);
  ASSERT_TRUE(store_->RebuildFileblock(name_, TestSpec(), TestOptions(), nullptr, &fb_).ok());
  EXPECT_EQ(fb_->UsedRecords(), 1);
  ExpectSound();
}

TEST_F(FileblockTest, BrokenFreeChainsAreConsistencyErrors) {
  Create();
  Open();
  for (int i = 0; i < 3; ++i) Add({"C" + std::to_string(i)});
  Record rec;
  ASSERT_TRUE(fb_->ReadRecord(2, &rec).ok());
  ASSERT_TRUE(fb_->DeleteRecord(2, rec).ok());
  ASSERT_TRUE(fb_->Close().ok());
  fb_.reset();
  // Slot 2 heads the free chain; make its link point past the last slot.
  std::vector<uint8_t> dat = ReadHostFile(dir_.File("TARVOLIN.DAT"));
  // Slot 2's first word is its free-chain link; 9 points past the last slot, 3.
  Put32(dat.data() + 2 * 662, 9);
  WriteHostFile(dir_.File("TARVOLIN.DAT"), dat);
  Open();
  int32_t ref = 0;
  // The add follows the chain from slot 2, meets the bad link, and the whole operation is aborted
  // with 10170.
  EXPECT_EQ(fb_->AddRecord(MakeRecord({"X"}), &ref).code(), kErrConsistency);
  EXPECT_EQ(fb_->UsedRecords(), 2);  // nothing changed
  VerifyReport report;
  ASSERT_TRUE(fb_->Verify(&report).ok());
  EXPECT_FALSE(report.sound);
}

TEST_F(FileblockTest, VerifyChecksTheDataFileLengthAndEachRecord) {
  Create();
  Open();
  for (int i = 0; i < 3; ++i) Add({"V" + std::to_string(i)});
  ASSERT_TRUE(fb_->Close().ok());
  fb_.reset();
  // A slot beyond the header's count: a rebuild would take it for a record.
  std::vector<uint8_t> dat = ReadHostFile(dir_.File("TARVOLIN.DAT"));
  // One extra zero slot: 5 × 662 = 3310 bytes for a header that counts 3 slots.
  dat.resize(dat.size() + 662, 0);
  WriteHostFile(dir_.File("TARVOLIN.DAT"), dat);
  OpenOptions options = TestOptions();
  // The check refuses "V1", which is stored in slot 2 (V0 is in slot 1).
  options.check_record = [](const Record& r) {
    return test_support::Field(r, 1) == "V1" ? std::string("V1 is refused") : std::string();
  };
  ASSERT_TRUE(store_->OpenFileblock(name_, options, &fb_).ok());
  VerifyReport report;
  ASSERT_TRUE(fb_->Verify(&report).ok());
  EXPECT_FALSE(report.sound);
  // Exactly the two problems: the file length and the refused record.
  ASSERT_EQ(report.problems.size(), 2u);
  EXPECT_EQ(report.problems[0], "data file: header counts 3 slots but the file is 3310 bytes long");
  EXPECT_EQ(report.problems[1], "data file: slot 2: V1 is refused");
}

TEST_F(FileblockTest, DamagedIndexPagesGiveErrorsNotCrashes) {
  Create();
  Open(false);
  for (int i = 0; i < 400; ++i) Add({"D" + std::to_string(i * 7 % 400), "L" + std::to_string(i % 9)});
  ASSERT_TRUE(fb_->Close().ok());
  fb_.reset();
  const std::vector<uint8_t> good = ReadHostFile(dir_.File("TARVOLIN.IX"));
  // A fixed seed makes every round repeat the same damage.
  std::mt19937 rng(99);
  int opened = 0;
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> ix = good;
    for (int i = 0; i < 8; ++i) {
      // Only bytes from 15852 on change, past the seven index headers, so the pages are damaged
      // but the headers stay whole.
      size_t at = 15852 + rng() % (ix.size() - 15852);
      ix[at] = static_cast<uint8_t>(rng());
    }
    WriteHostFile(dir_.File("TARVOLIN.IX"), ix);
    // Rounds whose open fails are skipped; the rest must get through every call without crashing.
    if (!store_->OpenFileblock(name_, TestOptions(false), &fb_).ok()) continue;
    ++opened;
    VerifyReport report;
    (void)fb_->Verify(&report);
    for (int k = 1; k <= 7; ++k) {
      std::string key;
      int32_t ref = 0;
      // The walk is capped at 1000 steps so it cannot run on without end through damaged pages.
      for (int n = 0; n < 1000 && fb_->NextKey(k, &key, &ref).ok(); ++n) {
      }
      (void)fb_->SearchKey(k, "D3", &key, &ref);
    }
    int32_t ref = 0;
    (void)fb_->AddRecord(MakeRecord({"NEW", "L1"}), &ref);
    Record rec;
    if (fb_->ReadRecord(5, &rec).ok()) (void)fb_->DeleteRecord(5, rec);
    fb_.reset();
  }
  // The headers stay intact, so more than 150 of the 200 rounds are expected to open.
  EXPECT_GT(opened, 150);
}

TEST_F(FileblockTest, ReadOnlyRefusesChanges) {
  Create();
  OpenOptions ro = TestOptions();
  ro.read_only = true;
  ASSERT_TRUE(store_->OpenFileblock(name_, ro, &fb_).ok());
  int32_t ref = 0;
  // A read-only open refuses changes with 10065.
  EXPECT_EQ(fb_->AddRecord(MakeRecord({"A"}), &ref).code(), kErrReadOnly);
  EXPECT_TRUE(fb_->Close().ok());
  // A second Close reports 10080.
  EXPECT_EQ(fb_->Close().code(), kErrNotOpen);
}

}  // namespace
}  // namespace isam
