// Several stations on one fileblock: two opens in one process hold their locks apart as two
// workstations do.
#include "catalog/isam/net.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "catalog/isam/fileblock.h"
#include "catalog/isam/test_util.h"
#include "platform/fault_env.h"

namespace isam {
namespace {

using test_support::MakeRecord;
using test_support::NoLockEnv;
using test_support::TempDir;
using test_support::TestSpec;

OpenOptions NetOptions(bool save_mode) {
  OpenOptions o = test_support::TestOptions(save_mode);
  o.network = true;
  return o;
}

// Parameters: the network type (1 NetWare, 2 MS-Net; both on the host's locks) and save mode.
class NetTest : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  static bool SaveMode() { return std::get<1>(GetParam()); }
  void SetUp() override {
    // The network type parameter goes to Store::Init. The store is built on env_, so lock waits
    // are counted by env_.slept_ms().
    ASSERT_TRUE(Store::Init(&env_, std::get<0>(GetParam()), 1 << 20, &store_).ok());
    name_ = dir_.File("TARVOLIN");
    ASSERT_TRUE(store_->CreateFileblock(name_, TestSpec()).ok());
  }
  std::unique_ptr<Fileblock> OpenStation() {
    std::unique_ptr<Fileblock> fb;
    IsamStatus s = store_->OpenFileblock(name_, NetOptions(SaveMode()), &fb);
    EXPECT_TRUE(s.ok()) << s.code();
    return fb;
  }

