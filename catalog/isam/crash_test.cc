// Crash safety: a mixed workload is cut at every write-side call in turn, by a killed process (what
// was written stays) and by a power cut (what was not synced is lost, or a random part of it).
// In save mode reopening (which replays the journal) must give a sound fileblock holding exactly
// the operations that had completed, the interrupted one wholly or not at all; a cut while the
// journal is replayed must leave a fileblock the next open recovers the same way. Outside save
// mode a fileblock cut while it was changed must be recognised (10010) and rebuilt, never used as
// it is. A rebuild or reorganization cut anywhere leaves the old files or the new ones whole. A
// single failed write must be undone in place, leaving the fileblock usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "catalog/isam/fileblock.h"
#include "catalog/isam/test_util.h"
#include "platform/fault_env.h"

namespace isam {
namespace {

using test_support::MakeRecord;
using test_support::TempDir;
using test_support::TestOptions;
using test_support::TestSpec;
using Content = std::map<int32_t, Record>;

struct Op {
  enum Kind { kAdd, kUpdate, kDelete, kChange } kind;
  int32_t ref;  // update/delete target
  Record record;
  std::vector<int32_t> removals;  // a change: records removed, then additions stored
  std::vector<Record> additions;
};

// Applies op to the expected content; adds take the refs the store gave (added_refs[0] for a
// single add).
void Apply(const Op& op, const std::vector<int32_t>& added_refs, Content* c) {
  switch (op.kind) {
    case Op::kAdd: (*c)[added_refs[0]] = op.record; break;
    case Op::kUpdate: (*c)[op.ref] = op.record; break;
    case Op::kDelete: c->erase(op.ref); break;
    case Op::kChange:
      for (int32_t ref : op.removals) c->erase(ref);
      for (size_t i = 0; i < op.additions.size(); ++i) (*c)[added_refs[i]] = op.additions[i];
      break;
  }
}

// The records of a content, whatever their numbers: a change cut before it ended has no numbers
// to expect for the records it was storing.
std::multiset<Record> Records(const Content& c) {
  std::multiset<Record> out;
  for (const auto& [ref, record] : c) out.insert(record);
  return out;
}

Content ReadContent(Fileblock* fb) {
  Content c;
  for (int32_t n = 1; n <= fb->data_header().slot_count; ++n) {
    Record rec;
    if (fb->ReadRecord(n, &rec).ok() && Get32(rec.data()) == 0) c[n] = rec;
  }
  return c;
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = base_.File("TARVOLIN");
    std::unique_ptr<Store> store;
    ASSERT_TRUE(Store::Init(&nosync_, 0, 1 << 20, &store).ok());
    ASSERT_TRUE(store->CreateFileblock(name_, TestSpec()).ok());
    std::unique_ptr<Fileblock> fb;
    ASSERT_TRUE(store->OpenFileblock(name_, TestOptions(), &fb).ok());
    std::mt19937 rng(7);
    // Enough records that the trees have two levels, so operations split and merge pages.
    for (int i = 0; i < 150; ++i) {
      int32_t ref = 0;
      Record rec = MakeRecord({"F" + std::to_string(rng() % 40), "L" + std::to_string(rng() % 9),
                               "D" + std::to_string(i)});
      ASSERT_TRUE(fb->AddRecord(rec, &ref).ok());
    }
    for (int32_t ref = 10; ref < 40; ref += 3) {
      Record rec;
      ASSERT_TRUE(fb->ReadRecord(ref, &rec).ok());
      ASSERT_TRUE(fb->DeleteRecord(ref, rec).ok());
    }
    base_content_ = ReadContent(fb.get());
    ASSERT_TRUE(fb->Close().ok());
    // The workload: adds (reusing free slots, then growing), updates changing some keys, deletes.
    for (int i = 0; i < 14; ++i) {
      Op op;
      switch (i % 3) {
        case 0:
          op = {Op::kAdd, 0, MakeRecord({"N" + std::to_string(i), "L", "New"}), {}, {}};
          break;
        case 1:
          op = {Op::kUpdate, 41 + i, MakeRecord({"U" + std::to_string(i), "L3", "Upd"}), {}, {}};
          break;
        default:
          op = {Op::kDelete, 60 + 2 * i, {}, {}, {}};
          break;
      }
      workload_.push_back(op);
    }
    // A change of several records at once: two removed, three stored.
    Op change{Op::kChange, 0, {}, {43, 100}, {}};
    for (int i = 0; i < 3; ++i) {
      change.additions.push_back(MakeRecord({"C" + std::to_string(i), "L", "Chg"}));
    }
    workload_.push_back(change);
  }

