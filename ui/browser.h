// A browser: a window of lines over entries that are read a few at a time from a source in their
// order (an index of the catalog), never all at once, so that a list of any length opens and
// pages at once. The interior's first row is a column header and its last row a footer; the rows
// between show entries, one of them highlighted. The lines scroll sideways together with the
// header.
//
// Keys (through the browser command processor): Up and Down, PgUp and PgDn, Ctrl+PgUp and
// Ctrl+PgDn (first and last entry), Left and Right by one column, the word keys by a larger step,
// Home and End to the start and end of the lines, the WordStar keys bound there and the two-key
// Ctrl+Q commands (R first, C last, S start of line, D end of line), Enter to select, Escape to
// close, F1 for help, "+" to read the shown entries again, and any other character to move to the
// first entry at or after the key that character starts. Mouse: a click highlights an entry and a
// click on the highlighted one selects it; the right button closes, the middle button asks for
// help; the frame's close symbol closes, its drag bar moves and its corner resizes the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/toolkit/window.h"

namespace ui {

// A place among the entries: an index entry's key and record number.
struct BrowsePosition {
  std::string key;
  int32_t ref = 0;
  bool operator==(const BrowsePosition&) const = default;
};

// Where the entries come from. A position handed back in may name an entry that has gone since
// (another station deleted it); the source then answers from where it would have stood.
class BrowseSource {
 public:
  virtual ~BrowseSource() = default;
  virtual bool First(BrowsePosition* at) = 0;
  virtual bool Last(BrowsePosition* at) = 0;
  // The entry after (before) from; false when there is none.
  virtual bool Next(const BrowsePosition& from, BrowsePosition* at) = 0;
  virtual bool Prev(const BrowsePosition& from, BrowsePosition* at) = 0;
  // The first entry not before from; false when there is none.
  virtual bool AtOrAfter(const BrowsePosition& from, BrowsePosition* at) = 0;
  // The key a typed character moves to.
  virtual std::string SeekKey(uint8_t c) = 0;
  // The line of an entry.
  virtual std::string Line(const BrowsePosition& at) = 0;
  // Called when the list is about to wait for input with none typed ahead, and when it ends:
  // whatever the source holds while reading (a lock) is let go.
  virtual void Rest() {}
  // True when a read since the last Rest failed because another user keeps the entries locked.
  virtual bool Blocked() const { return false; }
};

struct BrowserOptions {
  std::string header;   // the first row, scrolled with the lines
  std::string footer;   // the last row
  int help_index = 0;
  int refresh_ms = 0;   // read the shown entries again after this long without input; 0 never
  int big_step = 10;    // columns of the larger sideways step
};

class Browser {
 public:
  // window (framed, at least three rows high) and source outlive the browser.
  Browser(Window& window, BrowseSource& source, BrowserOptions options);

  // Shows the entries from the first one not before start (the first entry when there is none).
  void Start(const BrowsePosition& start);
  enum class Result { kSelected, kClosed };
  // Runs until an entry is selected or the browser is closed; the window stays on screen.
  Result Run();
  // The highlighted entry; false when the list is empty.
  bool Current(BrowsePosition* at) const;
  // The entries shown, top to bottom, and the first column shown.
  const std::vector<BrowsePosition>& shown() const { return rows_; }
  int column() const { return column_; }

  // One browser command (the command processor's numbers); false for commands it does not know.
  bool HandleCommand(int command);
  // Moves to the first entry at or after the key of c.
  void SeekChar(uint8_t c);
  // Reads the shown entries again, keeping the highlighted one when it is still there. When
  // another user keeps them locked, the list stays as it was.
  void Reread();
  void Draw();

 private:
  int PageRows() const;
  void FillFrom(const BrowsePosition& top);
  void FillBackFrom(const BrowsePosition& bottom);
  void Down();
  void Up();
  void PageDown();
  void PageUp();
  int MaxColumn() const;
  // The second key of a Ctrl+Q command.
  void QuickCommand();
  Result Loop();

  Window& window_;
  BrowseSource& source_;
  BrowserOptions options_;
  std::vector<BrowsePosition> rows_;
  std::vector<std::string> lines_;
  int current_ = 0;
  int column_ = 0;
};

}  // namespace ui
