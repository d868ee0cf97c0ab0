/*
 * Drives the box functions of ui/boxes.h on a headless 80×25 terminal. Each test queues idle
 * callbacks that inspect the screen and push keys or mouse events while a box waits, then checks
 * the returned answer, the screen left behind, Tk().box_log and the sleep time counted by the
 * fault environment. The fixture fills the screen with dots on attribute 0x07, so a box's frame,
 * shadow and the restoring of what lay under it all show against that background. The explode
 * delay is a setting shared by every box, so each test puts it back to 0 when it ends.
 */
#include "ui/boxes.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/command_processor.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window.h"

namespace ui {
namespace {

class BoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The toolkit is set up on this test's terminal and environment before the screen is filled,
    // because Tk() is the toolkit those calls create.
    InitToolkit(&term_, &env_);
    // Every cell starts as '.' on 0x07, so a cell a box never touched, or one it restored, reads
    // back exactly like this. Tests such as the one-line message compare whole rows against 80
    // dots after the box has gone.
    Tk().screen.Fill(1, 1, 25, 80, '.', 0x07);
  }
  // SetBoxExplodeDelay sets a value shared by all boxes. A delay set by one test, such as the 5 in
  // the drag test, would otherwise still apply in the tests that run after it.
  void TearDown() override { SetBoxExplodeDelay(0); }

  // While the box waits, checks the screen, then answers with key.
  void WhenShown(std::function<void()> check, Key key) {
    // The callback runs once the terminal has no input left, which means the box is drawn and
    // waiting. The check must run before the key is pushed, because the key ends the wait and the
    // box then erases itself. check and key are captured by value because WhenShown returns before
    // the box runs.
    term_.OnIdle([this, check, key] {
      check();
      term_.PushKey(key);
    });
  }
  // RowText is indexed from 0, so screen column c is at index c - 1. For example, substr(23, 34)
  // covers columns 24-57.
  static std::string Row(int row) { return Tk().screen.RowText(row); }
  static Cell At(int row, int col) { return Tk().screen.At(row, col); }

  HeadlessTerminal term_;
  // FaultEnv wraps the default environment and counts the milliseconds slept, which the explode
  // tests read through slept_ms().
  platform::FaultEnv env_{platform::Env::Default()};
};

TEST_F(BoxesTest, OneLineMessageIsCentredInA34ColumnBox) {
  // Interior columns 24-57, rows 11-15; frame 23-58, 10-16.
  WhenShown(
      [] {
        // The left and top-left edges use edge_hi and the right and bottom edges use edge_lo,
        // which gives the raised frame of the grey scheme.
        EXPECT_EQ(At(10, 23), (Cell{kBoxTopLeft, kGreyRaised.edge_hi}));
        EXPECT_EQ(At(10, 58), (Cell{kBoxTopRight, kGreyRaised.edge_lo}));
        EXPECT_EQ(At(16, 23), (Cell{kBoxBottomLeft, kGreyRaised.edge_hi}));
        EXPECT_EQ(At(16, 40), (Cell{kBoxHorizontal, kGreyRaised.edge_lo}));
        EXPECT_EQ(At(16, 58), (Cell{kBoxBottomRight, kGreyRaised.edge_lo}));
        // Close symbol two columns from the corner, title centred in the border.
        EXPECT_EQ(Row(10).substr(24, 3), "[\xFE]");
        EXPECT_EQ(At(10, 26).attr, kGreyRaised.close_symbol);
        // The frame spans columns 23-58, which is 36 cells. (36 - 8) div 2 = 14, so the
        // 8-character title starts at column 23 + 14 = 37, which is index 36.
        EXPECT_EQ(Row(10).substr(36, 8), " Error! ");
        // Text centred on interior row 2: (34 - 5) div 2 + 1 = column 15.
        EXPECT_EQ(Row(12).substr(23, 34), std::string(14, ' ') + "Hello" + std::string(15, ' '));
        // The 'H' falls on interior column 15, which is screen column 24 + 15 - 1 = 38.
        EXPECT_EQ(At(12, 38).attr, 0x70);
        // The button on interior row 4 at column (34 - 9) div 2 + 1 = 13, 8 wide.
        EXPECT_EQ(Row(14).substr(35, 8), "   Ok   ");
        EXPECT_EQ(At(14, 36).attr, kGreyRaised.button_focus);
        // Drop shadow right of and below the frame.
        EXPECT_EQ(At(11, 59), (Cell{'.', kShadowAttr}));
        EXPECT_EQ(At(17, 30), (Cell{'.', kShadowAttr}));
      },
      kKeyEnter);
  // MessageBox blocks until the idle callback has checked the screen and pushed Enter.
  MessageBox(" Error! ", "Hello");
  // Once the box returns, both the text row and the shadow cell hold the background again.
  EXPECT_EQ(Row(12), std::string(80, '.'));
  EXPECT_EQ(At(11, 59).attr, 0x07);
  ASSERT_EQ(Tk().box_log.size(), 1u);
  EXPECT_EQ(Tk().box_log[0].title, " Error! ");
  EXPECT_EQ(Tk().box_log[0].text, "Hello");
}