  // Copies the base files into a fresh directory.
  void Restore(const TempDir& dir) {
    for (const char* ext : {"DAT", "IX", "DIA"}) {
      std::filesystem::copy_file(base_.File(std::string("TARVOLIN.") + ext),
                                 dir.File(std::string("TARVOLIN.") + ext));
    }
  }

  // Runs the workload; returns how many operations completed and fills the expected contents
  // before and after the first operation that failed.
  int Run(Fileblock* fb, Content* done, Content* with_next) {
    *done = base_content_;
    for (size_t i = 0; i < workload_.size(); ++i) {
      const Op& op = workload_[i];
      std::vector<int32_t> refs(1);
      IsamStatus s;
      if (op.kind == Op::kAdd) {
        s = fb->AddRecord(op.record, &refs[0]);
        // The slot an add takes is the first free one, or the next new one.
        if (!s.ok()) {
          refs[0] = fb->data_header().first_free != -1 ? fb->data_header().first_free
                                                       : fb->data_header().slot_count + 1;
        }
      } else if (op.kind == Op::kUpdate) {
        s = fb->UpdateRecord(op.ref, done->at(op.ref), op.record);
      } else if (op.kind == Op::kDelete) {
        s = fb->DeleteRecord(op.ref, done->at(op.ref));
      } else {
        std::vector<std::pair<int32_t, Record>> removals;
        for (int32_t ref : op.removals) removals.emplace_back(ref, done->at(ref));
        s = fb->ChangeRecords(removals, op.additions, &refs);
        // Numbers past the last slot stand in for those the change would have taken.
        if (!s.ok()) {
          refs.clear();
          for (size_t a = 0; a < op.additions.size(); ++a) {
            refs.push_back(fb->data_header().slot_count + 1000 + static_cast<int32_t>(a));
          }
        }
      }
      if (!s.ok()) {
        *with_next = *done;
        Apply(op, refs, with_next);
        return static_cast<int>(i);
      }
      Apply(op, refs, done);
    }
    *with_next = *done;
    return static_cast<int>(workload_.size());
  }

