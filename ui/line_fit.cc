// Line fitting for message, question and text boxes.
#include "ui/line_fit.h"

namespace ui {
namespace {

bool IsBlank(char c) { return c == ' '; }

bool IsStrippable(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::vector<std::string> FitLines(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    if (rest.size() <= width) {
      lines.emplace_back(rest);
      break;
    }
    // A blank at index width still leaves width whole characters before it.
    size_t brk = rest.find_last_of(' ', width);
    size_t end = brk;
    while (end != std::string_view::npos && end > 0 && IsBlank(rest[end - 1])) --end;
    if (brk == std::string_view::npos || end == 0) {
      lines.emplace_back(rest.substr(0, width));
      rest.remove_prefix(width);
      continue;
    }
    lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(brk);
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  }
  return lines;
}

std::string StripLine(std::string_view line) {
  while (!line.empty() && IsStrippable(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsStrippable(line.back())) line.remove_suffix(1);
  return std::string(line);
}

}  // namespace ui