  TempDir dir_;
  platform::FaultEnv env_{platform::Env::Default()};  // virtual clock for the lock waits
  std::unique_ptr<Store> store_;
  std::string name_;
};

TEST_P(NetTest, StationsSeeEachOthersChanges) {
  auto a = OpenStation();
  auto b = OpenStation();
  ASSERT_TRUE(a && b);
  // After two opens the dialog file holds only the network area that CheckArea wrote.
  EXPECT_EQ(std::filesystem::file_size(dir_.File("TARVOLIN.DIA")), 105u);
  std::string key;
  int32_t ref = 0;
  EXPECT_EQ(b->SearchKey(1, "", &key, &ref).code(), kErrNoKeyFound);
  for (int i = 0; i < 100; ++i) {
    int32_t r = 0;
    ASSERT_TRUE(a->AddRecord(MakeRecord({"A" + std::to_string(i)}), &r).ok());
  }
  // b learns the count from the change flags that a set on each write, not from its own cache.
  EXPECT_EQ(b->UsedRecords(), 100);
  ASSERT_TRUE(b->SearchKey(1, "A5", &key, &ref).ok());
  EXPECT_EQ(key, "A5");
  // B changes a record A read before: A's update is refused as a conflict.
  Record read;
  ASSERT_TRUE(a->ReadRecord(3, &read).ok());
  ASSERT_TRUE(b->UpdateRecord(3, read, MakeRecord({"B3"})).ok());
  // a's compare image predates b's change, so a's update is refused.
  EXPECT_EQ(a->UpdateRecord(3, read, MakeRecord({"A3"})).code(), kErrModifiedByOther);
  // a now finds ref 3 under b's new key "B3".
  ASSERT_TRUE(a->SearchKey(1, "B", &key, &ref).ok());
  EXPECT_EQ(ref, 3);
  Record now;
  ASSERT_TRUE(a->ReadRecord(3, &now).ok());
  ASSERT_TRUE(a->DeleteRecord(3, now).ok());
  // b compares against the image a deleted, and the record is already gone.
  EXPECT_EQ(b->DeleteRecord(3, now).code(), kErrDeletedByOther);
  VerifyReport report;
  ASSERT_TRUE(b->Verify(&report).ok());
  EXPECT_TRUE(report.sound) << report.problems[0];
  // 100 added, minus the one deleted.
  EXPECT_EQ(report.records, 99);
  ASSERT_TRUE(a->Close().ok());
  ASSERT_TRUE(b->Close().ok());
  // Closed cleanly: a single-station open works and finds everything.
  std::unique_ptr<Fileblock> solo;
  IsamStatus s = store_->OpenFileblock(name_, test_support::TestOptions(SaveMode()), &solo);
  ASSERT_TRUE(s.ok()) << s.code();
  ASSERT_TRUE(solo->Verify(&report).ok());
  EXPECT_TRUE(report.sound);
  EXPECT_EQ(solo->UsedRecords(), 99);
}

// A network open and a single-station open refuse each other, and a second single-station open is
// refused too.
TEST_P(NetTest, SharingModesKeepStationKindsApart) {
  auto a = OpenStation();
  std::unique_ptr<Fileblock> solo;
  EXPECT_EQ(store_->OpenFileblock(name_, test_support::TestOptions(SaveMode()), &solo).code(),
            kErrAccess);
  // Destroying the fileblock closes station a, so the single-station open can succeed.
  a.reset();
  ASSERT_TRUE(store_->OpenFileblock(name_, test_support::TestOptions(SaveMode()), &solo).ok());
  std::unique_ptr<Fileblock> net;
  EXPECT_EQ(store_->OpenFileblock(name_, NetOptions(SaveMode()), &net).code(), kErrAccess);
  std::unique_ptr<Fileblock> second;
  EXPECT_EQ(store_->OpenFileblock(name_, test_support::TestOptions(SaveMode()), &second).code(),
            kErrAccess);
}

TEST_P(NetTest, FiftyStationsAtMost) {
  std::vector<std::unique_ptr<Fileblock>> stations;
  std::set<int> numbers;
  for (int i = 0; i < 50; ++i) {
    stations.push_back(OpenStation());
    ASSERT_TRUE(stations.back());
  }
  std::unique_ptr<Fileblock> extra;
  EXPECT_EQ(store_->OpenFileblock(name_, NetOptions(SaveMode()), &extra).code(), 10306);
  // Destroying the last fileblock releases its claim byte, freeing one station number for the next
  // open.
  stations.pop_back();
  EXPECT_TRUE(store_->OpenFileblock(name_, NetOptions(SaveMode()), &extra).ok());
}

TEST_P(NetTest, HeldWriteLockMakesChangesWaitThenFail) {
  auto a = OpenStation();
  // Another process holds every station slot (as a station inside a change would).
  std::unique_ptr<platform::File> other;
  ASSERT_TRUE(platform::Env::Default()
                  ->OpenFile(dir_.File("TARVOLIN.DIA"), platform::OpenMode::kReadWrite, &other)
                  .ok());
  ASSERT_TRUE(other->Lock(3, 51 * 2, platform::LockKind::kExclusive).ok());
  // The total slept so far, so only the add's waiting is measured.
  uint64_t before = env_.slept_ms();
  int32_t ref = 0;
  IsamStatus s = a->AddRecord(MakeRecord({"W"}), &ref);
  EXPECT_EQ(s.code(), 10330);
  EXPECT_EQ(ErrorClass(s.code()), 2);
  // The add waited the full write-lock wait on the virtual clock, then gave up.
  EXPECT_EQ(env_.slept_ms() - before, 3072u);
  std::string key;
  // The other handle's range also covers a's own slot, so reads are refused as well.
  EXPECT_EQ(a->SearchKey(1, "", &key, &ref).code(), 10332);  // the read lock too
  ASSERT_TRUE(other->Unlock(3, 51 * 2).ok());
  // Once the range is released, the same add succeeds.
  EXPECT_TRUE(a->AddRecord(MakeRecord({"W"}), &ref).ok());
}

// Four runs: network types 1 and 2, each with save mode on and off.
INSTANTIATE_TEST_SUITE_P(NetworkTypes, NetTest,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Bool()));

// Types 0, 1 and 2 are accepted and reported back; 3 and -1 are refused.
TEST(NetInitTest, BothNetworkTypesInitialiseAndOthersAreRefused) {
  std::unique_ptr<Store> store;
  for (int type : {0, 1, 2}) {
    ASSERT_TRUE(Store::Init(platform::Env::Default(), type, 1 << 20, &store).ok()) << type;
    EXPECT_EQ(store->network_type(), type);
  }
  EXPECT_EQ(Store::Init(platform::Env::Default(), 3, 1 << 20, &store).code(), kErrNetworkInit);
  EXPECT_EQ(Store::Init(platform::Env::Default(), -1, 1 << 20, &store).code(), kErrNetworkInit);
}