  test_support::NoSyncEnv nosync_{platform::Env::Default()};
  TempDir base_;
  std::string name_;
  Content base_content_;
  std::vector<Op> workload_;
};

TEST_F(CrashTest, EveryCrashPointRecoversToACompletedState) {
  int points = 0;
  for (uint64_t n = 1;; ++n) {
    TempDir dir;
    Restore(dir);
    const std::string name = dir.File("TARVOLIN");
    platform::FaultEnv faults(&nosync_);
    std::unique_ptr<Store> store;
    ASSERT_TRUE(Store::Init(&faults, 0, 1 << 20, &store).ok());
    std::unique_ptr<Fileblock> fb;
    ASSERT_TRUE(store->OpenFileblock(name, TestOptions(), &fb).ok());
    faults.Arm(platform::FaultEnv::Fault::kCrash, n);
    Content done, with_next;
    int completed = Run(fb.get(), &done, &with_next);
    fb.reset();  // the process image is gone; nothing more reaches the files
    if (!faults.fired()) {
      ASSERT_EQ(completed, static_cast<int>(workload_.size()));
      break;
    }
    ++points;
    std::unique_ptr<Store> plain;
    ASSERT_TRUE(Store::Init(&nosync_, 0, 1 << 20, &plain).ok());
    IsamStatus s = plain->OpenFileblock(name, TestOptions(), &fb);
    ASSERT_TRUE(s.ok()) << "crash at " << n << ": " << s.code();
    VerifyReport report;
    ASSERT_TRUE(fb->Verify(&report).ok());
    ASSERT_TRUE(report.sound) << "crash at " << n << ": " << report.problems[0];
    Content got = ReadContent(fb.get());
    ASSERT_TRUE(got == done || got == with_next ||
                (completed == static_cast<int>(workload_.size()) - 1 &&
                 Records(got) == Records(with_next)))
        << "crash at " << n << " after " << completed << " operations";
  }
  EXPECT_GT(points, 100);
}

// How the files are left at the cut.
struct Cut {
  const char* what;
  bool power;                      // a power cut, not a killed process
  std::optional<uint32_t> keep;    // power cut: keep a random part of what was not synced
};

class PowerCutTest : public CrashTest {
 protected:
  // Runs the workload on a copy of the base files with the nth write-side call cut as c says;
  // returns false when the workload ran to its end without reaching n.
  bool RunCut(const TempDir& dir, bool save_mode, uint64_t n, const Cut& c, Content* done,
              Content* with_next) {
    Restore(dir);
    platform::FaultEnv faults(&nosync_);
    if (c.power) faults.TrackPowerCut();
    std::unique_ptr<Store> store;
    EXPECT_TRUE(Store::Init(&faults, 0, 1 << 20, &store).ok());
    std::unique_ptr<Fileblock> fb;
    EXPECT_TRUE(store->OpenFileblock(dir.File("TARVOLIN"), TestOptions(save_mode), &fb).ok());
    faults.Arm(platform::FaultEnv::Fault::kCrash, n);
    completed_ = Run(fb.get(), done, with_next);
    fb.reset();
    EXPECT_TRUE(faults.PowerCut(c.keep).ok());
    return faults.fired();
  }

  // A save-mode fileblock after a cut: it opens sound with the expected content.
  void ExpectRecovered(const TempDir& dir, const Content& done, const Content& with_next,
                       const std::string& where) {
    std::unique_ptr<Store> plain;
    ASSERT_TRUE(Store::Init(&nosync_, 0, 1 << 20, &plain).ok());
    std::unique_ptr<Fileblock> fb;
    IsamStatus s = plain->OpenFileblock(dir.File("TARVOLIN"), TestOptions(), &fb);
    ASSERT_TRUE(s.ok()) << where << ": open " << s.code();
    VerifyReport report;
    ASSERT_TRUE(fb->Verify(&report).ok());
    ASSERT_TRUE(report.sound) << where << ": " << report.problems[0];
    Content got = ReadContent(fb.get());
    ASSERT_TRUE(got == done || got == with_next ||
                (completed_ == static_cast<int>(workload_.size()) - 1 &&
                 Records(got) == Records(with_next)))
        << where << " after " << completed_ << " operations";
  }

  // Cuts the save-mode workload at every write-side call in each way of cuts.
  void SaveModeLoop(const std::vector<Cut>& cuts) {
    int points = 0;
    for (const Cut& c : cuts) {
      for (uint64_t n = 1;; ++n) {
        TempDir dir;
        Content done, with_next;
        Cut cut = c;
        if (cut.keep) cut.keep = *cut.keep * 100003u + static_cast<uint32_t>(n);
        if (!RunCut(dir, true, n, cut, &done, &with_next)) break;
        ++points;
        const std::string where = std::string(c.what) + " at " + std::to_string(n);
        ExpectRecovered(dir, done, with_next, where);
        if (HasFatalFailure()) return;
      }
    }
    std::printf("%d cut points\n", points);
    EXPECT_GT(points, 250 * static_cast<int>(cuts.size()));
  }

