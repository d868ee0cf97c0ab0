// The check of a whole fileblock: headers, free chains and every index against the records.
#include <algorithm>
#include <climits>
#include <set>

#include "catalog/isam/fileblock.h"

namespace isam {
namespace {

// Collects findings into one VerifyReport and walks index trees and free-page chains through the
// pager; one Verifier serves every index of a single Verify call.
class Verifier {
 public:
  Verifier(Pager* pager, VerifyReport* report) : pager_(pager), report_(report) {}

  // Every call marks the report unsound, but texts past the twentieth are dropped, so the first
  // call always leaves problems non-empty.
  void Problem(const std::string& text) {
    report_->sound = false;
    if (report_->problems.size() < 20) report_->problems.push_back(text);
  }

  // Walks the tree of index k, checking order and page shape; appends entries in order.
  void WalkTree(int k, std::vector<std::pair<Key, int32_t>>* out, std::set<int32_t>* pages) {
    int32_t root = pager_->key_header(k).root_page;
    // A root of 0 means an empty tree, with no entries and no pages.
    if (root == 0) return;
    Walk(k, root, 0, out, pages);
  }

  // Follows index k's free-page chain from first_free to kNoLink and returns how many distinct
  // pages it reached; it stops at the first link outside 1..page_count, seen before, or already
  // used by the tree, so a cycle cannot loop forever.
  int32_t WalkFreePages(int k, const std::set<int32_t>& tree_pages) {
    const KeyHeader& h = pager_->key_header(k);
    std::set<int32_t> seen;
    int32_t p = h.first_free;
    while (p != kNoLink) {
      if (p < 1 || p > h.page_count || seen.count(p) || tree_pages.count(p)) {
        Problem("index " + std::to_string(k) + ": bad free page link " + std::to_string(p));
        break;
      }
      seen.insert(p);
      int32_t link = 0;
      if (!pager_->ReadFreeLink(k, p, &link)) {
        Problem("index " + std::to_string(k) + ": unreadable free page " + std::to_string(p));
        break;
      }
      p = link;
    }
    // Pages reached before a stop are still counted, so a broken chain usually also trips the
    // FreeCount check in Verify.
    return static_cast<int32_t>(seen.size());
  }

 private:
  // Recursive in-order walk: for items i0..in it visits left_child, i0, items[0].right_child, i1
  // and so on, so entries land in out in tree order.
  void Walk(int k, int32_t p, int depth, std::vector<std::pair<Key, int32_t>>* out,
            std::set<int32_t>* pages) {
    const std::string where = "index " + std::to_string(k) + " page " + std::to_string(p);
    // A page seen before, or a depth above 64, is taken as a loop in the child links, and that
    // branch is not entered again.
    if (depth > 64 || pages->count(p)) {
      Problem(where + ": page reached twice");
      return;
    }
    pages->insert(p);
    const Page* page = nullptr;
    if (pager_->GetPage(k, p, &page) != 0) {
      Problem(where + ": unreadable page");
      return;
    }
    // The page is copied and the read ended before recursing, so the children's GetPage calls
    // never run while this page is still held.
    const Page copy = *page;
    pager_->EndRead();
    for (size_t i = 0; i <= copy.items.size(); ++i) {
      int32_t child = i == 0 ? copy.left_child : copy.items[i - 1].right_child;
      // Leaf pages skip the child links; an inner page with a zero child is reported but its items
      // are still collected.
      if (!copy.leaf()) {
        if (child == 0) {
          Problem(where + ": missing child");
        } else {
          Walk(k, child, depth + 1, out, pages);
        }
      }
      if (i < copy.items.size()) {
        const Item& it = copy.items[i];
        // Compared with the last entry collected anywhere in the tree, not just on this page, so
        // order across page boundaries is checked too; equal entries count as out of order.
        if (!out->empty() &&
            CompareEntries(out->back().first, out->back().second, it.key, it.ref) >= 0) {
          Problem(where + ": entries out of order");
        }
        out->emplace_back(it.key, it.ref);
      }
    }
  }