// A station dying inside a change in save mode leaves its journal after the network area; the next
// station to open alone replays it.
TEST(NetCrashTest, JournalAfterTheAreaIsReplayedByTheNextStation) {
  test_support::NoSyncEnv nosync(platform::Env::Default());
  std::unique_ptr<Store> plain;
  ASSERT_TRUE(Store::Init(&nosync, 2, 1 << 20, &plain).ok());
  // Built once with 70 records, then copied fresh into a new directory for each crash point.
  TempDir base;
  {
    ASSERT_TRUE(plain->CreateFileblock(base.File("TARVOLIN"), TestSpec()).ok());
    std::unique_ptr<Fileblock> fb;
    ASSERT_TRUE(plain->OpenFileblock(base.File("TARVOLIN"), NetOptions(true), &fb).ok());
    for (int i = 0; i < 70; ++i) {
      int32_t ref = 0;
      ASSERT_TRUE(fb->AddRecord(MakeRecord({"K" + std::to_string(i)}), &ref).ok());
    }
  }
  int points = 0;
  // Raises n until the armed crash no longer fires, which means the add and delete completed
  // before reaching it.
  for (uint64_t n = 1;; ++n) {
    TempDir dir;
    const std::string name = dir.File("TARVOLIN");
    for (const char* file : {"TARVOLIN.DAT", "TARVOLIN.IX", "TARVOLIN.DIA"}) {
      std::filesystem::copy_file(base.File(file), dir.File(file));
    }
    std::unique_ptr<Fileblock> fb;
    platform::FaultEnv faults(&nosync);
    std::unique_ptr<Store> store;
    ASSERT_TRUE(Store::Init(&faults, 2, 1 << 20, &store).ok());
    ASSERT_TRUE(store->OpenFileblock(name, NetOptions(true), &fb).ok());
    Record rec;
    // Read before arming, so the delete has a current image to compare.
    ASSERT_TRUE(fb->ReadRecord(10, &rec).ok());
    faults.Arm(platform::FaultEnv::Fault::kCrash, n);
    int32_t ref = 0;
    bool done = fb->AddRecord(MakeRecord({"NEW"}), &ref).ok() &&
                fb->DeleteRecord(10, rec).ok();
    fb.reset();
    if (!faults.fired()) {
      ASSERT_TRUE(done);
      break;
    }
    ++points;
    // Every other crash point is recovered by a station outside network mode.
    const bool network = n % 2 == 0;
    IsamStatus s = plain->OpenFileblock(
        name, network ? NetOptions(true) : test_support::TestOptions(), &fb);
    ASSERT_TRUE(s.ok()) << n << ": " << s.code();
    VerifyReport report;
    ASSERT_TRUE(fb->Verify(&report).ok());
    ASSERT_TRUE(report.sound) << n << ": " << report.problems[0];
    // 70 records, plus the add and minus the delete, each either whole or absent.
    EXPECT_GE(report.records, 69) << n;
    EXPECT_LE(report.records, 71) << n;
    // A network reopen leaves a fresh network area, while a single-station open leaves the dialog
    // file one byte long.
    EXPECT_EQ(std::filesystem::file_size(dir.File("TARVOLIN.DIA")), network ? 105u : 1u);
  }
  // More than 10 crash points must have been exercised.
  EXPECT_GT(points, 10);
}

TEST(NetHostTest, UnenforcedLocksRefuseNetworkMode) {
  TempDir dir;
  NoLockEnv env(platform::Env::Default());
  std::unique_ptr<Store> store;
  ASSERT_TRUE(Store::Init(&env, 2, 1 << 20, &store).ok());
  ASSERT_TRUE(store->CreateFileblock(dir.File("TARVOLIN"), TestSpec()).ok());
  std::unique_ptr<Fileblock> fb;
  // With NoLockEnv the open is expected to fail NetworkStation's lock-enforcement check.
  EXPECT_EQ(store->OpenFileblock(dir.File("TARVOLIN"), NetOptions(true), &fb).code(), kErrNetOpen);
}

}  // namespace
}  // namespace isam
