// Push buttons and the modal loop of the boxes.
#include "ui/box_buttons.h"

#include <cctype>

#include "ui/toolkit/command_processor.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace ui {
namespace {

// Help index of message, question and text boxes and of the About box.
constexpr int kBoxHelpIndex = 0;

char HotLetter(const std::string& caption) {
  Caption c = ParseCaption(caption);
  if (c.hot < 0) return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c.text[c.hot])));
}

}  // namespace

ButtonRow::ButtonRow(Window& window, int row, std::vector<BoxButton> buttons)
    : window_(window), row_(row), buttons_(std::move(buttons)) {}

void ButtonRow::Draw() {
  const ColorScheme& s = window_.scheme();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const BoxButton& b = buttons_[i];
    bool focused = i == focus_;
    uint8_t attr = focused ? s.button_focus : s.button;
    uint8_t hot_attr = focused ? s.selected_hot : s.hot_key;
    Caption c = ParseCaption(b.caption);
    int len = static_cast<int>(c.text.size());
    int start = len >= kBoxButtonWidth ? 0 : (kBoxButtonWidth - len) / 2;
    std::string face(static_cast<size_t>(kBoxButtonWidth), ' ');
    face.replace(static_cast<size_t>(start), c.text.size(), c.text);
    face.resize(static_cast<size_t>(kBoxButtonWidth));
    window_.Write(row_, b.col, face, attr);
    if (c.hot >= 0 && start + c.hot < kBoxButtonWidth) {
      window_.SetAttr(row_, b.col + start + c.hot, 1, hot_attr);
    }
  }
}

void ButtonRow::MoveFocus(int delta) {
  if (buttons_.empty()) return;
  int n = static_cast<int>(buttons_.size());
  focus_ = static_cast<size_t>(((static_cast<int>(focus_) + delta) % n + n) % n);
  Draw();
}

int ButtonRow::ButtonAt(int col, int row) const {
  if (row != window_.top() + row_ - 1) return -1;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    int first = window_.left() + buttons_[i].col - 1;
    if (col >= first && col < first + kBoxButtonWidth) return static_cast<int>(i);
  }
  return -1;
}

int ButtonRow::Run() {
  const CommandProcessor& cp = Processor(ProcessorKind::kDialog);
  for (;;) {
    Refresh();
    Event ev = ReadEvent();
    if (ev.type == Event::Type::kMouse) {
      if (ev.mouse != Event::Mouse::kPress) continue;
      switch (window_.HitTest(ev.col, ev.row)) {
        case Window::Hit::kClose:
          return kCmdMouseHot;
        case Window::Hit::kDrag:
          window_.TrackMouse(ev);
          continue;
        case Window::Hit::kInterior: {
          int i = ButtonAt(ev.col, ev.row);
          if (i >= 0) return buttons_[static_cast<size_t>(i)].command;
          continue;
        }
        default:
          continue;
      }
    }
    switch (cp.Lookup(ev.key)) {
      case kCmdSelect:
        if (!buttons_.empty()) return buttons_[focus_].command;
        continue;
      case kCmdQuit:
        return kCmdQuit;
      case kCmdRestore:
        return kCmdRestore;
      case kCmdHelp:
        cp.Help(kBoxHelpIndex);
        continue;
      case kCmdNextField:
      case kCmdRight:
      case kCmdDown:
      case kCmdArrowDown:
        MoveFocus(1);
        continue;
      case kCmdPrevField:
      case kCmdLeft:
      case kCmdUp:
      case kCmdArrowUp:
        MoveFocus(-1);
        continue;
      default:
        break;
    }
    uint8_t ch = KeyChar(ev.key);
    char letter = ch != 0 ? static_cast<char>(std::toupper(ch)) : AltLetter(ev.key);
    if (letter == 0) continue;
    for (const BoxButton& b : buttons_) {
      if (HotLetter(b.caption) == letter) return b.command;
    }
  }
}

}  // namespace ui
