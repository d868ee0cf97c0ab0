// Random adds, updates and deletes checked step by step against an in-memory model of every index.
// TARVOLIN_MODEL_STEPS sets the number of operations (default 10000; soak.sh runs 100000).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "catalog/isam/fileblock.h"
#include "catalog/isam/test_util.h"

namespace isam {
namespace {

using test_support::MakeRecord;
using test_support::TempDir;
using test_support::TestOptions;
using test_support::TestSpec;
using Entry = std::pair<std::string, int32_t>;

// Mirrors the fileblock: every live record by its reference and, for each index k from 1 up, a
// sorted set of (truncated key, ref) pairs; slot 0 of index_ stays empty so set numbers match
// index numbers.
class Model {
 public:
  // key_lens[0] is only a placeholder; index_ gets one set per entry of key_lens, so index(k) and
  // key_lens_[k] line up for k from 1 to the key count.
  explicit Model(const std::vector<int>& key_lens) : key_lens_(key_lens), index_(key_lens.size()) {}

  // Assumes ref is not in the model yet: an update must Erase first, or the old record's pairs
  // would stay in the sets while records_[ref] is overwritten.
  void Put(int32_t ref, const Record& rec) {
    records_[ref] = rec;
    for (size_t k = 1; k < index_.size(); ++k) index_[k].insert({KeyOf(rec, k), ref});
  }
  // Uses the stored record to rebuild the exact pairs to remove, so it must run before records_
  // loses the entry; at() throws for an unknown ref.
  void Erase(int32_t ref) {
    const Record& rec = records_.at(ref);
    for (size_t k = 1; k < index_.size(); ++k) index_[k].erase({KeyOf(rec, k), ref});
    records_.erase(ref);
  }
  // Cuts the test key to the index's key length, so records whose keys agree on those bytes tie
  // and the set orders them by ref. For example, with length 2, "ABC" and "ABD" both become "AB".
  std::string KeyOf(const Record& rec, size_t k) const {
    return test_support::TestKey(rec, static_cast<int>(k)).substr(0, key_lens_[k]);
  }
  const std::map<int32_t, Record>& records() const { return records_; }
  const std::set<Entry>& index(int k) const { return index_[k]; }

