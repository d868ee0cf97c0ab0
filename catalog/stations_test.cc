// Several workstations on one catalog, as separate processes that really run at once: each adds,
// edits, deletes and reads records in network mode, and afterwards nothing is lost or doubled.
//
// Every record carries a counter in description 1 (an indexed field, so each edit moves its key).
// A station that adds a record counts its counter in, one that raises a counter counts one more,
// one that deletes a record counts its counter out. When every stale edit is refused (8101 or
// 8102) and nothing is lost, the counters left in the catalog add up exactly to the sum of what
// the stations counted.
//
// TARVOLIN_STATION_OPS sets the operations per station: 250 in the unit-test run, 5000 in
// catalog/soak.sh.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <tuple>

#include "catalog/catalog_file.h"
#include "catalog/isam/test_util.h"

namespace catalog {
namespace {

constexpr int kStations = 4;
constexpr int kSeedRecords = 40;

int OpsPerStation() {
  const char* text = std::getenv("TARVOLIN_STATION_OPS");
  int n = 0;
  if (text != nullptr && std::from_chars(text, text + std::strlen(text), n).ec == std::errc() &&
      n > 0) {
    return n;
  }
  return 250;
}

// What one station did, as it reports it to the test.
struct Tally {
  int64_t counted = 0;  // counters added, raised and (negative) deleted
  int64_t adds = 0;
  int64_t deletes = 0;
  int64_t modified = 0;  // 8101
  int64_t deleted = 0;   // 8102
  int64_t busy = 0;      // 8100
  int64_t reads = 0;
  int unexpected = 0;  // the first code no station should ever see; -2 a stale edit taken
};

int64_t Counter(const CatalogRecord& r) {
  int64_t n = 0;
  const std::string& text = r.descriptions[0];
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

void SetCounter(CatalogRecord* r, int64_t n) { r->descriptions[0] = std::to_string(n); }

// One station's run: ops operations chosen by a generator seeded with the station number.
Tally RunStation(const std::string& home, int network_type, bool save_mode, int station, int ops) {
  Tally t;
  std::unique_ptr<isam::Store> store;
  std::unique_ptr<CatalogFile> cat;
  CatalogOptions options;
  options.network = true;
  options.save_mode = save_mode;
  if (!isam::Store::Init(platform::Env::Default(), network_type, 1 << 20, &store).ok()) {
    t.unexpected = -1;
    return t;
  }
  // Opening waits for the stations inside a change; a station kept out that long tries again.
  // A second station in the same process makes some edits stale on purpose.
  std::unique_ptr<CatalogFile> other;
  isam::IsamStatus s;
  for (auto* c : {&cat, &other}) {
    s = CatalogFile::Open(store.get(), home, options, c);
    for (int again = 0; again < 20 && isam::ErrorClass(s.code()) == 2; ++again) {
      s = CatalogFile::Open(store.get(), home, options, c);
    }
    if (!s.ok()) break;
  }
  if (!s.ok()) {
    t.unexpected = s.code();
    return t;
  }
  std::mt19937 rng(1000u + static_cast<uint32_t>(station));
  auto note = [&](isam::IsamStatus r) {
    switch (r.code()) {
      case 0: return true;
      case isam::kErrModifiedByOther: ++t.modified; break;
      case isam::kErrDeletedByOther: ++t.deleted; break;
      case isam::kErrRetryBudget: ++t.busy; break;
      default:
        if (t.unexpected == 0) t.unexpected = r.code();
    }
    return false;
  };
  // Some record: the first at or after a random filename.
  auto pick = [&](int32_t* ref, CatalogRecord* rec, isam::Record* image) {
    std::string key;
    std::string from = "S" + std::to_string(rng() % kStations) + "-" + std::to_string(rng() % 10);
    isam::IsamStatus r = cat->Search(1, from, &key, ref);
    if (r.code() == isam::kErrNoKeyFound) r = cat->Search(1, "", &key, ref);
    if (r.code() == isam::kErrNoKeyFound) return false;
    return note(r) && note(cat->Read(*ref, rec, image));
  };
  for (int i = 0; i < ops; ++i) {
    const uint32_t dice = rng() % 100;
    int32_t ref = 0;
    CatalogRecord rec;
    isam::Record image;
    if (dice < 25) {
      rec.filename = "S" + std::to_string(station) + "-" + std::to_string(i) + ".RIF";
      rec.location = "/images/";
      const int64_t start = 1 + rng() % 5;
      SetCounter(&rec, start);
      if (note(cat->Add(rec, &ref))) {
        t.counted += start;
        ++t.adds;
      }
    } else if (dice < 75) {
      if (!pick(&ref, &rec, &image)) continue;
      // Sometimes the edit is slow, and another station changes the record meanwhile: for sure
      // (the second station of this process), or perhaps (the other processes).
      const bool stale = dice < 30;
      if (dice < 35) usleep(200 + rng() % 800);
      if (stale) {
        CatalogRecord now;
        isam::Record now_image;
        if (note(other->Read(ref, &now, &now_image))) {
          SetCounter(&now, Counter(now) + 1);
          if (note(other->Update(ref, now_image, now))) ++t.counted;
        }
      }
      const int64_t before = Counter(rec);
      SetCounter(&rec, before + 1);
      if (note(cat->Update(ref, image, rec))) {
        ++t.counted;
        if (stale && t.unexpected == 0) t.unexpected = -2;  // a stale edit was taken
      }
    } else if (dice < 85) {
      if (!pick(&ref, &rec, &image)) continue;
      if (note(cat->Delete(ref, image))) {
        t.counted -= Counter(rec);
        ++t.deletes;
      }
    } else {
      // A reader: count, then walk a stretch of the counter index.
      std::string key;
      cat->Count();
      isam::IsamStatus r = cat->Search(3, std::to_string(rng() % 9), &key, &ref);
      for (int step = 0; step < 20 && r.ok(); ++step) r = cat->Next(3, &key, &ref);
      if (r.ok() || isam::ErrorClass(r.code()) == 1 || note(r)) ++t.reads;
    }
  }
  for (auto* c : {&cat, &other}) {
    s = (*c)->Close();
    if (!s.ok() && t.unexpected == 0) t.unexpected = s.code();
  }
  return t;
}

std::string TallyText(const Tally& t) {
  std::ostringstream out;
  out << t.counted << ' ' << t.adds << ' ' << t.deletes << ' ' << t.modified << ' ' << t.deleted
      << ' ' << t.busy << ' ' << t.reads << ' ' << t.unexpected;
  return out.str();
}

bool ParseTally(const std::string& text, Tally* t) {
  std::istringstream in(text);
  return static_cast<bool>(in >> t->counted >> t->adds >> t->deletes >> t->modified >> t->deleted >>
                           t->busy >> t->reads >> t->unexpected);
}

// Parameters: the network type (1 NetWare, 2 MS-Net) and save mode.
class StationsTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(StationsTest, FourStationsLoseNoUpdateAndKeepEveryKey) {
  const auto [network_type, save_mode] = GetParam();
  isam::test_support::TempDir dir;
  const int ops = OpsPerStation();
  int64_t seeded = 0;
  {
    std::unique_ptr<isam::Store> store;
    ASSERT_TRUE(isam::Store::Init(platform::Env::Default(), 0, 1 << 20, &store).ok());
    std::unique_ptr<CatalogFile> cat;
    ASSERT_TRUE(CatalogFile::OpenOrCreate(store.get(), dir.path(), {}, &cat).ok());
    for (int i = 0; i < kSeedRecords; ++i) {
      CatalogRecord rec;
      rec.filename = "S" + std::to_string(i % kStations) + "-" + std::to_string(i) + ".RIF";
      SetCounter(&rec, i);
      seeded += i;
      int32_t ref = 0;
      ASSERT_TRUE(cat->Add(rec, &ref).ok());
    }
    ASSERT_TRUE(cat->Close().ok());
  }
  std::vector<pid_t> children;
  for (int station = 0; station < kStations; ++station) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Tally t = RunStation(dir.path(), network_type, save_mode, station, ops);
      std::ofstream(dir.File("tally" + std::to_string(station))) << TallyText(t);
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  Tally all;
  for (int station = 0; station < kStations; ++station) {
    std::ifstream in(dir.File("tally" + std::to_string(station)));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    Tally t;
    ASSERT_TRUE(ParseTally(text, &t)) << text;
    EXPECT_EQ(t.unexpected, 0) << "station " << station;
    all.counted += t.counted;
    all.adds += t.adds;
    all.deletes += t.deletes;
    all.modified += t.modified;
    all.deleted += t.deleted;
    all.busy += t.busy;
    all.reads += t.reads;
  }
  // Every station has closed: the catalog opens exclusively, verifies, and its counters add up.
  std::unique_ptr<isam::Store> store;
  ASSERT_TRUE(isam::Store::Init(platform::Env::Default(), 0, 1 << 20, &store).ok());
  std::unique_ptr<CatalogFile> cat;
  isam::IsamStatus s = CatalogFile::Open(store.get(), dir.path(), {}, &cat);
  ASSERT_TRUE(s.ok()) << s.code();
  isam::VerifyReport report;
  ASSERT_TRUE(cat->Verify(&report).ok());
  EXPECT_TRUE(report.sound) << report.problems.front();
  EXPECT_EQ(report.records, kSeedRecords + all.adds - all.deletes);
  int64_t sum = 0;
  int64_t records = 0;
  std::string key;
  int32_t ref = 0;
  for (s = cat->Search(1, "", &key, &ref); s.ok(); s = cat->Next(1, &key, &ref)) {
    CatalogRecord rec;
    ASSERT_TRUE(cat->Read(ref, &rec).ok());
    sum += Counter(rec);
    ++records;
  }
  EXPECT_EQ(records, report.records);
  EXPECT_EQ(sum, seeded + all.counted);
  // Stale edits were refused, and a good share of the work was done.
  EXPECT_GT(all.modified + all.deleted, 0);
  EXPECT_GT(all.adds, kStations * ops / 8);
  EXPECT_GT(all.reads, 0);
  std::cout << "[ stations ] adds " << all.adds << ", deletes " << all.deletes << ", modified "
            << all.modified << ", deleted " << all.deleted << ", busy " << all.busy << "\n";
}

INSTANTIATE_TEST_SUITE_P(NetworkTypes, StationsTest,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Bool()));

// An Env that, once armed, stops the process at its nth write to an index file: it tells the
// test through a pipe and waits there to be killed, holding the write lock inside a change.
class StopInsideChangeEnv : public platform::EnvWrapper {
 public:
  StopInsideChangeEnv(platform::Env* target, int tell_fd) : EnvWrapper(target), tell_fd_(tell_fd) {}
  void Arm(int nth) { remaining_ = nth; }
  platform::Status OpenFile(const std::string& p, platform::OpenMode m,
                            std::unique_ptr<platform::File>* f) override {
    platform::Status s = EnvWrapper::OpenFile(p, m, f);
    if (s.ok() && p.ends_with(".IX")) *f = std::make_unique<StopFile>(this, std::move(*f));
    return s;
  }