  int completed_ = 0;
};

// Seeds of the power cuts that keep a random part of what was not synced: the unit-test run takes
// seeds first to first + count - 1 in each of two tests; TARVOLIN_CUT_SEEDS sets the count (the
// soak sets it high).
uint32_t CutSeeds() {
  const char* v = std::getenv("TARVOLIN_CUT_SEEDS");
  return v != nullptr ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : 5;
}

TEST_F(PowerCutTest, SaveModeKeepsEveryCompletedOperationThroughAKillOrAPowerCut) {
  SaveModeLoop({{"kill", false, std::nullopt}, {"power cut", true, std::nullopt}});
}

TEST_F(PowerCutTest, SaveModeKeepsEveryCompletedOperationThroughPowerCutsKeepingAPart) {
  std::vector<Cut> cuts;
  for (uint32_t seed = 1; seed <= CutSeeds(); ++seed) cuts.push_back({"power cut keeping a part", true, seed});
  SaveModeLoop(cuts);
}

TEST_F(PowerCutTest, SaveModeKeepsEveryCompletedOperationThroughOtherPowerCutsKeepingAPart) {
  std::vector<Cut> cuts;
  for (uint32_t seed = 1; seed <= CutSeeds(); ++seed) {
    cuts.push_back({"power cut keeping another part", true, 1000000 + seed});
  }
  SaveModeLoop(cuts);
}

TEST_F(PowerCutTest, ACutWhileTheJournalIsReplayedLeavesItToTheNextOpen) {
  int points = 0;
  // Cuts inside a commit leave a journal to replay; every fifth one is tried.
  for (uint64_t n = 3;; n += 5) {
    TempDir dir;
    Content done, with_next;
    if (!RunCut(dir, true, n, {"power cut", true, std::nullopt}, &done, &with_next)) break;
    const std::vector<std::string> names = {"DAT", "IX", "DIA"};
    std::map<std::string, std::vector<char>> saved;
    for (const std::string& ext : names) {
      std::ifstream f(dir.File("TARVOLIN." + ext), std::ios::binary);
      saved[ext].assign(std::istreambuf_iterator<char>(f), {});
    }
    for (uint64_t m = 1;; ++m) {
      for (const std::string& ext : names) {
        std::ofstream f(dir.File("TARVOLIN." + ext), std::ios::binary | std::ios::trunc);
        f.write(saved[ext].data(), static_cast<std::streamsize>(saved[ext].size()));
      }
      platform::FaultEnv faults(&nosync_);
      faults.TrackPowerCut();
      std::unique_ptr<Store> store;
      ASSERT_TRUE(Store::Init(&faults, 0, 1 << 20, &store).ok());
      faults.Arm(platform::FaultEnv::Fault::kCrash, m);
      std::unique_ptr<Fileblock> fb;
      (void)store->OpenFileblock(dir.File("TARVOLIN"), TestOptions(), &fb);
      fb.reset();
      ASSERT_TRUE(faults.PowerCut().ok());
      if (!faults.fired()) break;
      ++points;
      ExpectRecovered(dir, done, with_next,
                      "cut at " + std::to_string(n) + ", then at " + std::to_string(m));
      if (HasFatalFailure()) return;
    }
  }
  std::printf("%d cut points\n", points);
  EXPECT_GT(points, 100);
}

TEST_F(PowerCutTest, SpeedModeCutWhileChangingCallsForARebuild) {
  int points = 0;
  for (uint64_t n = 1;; ++n) {
    TempDir dir;
    Content done, with_next;
    if (!RunCut(dir, false, n, {"power cut", true, std::nullopt}, &done, &with_next)) break;
    ++points;
    std::unique_ptr<Store> plain;
    ASSERT_TRUE(Store::Init(&nosync_, 0, 1 << 20, &plain).ok());
    std::unique_ptr<Fileblock> fb;
    IsamStatus s = plain->OpenFileblock(dir.File("TARVOLIN"), TestOptions(false), &fb);
    const std::string where = "cut at " + std::to_string(n);
    if (s.ok()) {
      // Nothing had reached the disk: the files are the base files.
      ASSERT_TRUE(ReadContent(fb.get()) == base_content_) << where;
    } else {
      ASSERT_EQ(s.code(), kErrNeedsReindex) << where;
      ASSERT_TRUE(
          plain->RebuildFileblock(dir.File("TARVOLIN"), TestSpec(), TestOptions(false), nullptr, &fb)
              .ok())
          << where;
      // Records the workload did not touch are all there, unchanged.
      Content got = ReadContent(fb.get());
      std::multiset<Record> have;
      for (const auto& [ref, rec] : got) have.insert(rec);
      for (const auto& [ref, rec] : base_content_) {
        bool touched = false;
        for (const Op& op : workload_) {
          touched = touched || (op.kind != Op::kAdd && op.ref == ref) ||
                    std::count(op.removals.begin(), op.removals.end(), ref) > 0;
        }
        if (!touched) {
          ASSERT_TRUE(have.count(rec) > 0) << where << ": record " << ref;
        }
      }
    }
    VerifyReport report;
    ASSERT_TRUE(fb->Verify(&report).ok());
    ASSERT_TRUE(report.sound) << where << ": " << report.problems[0];
  }
  EXPECT_GT(points, 50);
}

// A rebuild (or a reorganization into a longer record) cut at every write-side call. Whatever the
// cut left, the recovery the program runs - finish the run from the save file when the data file
// is not in place, drop the save file when the finished data file is - gives a sound fileblock
// with every record the old one held, never a mix of the old files and the new.
class RestructureCutTest : public ::testing::Test {
 protected:
  static constexpr int32_t kOldLength = 658;

