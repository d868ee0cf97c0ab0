// The help window's two views, its frame symbols and its modal loop.
#include "ui/help_window.h"

#include <algorithm>

#include "ui/toolkit/colors.h"
#include "ui/toolkit/command_processor.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace ui {
namespace {

constexpr uint8_t kArrowUp = 0x1E;
constexpr uint8_t kArrowDown = 0x1F;
constexpr uint8_t kArrowLeft = 0x11;
constexpr uint8_t kArrowRight = 0x10;
constexpr uint8_t kTrack = 0xB0;
constexpr uint8_t kThumb = 0xFE;
constexpr int kMinWidth = 20;
constexpr int kMinHeight = 4;

WindowOptions HelpOptions() {
  WindowOptions o;
  o.shadow = true;
  o.close_symbol = true;
  o.drag_bar = true;
  o.resize_corner = true;
  return o;
}

// The offset of a scroll bar's thumb within a track of n cells, for position pos of 0..max_pos.
int ThumbOffset(int pos, int max_pos, int n) {
  if (n <= 1 || max_pos <= 0) return 0;
  return std::clamp(pos, 0, max_pos) * (n - 1) / max_pos;
}

std::string Cell1(uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

}  // namespace

HelpWindow::HelpWindow(HelpFile file)
    : file_(std::move(file)),
      window_(Rect{kHelpLeft, kHelpTop, kHelpRight, kHelpBottom}, kGreyRaised, HelpOptions()) {
  std::vector<std::string> names;
  for (const HelpTopic* t : file_.Index()) {
    index_topics_.push_back(t);
    names.push_back(t->name);
  }
  index_ = std::make_unique<PickList>(window_, std::move(names), kGreyRaised.text,
                                      kGreyRaised.selected);
}

int HelpWindow::LongestLine() const {
  if (index_view_ || topic_ == nullptr) return 0;
  size_t longest = 0;
  for (const std::string& line : topic_->lines) longest = std::max(longest, line.size());
  return static_cast<int>(longest);
}

bool HelpWindow::ShowTopic(int number) {
  const HelpTopic* topic = file_.Find(number);
  if (topic == nullptr) return false;
  topic_ = topic;
  index_view_ = false;
  first_line_ = 0;
  first_col_ = 0;
  link_ = -1;
  if (!topic_->links.empty() && topic_->links[0].line < TextRows()) link_ = 0;
  Render();
  return true;
}

void HelpWindow::ShowIndex() {
  index_view_ = true;
  for (size_t i = 0; i < index_topics_.size(); ++i) {
    if (index_topics_[i] == topic_) index_->SetCurrent(static_cast<int>(i));
  }
  Render();
}

void HelpWindow::ScrollTo(int line, int col) {
  int lines = topic_ == nullptr ? 0 : static_cast<int>(topic_->lines.size());
  first_line_ = std::clamp(line, 0, std::max(0, lines - TextRows()));
  first_col_ = std::clamp(col, 0, std::max(0, LongestLine() - TextCols()));
}

void HelpWindow::SelectLink(int link) {
  if (topic_ == nullptr || topic_->links.empty()) return;
  int n = static_cast<int>(topic_->links.size());
  link_ = (link % n + n) % n;
  const HelpLink& l = topic_->links[static_cast<size_t>(link_)];
  int line = first_line_;
  int col = first_col_;
  if (l.line < first_line_ || l.line >= first_line_ + TextRows()) line = l.line;
  if (l.col < first_col_ || l.col + l.length > first_col_ + TextCols()) col = l.col;
  ScrollTo(line, col);
}

void HelpWindow::RenderTopic() {
  const ColorScheme& s = window_.scheme();
  int cols = TextCols();
  for (int row = 1; row <= TextRows(); ++row) {
    int index = first_line_ + row - 1;
    std::string text;
    if (topic_ != nullptr && index < static_cast<int>(topic_->lines.size())) {
      const std::string& line = topic_->lines[static_cast<size_t>(index)];
      if (first_col_ < static_cast<int>(line.size())) text = line.substr(static_cast<size_t>(first_col_));
    }
    text.resize(static_cast<size_t>(cols), ' ');
    window_.Write(row, 1, " " + text + " ", s.text);
  }
  if (topic_ == nullptr) return;
  for (size_t i = 0; i < topic_->links.size(); ++i) {
    const HelpLink& l = topic_->links[i];
    int row = l.line - first_line_ + 1;
    if (row < 1 || row > TextRows()) continue;
    int from = std::max(l.col, first_col_);
    int to = std::min(l.col + l.length, first_col_ + cols);
    if (from >= to) continue;
    uint8_t attr = static_cast<int>(i) == link_ ? s.selected : s.hot_key;
    window_.SetAttr(row, 2 + from - first_col_, to - from, attr);
  }
}

void HelpWindow::DrawScrollBars() {
  const ColorScheme& s = window_.scheme();
  int w = window_.width();
  int h = window_.height();
  // Vertical bar on the right border.
  int total = index_view_ ? index_->size() : (topic_ ? static_cast<int>(topic_->lines.size()) : 0);
  int pos = index_view_ ? index_->current() : first_line_;
  int max_pos = index_view_ ? std::max(0, total - 1) : std::max(0, total - TextRows());
  if (h >= 2) {
    window_.WriteFrame(1, w + 1, Cell1(kArrowUp), s.edge_lo);
    window_.WriteFrame(h, w + 1, Cell1(kArrowDown), s.edge_lo);
    for (int r = 2; r < h; ++r) window_.WriteFrame(r, w + 1, Cell1(kTrack), s.edge_lo);
    if (h > 2) window_.WriteFrame(2 + ThumbOffset(pos, max_pos, h - 2), w + 1, Cell1(kThumb), s.edge_lo);
  }
  // Horizontal bar on the bottom border, for wide help files.
  if (file_.kind == HelpWindowKind::kWide && w >= 2) {
    int max_col = std::max(0, LongestLine() - TextCols());
    window_.WriteFrame(h + 1, 1, Cell1(kArrowLeft), s.edge_lo);
    window_.WriteFrame(h + 1, w, Cell1(kArrowRight), s.edge_lo);
    for (int c = 2; c < w; ++c) window_.WriteFrame(h + 1, c, Cell1(kTrack), s.edge_lo);
    if (w > 2) {
      window_.WriteFrame(h + 1, 2 + ThumbOffset(first_col_, max_col, w - 2), Cell1(kThumb), s.edge_lo);
    }
  }
  window_.WriteFrame(0, w, Cell1(kZoomSymbol), s.edge_hi);
  window_.WriteFrame(h + 1, w + 1, Cell1(kResizeSymbol), s.edge_lo);
}

void HelpWindow::Render() {
  if (index_view_) {
    window_.SetTitle(" Topic Index ");
    index_->Draw();
  } else {
    window_.SetTitle(topic_ != nullptr ? " " + topic_->name + " " : "");
    RenderTopic();
  }
  DrawScrollBars();
}

void HelpWindow::KeepMinimumSize() {
  int right = std::max(window_.right(), window_.left() + kMinWidth - 1);
  int bottom = std::max(window_.bottom(), window_.top() + kMinHeight - 1);
  window_.ResizeTo(right, bottom);
}

void HelpWindow::ToggleZoom() {
  if (!zoomed_) {
    saved_left_ = window_.left();
    saved_top_ = window_.top();
    saved_right_ = window_.right();
    saved_bottom_ = window_.bottom();
    window_.MoveTo(2, 2);
    window_.ResizeTo(kScreenCols - 1, kScreenRows - 1);
  } else {
    window_.ResizeTo(window_.left() + saved_right_ - saved_left_,
                     window_.top() + saved_bottom_ - saved_top_);
    window_.MoveTo(saved_left_, saved_top_);
  }
  zoomed_ = !zoomed_;
  ScrollTo(first_line_, first_col_);
  Render();
}

HelpWindow::Outcome HelpWindow::HandleCommand(int command, Key key) {
  switch (command) {
    case kCmdQuit:
    case kCmdRestore:
      return Outcome::kEnd;
    case kCmdHelp:
      ShowIndex();
      return Outcome::kContinue;
    case kCmdZoom:
      ToggleZoom();
      return Outcome::kContinue;
    default:
      break;
  }
  if (index_view_) {
    if (command == kCmdSelect) {
      if (index_->current() >= 0) ShowTopic(index_topics_[static_cast<size_t>(index_->current())]->number);
      return Outcome::kContinue;
    }
    if (!index_->HandleCommand(command) && KeyChar(key) >= 32) {
      index_->JumpToLetter(static_cast<char>(KeyChar(key)));
    }
    Render();
    return Outcome::kContinue;
  }
  int page = std::max(1, TextRows() - 1);
  switch (command) {
    case kCmdUp: ScrollTo(first_line_ - 1, first_col_); break;
    case kCmdDown: ScrollTo(first_line_ + 1, first_col_); break;
    case kCmdPageUp: ScrollTo(first_line_ - page, first_col_); break;
    case kCmdPageDown: ScrollTo(first_line_ + page, first_col_); break;
    case kCmdTop: ScrollTo(0, first_col_); break;
    case kCmdBottom: ScrollTo(1 << 20, first_col_); break;
    case kCmdLeft: ScrollTo(first_line_, first_col_ - 1); break;
    case kCmdRight: ScrollTo(first_line_, first_col_ + 1); break;
    case kCmdHome: ScrollTo(first_line_, 0); break;
    case kCmdEnd: ScrollTo(first_line_, 1 << 20); break;
    case kCmdNextField: SelectLink(link_ + 1); break;
    case kCmdPrevField: SelectLink(link_ < 0 ? -1 : link_ - 1); break;
    case kCmdSelect:
      if (topic_ != nullptr && link_ >= 0) {
        ShowTopic(topic_->links[static_cast<size_t>(link_)].topic);
        return Outcome::kContinue;
      }
      break;
    default:
      break;
  }
  Render();
  return Outcome::kContinue;
}

HelpWindow::Outcome HelpWindow::HandleMouse(const Event& event) {
  if (event.mouse != Event::Mouse::kPress) return Outcome::kContinue;
  int col = event.col;
  int row = event.row;
  const int left = window_.left();
  const int top = window_.top();
  const int right = window_.right();
  const int bottom = window_.bottom();
  if (row == top - 1 && col == right) {
    ToggleZoom();
    return Outcome::kContinue;
  }
  switch (window_.HitTest(col, row)) {
    case Window::Hit::kClose:
      return Outcome::kEnd;
    case Window::Hit::kDrag:
      window_.TrackMouse(event);
      return Outcome::kContinue;
    case Window::Hit::kResize:
      if (window_.TrackMouse(event)) {
        zoomed_ = false;
        KeepMinimumSize();
        ScrollTo(first_line_, first_col_);
        Render();
      }
      return Outcome::kContinue;
    case Window::Hit::kOutside:
      return Outcome::kContinue;
    default:
      break;
  }
  if (col == right + 1 && row >= top && row <= bottom) {
    int h = window_.height();
    int thumb = top + 1 + ThumbOffset(index_view_ ? index_->current() : first_line_,
                                      index_view_ ? index_->size() - 1
                                                  : (topic_ ? static_cast<int>(topic_->lines.size()) : 0) - TextRows(),
                                      h - 2);
    int command = row == top ? kCmdUp : row == bottom ? kCmdDown : row < thumb ? kCmdPageUp : kCmdPageDown;
    return HandleCommand(command, kKeyNone);
  }
  if (row == bottom + 1 && col >= left && col <= right) {
    if (file_.kind != HelpWindowKind::kWide || index_view_) return Outcome::kContinue;
    int step = col == left ? -1 : col == right ? 1 : 0;
    if (step == 0) {
      int thumb = left + 1 + ThumbOffset(first_col_, LongestLine() - TextCols(), window_.width() - 2);
      step = col < thumb ? -TextCols() : TextCols();
    }
    ScrollTo(first_line_, first_col_ + step);
    Render();
    return Outcome::kContinue;
  }
  if (col < left || col > right || row < top || row > bottom) return Outcome::kContinue;
  int irow = row - top + 1;
  if (index_view_) {
    int line = index_->LineAt(irow);
    if (line < 0) return Outcome::kContinue;
    if (line == index_->current()) return HandleCommand(kCmdSelect, kKeyEnter);
    index_->SetCurrent(line);
    Render();
    return Outcome::kContinue;
  }
  if (topic_ == nullptr) return Outcome::kContinue;
  int line = first_line_ + irow - 1;
  int text_col = first_col_ + (col - left) - 1;
  for (size_t i = 0; i < topic_->links.size(); ++i) {
    const HelpLink& l = topic_->links[i];
    if (l.line == line && text_col >= l.col && text_col < l.col + l.length) {
      ShowTopic(l.topic);
      break;
    }
  }
  return Outcome::kContinue;
}

void HelpWindow::Run() {
  if (!window_.visible()) {
    Render();
    window_.Draw();
  }
  const CommandProcessor& cp = Processor(ProcessorKind::kHelp);
  for (;;) {
    Tk().screen.SetCursorShape(CursorShape::kHidden);
    Event ev = ReadEvent();
    Outcome outcome = Outcome::kContinue;
    if (ev.type == Event::Type::kMouse) {
      outcome = HandleMouse(ev);
    } else if (ev.type == Event::Type::kKey) {
      outcome = HandleCommand(cp.Lookup(ev.key), ev.key);
    }
    if (outcome == Outcome::kEnd) return;
  }
}

}  // namespace ui