 private:
  std::vector<int> key_lens_;
  std::map<int32_t, Record> records_;
  std::vector<std::set<Entry>> index_;
};

// One draw in four gives a "U" value that rarely repeats. The others come from a fixed pool of
// empty, case-differing, high-byte, long and heavily shared values, so indexes get many duplicate
// and edge-case keys.
std::string RandomField(std::mt19937& rng) {
  static const std::vector<std::string> kPool = [] {
    std::vector<std::string> pool = {"", "A", "a", "AB", "\x80\x81", "\xff", std::string(40, 'Z')};
    // 101 is prime and 37 is not a multiple of it, so i * 37 % 101 gives 60 different numbers in a
    // scrambled order.
    for (int i = 0; i < 60; ++i) pool.push_back("K" + std::to_string(i * 37 % 101));
    // Values of 28 to 32 'M's followed by a digit, so any key length shorter than the run
    // truncates them to equal keys.
    for (int i = 0; i < 10; ++i) pool.push_back(std::string(28 + i % 5, 'M') + std::to_string(i));
    return pool;
  }();
  if (rng() % 4 == 0) return "U" + std::to_string(rng() % 100000);
  return kPool[rng() % kPool.size()];
}

Record RandomRecord(std::mt19937& rng) {
  std::vector<std::string> fields;
  for (int k = 0; k < test_support::kFields; ++k) fields.push_back(RandomField(rng));
  return MakeRecord(fields);
}

TEST(ModelTest, RandomOperationsMatchTheModel) {
  // atol gives 0 for a value that is not a number, which runs no random steps but still runs the
  // final checks.
  long steps = 10000;
  if (const char* env = std::getenv("TARVOLIN_MODEL_STEPS")) steps = std::atol(env);
  TempDir dir;
  const std::string name = dir.File("MODEL");
  std::unique_ptr<Store> store;
  // A page buffer far smaller than the trees, so pages are written back and read again all along.
  ASSERT_TRUE(Store::Init(platform::Env::Default(), 0, 256 << 10, &store).ok());
  ASSERT_TRUE(store->CreateFileblock(name, TestSpec()).ok());
  std::unique_ptr<Fileblock> fb;
  ASSERT_TRUE(store->OpenFileblock(name, TestOptions(false), &fb).ok());
  // A placeholder at position 0, so key_lens[k] is the length of index k.
  std::vector<int> key_lens = {0};
  for (int k = 1; k <= fb->key_count(); ++k) key_lens.push_back(fb->key_len(k));
  Model model(key_lens);
  // A fixed seed, so the step number in a failure message reproduces the same run.
  std::mt19937 rng(20261212);
  std::vector<int32_t> live;

  for (long step = 0; step < steps; ++step) {
    int op = static_cast<int>(rng() % 10);
    // Adds whenever nothing is live or fewer than 50 records are live, and half the time while
    // fewer than 3000 are live. Otherwise it updates (op 5 to 7) or deletes (op 8 or 9). For
    // example, with 3000 live and op 3 it updates.
    if (live.empty() || (op < 5 && live.size() < 3000) || live.size() < 50) {
      Record rec = RandomRecord(rng);
      int32_t ref = 0;
      ASSERT_TRUE(fb->AddRecord(rec, &ref).ok()) << step;
      model.Put(ref, rec);
      live.push_back(ref);
    } else if (op < 8) {
      int32_t ref = live[rng() % live.size()];
      // A copy of the model's image, which is also what the fileblock is given as the current
      // record to compare.
      Record next = model.records().at(ref);
      // Change one or two fields, sometimes nothing.
      for (int i = static_cast<int>(rng() % 3); i > 0; --i) {
        std::vector<std::string> fields;
        for (int k = 1; k <= test_support::kFields; ++k) {
          fields.push_back(test_support::Field(next, k));
        }
        // fields[0] holds field 1, so any of the kFields fields can be replaced.
        fields[rng() % fields.size()] = RandomField(rng);
        next = MakeRecord(fields);
      }
      // The old image comes from the model, so a mismatch with the stored record would fail the
      // update.
      ASSERT_TRUE(fb->UpdateRecord(ref, model.records().at(ref), next).ok()) << step;
      // Erase before Put moves the index pairs from the old keys to the new ones.
      model.Erase(ref);
      model.Put(ref, next);
    } else {
      size_t at = rng() % live.size();
      int32_t ref = live[at];
      ASSERT_TRUE(fb->DeleteRecord(ref, model.records().at(ref)).ok()) << step;
      model.Erase(ref);
      // Swap-and-pop removes in constant time; the order of live does not matter because picks are
      // random.
      live[at] = live.back();
      live.pop_back();
    }
    ASSERT_EQ(fb->UsedRecords(), static_cast<int32_t>(model.records().size()));

    // A search and a few steps either way on a random index.
    int k = 1 + static_cast<int>(rng() % fb->key_count());
    const std::set<Entry>& want = model.index(k);
    // A probe of 0 to 2 characters, often empty, so searches land on many different positions,
    // including the first entry.
    std::string probe = RandomField(rng).substr(0, rng() % 3);
    std::string key;
    int32_t ref = 0;
    // INT32_MIN as the ref makes lower_bound return the first pair whose key is at least the
    // truncated probe, whatever its ref. That pair is what SearchKey must report.
    auto it = want.lower_bound({probe.substr(0, key_lens[k]), INT32_MIN});
    IsamStatus s = fb->SearchKey(k, probe, &key, &ref);
    // When no key is large enough the search must report no key found, and the stepping is skipped
    // for this step.
    if (it == want.end()) {
      ASSERT_EQ(s.code(), kErrNoKeyFound) << step;
      continue;
    }
    ASSERT_TRUE(s.ok()) << step;
    ASSERT_EQ(Entry(key, ref), *it) << step;
    bool forward = rng() % 2 == 0;
    for (int i = 0; i < 3; ++i) {
      if (forward) {
        ++it;
        s = fb->NextKey(k, &key, &ref);
        // Past the last pair the fileblock reports no larger key, and the next NextKey starts
        // again at the first pair.
        if (it == want.end()) {
          ASSERT_EQ(s.code(), kErrNoLargerKey) << step;
          ASSERT_TRUE(fb->NextKey(k, &key, &ref).ok());  // wraps to the first entry
          ASSERT_EQ(Entry(key, ref), *want.begin()) << step;
          break;
        }
      } else {
        // Checked before --it because the set's begin cannot be decremented. At the start PrevKey
        // reports no smaller key, then wraps to the last pair.
        if (it == want.begin()) {
          ASSERT_EQ(fb->PrevKey(k, &key, &ref).code(), kErrNoSmallerKey) << step;
          ASSERT_TRUE(fb->PrevKey(k, &key, &ref).ok());  // wraps to the last entry
          ASSERT_EQ(Entry(key, ref), *want.rbegin()) << step;
          break;
        }
        --it;
        s = fb->PrevKey(k, &key, &ref);
      }
      ASSERT_TRUE(s.ok()) << step;
      ASSERT_EQ(Entry(key, ref), *it) << step;
    }
  }
  // Whole walks of every index, then the full check, then the same after reopening.
  for (int k = 1; k <= fb->key_count(); ++k) {
    std::vector<Entry> got;
    std::string key;
    int32_t ref = 0;
    // Stops at the first status that is not ok, which is the no-larger-key report at the end, so
    // the wrap back to the first entry is never followed.
    for (IsamStatus s = fb->SearchKey(k, "", &key, &ref); s.ok(); s = fb->NextKey(k, &key, &ref)) {
      got.emplace_back(key, ref);
    }
    ASSERT_EQ(got, std::vector<Entry>(model.index(k).begin(), model.index(k).end())) << k;
  }
  VerifyReport report;
  ASSERT_TRUE(fb->Verify(&report).ok());
  // The streamed message is evaluated only on failure, so problems[0] is read only when the report
  // is unsound.
  EXPECT_TRUE(report.sound) << report.problems[0];
  ASSERT_TRUE(fb->Close().ok());
  // Reopens into the same fb through the store, with every cached state gone, so the on-disk files
  // alone must match the model.
  ASSERT_TRUE(store->OpenFileblock(name, TestOptions(false), &fb).ok());
  ASSERT_TRUE(fb->Verify(&report).ok());
  EXPECT_TRUE(report.sound);
  EXPECT_EQ(report.records, static_cast<int32_t>(model.records().size()));
  for (const auto& [ref, rec] : model.records()) {
    Record got;
    ASSERT_TRUE(fb->ReadRecord(ref, &got).ok());
    ASSERT_EQ(got, rec) << ref;
  }
}

}  // namespace
}  // namespace isam
