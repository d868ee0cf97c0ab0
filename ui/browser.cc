// The browser.
#include "ui/browser.h"

#include <algorithm>

#include "ui/toolkit/command_processor.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

Browser::Browser(Window& window, BrowseSource& source, BrowserOptions options)
    : window_(window), source_(source), options_(std::move(options)) {}

// The interior loses one row to the header and one to the footer. For example, a height of 10
// leaves 8 entry rows. The minimum of 1 keeps at least one entry row in any window.
int Browser::PageRows() const { return std::max(1, window_.height() - 2); }

// Reads a page downward starting at top. rows_ and lines_ stay parallel, so index i of both
// describes the same entry. top itself is always added, so the page is never empty afterwards.
void Browser::FillFrom(const BrowsePosition& top) {
  rows_.clear();
  lines_.clear();
  BrowsePosition at = top;
  for (;;) {
    rows_.push_back(at);
    lines_.push_back(source_.Line(at));
    BrowsePosition next;
    // The page-size test comes before Next, so the source is never asked for an entry past the
    // page.
    if (static_cast<int>(rows_.size()) >= PageRows() || !source_.Next(at, &next)) break;
    at = next;
  }
}

// Reads a page down from bottom, and when the entries run out first, it puts earlier entries in
// front until the page is full. For example, with 8 rows and bottom one before the last entry,
// FillFrom gives 2 rows and 6 predecessors are added. bottom stays in rows_.
void Browser::FillBackFrom(const BrowsePosition& bottom) {
  FillFrom(bottom);
  BrowsePosition prev;
  while (static_cast<int>(rows_.size()) < PageRows() && source_.Prev(rows_.front(), &prev)) {
    rows_.insert(rows_.begin(), prev);
    lines_.insert(lines_.begin(), source_.Line(prev));
  }
}

void Browser::Start(const BrowsePosition& start) {
  BrowsePosition at;
  rows_.clear();
  lines_.clear();
  current_ = 0;
  // If nothing lies at or after start, the browser starts at the first entry. If there are no
  // entries at all, the list stays empty with current_ 0.
  if (!source_.AtOrAfter(start, &at) && !source_.First(&at)) return;
  FillBackFrom(at);
  // at is always in rows_, because FillBackFrom adds it first and only inserts in front of it, so
  // the search always finds it.
  current_ = static_cast<int>(std::find(rows_.begin(), rows_.end(), at) - rows_.begin());
}

bool Browser::Current(BrowsePosition* at) const {
  if (rows_.empty()) return false;
  *at = rows_[static_cast<size_t>(current_)];
  return true;
}

// The highlight moves within the page. On the last row, the next entry is appended and the top row
// is dropped once the page overflows, which keeps the highlight on the last row. At the last entry
// nothing changes.
void Browser::Down() {
  if (rows_.empty()) return;
  if (current_ + 1 < static_cast<int>(rows_.size())) {
    ++current_;
    return;
  }
  BrowsePosition next;
  if (!source_.Next(rows_.back(), &next)) return;
  rows_.push_back(next);
  lines_.push_back(source_.Line(next));
  if (static_cast<int>(rows_.size()) > PageRows()) {
    rows_.erase(rows_.begin());
    lines_.erase(lines_.begin());
  }
  current_ = static_cast<int>(rows_.size()) - 1;
}

// Mirrors Down. The entry added in front becomes row 0 and so carries the highlight, so current_
// stays 0.
void Browser::Up() {
  if (rows_.empty()) return;
  if (current_ > 0) {
    --current_;
    return;
  }
  BrowsePosition prev;
  if (!source_.Prev(rows_.front(), &prev)) return;
  rows_.insert(rows_.begin(), prev);
  lines_.insert(lines_.begin(), source_.Line(prev));
  if (static_cast<int>(rows_.size()) > PageRows()) {
    rows_.pop_back();
    lines_.pop_back();
  }
}

// A page scrolls the entries by the height of the list, keeping the highlight on its row; at the
// end the highlight goes to the last entry.
void Browser::PageDown() {
  if (rows_.empty()) return;
  // moved counts the entries scrolled in. current_ keeps its index, so the highlight stays on the
  // same screen row but names a new entry. For example, with 8 rows and only 3 entries left, moved
  // is 3 and the highlight goes to row 7.
  int moved = 0;
  BrowsePosition next;
  while (moved < PageRows() && source_.Next(rows_.back(), &next)) {
    rows_.push_back(next);
    lines_.push_back(source_.Line(next));
    if (static_cast<int>(rows_.size()) > PageRows()) {
      rows_.erase(rows_.begin());
      lines_.erase(lines_.begin());
    }
    ++moved;
  }
  if (moved < PageRows()) current_ = static_cast<int>(rows_.size()) - 1;
}