TEST_F(BoxesTest, LongMessageWrapsOntoASecondLineFromColumn3) {
  std::string first;
  for (int i = 0; i < 12; ++i) first += "word ";
  // 12 × "word " is 60 characters, and "wrap" brings the text to 64.
  first += "wrap";  // 64 characters
  // Longest line 59: width 63, interior columns 9-71, rows 10-15.
  WhenShown(
      [&] {
        // Interior column 3 is screen column 9 + 3 - 1 = 11, which is index 10. The first line
        // breaks at the space before "wrap" (index 59), so it holds 11 × "word " followed by
        // "word", 59 characters in all.
        EXPECT_EQ(Row(11).substr(10, 59), first.substr(0, 59));
        EXPECT_EQ(Row(12).substr(10, 6), "wrap  ");
      },
      kKeyEscape);
  MessageBox(" Error! ", first);
}

// keys are pushed in order. answer is what QuestionBox must return after the last key.
struct AnswerCase {
  const char* name;
  std::vector<Key> keys;
  int answer;
};

TEST_F(BoxesTest, QuestionBoxAnswers) {
  // Hot keys match in either case and with Alt. Tab moves the focus to the second button, so the
  // Enter after it presses that button. Keys bound to nothing are ignored until the Enter.
  const AnswerCase cases[] = {
      {"Enter", {kKeyEnter}, 1},
      {"Escape", {kKeyEscape}, 2},
      {"hot key of the first", {KeyForChar('y')}, 1},
      {"hot key of the second", {KeyForChar('N')}, 2},
      {"Alt with the hot key", {AltKey('n')}, 2},
      {"Tab then Enter", {kKeyTab, kKeyEnter}, 2},
      {"other keys ignored", {KeyForChar('q'), kKeyF2, kKeyEnter}, 1},
  };
  for (const AnswerCase& c : cases) {
    for (Key k : c.keys) {
      // One idle callback is queued for each key. Every case reuses the same terminal.
      term_.OnIdle([this, k] { term_.PushKey(k); });
    }
    EXPECT_EQ(QuestionBox(" Question ", "Go on?", "&Yes", "&No"), c.answer) << c.name;
  }
}

TEST_F(BoxesTest, AskQuestionTellsTheSecondButtonFromBackingOut) {
  struct Case {
    const char* name;
    std::function<void()> answer;
    QuestionAnswer expected;
  };
  // "Go on?" gives interior columns 24-57, rows 11-15: the close symbol's square at column 26 of
  // row 10, the second button at columns 43-50 of row 14.
  const Case cases[] = {
      {"Enter", [this] { term_.PushKey(kKeyEnter); }, QuestionAnswer::kFirst},
      {"hot key of the second", [this] { term_.PushKey(KeyForChar('n')); },
       QuestionAnswer::kSecond},
      {"click on the second", [this] { term_.Click(45, 14); }, QuestionAnswer::kSecond},
      {"Escape", [this] { term_.PushKey(kKeyEscape); }, QuestionAnswer::kDismissed},
      {"close symbol", [this] { term_.Click(26, 10); }, QuestionAnswer::kDismissed},
  };
  for (const Case& c : cases) {
    term_.OnIdle(c.answer);
    EXPECT_EQ(AskQuestion(" Question ", "Go on?", "&Yes", "&No"), c.expected) << c.name;
  }
}

TEST_F(BoxesTest, MouseOnTheCloseSymbolAndOnAButton) {
  // "Go on?" gives interior columns 24-57, rows 11-15; the close symbol's square is at column 26.
  term_.OnIdle([this] { term_.Click(26, 10); });
  // The close symbol answers 2, the same as the second button and Escape.
  EXPECT_EQ(QuestionBox(" Question ", "Go on?", "&Yes", "&No"), 2);
  // First button at column (34 - 20) div 2 + 1 = 8: screen columns 31-38; second 43-50.
  term_.OnIdle([this] { term_.Click(45, 14); });
  // Column 45 lies inside the second button (43-50), and column 31 is the first cell of the first
  // button (31-38).
  EXPECT_EQ(QuestionBox(" Question ", "Go on?", "&Yes", "&No"), 2);
  term_.OnIdle([this] { term_.Click(31, 14); });
  EXPECT_EQ(QuestionBox(" Question ", "Go on?", "&Yes", "&No"), 1);
}

