// Crash safety in save mode: a mixed workload is cut at every write-side call in turn; reopening
// (which replays the journal) must give a sound fileblock holding exactly the operations that had
// completed, the interrupted one wholly or not at all. A single failed write must be undone in
// place, leaving the fileblock usable.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "catalog/isam/fileblock.h"
#include "catalog/isam/test_util.h"
#include "platform/fault_env.h"

namespace isam {
namespace {

using testing::MakeRecord;
using testing::TempDir;
using testing::TestOptions;
using testing::TestSpec;
using Content = std::map<int32_t, Record>;

struct Op {
  enum Kind { kAdd, kUpdate, kDelete } kind;
  int32_t ref;  // update/delete target
  Record record;
};

// Applies op to the expected content; the add takes the ref the store gave.
void Apply(const Op& op, int32_t added_ref, Content* c) {
  switch (op.kind) {
    case Op::kAdd: (*c)[added_ref] = op.record; break;
    case Op::kUpdate: (*c)[op.ref] = op.record; break;
    case Op::kDelete: c->erase(op.ref); break;
  }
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
          op = {Op::kAdd, 0, MakeRecord({"N" + std::to_string(i), "L", "New"})};
          break;
        case 1:
          op = {Op::kUpdate, 41 + i, MakeRecord({"U" + std::to_string(i), "L3", "Upd"})};
          break;
        default:
          op = {Op::kDelete, 60 + 2 * i, {}};
          break;
      }
      workload_.push_back(op);
    }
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
      int32_t ref = 0;
      IsamStatus s;
      if (op.kind == Op::kAdd) {
        s = fb->AddRecord(op.record, &ref);
        // The slot an add takes is the first free one, or the next new one.
        if (!s.ok()) {
          ref = fb->data_header().first_free != -1 ? fb->data_header().first_free
                                                   : fb->data_header().slot_count + 1;
        }
      } else if (op.kind == Op::kUpdate) {
        s = fb->UpdateRecord(op.ref, done->at(op.ref), op.record);
      } else {
        s = fb->DeleteRecord(op.ref, done->at(op.ref));
      }
      if (!s.ok()) {
        *with_next = *done;
        Apply(op, ref, with_next);
        return static_cast<int>(i);
      }
      Apply(op, ref, done);
    }
    *with_next = *done;
    return static_cast<int>(workload_.size());
  }

  testing::NoSyncEnv nosync_{platform::Env::Default()};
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
    ASSERT_TRUE(got == done || got == with_next)
        << "crash at " << n << " after " << completed << " operations";
  }
  EXPECT_GT(points, 100);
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