// Mirrors PageDown. A short scroll puts the highlight on the first row.
void Browser::PageUp() {
  if (rows_.empty()) return;
  int moved = 0;
  BrowsePosition prev;
  while (moved < PageRows() && source_.Prev(rows_.front(), &prev)) {
    rows_.insert(rows_.begin(), prev);
    lines_.insert(lines_.begin(), source_.Line(prev));
    if (static_cast<int>(rows_.size()) > PageRows()) {
      rows_.pop_back();
      lines_.pop_back();
    }
    ++moved;
  }
  if (moved < PageRows()) current_ = 0;
}

// Only the header and the entries on screen count, so the limit can change as the list scrolls.
// For example, a longest line of 100 in a width of 78 allows columns 0-22.
int Browser::MaxColumn() const {
  size_t longest = options_.header.size();
  for (const std::string& line : lines_) longest = std::max(longest, line.size());
  return std::max(0, static_cast<int>(longest) - window_.width());
}

// Every known command returns true even when nothing moves, so Loop does not go on to treat its
// key as a typed character.
bool Browser::HandleCommand(int command) {
  BrowsePosition at;
  switch (command) {
    case kCmdUp: Up(); return true;
    case kCmdDown: Down(); return true;
    case kCmdPageUp: PageUp(); return true;
    case kCmdPageDown: PageDown(); return true;
    case kCmdTop:
      if (source_.First(&at)) {
        FillFrom(at);
        current_ = 0;
      }
      return true;
    case kCmdBottom:
      if (source_.Last(&at)) {
        FillBackFrom(at);
        current_ = static_cast<int>(rows_.size()) - 1;
      }
      return true;
    // Every sideways step keeps column_ within 0 to MaxColumn().
    case kCmdLeft: column_ = std::max(0, column_ - 1); return true;
    case kCmdRight: column_ = std::min(MaxColumn(), column_ + 1); return true;
    case kCmdWordLeft: column_ = std::max(0, column_ - options_.big_step); return true;
    case kCmdWordRight: column_ = std::min(MaxColumn(), column_ + options_.big_step); return true;
    case kCmdHome: column_ = 0; return true;
    case kCmdEnd: column_ = MaxColumn(); return true;
    default: return false;
  }
}

void Browser::SeekChar(uint8_t c) {
  BrowsePosition at;
  // The key is looked up with record number 0. When no entry lies at or after it, the browser
  // moves to the last entry instead.
  if (!source_.AtOrAfter(BrowsePosition{source_.SeekKey(c), 0}, &at) && !source_.Last(&at)) {
    return;
  }
  FillBackFrom(at);
  current_ = static_cast<int>(std::find(rows_.begin(), rows_.end(), at) - rows_.begin());
}

// The highlighted entry, its row and copies of both vectors are saved before the page is read
// again. keep_when_blocked puts them back when the reads failed because of another user's lock, so
// a locked list keeps showing the old page.
void Browser::Reread() {
  BrowsePosition highlighted;
  bool had = Current(&highlighted);
  int row = current_;
  std::vector<BrowsePosition> rows = rows_;
  std::vector<std::string> lines = lines_;
  auto keep_when_blocked = [&] {
    if (!source_.Blocked()) return false;
    rows_ = std::move(rows);
    lines_ = std::move(lines);
    current_ = row;
    return true;
  };
  BrowsePosition top;
  // The page is read again from the first shown entry, or from the entry after it if that one has
  // gone. If none follows, it starts from the first entry.
  if (rows_.empty() || !source_.AtOrAfter(rows_.front(), &top)) {
    if (!source_.First(&top)) {
      if (keep_when_blocked()) return;
      rows_.clear();
      lines_.clear();
      current_ = 0;
      return;
    }
  }
  FillBackFrom(top);
  if (keep_when_blocked()) return;
  // If the highlighted entry is still shown, the highlight stays on it. Otherwise it keeps its
  // row, limited to the page, so row 5 becomes row 2 when only 3 entries remain.
  auto it = had ? std::find(rows_.begin(), rows_.end(), highlighted) : rows_.end();
  current_ = it != rows_.end() ? static_cast<int>(it - rows_.begin())
                               : std::min(row, static_cast<int>(rows_.size()) - 1);
}

