// The catalog's browse list: the records of one index between a low and a high key, one line
// each (filename and descriptions 1 to 5 in columns), in a movable, resizable window that
// remembers its place from one opening to the next.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/catalog_store.h"
#include "ui/browser.h"

namespace catalog {

// The lines of the list.
inline constexpr size_t kBrowseLineLength = 255;
// The column header, and the line of a record.
std::string BrowseHeader();
std::string BrowseLine(const CatalogRecord& record);
// The line of a record another station holds locked, and of one that cannot be read.
inline constexpr char kLockedLine[] = " Record is locked. ";
std::string UnreadableLine();
// The high key as the list uses it: padded with character 255 to 30 characters, so that equal low
// and high keys list every key that begins with them; "" stays "" (no upper bound).
std::string HighKeyBound(const std::string& high_key);
// The refresh period of the list on a network: RefreshDelay seconds in milliseconds.
int RefreshPeriodMs(uint32_t refresh_delay);

// The entries of index (1-7) from low_key up to HighKeyBound(high_key), read from the store as the
// list needs them.
class IndexBrowseSource : public ui::BrowseSource {
 public:
  IndexBrowseSource(CatalogFile& file, int index, const std::string& low_key,
                    const std::string& high_key);
  ~IndexBrowseSource() override { Rest(); }
  bool First(ui::BrowsePosition* at) override;
  bool Last(ui::BrowsePosition* at) override;
  bool Next(const ui::BrowsePosition& from, ui::BrowsePosition* at) override;
  bool Prev(const ui::BrowsePosition& from, ui::BrowsePosition* at) override;
  bool AtOrAfter(const ui::BrowsePosition& from, ui::BrowsePosition* at) override;
  std::string SeekKey(uint8_t c) override;
  std::string Line(const ui::BrowsePosition& at) override;
  void Rest() override;
  bool Blocked() const override { return blocked_; }

 private:
  // The read lock for a scan, taken with up to 33 attempts 30 ms apart; false (with the last
  // code) when another station kept it, and then at once for the rest of the scan.
  bool Hold(int* code);
  bool InRange(const std::string& key) const;
  // Places the index's cursor on from: 0 when it is there, 1 when from is gone and the cursor
  // stands on the entry after it (direction 1) or before it (-1), -1 when there is none.
  int Place(const ui::BrowsePosition& from, int direction, ui::BrowsePosition* found);
  bool Accept(isam::IsamStatus status, const std::string& key, int32_t ref, ui::BrowsePosition* at);

  CatalogFile& file_;
  int index_;
  std::string low_;
  std::string high_;  // "" for no upper bound
  // Where the index's cursor stands, while nothing else has moved it.
  ui::BrowsePosition cursor_;
  bool cursor_known_ = false;
  bool held_ = false;
  bool blocked_ = false;  // the read lock could not be had since the last Rest
  int held_entries_ = 0;  // entries passed since the read lock was taken
};

struct BrowseRequest {
  std::string title;  // "" for none
  std::string low_key;
  std::string high_key;
  int index = 1;
  int help_index = 0;
  int refresh_ms = 0;  // on a network, RefreshPeriodMs; else 0
};

// Runs the browse list from the store's position. Enter reads the highlighted record into
// RecordBuffer, makes it the store's position and returns its image path (location with a
// separator, then filename); Escape or the close control returns "" and puts the store back on
// the record it showed before.
std::string RunBrowseList(CatalogStore& store, const BrowseRequest& request);

// The list's window as it was last left (columns and rows of its interior).
struct BrowseWindowPlace {
  int left = 6, top = 7, right = 75, bottom = 19;
};
BrowseWindowPlace& RememberedBrowsePlace();

}  // namespace catalog