 private:
  class StopFile : public platform::File {
   public:
    StopFile(StopInsideChangeEnv* env, std::unique_ptr<platform::File> f)
        : env_(env), f_(std::move(f)) {}
    platform::Status Read(uint64_t o, void* b, size_t n, size_t* got) override {
      return f_->Read(o, b, n, got);
    }
    platform::Status Write(uint64_t o, const void* b, size_t n) override {
      if (env_->remaining_ > 0 && --env_->remaining_ == 0) {
        (void)!write(env_->tell_fd_, "x", 1);
        while (true) pause();
      }
      return f_->Write(o, b, n);
    }
    platform::Status Size(uint64_t* s) override { return f_->Size(s); }
    platform::Status Truncate(uint64_t s) override { return f_->Truncate(s); }
    platform::Status Sync() override { return f_->Sync(); }
    platform::Status Lock(uint64_t o, uint64_t l, platform::LockKind k) override {
      return f_->Lock(o, l, k);
    }
    platform::Status Unlock(uint64_t o, uint64_t l) override { return f_->Unlock(o, l); }
    platform::Status Identity(platform::FileIdentity* id) override { return f_->Identity(id); }
    platform::Status Close() override { return f_->Close(); }

   private:
    StopInsideChangeEnv* env_;
    std::unique_ptr<platform::File> f_;
  };