  void SetUp() override {
    std::unique_ptr<Store> store;
    ASSERT_TRUE(Store::Init(&nosync_, 0, 1 << 20, &store).ok());
    for (int32_t length : {test_support::kRecordLength, kOldLength}) {
      TempDir& dir = length == kOldLength ? old_base_ : base_;
      ASSERT_TRUE(store->CreateFileblock(dir.File("TARVOLIN"), TestSpec(length)).ok());
      std::unique_ptr<Fileblock> fb;
      ASSERT_TRUE(store->OpenFileblock(dir.File("TARVOLIN"), TestOptions(), &fb).ok());
      std::mt19937 rng(11);
      // Two-level trees in every index, free slots among the records.
      for (int i = 0; i < 300; ++i) {
        int32_t ref = 0;
        Record rec = MakeRecord({"F" + std::to_string(rng() % 90), "L" + std::to_string(rng() % 7),
                                 "D" + std::to_string(i), "X" + std::to_string(rng() % 500)},
                                length);
        ASSERT_TRUE(fb->AddRecord(rec, &ref).ok());
      }
      for (int32_t ref = 5; ref < 300; ref += 11) {
        Record rec;
        ASSERT_TRUE(fb->ReadRecord(ref, &rec).ok());
        ASSERT_TRUE(fb->DeleteRecord(ref, rec).ok());
      }
      ASSERT_TRUE(fb->Close().ok());
    }
  }

  // The new image of an old record: the same bytes, and the four new ones filled.
  static bool Convert(const Record& old_image, Record* image) {
    if (Get32(old_image.data()) != 0) return false;
    std::copy(old_image.begin(), old_image.end(), image->begin());
    std::fill(image->begin() + kOldLength, image->end(), 0x5A);
    return true;
  }

  // The records in use of the fileblock in dir with this record length, in a fixed order.
  static std::vector<Record> Records(const TempDir& dir, int32_t length, const std::string& where) {
    platform::Env* env = platform::Env::Default();
    std::unique_ptr<Store> store;
    EXPECT_TRUE(Store::Init(env, 0, 1 << 20, &store).ok());
    std::unique_ptr<Fileblock> fb;
    OpenOptions options = TestOptions();
    options.record_length = length;
    IsamStatus s = store->OpenFileblock(dir.File("TARVOLIN"), options, &fb);
    EXPECT_TRUE(s.ok()) << where << ": open " << s.code();
    if (!s.ok()) return {};
    VerifyReport report;
    EXPECT_TRUE(fb->Verify(&report).ok());
    EXPECT_TRUE(report.sound) << where << ": " << report.problems[0];
    std::vector<Record> records;
    for (const auto& [ref, rec] : ReadContent(fb.get())) records.push_back(rec);
    std::sort(records.begin(), records.end());
    EXPECT_TRUE(fb->Close().ok());
    return records;
  }

