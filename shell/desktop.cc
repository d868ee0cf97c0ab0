// The desktop window and its pattern.
#include "shell/desktop.h"

#include <cstring>

#include "platform/version.h"
#include "ui/toolkit/colors.h"

namespace shell {

namespace {
constexpr uint8_t kPatternAttr = 0x08;
constexpr uint8_t kCreditAttr = 0x07;
constexpr int kPatternWidth = 76;
}  // namespace

std::string DesktopPatternRow(int row) {
  const std::string unit = std::string(platform::kProductName) + "  ";
  int n = static_cast<int>(unit.size());
  // Row 1 starts with the first character; each row below starts one character earlier.
  int start = ((-(row - 1)) % n + n) % n;
  std::string out;
  for (int i = 0; i < kPatternWidth; ++i) out.push_back(unit[static_cast<size_t>((start + i) % n)]);
  return out;
}

std::unique_ptr<ui::Window> DrawDesktop() {
  auto desktop = std::make_unique<ui::Window>(ui::Rect{2, 2, 79, 24}, ui::kDesktopScheme);
  for (int row = 1; row <= 23; ++row) desktop->Write(row, 2, DesktopPatternRow(row), kPatternAttr);
  std::string credit = kDesktopCreditLine;
  int col = (80 - static_cast<int>(credit.size())) / 2;
  desktop->WriteFrame(24, col, credit, kCreditAttr);
  desktop->Draw();
  return desktop;
}

}  // namespace shell
