#include "ui/about.h"

#include <gtest/gtest.h>

#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window.h"

namespace ui {
namespace {

class AboutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitToolkit(&term_, &env_);
    Tk().screen.Fill(1, 1, 25, 80, '.', 0x07);
    before_ = Tk().screen;
  }
  void Show() { ShowAboutBox("Tarvolin", "Version 1.14", MakerCreditLines(), kBlueRaised, 4); }
  static std::string Row(int row) { return Tk().screen.RowText(row); }
  static Cell At(int row, int col) { return Tk().screen.At(row, col); }
  void ExpectRestored() {
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), before_.RowText(r)) << "row " << r;
  }

  HeadlessTerminal term_;
  platform::FaultEnv env_{platform::Env::Default()};
  Screen before_;
};

TEST_F(AboutTest, LayoutOnTheScreen) {
  term_.OnIdle([this] {
    // Interior columns 20-60, rows 6-19; no close symbol in the top border.
    EXPECT_EQ(At(5, 19), (Cell{kBoxTopLeft, 0x19}));
    EXPECT_EQ(At(20, 61), (Cell{kBoxBottomRight, 0x10}));
    EXPECT_EQ(At(5, 22), (Cell{kBoxHorizontal, 0x19}));
    // Centred at (41 - length) div 2 + 1.
    EXPECT_EQ(Row(6).substr(35, 8), "Tarvolin");
    EXPECT_EQ(At(6, 36).attr, 0x1E);
    EXPECT_EQ(Row(7).substr(33, 12), "Version 1.14");
    // Separators joined to the frame on rows 3 and 11.
    for (int row : {8, 16}) {
      EXPECT_EQ(At(row, 19).ch, kBoxTeeRight) << row;
      EXPECT_EQ(At(row, 40).ch, kBoxHorizontal) << row;
      EXPECT_EQ(At(row, 61).ch, kBoxTeeLeft) << row;
    }
    std::vector<std::string> credits = MakerCreditLines();
    ASSERT_EQ(credits.size(), 7u);
    for (int i = 0; i < 7; ++i) {
      const std::string& line = credits[static_cast<size_t>(i)];
      int col = 19 + (41 - static_cast<int>(line.size())) / 2 + 1;
      EXPECT_EQ(Row(9 + i).substr(static_cast<size_t>(col - 1), line.size()), line);
      EXPECT_EQ(At(9 + i, col).attr, 0x1F);
    }
    EXPECT_EQ(Row(10).substr(38, 2), "by");
    EXPECT_EQ(Row(11).substr(31, 17), "Velquist Software");
    // "O&k" on row 13 at column 17: screen columns 36-43.
    EXPECT_EQ(Row(18).substr(35, 8), "   Ok   ");
    EXPECT_EQ(At(19, 40).attr, 0x1E);
    term_.PushKey(kKeyEnter);
  });
  Show();
  ExpectRestored();
  EXPECT_GT(env_.slept_ms(), 0u);
}

TEST_F(AboutTest, DismissedByEscapeHotKeyAndRestore) {
  for (Key key : {kKeyEscape, KeyForChar('k'), AltKey('k'), CtrlKey('r')}) {
    term_.OnIdle([this, key] { term_.PushKey(key); });
    Show();
    ExpectRestored();
  }
}

TEST_F(AboutTest, AKeyTypedBeforeDoesNotDismissIt) {
  term_.PushKey(kKeyEnter);
  bool shown = false;
  term_.OnIdle([&] {
    shown = Row(6).find("Tarvolin") != std::string::npos;
    term_.PushKey(kKeyEscape);
  });
  Show();
  EXPECT_TRUE(shown);
}

TEST(MakerTest, TelephoneIsInTheCredits) {
  std::vector<std::string> credits = MakerCreditLines();
  EXPECT_EQ(credits[1], "by");
  EXPECT_EQ(credits[2], kMakerName);
  EXPECT_NE(credits[5].find(kMakerTelephone), std::string::npos);
  for (const std::string& line : credits) EXPECT_LE(line.size(), 41u) << line;
}

}  // namespace
}  // namespace ui