  // The slots in use of a data file read as plain slots, in a fixed order.
  static std::vector<Record> SlotsInUse(const std::string& path, int32_t length) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<Record> records;
    for (size_t at = length; at + length <= bytes.size(); at += length) {
      Record rec(bytes.begin() + at, bytes.begin() + at + length);
      if (Get32(rec.data()) == 0) records.push_back(rec);
    }
    std::sort(records.begin(), records.end());
    return records;
  }

  // Cuts a rebuild (reorganize false) or a reorganization at every write-side call in each way of
  // cuts; returns the number of cut points.
  int Loop(bool reorganize, const std::vector<Cut>& cuts) {
    const TempDir& base = reorganize ? old_base_ : base_;
    const int32_t old_length = reorganize ? kOldLength : test_support::kRecordLength;
    const std::vector<Record> before = Records(base, old_length, "base");
    std::vector<Record> after = before;
    if (reorganize) {
      for (Record& r : after) {
        Record image(test_support::kRecordLength, 0);
        Convert(r, &image);
        r = image;
      }
      std::sort(after.begin(), after.end());
    }
    const ConvertFn convert = Convert;
    auto run = [&](platform::Env* env, const TempDir& dir) {
      std::unique_ptr<Store> store;
      EXPECT_TRUE(Store::Init(env, 0, 1 << 20, &store).ok());
      std::unique_ptr<Fileblock> fb;
      IsamStatus s = reorganize ? store->ReorganizeFileblock(dir.File("TARVOLIN"), TestSpec(),
                                                            kOldLength, convert, TestOptions(),
                                                            nullptr, &fb)
                                : store->RebuildFileblock(dir.File("TARVOLIN"), TestSpec(),
                                                          TestOptions(), nullptr, &fb);
      if (s.ok()) s = fb->Close();
      return s;
    };
    int points = 0;
    for (const Cut& c : cuts) {
      for (uint64_t n = 1;; ++n) {
        TempDir dir;
        for (const char* ext : {"DAT", "IX", "DIA"}) {
          std::filesystem::copy_file(base.File(std::string("TARVOLIN.") + ext),
                                     dir.File(std::string("TARVOLIN.") + ext));
        }
        platform::FaultEnv faults(&nosync_);
        if (c.power) faults.TrackPowerCut();
        faults.Arm(platform::FaultEnv::Fault::kCrash, n);
        (void)run(&faults, dir);
        std::optional<uint32_t> keep = c.keep;
        if (keep) keep = *keep * 100003u + static_cast<uint32_t>(n);
        EXPECT_TRUE(faults.PowerCut(keep).ok());
        if (!faults.fired()) break;
        ++points;
        const std::string where = std::string(c.what) + " at " + std::to_string(n);
        const bool sav = std::filesystem::exists(dir.File("TARVOLIN.SAV"));
        const bool dat = std::filesystem::exists(dir.File("TARVOLIN.DAT"));
        if (sav && dat) {
          // The new data file took its place before the cut: it is whole, and the save file, the
          // old data file, is whole too until it goes.
          EXPECT_EQ(Records(dir, test_support::kRecordLength, where), after) << where;
          EXPECT_EQ(SlotsInUse(dir.File("TARVOLIN.SAV"), old_length), before) << where;
          std::filesystem::remove(dir.File("TARVOLIN.SAV"));
        } else if (sav) {
          // Cut before the new data file was in place: the run starts over from the save file.
          IsamStatus s = run(&nosync_, dir);
          EXPECT_TRUE(s.ok()) << where << ": run again " << s.code();
        } else if (reorganize) {
          // The data file in place is the old one whole (run again), or the new one.
          std::unique_ptr<platform::File> f;
          uint8_t header[kDataHeaderSize];
          size_t got = 0;
          EXPECT_TRUE(nosync_.OpenFile(dir.File("TARVOLIN.DAT"), platform::OpenMode::kRead, &f).ok());
          EXPECT_TRUE(f && f->Read(0, header, sizeof header, &got).ok() && got == sizeof header);
          if (Get32(header + 12) == kOldLength) {
            EXPECT_EQ(Records(dir, kOldLength, where + ", old files"), before) << where;
            IsamStatus s = run(&nosync_, dir);
            EXPECT_TRUE(s.ok()) << where << ": run again " << s.code();
          }
        }
        EXPECT_EQ(Records(dir, test_support::kRecordLength, where), after) << where;
        if (HasFailure()) return points;
      }
    }
    return points;
  }

