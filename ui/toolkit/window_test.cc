/*
 * Tests for Window, run against a headless terminal. Before each test the 25×80 screen is filled
 * with 'x' in attribute 0x07, so any cell a window saves, shades or restores can be checked
 * against that background. The tests cover frame characters and their two-tone attributes, the
 * placement of the title and close symbol, hit testing, the shadow and Erase, the explode delay
 * counted by the fault env's sleep total, dragging within move limits, and caption hot-key
 * parsing.
 */
#include "ui/toolkit/window.h"

#include <gtest/gtest.h>

#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace ui {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test draws through Tk().screen, so the toolkit must be bound to this terminal and env
    // before any window is built.
    InitToolkit(&term_, &env_);
    Tk().screen.Fill(1, 1, 25, 80, 'x', 0x07);
  }
  HeadlessTerminal term_;
  platform::FaultEnv env_{platform::Env::Default()};
};

TEST_F(WindowTest, TwoToneFrameTitleAndCloseSymbol) {
  WindowOptions o;
  o.title = " Hi ";
  o.close_symbol = true;
  // The interior is columns 11 to 30 and rows 6 to 8, so the frame is 22 columns wide.
  Window w(Rect{11, 6, 30, 8}, kBlueRaised, o);
  w.Draw();
  Screen& s = Tk().screen;
  // Frame at columns 10 and 31, rows 5 and 9.
  EXPECT_EQ(s.At(5, 10), (Cell{kBoxTopLeft, 0x19}));
  // Under kBlueRaised the left column takes 0x19, while the right column and bottom edge take
  // 0x10; the top-left corner is 0x19 and the top-right corner is 0x10.
  EXPECT_EQ(s.At(5, 31), (Cell{kBoxTopRight, 0x10}));
  EXPECT_EQ(s.At(9, 10), (Cell{kBoxBottomLeft, 0x19}));
  EXPECT_EQ(s.At(9, 20), (Cell{kBoxHorizontal, 0x10}));
  EXPECT_EQ(s.At(7, 10), (Cell{kBoxVertical, 0x19}));
  EXPECT_EQ(s.At(7, 31), (Cell{kBoxVertical, 0x10}));
  EXPECT_EQ(s.At(5, 13).ch, kSmallSquare);
  // RowText indexes from 0, so substr(18, 4) covers columns 19 to 22. That is where centring four
  // characters in the 22-column frame starting at column 10 puts them: (22 − 4) / 2 = 9.
  EXPECT_EQ(s.RowText(5).substr(18, 4), " Hi ");
  // HitTest takes (col, row), the reverse of Screen::At's (row, col).
  EXPECT_EQ(w.HitTest(13, 5), Window::Hit::kClose);
  EXPECT_EQ(w.HitTest(20, 7), Window::Hit::kInterior);
  EXPECT_EQ(w.HitTest(40, 7), Window::Hit::kOutside);
}

TEST_F(WindowTest, EraseRestoresWhatLayBeneathIncludingShadow) {
  Screen before = Tk().screen;
  WindowOptions o;
  o.shadow = true;
  Window w(Rect{11, 6, 30, 8}, kGreyRaised, o);
  w.Draw();
  w.Write(1, 1, "text", 0x70);
  Screen& s = Tk().screen;
  // A shadow cell keeps the character beneath it and takes only kShadowAttr.
  EXPECT_EQ(s.At(6, 32), (Cell{'x', kShadowAttr}));   // right of the frame, one row down
  EXPECT_EQ(s.At(10, 12), (Cell{'x', kShadowAttr}));  // under the frame, two columns in
  EXPECT_EQ(s.At(5, 32).attr, 0x07);                  // the top row casts no shadow
  // Interior (1, 1) is screen row 6, column 11, which is index 10 of the row text.
  EXPECT_EQ(s.RowText(6).substr(10, 4), "text");
  w.Erase();
  // Every row is compared with the copy taken before Draw, so frame, shadow and interior are all
  // put back.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.RowText(r), before.RowText(r)) << "row " << r;
  EXPECT_EQ(s.At(6, 32).attr, 0x07);
}

TEST_F(WindowTest, ExplodeSleepsThroughTheEnvPerStage) {
  WindowOptions o;
  o.explode = true;
  o.explode_delay = 7;
  Window w(Rect{21, 6, 60, 19}, kBlueRaised, o);
  w.Draw();
  EXPECT_GT(env_.slept_ms(), 0u);
  // The total is a whole number of 7 ms stages.
  EXPECT_EQ(env_.slept_ms() % 7, 0u);
  EXPECT_EQ(Tk().screen.At(5, 20).ch, kBoxTopLeft);
}

TEST_F(WindowTest, DragBarMovesTheWindowWithinLimits) {
  WindowOptions o;
  o.drag_bar = true;
  Window w(Rect{11, 6, 30, 8}, kGreyRaised, o);
  w.SetMoveLimits(1, 2, 80, 24);
  w.Draw();
  term_.PushMouse(Event::Mouse::kDrag, 25, 3);
  term_.PushMouse(Event::Mouse::kDrag, 25, 1);  // above the limit: stays at row 2
  term_.PushMouse(Event::Mouse::kRelease, 25, 1);
  // The drag events are queued before the press is handed over, and TrackMouse consumes them up to
  // the release. The limits apply to the frame. The first drag moves by (+5, −2), giving frame top
  // 3. The second would give row 1, which is held at the minimum 2, so the interior top becomes 3
  // and the left 11 + 5 = 16.
  EXPECT_TRUE(w.TrackMouse(Event::MouseEvent(Event::Mouse::kPress, 20, 5)));
  EXPECT_EQ(w.top(), 3);
  EXPECT_EQ(w.left(), 16);
  EXPECT_EQ(Tk().screen.At(2, 15).ch, kBoxTopLeft);
  EXPECT_EQ(Tk().screen.At(5, 10).ch, 'x');  // old place restored
}

TEST_F(WindowTest, CaptionHotKey) {
  Caption c = ParseCaption("E&xit Tarvolin");
  EXPECT_EQ(c.text, "Exit Tarvolin");
  // The hot index counts in the text without the "&", so 'x' is at 1.
  EXPECT_EQ(c.hot, 1);
  EXPECT_EQ(ParseCaption("Plain").hot, -1);
}

}  // namespace
}  // namespace ui
