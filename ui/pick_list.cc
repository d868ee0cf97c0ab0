// Pick lists.
#include "ui/pick_list.h"

#include <algorithm>

#include "platform/cp437.h"
#include "ui/toolkit/commands.h"

namespace ui {

PickList::PickList(Window& window, std::vector<std::string> lines, uint8_t text_attr,
                   uint8_t bar_attr)
    : window_(window), lines_(std::move(lines)), text_attr_(text_attr), bar_attr_(bar_attr) {
  if (!lines_.empty()) current_ = 0;
}

void PickList::SetCurrent(int index) {
  if (lines_.empty()) return;
  current_ = std::clamp(index, 0, size() - 1);
  int rows = std::max(1, Rows());
  if (current_ < first_) first_ = current_;
  if (current_ >= first_ + rows) first_ = current_ - rows + 1;
  first_ = std::clamp(first_, 0, std::max(0, size() - rows));
}

void PickList::Draw() {
  SetCurrent(current_);  // the window may have changed size
  int width = window_.width();
  for (int row = 1; row <= Rows(); ++row) {
    int index = first_ + row - 1;
    std::string text = index < size() ? " " + lines_[static_cast<size_t>(index)] : "";
    text.resize(static_cast<size_t>(width), ' ');
    window_.Write(row, 1, text, index == current_ ? bar_attr_ : text_attr_);
  }
}

bool PickList::HandleCommand(int command) {
  int page = std::max(1, Rows() - 1);
  switch (command) {
    case kCmdUp: SetCurrent(current_ - 1); return true;
    case kCmdDown: SetCurrent(current_ + 1); return true;
    case kCmdPageUp: first_ = std::max(0, first_ - page); SetCurrent(current_ - page); return true;
    case kCmdPageDown: first_ += page; SetCurrent(current_ + page); return true;
    case kCmdHome:
    case kCmdTop: SetCurrent(0); return true;
    case kCmdEnd:
    case kCmdBottom: SetCurrent(size() - 1); return true;
    default: return false;
  }
}

int PickList::LineAt(int row) const {
  if (row < 1 || row > Rows()) return -1;
  int index = first_ + row - 1;
  return index < size() ? index : -1;
}

bool PickList::JumpToLetter(char letter) {
  uint8_t want = platform::UpCaseChar(static_cast<uint8_t>(letter));
  for (int i = 0; i < size(); ++i) {
    const std::string& line = lines_[static_cast<size_t>(i)];
    if (!line.empty() && platform::UpCaseChar(static_cast<uint8_t>(line[0])) == want) {
      SetCurrent(i);
      return true;
    }
  }
  return false;
}

}  // namespace ui
