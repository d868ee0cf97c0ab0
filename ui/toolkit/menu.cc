// Vertical menus.
#include "ui/toolkit/menu.h"

#include <cctype>

#include "ui/toolkit/command_processor.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

Menu::Menu(const Rect& interior, const ColorScheme& scheme, WindowOptions options)
    : window_(interior, scheme, std::move(options)) {}

void Menu::AddEntry(const std::string& caption, int row, int code) {
  entries_.push_back(Entry{ParseCaption(caption), row, code, nullptr});
  DrawEntry(entries_.size() - 1, entries_.size() - 1 == current_);
}

void Menu::AddSubmenu(const std::string& caption, int row, int code,
                      std::unique_ptr<Menu> submenu) {
  entries_.push_back(Entry{ParseCaption(caption), row, code, std::move(submenu)});
  DrawEntry(entries_.size() - 1, entries_.size() - 1 == current_);
}

void Menu::AddSeparator(int row) { window_.AddSeparator(row, window_.scheme().edge_hi); }

// A submenu whose left border lies on its parent's right border joins it: its left corners become
// tees, and where a separator of the parent meets the shared border it keeps its ┤ (┼ on a corner),
// so the two frames read as one. Done when the submenu opens, once the parent is complete.
void Menu::JoinToParentFrame(const Menu& parent) {
  const Window& p = parent.window_;
  if (window_.left() - 1 != p.right() + 1) return;
  uint8_t hi = window_.scheme().edge_hi;
  auto put = [this, hi](int row, uint8_t ch) {
    window_.WriteFrame(row, 0, std::string(1, static_cast<char>(ch)), hi);
  };
  put(0, kBoxTeeRight);
  put(window_.height() + 1, kBoxTeeRight);
  for (int row = 0; row <= window_.height() + 1; ++row) {
    int parent_row = window_.top() - 1 + row - (p.top() - 1);
    if (p.FrameCell(parent_row, p.width() + 1).ch != kBoxTeeLeft) continue;
    bool on_edge = row == 0 || row == window_.height() + 1;
    put(row, on_edge ? kBoxCross : kBoxTeeLeft);
  }
}

void Menu::DrawEntry(size_t index, bool highlighted) {
  const Entry& e = entries_[index];
  const ColorScheme& s = window_.scheme();
  uint8_t attr = highlighted ? s.selected : s.text;
  uint8_t hot = highlighted ? s.selected_hot : s.hot_key;
  std::string line = " " + e.caption.text;
  line.resize(static_cast<size_t>(window_.width()), ' ');
  window_.Write(e.row, 1, line, attr);
  if (e.caption.hot >= 0) window_.SetAttr(e.row, 2 + e.caption.hot, 1, hot);
}

void Menu::Draw() {
  for (size_t i = 0; i < entries_.size(); ++i) DrawEntry(i, i == current_);
  window_.Draw();
  Tk().screen.SetCursorShape(CursorShape::kHidden);
}

void Menu::Erase() { window_.Erase(); }

void Menu::Move(int delta) {
  if (entries_.empty()) return;
  DrawEntry(current_, false);
  size_t n = entries_.size();
  current_ = (current_ + n + static_cast<size_t>(delta + static_cast<int>(n))) % n;
  DrawEntry(current_, true);
}

Menu::Outcome Menu::Choose(size_t index, int* code) {
  if (index != current_) {
    DrawEntry(current_, false);
    current_ = index;
    DrawEntry(current_, true);
  }
  Entry& e = entries_[index];
  if (!e.submenu) {
    *code = e.code;
    return Outcome::kChosen;
  }
  Menu& sub = *e.submenu;
  sub.JoinToParentFrame(*this);
  sub.Draw();
  Outcome outcome = sub.RunLevel(code, true);
  sub.Erase();
  return outcome;
}

Menu::Outcome Menu::RunLevel(int* code, bool is_submenu) {
  const CommandProcessor& cp = Processor(ProcessorKind::kMenu);
  for (;;) {
    Refresh();
    Event ev = ReadEvent();
    if (ev.type == Event::Type::kMouse) {
      if (ev.mouse != Event::Mouse::kPress) continue;
      Window::Hit hit = window_.HitTest(ev.col, ev.row);
      if (hit == Window::Hit::kOutside) {
        if (is_submenu) return Outcome::kOutsideClick;
        continue;
      }
      if (hit == Window::Hit::kDrag || hit == Window::Hit::kResize) {
        window_.TrackMouse(ev);
        continue;
      }
      if (hit != Window::Hit::kInterior) continue;
      int row = ev.row - window_.top() + 1;
      for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].row == row) {
          if (Choose(i, code) == Outcome::kChosen) return Outcome::kChosen;
          break;
        }
      }
      continue;
    }
    int cmd = cp.Lookup(ev.key);
    switch (cmd) {
      case kCmdUp: Move(-1); continue;
      case kCmdDown: Move(1); continue;
      case kCmdHome:
      case kCmdTop: Move(-static_cast<int>(current_)); continue;
      case kCmdEnd:
      case kCmdBottom: Move(static_cast<int>(entries_.size() - 1 - current_)); continue;
      case kCmdSelect: {
        if (entries_.empty()) continue;
        Outcome o = Choose(current_, code);
        if (o == Outcome::kChosen) return o;
        continue;
      }
      case kCmdQuit:
        last_command_ = kCmdQuit;
        return Outcome::kQuit;
      case kCmdHelp:
        if (!entries_.empty()) cp.Help(entries_[current_].code);
        continue;
      default:
        break;
    }
    uint8_t ch = KeyChar(ev.key);
    char letter = ch != 0 ? static_cast<char>(std::toupper(ch)) : AltLetter(ev.key);
    if (letter == 0) continue;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      if (e.caption.hot >= 0 &&
          std::toupper(static_cast<unsigned char>(e.caption.text[e.caption.hot])) == letter) {
        Outcome o = Choose(i, code);
        if (o == Outcome::kChosen) return o;
        break;
      }
    }
  }
}

int Menu::Run() {
  int code = 0;
  Outcome o = RunLevel(&code, false);
  if (o == Outcome::kChosen) {
    last_command_ = kCmdSelect;
    return code;
  }
  last_command_ = kCmdQuit;
  return 0;
}

}  // namespace ui