  int tell_fd_;
  int remaining_ = 0;
};

std::unique_ptr<CatalogFile> OpenCatalogFile(platform::Env* env, const std::string& home,
                                             bool network, std::unique_ptr<isam::Store>* store) {
  CatalogOptions options;
  options.network = network;
  std::unique_ptr<CatalogFile> cat;
  if (!isam::Store::Init(env, network ? 2 : 0, 1 << 20, store).ok()) return nullptr;
  isam::IsamStatus s = CatalogFile::OpenOrCreate(store->get(), home, options, &cat);
  EXPECT_TRUE(s.ok()) << s.code();
  return cat;
}

bool HasFilename(CatalogFile* cat, const std::string& name) {
  std::string key;
  int32_t ref = 0;
  return cat->Search(1, name, &key, &ref).ok() && key == name;
}

// A station killed while it holds the write lock in the middle of a change (save mode, its journal
// in the dialog file): a station still working carries on once the lock vanishes, undoing the
// dead station's change first (true), or the next exclusive opener undoes it (false). Either way
// the catalog verifies and every change the dead station finished is there.
class KilledStationTest : public ::testing::TestWithParam<bool> {};

TEST_P(KilledStationTest, OthersCarryOnAndNothingCommittedIsLost) {
  const bool survivor_works = GetParam();
  isam::test_support::TempDir dir;
  std::unique_ptr<isam::Store> store;
  std::unique_ptr<CatalogFile> survivor =
      OpenCatalogFile(platform::Env::Default(), dir.path(), true, &store);
  ASSERT_TRUE(survivor);
  for (int i = 0; i < 10; ++i) {
    CatalogRecord rec;
    rec.filename = "SEED" + std::to_string(i) + ".RIF";
    int32_t ref = 0;
    ASSERT_TRUE(survivor->Add(rec, &ref).ok());
  }
  if (!survivor_works) {
    ASSERT_TRUE(survivor->Close().ok());
    survivor.reset();
  }
  int tell[2];
  ASSERT_EQ(pipe(tell), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    StopInsideChangeEnv env(platform::Env::Default(), tell[1]);
    std::unique_ptr<isam::Store> child_store;
    std::unique_ptr<CatalogFile> cat = OpenCatalogFile(&env, dir.path(), true, &child_store);
    for (int i = 0; cat && i < 20; ++i) {
      CatalogRecord rec;
      rec.filename = "DONE" + std::to_string(i) + ".RIF";
      int32_t ref = 0;
      if (!cat->Add(rec, &ref).ok()) _exit(1);
    }
    env.Arm(3);
    CatalogRecord rec;
    rec.filename = "HALF.RIF";
    rec.descriptions[0] = "never finished";
    int32_t ref = 0;
    (void)cat->Add(rec, &ref);
    _exit(2);  // not reached: the write above stops the process
  }
  close(tell[1]);
  char c = 0;
  ASSERT_EQ(read(tell[0], &c, 1), 1) << "the station ended before it was stopped";
  close(tell[0]);
  // Stopped inside the change: its journal follows the network area of the dialog file.
  EXPECT_GT(std::filesystem::file_size(dir.File("TARVOLIN.DIA")), 105u);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));