TEST_F(BoxesTest, TwoButtonsAtTheirColumns) {
  WhenShown(
      [] {
        // Columns 31-50: "  Yes   " on 31-38, a gap on 39-42 and "   No   " on 43-50. The Y is at
        // column 33 and the N at column 46.
        EXPECT_EQ(Row(14).substr(30, 20), "  Yes          No   ");
        EXPECT_EQ(At(14, 33).attr, kGreyRaised.selected_hot);  // Y of the focused default
        EXPECT_EQ(At(14, 46).attr, kGreyRaised.hot_key);       // N
      },
      kKeyEnter);
  // Enter presses the focused first button, Yes, so AnsweredNo gives false.
  EXPECT_FALSE(AnsweredNo(" Warning ", "Save changes?"));
}

TEST_F(BoxesTest, WrappersAnswerEscapeAsTheSecondButton) {
  term_.OnIdle([this] { term_.PushKey(kKeyEscape); });
  // In AnsweredNo, Escape counts as No. In InsertDiskettePrompt it counts as Cancel, while 'k',
  // the hot key of "O&k", counts as Ok.
  EXPECT_TRUE(AnsweredNo(" Warning ", "Save changes?"));
  term_.OnIdle([this] { term_.PushKey(kKeyEscape); });
  EXPECT_FALSE(InsertDiskettePrompt());
  term_.OnIdle([this] { term_.PushKey(KeyForChar('k')); });
  EXPECT_TRUE(InsertDiskettePrompt());
  // box_log holds one entry for each box in the order they were shown, so index 1 is the first
  // diskette prompt.
  ASSERT_EQ(Tk().box_log.size(), 3u);
  EXPECT_EQ(Tk().box_log[1].title, " Warning! ");
  EXPECT_EQ(Tk().box_log[1].text, "Insert a diskette and press Ok to start or Cancel to exit.");
}

TEST_F(BoxesTest, F1AsksForHelpTopicZeroAndTheBoxCarriesOn) {
  int asked = -1;
  AttachHelp([&asked](int help_index) { asked = help_index; });
  // The F1 callback runs first and reaches the attached help with topic 0. The box keeps waiting,
  // so the second callback's Escape still answers it.
  term_.OnIdle([this] { term_.PushKey(kKeyF1); });
  term_.OnIdle([this] { term_.PushKey(kKeyEscape); });
  EXPECT_EQ(QuestionBox(" Question ", "Go on?", "&Yes", "&No"), 2);
  // The help hook is detached again so that it does not reach into later tests.
  AttachHelp(nullptr);
  EXPECT_EQ(asked, 0);
}

TEST_F(BoxesTest, AKeyTypedBeforeTheBoxDoesNotAnswerIt) {
  // The box reads one waiting key and discards it before it is shown, so this Enter must not
  // answer it. shown proves that the box was on screen when Escape came, and Escape then answers
  // 2.
  term_.PushKey(kKeyEnter);  // typed during the preceding work
  bool shown = false;
  WhenShown([&] { shown = Row(12).find("Go on?") != std::string::npos; }, kKeyEscape);
  EXPECT_EQ(QuestionBox(" Question ", "Go on?", "&Yes", "&No"), 2);
  EXPECT_TRUE(shown);
}

