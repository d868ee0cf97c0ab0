#include "shell/desktop.h"

#include <gtest/gtest.h>

#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace shell {
namespace {

TEST(DesktopTest, PatternSlantsToTheRight) {
  EXPECT_EQ(DesktopPatternRow(1).substr(0, 12), "Tarvolin  Ta");
  EXPECT_EQ(DesktopPatternRow(2).substr(0, 12), " Tarvolin  T");
  EXPECT_EQ(DesktopPatternRow(3).substr(0, 12), "  Tarvolin  ");
  EXPECT_EQ(DesktopPatternRow(11), DesktopPatternRow(1));
  EXPECT_EQ(DesktopPatternRow(23).size(), 76u);
}

TEST(DesktopTest, DrawnInsideItsFrame) {
  ui::HeadlessTerminal term;
  platform::FaultEnv env(platform::Env::Default());
  ui::InitToolkit(&term, &env);
  auto desktop = DrawDesktop();
  const ui::Screen& s = ui::Tk().screen;
  EXPECT_EQ(s.At(1, 1).ch, ui::kBoxTopLeft);
  EXPECT_EQ(s.At(25, 80).ch, ui::kBoxBottomRight);
  // Interior row 1 is screen row 2; the pattern starts at interior column 2 (screen column 3).
  EXPECT_EQ(s.RowText(2).substr(2, 10), "Tarvolin  ");
  EXPECT_EQ(s.At(2, 3).attr, 0x08);
  EXPECT_EQ(s.At(24, 78).attr, 0x08);
  EXPECT_EQ(s.At(2, 79).ch, ' ');
  std::string bottom = s.RowText(25);
  size_t at = bottom.find(kDesktopCreditLine);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(s.At(25, static_cast<int>(at) + 1).attr, 0x07);
}

}  // namespace
}  // namespace shell
