// The B-tree of one index over the pager's pages: ordered by key, equal keys by Ref, with a
// cursor for stepping through entries. Nodes hold 31 to 62 items (the root 1 to 62); a full node
// splits in two halves around its middle item, an underfull one borrows from a sibling or merges.
// No system calls here: every page comes from the pager.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "catalog/isam/format.h"
#include "catalog/isam/pager.h"

namespace isam {

// Adds (key, ref) to index k. 10230 when the entry exists, or when the index forbids duplicates
// and the key is present. Must run inside a pager operation.
int BtreeInsert(Pager* pager, int k, const Key& key, int32_t ref);
// Removes (key, ref) from index k; 10220 when it is not there. Inside a pager operation.
int BtreeDelete(Pager* pager, int k, const Key& key, int32_t ref);

// A position in one index. It remembers its entry, so it stays meaningful across changes to the
// tree: after a change it finds its place again from the entry it was on.
class Cursor {
 public:
  enum class State { kUnset, kAt };

  // The first entry >= (key, ref). 0, or 10210 when there is none (the cursor is then unset).
  int SeekAtLeast(Pager* pager, int k, const Key& key, int32_t ref);
  // The last entry <= (key, ref). 0, or 10260 when there is none.
  int SeekAtMost(Pager* pager, int k, const Key& key, int32_t ref);
  // The entry after the current one (the first when unset); 10250 past the end, which unsets.
  int Next(Pager* pager, int k);
  // The entry before the current one (the last when unset); 10260 before the start, which unsets.
  int Prev(Pager* pager, int k);
  void Reset() {
    state_ = State::kUnset;
    path_.clear();
    leaf_ = nullptr;
  }

  State state() const { return state_; }
  const Key& key() const { return key_; }
  int32_t ref() const { return ref_; }

 private:
  int DescendEdge(Pager* pager, int k, int32_t page, bool leftmost);
  int StepForward(Pager* pager, int k);
  int StepBackward(Pager* pager, int k);
  int LoadCurrent(Pager* pager, int k);

  // The leaf holding the current entry while it can be trusted (see Pager::evictions), so that
  // stepping within a leaf needs no page lookup.
  const Page* leaf_ = nullptr;
  uint64_t evictions_ = 0;
  State state_ = State::kUnset;
  // (page, position): for the last element the item index, for the others the child index taken.
  std::vector<std::pair<int32_t, int>> path_;
  Key key_;
  int32_t ref_ = 0;
  uint64_t version_ = 0;
};

}  // namespace isam