  // A kill, a power cut keeping nothing unsynced, and two fifths as many seeded power cuts as the
  // save-mode loops take (a rebuild has fewer cut points, each dearer).
  std::vector<Cut> Cuts() const {
    std::vector<Cut> cuts = {{"kill", false, std::nullopt}, {"power cut", true, std::nullopt}};
    for (uint32_t seed = 1; seed <= std::max(1u, CutSeeds() * 2 / 5); ++seed) {
      cuts.push_back({"power cut keeping a part", true, 7000 + seed});
    }
    return cuts;
  }

  test_support::NoSyncEnv nosync_{platform::Env::Default()};
  TempDir base_;
  TempDir old_base_;
};

TEST_F(RestructureCutTest, ACutRebuildLeavesTheOldFilesOrTheNewOnesWhole) {
  const int points = Loop(false, Cuts());
  std::printf("%d cut points\n", points);
  EXPECT_GT(points, 20 * static_cast<int>(Cuts().size()));
}

TEST_F(RestructureCutTest, ACutReorganizationLeavesTheOldFilesOrTheNewOnesWhole) {
  const int points = Loop(true, Cuts());
  std::printf("%d cut points\n", points);
  EXPECT_GT(points, 20 * static_cast<int>(Cuts().size()));
}

TEST_F(CrashTest, AFailedWriteIsUndoneInPlace) {
  for (bool save_mode : {true, false}) {
    for (uint64_t n = 1; n < 400; n += save_mode ? 7 : 1) {
      TempDir dir;
      Restore(dir);
      platform::FaultEnv faults(&nosync_);
      std::unique_ptr<Store> store;
      ASSERT_TRUE(Store::Init(&faults, 0, 1 << 20, &store).ok());
      std::unique_ptr<Fileblock> fb;
      ASSERT_TRUE(store->OpenFileblock(dir.File("TARVOLIN"), TestOptions(save_mode), &fb).ok());
      faults.Arm(platform::FaultEnv::Fault::kFailOnce, n);
      Content done, with_next;
      int completed = Run(fb.get(), &done, &with_next);
      if (!faults.fired()) break;
      if (completed == static_cast<int>(workload_.size())) continue;  // a later sync failed
      // The failed operation left no trace, and the fileblock still works.
      VerifyReport report;
      ASSERT_TRUE(fb->Verify(&report).ok());
      ASSERT_TRUE(report.sound) << save_mode << " " << n << ": " << report.problems[0];
      ASSERT_TRUE(ReadContent(fb.get()) == done) << save_mode << " " << n;
      int32_t ref = 0;
      ASSERT_TRUE(fb->AddRecord(MakeRecord({"AFTER"}), &ref).ok()) << n;
      ASSERT_TRUE(fb->Verify(&report).ok());
      ASSERT_TRUE(report.sound) << n;
      if (!save_mode) {
        // A clean close after the failure leaves files a later open accepts as they are.
        ASSERT_TRUE(fb->Close().ok());
        fb.reset();
        ASSERT_TRUE(store->OpenFileblock(dir.File("TARVOLIN"), TestOptions(false), &fb).ok());
        ASSERT_TRUE(fb->Verify(&report).ok());
        ASSERT_TRUE(report.sound) << n;
      }
    }
  }
}

}  // namespace
}  // namespace isam