void Browser::Draw() {
  const ColorScheme& scheme = window_.scheme();
  int width = window_.width();
  auto visible = [this, width](const std::string& text) {
    // Drops column_ characters from the left, then pads or cuts the result to exactly the window
    // width.
    std::string shown = column_ < static_cast<int>(text.size()) ? text.substr(column_) : "";
    shown.resize(static_cast<size_t>(width), ' ');
    return shown;
  };
  // column_ is clamped here because the shown lines may have changed since the last step, which
  // changes MaxColumn.
  column_ = std::min(column_, MaxColumn());
  window_.Write(1, 1, visible(options_.header), scheme.header);
  for (int row = 0; row < PageRows(); ++row) {
    bool entry = row < static_cast<int>(lines_.size());
    std::string text = entry ? visible(lines_[static_cast<size_t>(row)]) : std::string(width, ' ');
    window_.Write(row + 2, 1, text, entry && row == current_ ? scheme.selected : scheme.text);
  }
  // The footer does not scroll sideways. It is only padded or cut to the width.
  std::string footer = options_.footer;
  footer.resize(static_cast<size_t>(width), ' ');
  window_.Write(window_.height(), 1, footer, scheme.header);
  Tk().screen.SetCursorShape(CursorShape::kHidden);
}

void Browser::QuickCommand() {
  Key second = ReadKey();
  uint8_t c = KeyChar(second);
  // Ctrl+letter arrives as 1-26 and is turned into its letter, so Ctrl+Q Ctrl+R works like Ctrl+Q
  // R (for example 18 gives 'A' + 17 = 'R'). Lower-case letters are raised to upper case.
  char letter = c >= 1 && c <= 26 ? static_cast<char>('A' + c - 1)
                                  : static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  switch (letter) {
    case 'R': HandleCommand(kCmdTop); break;
    case 'C': HandleCommand(kCmdBottom); break;
    case 'S': HandleCommand(kCmdHome); break;
    case 'D': HandleCommand(kCmdEnd); break;
    default: break;
  }
}

Browser::Result Browser::Run() {
  Result result = Loop();
  // Rest runs after both results, so whatever the source holds while reading is let go when the
  // browser ends.
  source_.Rest();
  return result;
}

Browser::Result Browser::Loop() {
  const CommandProcessor& processor = Processor(ProcessorKind::kBrowser);
  // Ctrl+C pages down here; it must not be left behind as a break for the next long operation.
  CtrlCAsKey ctrl_c;
  for (;;) {
    Draw();
    // When no key is waiting, the source rests before the wait. Keys already typed are handled
    // without releasing it.
    if (!KeyPressed()) source_.Rest();
    Event event;
    if (options_.refresh_ms > 0) {
      // A timeout with no input reads the page again, and the next pass redraws it.
      if (!ReadEventWithin(options_.refresh_ms, &event)) {
        Reread();
        continue;
      }
    } else {
      event = ReadEvent();
    }
    if (event.type == Event::Type::kMouse) {
      if (event.mouse == Event::Mouse::kRightPress) return Result::kClosed;
      if (event.mouse == Event::Mouse::kMiddlePress) {
        source_.Rest();
        processor.Help(options_.help_index);
        continue;
      }
      // Only a left press acts. Releases and drags that arrive here are ignored.
      if (event.mouse != Event::Mouse::kPress) continue;
      switch (window_.HitTest(event.col, event.row)) {
        case Window::Hit::kClose: return Result::kClosed;
        case Window::Hit::kDrag:
        case Window::Hit::kResize:
          source_.Rest();
          // TrackMouse returning true leads to a new read, because the page size follows the
          // window height.
          if (window_.TrackMouse(event)) Reread();
          continue;
        case Window::Hit::kInterior: {
          // With top() as the header's screen row, the row just below it is entry 0.
          int row = event.row - window_.top() - 1;
          if (row < 0 || row >= static_cast<int>(rows_.size())) continue;
          // A click on the highlighted entry selects it, and a click on any other entry only moves
          // the highlight.
          if (row == current_) return Result::kSelected;
          current_ = row;
          continue;
        }
        default: continue;
      }
    }
    if (event.type != Event::Type::kKey) continue;
    // What waits for input here (the second key, help, a drag) lets the source rest first.
    if (event.key == CtrlKey('q')) {
      source_.Rest();
      QuickCommand();
      continue;
    }
    int command = processor.Lookup(event.key);
    if (command == kCmdSelect) {
      // Enter on an empty list does nothing.
      if (!rows_.empty()) return Result::kSelected;
      continue;
    }
    if (command == kCmdQuit) return Result::kClosed;
    if (command == kCmdHelp) {
      source_.Rest();
      processor.Help(options_.help_index);
      continue;
    }
    if (HandleCommand(command)) continue;
    uint8_t c = KeyChar(event.key);
    // '+' and the printable characters that no command takes are handled here. Control characters
    // are ignored.
    if (c == '+') {
      Reread();
    } else if (c >= 32) {
      SeekChar(c);
    }
  }
}

}  // namespace ui