TEST_F(BoxesTest, TextBoxAnswersForEachButtonSet) {
  const struct {
    BoxButtons set;
    Key key;
    int answer;
  } cases[] = {
      {BoxButtons::kOk, kKeyEnter, 1},
      {BoxButtons::kOk, kKeyEscape, 3},
      {BoxButtons::kYesNo, KeyForChar('n'), 2},
      {BoxButtons::kYesNo, kKeyEscape, 3},
      {BoxButtons::kYesNoCancel, KeyForChar('c'), 3},
      {BoxButtons::kYesNoCancel, kKeyEscape, 3},
      {BoxButtons::kYesNoCancel, AltKey('y'), 1},
      {BoxButtons::kYesNoCancel, KeyForChar('N'), 2},
  };
  // With every button set, Escape answers 3. 'c' is Cancel's hot key, Alt+y picks Yes and 'N'
  // picks No.
  for (const auto& c : cases) {
    Key k = c.key;
    term_.OnIdle([this, k] { term_.PushKey(k); });
    // Only the alignment is given, so the rest of the style keeps the BoxStyle defaults.
    EXPECT_EQ(TextBox(" Warning! ", "Save Changes?", c.set, {.alignment = Alignment::kCenter}),
              c.answer)
        << "set " << static_cast<int>(c.set) << " key " << c.key;
  }
  term_.OnIdle([this] { term_.Click(24, 10); });  // close symbol of a 38-wide box at column 22
  EXPECT_EQ(TextBox(" Warning! ", "Save Changes?", BoxButtons::kYesNoCancel,
                    {.scheme = kGreyRaised, .alignment = Alignment::kCenter}),
            3);
}

TEST_F(BoxesTest, TextBoxWithoutCloseSymbolOrDragBar) {
  // Without a close symbol, columns 23-25 of the top border show plain border characters.
  WhenShown([] { EXPECT_EQ(Row(10).substr(22, 3), "\xC4\xC4\xC4"); }, kKeyEscape);
  term_.OnIdle([this] {
    term_.Click(24, 10);                             // where the close symbol would be
    term_.PushMouse(Event::Mouse::kPress, 40, 10);   // the top border does not drag
    term_.PushMouse(Event::Mouse::kDrag, 40, 2);
    term_.PushMouse(Event::Mouse::kRelease, 40, 2);
  });
  // The box answers 3 as it does for Escape, and afterwards row 10 holds only dots.
  EXPECT_EQ(TextBox(" Warning! ", "Save Changes?", BoxButtons::kYesNo,
                    {.scheme = kGreyRaised,
                     .alignment = Alignment::kCenter,
                     .explode = false,
                     .drag_bar = false,
                     .close_symbol = false}),
            3);
  EXPECT_EQ(Row(10), std::string(80, '.'));
}

TEST_F(BoxesTest, TextBoxLayoutLeftAndCentred) {
  // Three lines, width 38: interior columns 22-59, rows 10-16, buttons on row 15 at 4, 16, 28.
  const std::string text = "First line\r\rlast";
  WhenShown(
      [] {
        // With left alignment the text starts at interior column 3, which is screen column 22 + 3
        // - 1 = 24, index 23. The buttons at interior columns 4, 16 and 28 fall at screen columns
        // 25, 37 and 49.
        EXPECT_EQ(Row(11).substr(21, 14), "  First line  ");
        EXPECT_EQ(Row(12).substr(21, 38), std::string(38, ' '));
        EXPECT_EQ(Row(13).substr(21, 8), "  last  ");
        EXPECT_EQ(Row(15).substr(24, 8), "  Yes   ");
        EXPECT_EQ(Row(15).substr(36, 8), "   No   ");
        EXPECT_EQ(Row(15).substr(48, 8), " Cancel ");
      },
      kKeyEnter);
  EXPECT_EQ(TextBox(" Question ", text, BoxButtons::kYesNoCancel,
                    {.scheme = kGreyRaised, .alignment = Alignment::kLeft}),
            1);
  WhenShown(
      [] {
        // (38 - 10) div 2 + 1 = 15 and (38 - 4) div 2 + 1 = 18.
        EXPECT_EQ(Row(11).substr(35, 10), "First line");
        EXPECT_EQ(Row(13).substr(38, 4), "last");
      },
      kKeyEnter);
  EXPECT_EQ(TextBox(" Question ", text, BoxButtons::kOk,
                    {.scheme = kGreyRaised, .alignment = Alignment::kCenter}),
            1);
}

TEST_F(BoxesTest, TextBoxWidthFollowsALongTitle) {
  // A 40-character title makes the box 48 wide. (80 - 48) div 2 + 1 = 17 gives the first interior
  // column.
  const std::string title(40, 'T');
  // Width 48: interior columns 17-64, frame 16-65.
  WhenShown(
      [] {
        EXPECT_EQ(At(10, 16).ch, kBoxTopLeft);
        EXPECT_EQ(At(10, 65).ch, kBoxTopRight);
      },
      kKeyEnter);
  TextBox(title, "short", BoxButtons::kOk, {.scheme = kGreyRaised, .alignment = Alignment::kLeft});
}