  Pager* pager_;
  VerifyReport* report_;
};

}  // namespace

// Damage goes into the report, and a non-Ok status only means the check could not start;
// options_.build_key is required because the expected entries come from KeyOf.
IsamStatus Fileblock::Verify(VerifyReport* report) {
  *report = VerifyReport{};
  int rc = Precheck(false);
  if (rc == 0 && !options_.build_key) rc = kErrBuildKey;
  if (rc == 0) rc = BeginRead();
  if (rc != 0) return IsamStatus(rc);
  Verifier v(pager_.get(), report);
  const DataHeader& dh = pager_->data_header();
  if (dh.open_flag != 0) v.Problem("data header: OpenFlag set");
  // The file holds exactly the slots the header counts; the free chain stays among them.
  uint64_t dat_size = 0;
  int32_t slots_in_file = 0;
  if (!pager_->DataFileSize(&dat_size)) {
    v.Problem("data file: length unreadable");
  } else {
    // The first record_length bytes are not a slot: 1100 bytes with record_length 100 give 11,
    // minus one, so 10 slots; 1150 bytes also give 10 slots but fail the remainder test.
    const uint64_t slots = dat_size / static_cast<uint64_t>(dh.record_length);
    slots_in_file = static_cast<int32_t>(std::min<uint64_t>(slots, INT32_MAX) - (slots > 0));
    if (slots_in_file != dh.slot_count || dat_size % dh.record_length != 0) {
      v.Problem("data file: header counts " + std::to_string(dh.slot_count) +
                " slots but the file is " + std::to_string(dat_size) + " bytes long");
    }
  }
  // The free chain may only name slots that both the header and the file contain.
  const int32_t last_slot = std::min(dh.slot_count, slots_in_file);
  std::set<int32_t> free_slots;
  Record rec;
  for (int32_t n = dh.first_free; n != kNoLink;) {
    if (n < 1 || n > last_slot || free_slots.count(n)) {
      v.Problem("data file: bad free slot link " + std::to_string(n));
      break;
    }
    free_slots.insert(n);
    if (pager_->ReadSlot(n, &rec) != 0) {
      v.Problem("data file: unreadable slot " + std::to_string(n));
      break;
    }
    // A free slot's first four bytes link to the next free slot.
    n = Get32(rec.data());
  }
  if (static_cast<int32_t>(free_slots.size()) != dh.free_count) {
    v.Problem("data header: FreeCount " + std::to_string(dh.free_count) + " but " +
              std::to_string(free_slots.size()) + " free slots chained");
  }
  // Expected entries from the records in use.
  std::vector<std::vector<std::pair<Key, int32_t>>> expected(key_count() + 1);
  // In-use slots are those off the free chain; their first four bytes must be 0, so a slot that is
  // neither is reported and skipped.
  for (int32_t n = 1; n <= dh.slot_count; ++n) {
    if (free_slots.count(n)) continue;
    if (pager_->ReadSlot(n, &rec) != 0) {
      v.Problem("data file: unreadable slot " + std::to_string(n));
      continue;
    }
    if (Get32(rec.data()) != 0) {
      v.Problem("data file: slot " + std::to_string(n) + " neither in use nor chained");
      continue;
    }
    ++report->records;
    if (options_.check_record) {
      std::string problem = options_.check_record(rec);
      if (!problem.empty()) v.Problem("data file: slot " + std::to_string(n) + ": " + problem);
    }
    // Only keys that Indexed accepts are expected in index k; expected[0] stays unused, like
    // entries[0].
    for (int k = 1; k <= key_count(); ++k) {
      Key key = KeyOf(rec, k);
      if (Indexed(key)) expected[k].emplace_back(key, n);
    }
  }
  report->free_slots = static_cast<int32_t>(free_slots.size());
  report->entries.assign(key_count() + 1, 0);
  for (int k = 1; k <= key_count(); ++k) {
    const std::string name = "index " + std::to_string(k);
    std::vector<std::pair<Key, int32_t>> found;
    std::set<int32_t> pages;
    v.WalkTree(k, &found, &pages);
    const KeyHeader& h = pager_->key_header(k);
    report->entries[k] = static_cast<int32_t>(found.size());
    if (static_cast<int32_t>(found.size()) != h.entry_count) {
      v.Problem(name + ": EntryCount " + std::to_string(h.entry_count) + " but " +
                std::to_string(found.size()) + " entries");
    }
    int32_t free_pages = v.WalkFreePages(k, pages);
    if (free_pages != h.free_count) v.Problem(name + ": FreeCount does not match its chain");
    // Every page the header counts must be either in the tree or on the free chain.
    if (static_cast<int32_t>(pages.size()) + free_pages != h.page_count) {
      v.Problem(name + ": " + std::to_string(h.page_count - free_pages - pages.size()) +
                " pages neither in the tree nor free");
    }
    std::vector<std::pair<Key, int32_t>>& want = expected[k];
    // Sorted with the same CompareEntries that orders the tree, so equal lists mean each index
    // holds exactly the in-use records' keys and slot numbers.
    std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
      return CompareEntries(a.first, a.second, b.first, b.second) < 0;
    });
    bool same = want.size() == found.size();
    for (size_t i = 0; same && i < want.size(); ++i) {
      same = want[i].second == found[i].second && want[i].first == found[i].first;
    }
    if (!same) v.Problem(name + ": entries differ from the records' keys");
  }
  EndRead();
  // Ok even when the report is unsound; callers read report->sound.
  return IsamStatus::Ok();
}

}  // namespace isam
