// B-tree insertion, deletion and cursor stepping over the pager's pages.
#include "catalog/isam/btree.h"

#include "catalog/isam/errors.h"

namespace isam {
namespace {

constexpr size_t kMinItems = kPageSize / 2;  // 31

// First item position whose entry is >= (key, ref).
int LowerBound(const Page& page, const Key& key, int32_t ref) {
  int lo = 0;
  int hi = static_cast<int>(page.items.size());
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    const Item& it = page.items[mid];
    if (CompareEntries(it.key, it.ref, key, ref) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool SameEntry(const Item& it, const Key& key, int32_t ref) {
  return it.ref == ref && it.key == key;
}

// Child c of a page: 0 is LeftChild, c > 0 the RightChild of item c - 1.
int32_t Child(const Page& page, int c) {
  return c == 0 ? page.left_child : page.items[c - 1].right_child;
}

}  // namespace

int BtreeInsert(Pager* pager, int k, const Key& key, int32_t ref) {
  const KeyHeader& h = pager->key_header(k);
  const bool unique = h.allow_duplicates == 0;
  if (h.root_page == 0) {
    int32_t p = 0;
    Page* page = nullptr;
    int rc = pager->AllocatePage(k, &p, &page);
    if (rc != 0) return rc;
    page->left_child = 0;
    page->items.assign(1, Item{ref, 0, key});
    KeyHeader* mh = pager->MutableKeyHeader(k);
    mh->root_page = p;
    ++mh->entry_count;
    return 0;
  }
  std::vector<std::pair<int32_t, int>> path;
  int32_t p = h.root_page;
  int pos = 0;
  for (int depth = 0;; ++depth) {
    if (depth > 64) return kErrConsistency;
    const Page* page = nullptr;
    int rc = pager->GetPage(k, p, &page);
    if (rc != 0) return rc;
    pos = LowerBound(*page, key, ref);
    const int n = static_cast<int>(page->items.size());
    if (pos < n && SameEntry(page->items[pos], key, ref)) return kErrDuplicateKey;
    if (unique && ((pos < n && page->items[pos].key == key) ||
                   (pos > 0 && page->items[pos - 1].key == key))) {
      return kErrDuplicateKey;
    }
    if (page->leaf()) break;
    path.emplace_back(p, pos);
    p = Child(*page, pos);
  }
  Item carry{ref, 0, key};
  int32_t target = p;
  while (true) {
    Page* node = nullptr;
    int rc = pager->MutablePage(k, target, &node);
    if (rc != 0) return rc;
    node->items.insert(node->items.begin() + pos, carry);
    if (node->items.size() <= static_cast<size_t>(kPageSize)) break;
    int32_t rp = 0;
    Page* right = nullptr;
    if ((rc = pager->AllocatePage(k, &rp, &right)) != 0) return rc;
    Item median = node->items[kMinItems];
    right->left_child = median.right_child;
    right->items.assign(node->items.begin() + kMinItems + 1, node->items.end());
    node->items.resize(kMinItems);
    median.right_child = rp;
    carry = median;
    if (path.empty()) {
      int32_t np = 0;
      Page* root = nullptr;
      if ((rc = pager->AllocatePage(k, &np, &root)) != 0) return rc;
      root->left_child = target;
      root->items.assign(1, carry);
      pager->MutableKeyHeader(k)->root_page = np;
      break;
    }
    target = path.back().first;
    pos = path.back().second;
    path.pop_back();
  }
  ++pager->MutableKeyHeader(k)->entry_count;
  return 0;
}

int BtreeDelete(Pager* pager, int k, const Key& key, int32_t ref) {
  std::vector<std::pair<int32_t, int>> path;
  int32_t p = pager->key_header(k).root_page;
  if (p == 0) return kErrKeyNotFound;
  const Page* page = nullptr;
  int pos = 0;
  for (int depth = 0;; ++depth) {
    if (depth > 64) return kErrConsistency;
    int rc = pager->GetPage(k, p, &page);
    if (rc != 0) return rc;
    pos = LowerBound(*page, key, ref);
    if (pos < static_cast<int>(page->items.size()) && SameEntry(page->items[pos], key, ref)) break;
    if (page->leaf()) return kErrKeyNotFound;
    path.emplace_back(p, pos);
    p = Child(*page, pos);
  }
  int32_t cur = p;
  Page* node = nullptr;
  int rc = 0;
  if (!page->leaf()) {
    // Replace the entry with its predecessor, the last entry of the leaf left of it.
    path.emplace_back(p, pos);
    int32_t q = Child(*page, pos);
    const Page* qp = nullptr;
    while (true) {
      if ((rc = pager->GetPage(k, q, &qp)) != 0) return rc;
      if (qp->leaf()) break;
      int n = static_cast<int>(qp->items.size());
      path.emplace_back(q, n);
      q = Child(*qp, n);
    }
    Page* leaf = nullptr;
    if ((rc = pager->MutablePage(k, q, &leaf)) != 0) return rc;
    Item pred = leaf->items.back();
    leaf->items.pop_back();
    Page* inner = nullptr;
    if ((rc = pager->MutablePage(k, p, &inner)) != 0) return rc;
    inner->items[pos].ref = pred.ref;
    inner->items[pos].key = pred.key;
    cur = q;
    node = leaf;
  } else {
    if ((rc = pager->MutablePage(k, p, &node)) != 0) return rc;
    node->items.erase(node->items.begin() + pos);
  }
  while (true) {
    if (path.empty()) {
      if (node->items.empty()) {
        int32_t new_root = node->leaf() ? 0 : node->left_child;
        if ((rc = pager->FreePage(k, cur)) != 0) return rc;
        pager->MutableKeyHeader(k)->root_page = new_root;
      }
      break;
    }
    if (node->items.size() >= kMinItems) break;
    auto [par, c] = path.back();
    path.pop_back();
    Page* parent = nullptr;
    if ((rc = pager->MutablePage(k, par, &parent)) != 0) return rc;
    const int pn = static_cast<int>(parent->items.size());
    Page* left = nullptr;
    Page* right = nullptr;
    if (c > 0) {
      if ((rc = pager->MutablePage(k, Child(*parent, c - 1), &left)) != 0) return rc;
      if (left->items.size() > kMinItems) {
        Item& sep = parent->items[c - 1];
        node->items.insert(node->items.begin(), Item{sep.ref, node->left_child, sep.key});
        Item last = left->items.back();
        left->items.pop_back();
        node->left_child = last.right_child;
        sep.ref = last.ref;
        sep.key = last.key;
        break;
      }
    }
    if (c < pn) {
      if ((rc = pager->MutablePage(k, Child(*parent, c + 1), &right)) != 0) return rc;
      if (right->items.size() > kMinItems) {
        Item& sep = parent->items[c];
        node->items.push_back(Item{sep.ref, right->left_child, sep.key});
        Item first = right->items.front();
        right->items.erase(right->items.begin());
        right->left_child = first.right_child;
        sep.ref = first.ref;
        sep.key = first.key;
        break;
      }
    }
    if (left != nullptr) {
      const Item& sep = parent->items[c - 1];
      left->items.push_back(Item{sep.ref, node->left_child, sep.key});
      left->items.insert(left->items.end(), node->items.begin(), node->items.end());
      parent->items.erase(parent->items.begin() + (c - 1));
      if ((rc = pager->FreePage(k, cur)) != 0) return rc;
    } else if (right != nullptr) {
      int32_t rp = Child(*parent, c + 1);
      const Item& sep = parent->items[c];
      node->items.push_back(Item{sep.ref, right->left_child, sep.key});
      node->items.insert(node->items.end(), right->items.begin(), right->items.end());
      parent->items.erase(parent->items.begin() + c);
      if ((rc = pager->FreePage(k, rp)) != 0) return rc;
    } else {
      return kErrConsistency;
    }
    cur = par;
    node = parent;
  }
  --pager->MutableKeyHeader(k)->entry_count;
  return 0;
}

// --- cursor ----------------------------------------------------------------------------------------

int Cursor::LoadCurrent(Pager* pager, int k) {
  const Page* page = nullptr;
  int rc = pager->GetPage(k, path_.back().first, &page);
  if (rc != 0) return rc;
  const Item& it = page->items[path_.back().second];
  key_ = it.key;
  ref_ = it.ref;
  state_ = State::kAt;
  version_ = pager->version(k);
  leaf_ = page->leaf() ? page : nullptr;
  evictions_ = pager->evictions();
  return 0;
}

int Cursor::DescendEdge(Pager* pager, int k, int32_t p, bool leftmost) {
  for (int depth = 0;; ++depth) {
    if (depth > 64) return kErrConsistency;
    const Page* page = nullptr;
    int rc = pager->GetPage(k, p, &page);
    if (rc != 0) return rc;
    const int n = static_cast<int>(page->items.size());
    if (page->leaf()) {
      path_.emplace_back(p, leftmost ? 0 : n - 1);
      return 0;
    }
    int c = leftmost ? 0 : n;
    path_.emplace_back(p, c);
    p = Child(*page, c);
  }
}

int Cursor::StepForward(Pager* pager, int k) {
  auto [p, i] = path_.back();
  const Page* page = nullptr;
  int rc = pager->GetPage(k, p, &page);
  if (rc != 0) return rc;
  if (!page->leaf()) {
    path_.back().second = i + 1;
    if ((rc = DescendEdge(pager, k, Child(*page, i + 1), true)) != 0) return rc;
    return LoadCurrent(pager, k);
  }
  if (i + 1 < static_cast<int>(page->items.size())) {
    path_.back().second = i + 1;
    return LoadCurrent(pager, k);
  }
  path_.pop_back();
  while (!path_.empty()) {
    auto [q, c] = path_.back();
    if ((rc = pager->GetPage(k, q, &page)) != 0) return rc;
    if (c < static_cast<int>(page->items.size())) return LoadCurrent(pager, k);
    path_.pop_back();
  }
  Reset();
  return kErrNoLargerKey;
}

int Cursor::StepBackward(Pager* pager, int k) {
  auto [p, i] = path_.back();
  const Page* page = nullptr;
  int rc = pager->GetPage(k, p, &page);
  if (rc != 0) return rc;
  if (!page->leaf()) {
    if ((rc = DescendEdge(pager, k, Child(*page, i), false)) != 0) return rc;
    return LoadCurrent(pager, k);
  }
  if (i > 0) {
    path_.back().second = i - 1;
    return LoadCurrent(pager, k);
  }
  path_.pop_back();
  while (!path_.empty()) {
    auto [q, c] = path_.back();
    if (c > 0) {
      path_.back().second = c - 1;
      return LoadCurrent(pager, k);
    }
    path_.pop_back();
  }
  Reset();
  return kErrNoSmallerKey;
}

int Cursor::SeekAtLeast(Pager* pager, int k, const Key& key, int32_t ref) {
  Reset();
  int32_t p = pager->key_header(k).root_page;
  if (p == 0) return kErrNoKeyFound;
  for (int depth = 0;; ++depth) {
    if (depth > 64) return kErrConsistency;
    const Page* page = nullptr;
    int rc = pager->GetPage(k, p, &page);
    if (rc != 0) return rc;
    const int n = static_cast<int>(page->items.size());
    int pos = LowerBound(*page, key, ref);
    if (pos < n && SameEntry(page->items[pos], key, ref)) {
      path_.emplace_back(p, pos);
      return LoadCurrent(pager, k);
    }
    if (page->leaf()) {
      if (pos < n) {
        path_.emplace_back(p, pos);
        return LoadCurrent(pager, k);
      }
      path_.emplace_back(p, n - 1);
      rc = StepForward(pager, k);
      return rc == kErrNoLargerKey ? kErrNoKeyFound : rc;
    }
    path_.emplace_back(p, pos);
    p = Child(*page, pos);
  }
}

int Cursor::SeekAtMost(Pager* pager, int k, const Key& key, int32_t ref) {
  int rc = SeekAtLeast(pager, k, key, ref);
  if (rc == kErrNoKeyFound) return Prev(pager, k);
  if (rc != 0) return rc;
  if (ref_ == ref && key_ == key) return 0;
  return StepBackward(pager, k);
}

int Cursor::Next(Pager* pager, int k) {
  if (state_ == State::kUnset) {
    int32_t root = pager->key_header(k).root_page;
    if (root == 0) return kErrNoLargerKey;
    int rc = DescendEdge(pager, k, root, true);
    return rc != 0 ? rc : LoadCurrent(pager, k);
  }
  if (version_ != pager->version(k)) {
    Key key = key_;
    int32_t ref = ref_;
    int rc = SeekAtLeast(pager, k, key, ref);
    if (rc == kErrNoKeyFound) return kErrNoLargerKey;
    if (rc != 0) return rc;
    if (!(ref_ == ref && key_ == key)) return 0;
  } else if (leaf_ != nullptr && evictions_ == pager->evictions()) {
    int next = path_.back().second + 1;
    if (next < static_cast<int>(leaf_->items.size())) {
      path_.back().second = next;
      key_ = leaf_->items[next].key;
      ref_ = leaf_->items[next].ref;
      return 0;
    }
  }
  return StepForward(pager, k);
}

int Cursor::Prev(Pager* pager, int k) {
  if (state_ == State::kUnset) {
    int32_t root = pager->key_header(k).root_page;
    if (root == 0) return kErrNoSmallerKey;
    int rc = DescendEdge(pager, k, root, false);
    return rc != 0 ? rc : LoadCurrent(pager, k);
  }
  if (version_ != pager->version(k)) {
    Key key = key_;
    int32_t ref = ref_;
    int rc = SeekAtMost(pager, k, key, ref);
    if (rc != 0) return rc;
    if (!(ref_ == ref && key_ == key)) return 0;
  } else if (leaf_ != nullptr && evictions_ == pager->evictions() && path_.back().second > 0) {
    int prev = --path_.back().second;
    key_ = leaf_->items[prev].key;
    ref_ = leaf_->items[prev].ref;
    return 0;
  }
  return StepBackward(pager, k);
}

}  // namespace isam
