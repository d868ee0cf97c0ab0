// An update or delete that finds no memory for the images it compares reports 8108, leaves the
// record as it was and holds no lock. The program's allocation functions are replaced here, so
// that allocations of one size can be made to fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "catalog/isam/fileblock.h"
#include "catalog/isam/test_util.h"

namespace {

size_t failing_size = 0;  // allocations of exactly this many bytes fail; 0 for none

void* Allocate(std::size_t n) {
  if (failing_size != 0 && n == failing_size) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace isam {
namespace {

using test_support::MakeRecord;
using test_support::TempDir;
using test_support::TestSpec;

TEST(CompareBufferTest, NoMemoryForTheComparedImagesIs8108WithNothingChangedOrLocked) {
  TempDir dir;
  std::unique_ptr<Store> store;
  ASSERT_TRUE(Store::Init(platform::Env::Default(), 2, 1 << 20, &store).ok());
  ASSERT_TRUE(store->CreateFileblock(dir.File("TARVOLIN"), TestSpec()).ok());
  OpenOptions options = test_support::TestOptions(true);
  options.network = true;
  std::unique_ptr<Fileblock> mine, other;
  ASSERT_TRUE(store->OpenFileblock(dir.File("TARVOLIN"), options, &mine).ok());
  ASSERT_TRUE(store->OpenFileblock(dir.File("TARVOLIN"), options, &other).ok());
  const Record first = MakeRecord({"A.RIF", "first"});
  int32_t ref = 0;
  ASSERT_TRUE(mine->AddRecord(first, &ref).ok());
  Record as_read;
  ASSERT_TRUE(mine->ReadRecord(ref, &as_read).ok());
  const Record changed = MakeRecord({"A.RIF", "changed"});

  failing_size = as_read.size();
  IsamStatus update = mine->UpdateRecord(ref, as_read, changed);
  IsamStatus deleted = mine->DeleteRecord(ref, as_read);
  failing_size = 0;
  EXPECT_EQ(update.code(), kErrNoCompareBuffer);
  EXPECT_EQ(deleted.code(), kErrNoCompareBuffer);
  Record stored;
  ASSERT_TRUE(other->ReadRecord(ref, &stored).ok());
  EXPECT_EQ(stored, as_read);
  // No lock was left behind: the other station changes the record at once.
  EXPECT_TRUE(other->UpdateRecord(ref, as_read, changed).ok());
  EXPECT_TRUE(mine->Close().ok());
  EXPECT_TRUE(other->Close().ok());
}

}  // namespace
}  // namespace isam
