// The catalog's browse list.
#include "catalog/browse_list.h"

#include <algorithm>
#include <limits>

#include "catalog/isam/errors.h"
#include "platform/path.h"
#include "ui/boxes.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/toolkit.h"

namespace catalog {
namespace {

// Builds the text and data source of a catalog's browse list and runs it in a window. Column cuts
// or pads text with spaces to exactly width, and LineOf lays out the header and each record in
// fixed columns. IndexBrowseSource walks one index between a low key and a padded high bound,
// holding a read lock across scans that it drops on Rest or after 64 entries, and tracks where the
// store's cursor stands so Place can skip a search. RunBrowseList opens a window at the remembered
// place, hands the source to a ui::Browser, and either makes the chosen record current and returns
// its path or restores the earlier position.
std::string Column(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// " " + column 1 (13) + " " + columns 2-5 (50) each after a space + " " + column 6 (40), cut.
std::string LineOf(const std::string& first, const std::array<std::string, 5>& rest) {
  std::string line = " " + Column(first, 13);
  for (size_t i = 0; i < rest.size(); ++i) line += " " + Column(rest[i], i < 4 ? 50 : 40);
  // The columns add up to 1 + 13 + 4 × 51 + 41 = 259 characters before this cuts or pads the line
  // to kBrowseLineLength.
  line.resize(kBrowseLineLength);
  return line;
}

bool PlaceOnScreen(const BrowseWindowPlace& p) {
  // The remembered place is kept only when every edge is in these ranges, left is left of right,
  // and bottom is at least two rows below top, so top 5 with bottom 6 is refused.
  auto col_ok = [](int c) { return c >= 2 && c <= 79; };
  auto row_ok = [](int r) { return r >= 2 && r <= 24; };
  return col_ok(p.left) && col_ok(p.right) && row_ok(p.top) && row_ok(p.bottom) &&
         p.left < p.right && p.top + 2 <= p.bottom;
}

std::string TrimmedTitle(const std::string& title) {
  // Strips spaces at both ends and wraps the rest in one space each: "  Files " becomes " Files ";
  // an all-blank or empty title gives an empty title.
  size_t first = title.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = title.find_last_not_of(' ');
  return " " + title.substr(first, last - first + 1) + " ";
}

}  // namespace

std::string BrowseHeader() {
  return LineOf("Filename", {"Description #1", "Description #2", "Description #3",
                             "Description #4", "Description #5"});
}

std::string BrowseLine(const CatalogRecord& r) {
  return LineOf(r.filename, {r.descriptions[0], r.descriptions[1], r.descriptions[2],
                             r.descriptions[3], r.descriptions[4]});
}

std::string UnreadableLine() {
  // Repeats the "**   " pattern and then cuts it, so a record that cannot be read still fills a
  // full-width line.
  std::string line;
  while (line.size() < kBrowseLineLength) line += "**   ";
  line.resize(kBrowseLineLength);
  return line;
}

std::string HighKeyBound(const std::string& high_key) {
  // An empty high key means the list has no upper bound, which InRange and Last both test for.
  if (high_key.empty()) return "";
  std::string bound = high_key.substr(0, kMaxKeyLength);
  // Padding with byte 255 makes each key of up to kMaxKeyLength that starts with the bound compare
  // at or below it, since std::string compares chars as unsigned: high key "SM" admits "SMITH".
  bound.resize(kMaxKeyLength, static_cast<char>(255));
  return bound;
}

int RefreshPeriodMs(uint32_t refresh_delay) {
  // Seconds become milliseconds in 64 bits and are clamped to INT_MAX: 5 gives 5000, while
  // 3,000,000 seconds would exceed int and give INT_MAX.
  int64_t ms = static_cast<int64_t>(refresh_delay) * 1000;
  return static_cast<int>(std::min<int64_t>(ms, std::numeric_limits<int>::max()));
}

// --- the source ------------------------------------------------------------------------------------

// The source reads under a read lock held across a scan, so that the entries of a page come from
// one state of the catalog; other stations get their turn whenever the list waits for input and,
// in a long scan (keys typed ahead), after every 64 entries for 50 ms.
constexpr int kLockTries = 33;
// With 33 tries and a 30 ms pause after each failure but the last, Hold waits about 32 × 30 = 960
// ms before it gives up.
constexpr uint32_t kLockTryPauseMs = 30;
constexpr int kEntriesPerHold = 64;
constexpr uint32_t kHoldPauseMs = 50;

// The high key is padded once here, so every later comparison uses the bound.
IndexBrowseSource::IndexBrowseSource(CatalogFile& file, int index, const std::string& low_key,
                                     const std::string& high_key)
    : file_(file), index_(index), low_(low_key), high_(HighKeyBound(high_key)) {}

// Both ends are inclusive; an empty high_ accepts any key at or above low_.
bool IndexBrowseSource::InRange(const std::string& key) const {
  return key >= low_ && (high_.empty() || key <= high_);
}

// Returns at once while the lock is held; after a full run of failed tries, blocked_ makes later
// calls fail with kErrReadLockFailed without retrying until Rest clears it.
bool IndexBrowseSource::Hold(int* code) {
  if (held_) return true;
  if (blocked_) {
    *code = isam::kErrReadLockFailed;
    return false;
  }
  for (int attempt = 1;; ++attempt) {
    isam::IsamStatus s = file_.fileblock().HoldReadLock();
    if (s.ok()) {
      held_ = true;
      held_entries_ = 0;
      return true;
    }
    *code = s.code();
    // Only errors of class 2 are retried; any other failure returns at once with its code.
    if (isam::ErrorClass(s.code()) != 2) return false;
    if (attempt == kLockTries) {
      blocked_ = true;
      return false;
    }
    file_.env()->SleepMillis(kLockTryPauseMs);
  }
}

// Clears blocked_ even when no lock is held, so the next Hold tries the lock again.
void IndexBrowseSource::Rest() {
  blocked_ = false;
  if (!held_) return;
  file_.fileblock().ReleaseReadLock();
  held_ = false;
}

// Records where the store's cursor now is even for an out-of-range key, so Place can skip a
// search; *at is written only for keys inside the range.
bool IndexBrowseSource::Accept(isam::IsamStatus status, const std::string& key, int32_t ref,
                               ui::BrowsePosition* at) {
  if (!status.ok()) {
    cursor_known_ = false;
    return false;
  }
  cursor_ = {key, ref};
  cursor_known_ = true;
  if (!InRange(key)) return false;
  *at = cursor_;
  // After 64 entries in one hold the lock is dropped and other stations get 50 ms; the next Hold
  // call takes it again.
  if (held_ && ++held_entries_ >= kEntriesPerHold) {
    Rest();
    file_.env()->SleepMillis(kHoldPauseMs);
  }
  return true;
}

// Returns 0 when the store's cursor is on from, 1 when the search reports kErrNoKeyAndRef and
// found holds the key and ref it gave instead, and -1 on any other error.
int IndexBrowseSource::Place(const ui::BrowsePosition& from, int direction,
                             ui::BrowsePosition* found) {
  // Skips the search when the last call left the cursor exactly on from.
  if (cursor_known_ && cursor_ == from) return 0;
  std::string key;
  int32_t ref = 0;
  isam::IsamStatus s =
      file_.fileblock().FindKeyAndRef(index_, from.key, from.ref, direction, &key, &ref);
  if (s.ok()) {
    cursor_ = from;
    cursor_known_ = true;
    return 0;
  }
  cursor_known_ = false;
  if (s.code() != isam::kErrNoKeyAndRef) return -1;
  *found = {key, ref};
  cursor_ = *found;
  cursor_known_ = true;
  return 1;
}

bool IndexBrowseSource::First(ui::BrowsePosition* at) {
  int code = 0;
  if (!Hold(&code)) return false;
  std::string key;
  int32_t ref = 0;
  isam::IsamStatus s = file_.fileblock().SearchKey(index_, low_, &key, &ref);
  return Accept(s, key, ref, at);
}

bool IndexBrowseSource::Last(ui::BrowsePosition* at) {
  int code = 0;
  if (!Hold(&code)) return false;
  isam::Fileblock& fb = file_.fileblock();
  std::string key;
  int32_t ref = 0;
  isam::IsamStatus s = high_.empty() ? isam::IsamStatus(isam::kErrNoKeyFound)
                                     : fb.SearchKey(index_, high_, &key, &ref);
  if (s.ok() && key == high_) {
    // Keys equal to the bound belong to the list: the last of them is the last entry.
    ui::BrowsePosition last{key, ref};
    while ((s = fb.NextKey(index_, &key, &ref)).ok() && key == high_) last = {key, ref};
    // The walk moved the store's cursor past last, so the cache is cleared and Place seeks back
    // onto last.
    cursor_known_ = false;
    if (Place(last, 1, &last) < 0) return false;
    return Accept(isam::IsamStatus::Ok(), last.key, last.ref, at);
  }
  // Stepping back once from the key found gives the candidate, and Accept rejects it if it lies
  // outside the range.
  if (s.ok()) return Accept(fb.PrevKey(index_, &key, &ref), key, ref, at);
  // Any error other than kErrNoKeyFound goes to Accept, which forgets the cursor and reports
  // failure.
  if (s.code() != isam::kErrNoKeyFound) return Accept(s, key, ref, at);
  // Nothing at or above the bound: the last entry of the whole index. From the first entry the
  // store's PrevKey reports the end once and then starts again from the other end.
  s = fb.SearchKey(index_, "", &key, &ref);
  if (!s.ok()) return Accept(s, key, ref, at);
  s = fb.PrevKey(index_, &key, &ref);
  if (s.code() == isam::kErrNoSmallerKey) s = fb.PrevKey(index_, &key, &ref);
  return Accept(s, key, ref, at);
}

bool IndexBrowseSource::Next(const ui::BrowsePosition& from, ui::BrowsePosition* at) {
  int code = 0;
  if (!Hold(&code)) return false;
  ui::BrowsePosition found;
  int placed = Place(from, 1, &found);
  if (placed < 0) return false;
  // A 1 from Place means found already holds the entry to show, so no further step is taken.
  if (placed == 1) return Accept(isam::IsamStatus::Ok(), found.key, found.ref, at);
  std::string key;
  int32_t ref = 0;
  isam::IsamStatus s = file_.fileblock().NextKey(index_, &key, &ref);
  return Accept(s, key, ref, at);
}

bool IndexBrowseSource::Prev(const ui::BrowsePosition& from, ui::BrowsePosition* at) {
  int code = 0;
  if (!Hold(&code)) return false;
  ui::BrowsePosition found;
  int placed = Place(from, -1, &found);
  if (placed < 0) return false;
  if (placed == 1) return Accept(isam::IsamStatus::Ok(), found.key, found.ref, at);
  std::string key;
  int32_t ref = 0;
  isam::IsamStatus s = file_.fileblock().PrevKey(index_, &key, &ref);
  return Accept(s, key, ref, at);
}

bool IndexBrowseSource::AtOrAfter(const ui::BrowsePosition& from, ui::BrowsePosition* at) {
  int code = 0;
  if (!Hold(&code)) return false;
  // A position below low_ starts the list at its first entry.
  if (from.key < low_) return First(at);
  ui::BrowsePosition found;
  int placed = Place(from, 1, &found);
  if (placed < 0) return false;
  if (placed == 1) return Accept(isam::IsamStatus::Ok(), found.key, found.ref, at);
  // from was found as it is, so it is the answer itself.
  return Accept(isam::IsamStatus::Ok(), from.key, from.ref, at);
}

std::string IndexBrowseSource::SeekKey(uint8_t c) {
  return SearchKeyFor(std::string(1, static_cast<char>(c)), index_);
}

std::string IndexBrowseSource::Line(const ui::BrowsePosition& at) {
  int code = 0;
  // A lock failure of class 2 shows as kLockedLine, like a locked record below; any other failure
  // shows the unreadable pattern.
  if (!Hold(&code)) return isam::ErrorClass(code) == 2 ? kLockedLine : UnreadableLine();
  isam::Record image;
  isam::IsamStatus s = file_.ReadImage(at.ref, &image);
  if (s.ok()) return BrowseLine(DecodeRecord(image));
  if (isam::ErrorClass(s.code()) == 2) return kLockedLine;
  return UnreadableLine();
}

// --- the list --------------------------------------------------------------------------------------

BrowseWindowPlace& RememberedBrowsePlace() {
  // Static, so the window's place carries over from one list to the next.
  static BrowseWindowPlace place;
  return place;
}

std::string RunBrowseList(CatalogStore& store, const BrowseRequest& request) {
  const int index = request.index;
  // The current record's key and ref are kept to restore the position if the list ends without a
  // choice.
  const std::string remembered_key = BuildKey(store.RecordBuffer, index);
  const int32_t remembered_ref = store.CurrentRef;

  BrowseWindowPlace& place = RememberedBrowsePlace();
  if (!PlaceOnScreen(place)) place = BrowseWindowPlace{};
  ui::DiscardPendingKey();
  ui::WindowOptions options;
  options.shadow = true;
  options.drag_bar = true;
  options.resize_corner = true;
  options.close_symbol = true;
  options.title = TrimmedTitle(request.title);
  ui::Window window(ui::Rect{place.left, place.top, place.right, place.bottom}, ui::kBlueSunken,
                    options);
  window.SetMoveLimits(1, 2, 80, 25);

  IndexBrowseSource source(store.file(), index, request.low_key, request.high_key);
  ui::BrowserOptions browser_options;
  browser_options.header = BrowseHeader();
  // Index numbers start at 1, so index 1 takes its caption from kIndexes[0].
  browser_options.footer = std::string(" Sorted by ") + kIndexes[static_cast<size_t>(index - 1)].caption;
  browser_options.help_index = request.help_index;
  browser_options.refresh_ms = request.refresh_ms;
  ui::Browser browser(window, source, browser_options);
  browser.Start(ui::BrowsePosition{store.CurrentKey, store.CurrentRef});
  browser.Draw();
  window.Draw();

  std::string result;
  ui::BrowsePosition chosen;
  // Only a selection whose record can be read changes the store; a failed read shows a message and
  // returns an empty path.
  if (browser.Run() == ui::Browser::Result::kSelected && browser.Current(&chosen)) {
    isam::Record image;
    if (store.file().ReadImage(chosen.ref, &image).ok()) {
      store.RecordBuffer = image;
      store.CurrentRef = chosen.ref;
      store.FollowInFilenameOrder();
      store.PositionOn(index, BuildKey(image, index), chosen.ref);
      CatalogRecord record = DecodeRecord(image);
      // The path is the record's location with a trailing separator plus its filename.
      result = platform::AddTrailingSeparator(record.location) + record.filename;
    } else {
      ui::MessageBox(" Error! ", "Could not find record.");
    }
  } else {
    store.CurrentKey = remembered_key;
    // Without a choice the store goes back to the remembered key and ref; if that record cannot be
    // found or read, it goes to the first record.
    if (!store.PositionOn(index, remembered_key, remembered_ref) || !store.ReadCurrent()) {
      store.GoToFirst();
    }
    store.FollowInFilenameOrder();
  }
  // The window's final place is saved whatever the outcome, including after moves or resizes made
  // during the list.
  place = BrowseWindowPlace{window.left(), window.top(), window.right(), window.bottom()};
  return result;
}

}  // namespace catalog