TEST_F(BoxesTest, SeventeenLinesAreShown) {
  std::string text;
  for (int i = 1; i <= 17; ++i) text += "line " + std::to_string(i) + "\r";
  // Interior rows 3-23: line 17 on interior row 18, screen row 20.
  WhenShown([] { EXPECT_EQ(Row(20).substr(23, 7), "line 17"); }, kKeyEnter);
  EXPECT_EQ(TextBox(" Report ", text, BoxButtons::kOk,
                    {.scheme = kGreyRaised, .alignment = Alignment::kLeft}),
            1);
}

TEST_F(BoxesTest, AnEighteenthParagraphEndsTheProgram) {
  std::string text;
  // Seventeen "line\r" pieces and the text after them make eighteen paragraphs, one over the
  // limit.
  for (int i = 1; i <= 17; ++i) text += "line\r";
  text += "one too many";
  // The Enter answers the error box. Terminate(1) then comes back to the test as a ProgramExit
  // carrying status 1.
  term_.OnIdle([this] { term_.PushKey(kKeyEnter); });
  try {
    TextBox(" Report ", text, BoxButtons::kOk,
            {.scheme = kGreyRaised, .alignment = Alignment::kLeft});
    FAIL() << "the program went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  // The report itself never reaches box_log; only the error box does.
  ASSERT_EQ(Tk().box_log.size(), 1u);
  EXPECT_EQ(Tk().box_log[0].title, " Error! ");
  EXPECT_EQ(Tk().box_log[0].text, "Attempted to display too many lines.");
}

TEST_F(BoxesTest, ATitleTooLongForTheScreenIsAnInitError) {
  term_.OnIdle([this] { term_.PushKey(kKeyEnter); });
  // 71 characters is one over the 70 allowed. The init error box is answered with Enter, and
  // TextBox still returns 3.
  EXPECT_EQ(TextBox(std::string(71, 'T'), "x", BoxButtons::kOk,
                    {.scheme = kGreyRaised, .alignment = Alignment::kLeft}),
            3);
  ASSERT_EQ(Tk().box_log.size(), 1u);
  EXPECT_EQ(Tk().box_log[0].text, "Init error: 1008");
}

TEST_F(BoxesTest, ReportBoxJoinsThePiecesAndKeeps1536Characters) {
  // The three pieces come to 14 + 9 + 2000 = 2023 characters. The joined text is cut to its first
  // 1536.
  std::vector<std::string> pieces = {"Address = 1:2\r", "Code = 3\r", std::string(2000, '\n')};
  WhenShown([] { EXPECT_EQ(Row(11).substr(23, 13), "Address = 1:2"); }, kKeyEnter);
  EXPECT_EQ(ReportBox(" Error! ", pieces, Alignment::kLeft), 1);
  ASSERT_EQ(Tk().box_log.size(), 1u);
  EXPECT_EQ(Tk().box_log[0].text.size(), 1536u);
  EXPECT_EQ(Tk().box_log[0].text.substr(0, 23), "Address = 1:2\rCode = 3\r");
  // The report explodes with a delay of 3 per stage.
  EXPECT_GT(env_.slept_ms(), 0u);
  // Each explode stage sleeps 3 ms, so the total slept is a multiple of 3.
  EXPECT_EQ(env_.slept_ms() % 3, 0u);
}

TEST_F(BoxesTest, ShortBoxesExplodeWithTheSetDelayAndStayBelowRow1WhenDragged) {
  SetBoxExplodeDelay(5);
  term_.OnIdle([this] {
    // Drag the top border (row 10) up by 12 rows: the frame stops at row 2.
    term_.PushMouse(Event::Mouse::kPress, 40, 10);
    // The drag asks for row 1, but the top-left corner ends up on row 2, and row 10 returns to the
    // background.
    term_.PushMouse(Event::Mouse::kDrag, 40, 1);
    term_.PushMouse(Event::Mouse::kRelease, 40, 1);
  });
  term_.OnIdle([this] {
    EXPECT_EQ(At(2, 23).ch, kBoxTopLeft);
    EXPECT_EQ(Row(10), std::string(80, '.'));
    term_.PushKey(kKeyEnter);
  });
  MessageBox(" Note ", "Hello");
  EXPECT_GT(env_.slept_ms(), 0u);
  // The delay of 5 set above applies to this message box, so the sleep total is a multiple of 5.
  // Row 2, where the dragged box ended, is restored once it closes.
  EXPECT_EQ(env_.slept_ms() % 5, 0u);
  EXPECT_EQ(Row(2), std::string(80, '.'));
}

}  // namespace
}  // namespace ui