  if (survivor_works) {
    CatalogRecord rec;
    rec.filename = "AFTER.RIF";
    int32_t ref = 0;
    isam::IsamStatus s = survivor->Add(rec, &ref);
    ASSERT_TRUE(s.ok()) << s.code();
    EXPECT_EQ(std::filesystem::file_size(dir.File("TARVOLIN.DIA")), 105u);
    isam::VerifyReport report;
    ASSERT_TRUE(survivor->Verify(&report).ok());
    EXPECT_TRUE(report.sound) << report.problems.front();
    EXPECT_EQ(survivor->Count(), 31);
    ASSERT_TRUE(survivor->Close().ok());
  }
  std::unique_ptr<isam::Store> last_store;
  std::unique_ptr<CatalogFile> last =
      OpenCatalogFile(platform::Env::Default(), dir.path(), false, &last_store);
  ASSERT_TRUE(last);
  EXPECT_EQ(std::filesystem::file_size(dir.File("TARVOLIN.DIA")), 1u);
  isam::VerifyReport report;
  ASSERT_TRUE(last->Verify(&report).ok());
  EXPECT_TRUE(report.sound) << report.problems.front();
  EXPECT_EQ(report.records, survivor_works ? 31 : 30);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(HasFilename(last.get(), "DONE" + std::to_string(i) + ".RIF"));
  EXPECT_FALSE(HasFilename(last.get(), "HALF.RIF"));
  EXPECT_EQ(HasFilename(last.get(), "AFTER.RIF"), survivor_works);
}

INSTANTIATE_TEST_SUITE_P(SurvivorOrNextOpener, KilledStationTest, ::testing::Bool());

}  // namespace
}  // namespace catalog
