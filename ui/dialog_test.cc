#include "ui/dialog.h"

#include <gtest/gtest.h>

#include "platform/fault_env.h"
#include "ui/dialog_build.h"
#include "ui/raw_window.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace ui {
namespace {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitToolkit(&term_, &env_);
    BindDialogArrowKeys();
  }
  // A dialog at interior columns 11-60, rows 5-16, built the usual way.
  std::unique_ptr<Dialog> Make() {
    auto d = CreateDialog(Rect{11, 5, 60, 16}, " Test ", {.scheme = kBlueRaised, .explode = false});
    d->SetUserHook(DialogArrowHook);
    return d;
  }
  // Answers the next box with Enter once the script has run dry.
  void AnswerBoxWithEnter() {
    term_.OnIdle([this] { term_.PushKey(kKeyEnter); });
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const BoxRecord& b : Tk().box_log) texts.push_back(b.title + "/" + b.text);
    return texts;
  }
  // The text of a screen row between two columns (1-based, inclusive).
  static std::string Cells(int row, int from, int to) {
    return Tk().screen.RowText(row).substr(static_cast<size_t>(from - 1),
                                          static_cast<size_t>(to - from + 1));
  }

  HeadlessTerminal term_;
  platform::FaultEnv env_{platform::Env::Default()};
};

TEST_F(DialogTest, UpAndDownMoveBetweenControlsAndInsideAVerticalRadioGroup) {
  std::string name = "ABC";
  uint8_t network = 0;
  char drive = 'A';
  auto d = Make();
  AddTextField(*d, "&Name.....:", {.caption = {2, 2}, .field = {2, 13}}, 'X', 20, 40, 16, &name);
  RadioGroup& group = AddRadioGroup(*d, "Network &Type:", {.caption = {4, 2}, .field = {4, 16}},
                                    {.width = 23, .height = 3, .item_width = 23}, 16, &network);
  group.AddItem("N&one", 0);
  group.AddItem("Novell Net&Ware", 1);
  group.AddItem("&MS-Net Compatible", 2);
  CharField& drive_field = AddCharField(*d, "&Drive....:", {.caption = {8, 2}, .field = {8, 13}},
                                        "!", 16, &drive, 'A', 'B');
  ASSERT_FALSE(DialogFailed(*d));

  // Down from the text field reaches the group without changing it; two more Downs move the
  // selection inside the group.
  term_.PushKey(kKeyDown);
  term_.OnIdle([&] {
    EXPECT_EQ(d->focused(), &group);
    EXPECT_EQ(group.value(), 0);
    EXPECT_EQ(Cells(8, 26, 29), "(\x07) ") << "first button on";
    term_.PushKey(kKeyDown);
    term_.PushKey(kKeyDown);
  });
  term_.OnIdle([&] {
    EXPECT_EQ(d->focused(), &group);
    EXPECT_EQ(group.value(), 2);
    EXPECT_EQ(Cells(10, 26, 29), "(\x07) ");
    EXPECT_EQ(Cells(8, 26, 29), "( ) ");
    term_.PushKey(kKeyTab);  // leaves the group
    term_.PushKey(kKeyUp);   // back to the group: Up is the previous control outside groups
    term_.PushKey(kKeyUp);   // inside the group: the selection moves up
  });
  term_.OnIdle([&] {
    EXPECT_EQ(d->focused(), &group);
    EXPECT_EQ(group.value(), 1);
    term_.PushKey(kKeyTab);
    term_.PushKey(kKeyDown);  // from the last control, Down wraps to the first
  });
  term_.OnIdle([&] { term_.PushKey(kKeyEscape); });
  EXPECT_EQ(d->Run(), kCmdQuit);
  EXPECT_NE(d->focused(), &drive_field);
  EXPECT_EQ(network, 1) << "the group's choice is stored when the focus leaves it";
}

TEST_F(DialogTest, HorizontalRadioGroupByArrowsHotKeysAndMouse) {
  uint8_t disk_class = 3;
  std::string other;
  auto d = CreateDialog(Rect{5, 5, 76, 16}, " Test ", {.scheme = kBlueRaised, .explode = false});
  d->SetUserHook(DialogArrowHook);
  AddTextField(*d, "&Name:", {.caption = {2, 2}, .field = {2, 16}}, 'X', 10, 10, 13, &other);
  RadioGroup& group = AddRadioGroup(*d, "Disk &Type...:", {.caption = {3, 2}, .field = {3, 15}},
                                    {.width = 40, .height = 1, .item_width = 0, .vertical = false},
                                    13, &disk_class);
  group.AddItem("1.44M", 3, 1, 1);
  group.AddItem("1.2M", 2, 1, 10);
  group.AddItem("720K", 1, 1, 20);
  group.AddItem("360K", 0, 1, 30);
  ASSERT_FALSE(DialogFailed(*d));
  d->Draw();
  // Interior row 3 is screen row 7; the group's column 1 is screen column 19.
  EXPECT_EQ(Cells(7, 19, 56), "(\x07) 1.44M( ) 1.2M  ( ) 720K  ( ) 360K ");
  term_.PushKey(AltKey('t'));
  term_.PushKey(kKeyRight);
  term_.PushKey(kKeyRight);  // 720K
  term_.OnIdle([&] {
    EXPECT_EQ(group.value(), 1);
    term_.Click(19 + 29 + 5, 7);  // on "360K"
  });
  term_.OnIdle([&] {
    EXPECT_EQ(group.value(), 0);
    term_.PushKey(kKeyDown);  // the group uses the arrows: Down wraps to 1.44M
    term_.PushKey(kKeyEnter);
  });
  EXPECT_EQ(d->Run(), kCmdSelect);
  EXPECT_EQ(disk_class, 3);
  // A button that runs past the group's width is a construction error.
  group.AddItem("Too wide", 9, 1, 35);
  AnswerBoxWithEnter();
  EXPECT_TRUE(DialogFailed(*d));
}

TEST_F(DialogTest, ProtectedFieldShowsItsValueButTakesNoTyping) {
  std::string name = "DISK1.RIF";
  auto d = Make();
  TextField& field =
      AddTextField(*d, "&Filename:", {.caption = {2, 2}, .field = {2, 13}}, '!', 20, 12, 14, &name);
  field.SetProtected(true);
  term_.PushKey(kKeyEnd);
  term_.Type("x");
  term_.PushKey(kKeyBackspace);
  term_.PushKey(kKeyEnter);
  EXPECT_EQ(d->Run(), kCmdSelect);
  EXPECT_EQ(name, "DISK1.RIF");
  EXPECT_FALSE(field.modified());
}

TEST_F(DialogTest, CharacterFieldRefusesAValueOutsideItsRange) {
  char drive = 'A';
  auto d = Make();
  CharField& field =
      AddCharField(*d, "&Drive:", {.caption = {2, 2}, .field = {2, 10}}, "!", 17, &drive, 'A', 'B');
  std::string other;
  TextField& next =
      AddTextField(*d, "&Path.:", {.caption = {3, 2}, .field = {3, 10}}, 'X', 10, 10, 17, &other);
  term_.Type("d");
  term_.PushKey(kKeyTab);
  AnswerBoxWithEnter();
  term_.OnIdle([&] {
    EXPECT_EQ(d->focused(), &field) << "a refused value keeps the focus";
    EXPECT_EQ(Cells(5 + 1, 11 + 9, 11 + 9), "D");
    EXPECT_EQ(drive, 'A');
    term_.Type("b");
    term_.PushKey(kKeyTab);
  });
  term_.OnIdle([&] {
    EXPECT_EQ(d->focused(), &next);
    term_.PushKey(kKeyEscape);
  });
  d->Run();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{" Error! /Value not in valid range  Error = 7002"});
  EXPECT_EQ(drive, 'B') << "a lower-case b becomes B through the \"!\" picture";
}

TEST_F(DialogTest, CancelLeavesWithoutCheckingTheFieldBeingEdited) {
  char drive = 'A';
  auto d = Make();
  AddCharField(*d, "&Drive:", {.caption = {2, 2}, .field = {2, 10}}, "!", 17, &drive, 'A', 'B');
  AddStandardButtons(*d, 17);
  term_.Type("d");
  term_.PushKey(AltKey('c'));
  EXPECT_EQ(d->Run(), kCmdQuit);
  term_.Type("d");
  term_.Click(10 + 27 + 2, 5 + 10);  // "&Cancel" at row 11, column 27
  EXPECT_EQ(d->Run(), kCmdQuit);
  EXPECT_TRUE(Tk().box_log.empty());
  EXPECT_EQ(drive, 'A');
  term_.Type("b");
  term_.PushKey(AltKey('c'));
  EXPECT_EQ(d->Run(), kCmdQuit);
  EXPECT_EQ(drive, 'B') << "an acceptable edit is kept, so a caller can see the change";
}

TEST_F(DialogTest, CharacterFieldWithEqualRangeEndsTakesAnyCharacterAsTyped) {
  char c = 'x';
  auto d = Make();
  AddCharField(*d, "&Char:", {.caption = {2, 2}, .field = {2, 10}}, "", 17, &c, ' ', ' ');
  term_.Type("q");
  term_.PushKey(kKeyEnter);
  EXPECT_EQ(d->Run(), kCmdSelect);
  EXPECT_EQ(c, 'q');
  EXPECT_TRUE(Tk().box_log.empty());
}

TEST_F(DialogTest, NumberFieldRanges) {
  struct Case {
    std::string picture;
    uint16_t low, high;
    std::string typed;
    std::string error;  // empty: accepted
    uint16_t stored;
  };
  const Case cases[] = {
      {"9999", 1, 9999, "0", "Value not in valid range  Error = 7002", 5},
      {"9999", 1, 9999, "9999", "", 9999},
      {"9999", 1, 9999, "1", "", 1},
      {"999", 0, 999, "0", "", 0},
      {"99999", 7, 7, "0", "", 0},
      {"99999", 7, 7, "65535", "", 65535},
      {"99999", 7, 7, "65536", "Invalid number  Error = 7001", 5},
      {"9999", 1, 9999, "", "Invalid number  Error = 7001", 5},
      {"9999", 1, 9999, "1-2", "Invalid number  Error = 7001", 5},
  };
  for (const Case& c : cases) {
    InitToolkit(&term_, &env_);
    uint16_t value = 5;
    auto d = Make();
    AddNumberField(*d, "&Delay:", {.caption = {2, 2}, .field = {2, 10}}, c.picture, 16, &value,
                   c.low, c.high);
    term_.PushKey(kKeyDel);  // the field opens with "5" and the cursor on it
    term_.Type(c.typed);
    term_.PushKey(kKeyEnter);
    if (!c.error.empty()) {
      AnswerBoxWithEnter();
      term_.OnIdle([this] { term_.PushKey(kKeyEscape); });
    }
    int command = d->Run();
    EXPECT_EQ(command, c.error.empty() ? kCmdSelect : kCmdQuit) << c.typed;
    std::vector<std::string> expected;
    if (!c.error.empty()) expected.push_back(" Error! /" + c.error);
    EXPECT_EQ(BoxTexts(), expected) << c.typed;
    EXPECT_EQ(value, c.stored) << c.typed;
  }
}

TEST_F(DialogTest, NumberFieldRefusesLettersAsTheyAreTyped) {
  uint16_t value = 5;
  auto d = Make();
  AddNumberField(*d, "&Delay:", {.caption = {2, 2}, .field = {2, 10}}, "999", 16, &value, 0, 999);
  term_.PushKey(kKeyDel);
  term_.Type("4x2");
  term_.PushKey(kKeyEnter);
  EXPECT_EQ(d->Run(), kCmdSelect);
  EXPECT_EQ(value, 42);
}

TEST_F(DialogTest, TypingIntoANumberFieldReplacesItsValueEditingKeysKeepIt) {
  uint16_t first = 5;
  uint16_t second = 5;
  auto d = Make();
  AddNumberField(*d, "&First.:", {.caption = {2, 2}, .field = {2, 11}}, "9999", 16, &first, 1,
                 9999);
  AddNumberField(*d, "&Second:", {.caption = {3, 2}, .field = {3, 11}}, "9999", 16, &second, 1,
                 9999);
  term_.Type("42");
  term_.PushKey(kKeyTab);
  term_.PushKey(kKeyEnd);
  term_.Type("1");
  term_.PushKey(kKeyEnter);
  EXPECT_EQ(d->Run(), kCmdSelect);
  EXPECT_EQ(first, 42);
  EXPECT_EQ(second, 51);
}

TEST_F(DialogTest, UntouchedFieldKeepsAnOutOfRangeValue) {
  char drive = 'D';
  uint16_t delay = 20000;
  auto d = Make();
  AddCharField(*d, "&Drive:", {.caption = {2, 2}, .field = {2, 10}}, "!", 17, &drive, 'A', 'B');
  AddNumberField(*d, "&Delay:", {.caption = {3, 2}, .field = {3, 10}}, "9999", 16, &delay, 1, 9999);
  AddStandardButtons(*d, 17);
  term_.PushKey(kKeyTab);
  term_.PushKey(kKeyTab);
  term_.PushKey(kKeyEnter);  // on the Ok button
  EXPECT_EQ(d->Run(), kCmdSelect);
  EXPECT_TRUE(Tk().box_log.empty());
  EXPECT_EQ(drive, 'D');
  EXPECT_EQ(delay, 20000);
}

TEST_F(DialogTest, TextFieldUpperCasesScrollsAndStopsAtItsMaximumLength) {
  std::string path;
  auto d = Make();
  AddTextField(*d, "&Path:", {.caption = {2, 2}, .field = {2, 10}}, '!', 5, 8, 17, &path);
  term_.Type("c:\\images\\disk1");
  term_.OnIdle([&] {
    // Eight characters fit; the cursor rests on the last one and the area shows its end.
    EXPECT_EQ(Cells(6, 20, 24), "IMAGE");
    term_.PushKey(kKeyHome);
  });
  term_.OnIdle([&] {
    EXPECT_EQ(Cells(6, 20, 24), "C:\\IM");
    term_.PushKey(kKeyEnter);
  });
  EXPECT_EQ(d->Run(), kCmdSelect);
  EXPECT_EQ(path, "C:\\IMAGE");
}

TEST_F(DialogTest, TextFieldEditingKeys) {
  std::string text = "ABCDEF";
  auto d = Make();
  AddTextField(*d, "&Text:", {.caption = {2, 2}, .field = {2, 10}}, 'X', 20, 20, 17, &text);
  term_.PushKey(kKeyEnd);
  term_.PushKey(kKeyBackspace);  // ABCDE
  term_.PushKey(kKeyHome);
  term_.PushKey(kKeyDel);        // BCDE
  term_.PushKey(kKeyRight);
  term_.Type("x");               // BxCDE
  term_.PushKey(kKeyIns);        // overwrite
  term_.Type("yz");              // BxyzE
  term_.PushKey(kKeyEnter);
  EXPECT_EQ(d->Run(), kCmdSelect);
  EXPECT_EQ(text, "BxyzE");
}

TEST_F(DialogTest, YesNoFieldTakesOnlyYAndN) {
  bool verify = true;
  auto d = Make();
  AddYesNoField(*d, "&Verify:", {.caption = {2, 2}, .field = {2, 11}}, 13, &verify);
  term_.OnIdle([&] {
    EXPECT_EQ(Cells(6, 21, 21), "Y");
    term_.Type("qn");
  });
  term_.OnIdle([&] {
    EXPECT_EQ(Cells(6, 21, 21), "N");
    term_.PushKey(kKeyEnter);
  });
  EXPECT_EQ(d->Run(), kCmdSelect);
  EXPECT_FALSE(verify);
}

TEST_F(DialogTest, FieldDelimitersAndHighlightedHotKeys) {
  std::string name;
  auto d = CreateOperationDialog(Rect{5, 3, 76, 23}, " Copy Disk To File ",
                                 {.scheme = kBlueRaised, .explode = false});
  SetFieldDelimiters(*d, '[', ']');
  AddTextField(*d, "&File To Create..:", {.caption = {5, 2}, .field = {5, 21}}, '!', 50, 127, 10,
               &name);
  d->Draw();
  // Interior column c is screen column c + 4; row r is screen row r + 2.
  EXPECT_EQ(Cells(7, 6, 23), "File To Create..: ");
  EXPECT_EQ(Cells(7, 24, 24), "[");
  EXPECT_EQ(Cells(7, 75, 75), "]");
  EXPECT_EQ(Tk().screen.At(7, 6).attr, kBlueRaised.hot_key);
  EXPECT_EQ(Tk().screen.At(7, 7).attr, kBlueRaised.text);
  EXPECT_EQ(Cells(2, 4, 4), std::string(1, static_cast<char>(kBoxTopLeft)));
  EXPECT_EQ(Tk().screen.At(2, 6).ch, '[');
  EXPECT_EQ(Tk().screen.At(2, 7).ch, kSmallSquare);
}

TEST_F(DialogTest, HotKeysMoveToFieldsAndPressButtons) {
  std::string a, b;
  auto d = Make();
  AddTextField(*d, "&Alpha:", {.caption = {2, 2}, .field = {2, 10}}, 'X', 10, 10, 17, &a);
  TextField& beta =
      AddTextField(*d, "&Beta.:", {.caption = {3, 2}, .field = {3, 10}}, 'X', 10, 10, 17, &b);
  AddPushButton(*d, "C&lear", {8, 30}, 201, ButtonRole::kNormal, 17);
  term_.PushKey(AltKey('b'));
  term_.Type("b");  // typed into the field: inside an edit field letters are text
  term_.OnIdle([&] {
    EXPECT_EQ(d->focused(), &beta);
    term_.PushKey(AltKey('l'));
  });
  EXPECT_EQ(d->Run(), 201);
  EXPECT_EQ(b, "b") << "a program command stores the field first";
  // The dialog stays usable after a program command: the caller changes the variable, reloads.
  b = "NEW";
  d->ReloadFields();
  d->FocusFirst();
  term_.PushKey(kKeyEscape);
  EXPECT_EQ(d->Run(), kCmdQuit);
  EXPECT_EQ(Cells(7, 20, 22), "NEW");
}

TEST_F(DialogTest, MouseClicksOnButtonsAndTheCloseSymbol) {
  auto d = Make();
  AddStandardButtons(*d, 0);
  d->Draw();
  // Interior 50 x 12: "O&k" at row 11, column 16; the frame's close symbol at column 13, row 4.
  term_.Click(10 + 16 + 2, 5 + 10);
  EXPECT_EQ(d->Run(), kCmdSelect);
  term_.Click(13, 4);
  EXPECT_EQ(d->Run(), kCmdQuit);
  term_.PushKey(CtrlKey('r'));
  EXPECT_EQ(d->Run(), kCmdRestore);
}

TEST_F(DialogTest, StandardButtonsNeedTwentyTwoColumns) {
  auto narrow = CreateDialog(Rect{10, 5, 30, 15}, " N ", {.scheme = kBlueRaised, .explode = false});
  ASSERT_EQ(narrow->width(), 21);
  AnswerBoxWithEnter();
  AddStandardButtons(*narrow, 0);
  EXPECT_TRUE(narrow->controls().empty());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            " Error! /Dialog box is not wide enough to display both standard push "
                            "buttons."});

  Tk().box_log.clear();
  auto wide = CreateDialog(Rect{10, 5, 31, 15}, " W ", {.scheme = kBlueRaised, .explode = false});
  ASSERT_EQ(wide->width(), 22);
  AddStandardButtons(*wide, 0);
  EXPECT_TRUE(Tk().box_log.empty());
  ASSERT_EQ(wide->controls().size(), 2u);
  wide->Draw();
  // Row H - 1 = 10 (screen row 14); "O&k" at column 2, "&Cancel" at column 13, both 8 wide.
  EXPECT_EQ(Cells(14, 11, 18), "   Ok   ");
  EXPECT_EQ(Cells(14, 22, 29), " Cancel ");
  EXPECT_FALSE(DialogFailed(*wide));
}

TEST_F(DialogTest, CenteredDialogsAndTheirFallback) {
  auto d = CreateCenteredDialog(13, 40, " C ", {.scheme = kBlueRaised, .explode = false});
  EXPECT_EQ(d->window().left(), 20);
  EXPECT_EQ(d->window().right(), 60);
  EXPECT_EQ(d->window().top(), 6);
  EXPECT_EQ(d->window().bottom(), 19);
  auto full = CreateCenteredDialog(13, 80, " C ", {.scheme = kBlueRaised, .explode = false});
  EXPECT_EQ(full->window().left(), 2);
  EXPECT_EQ(full->window().right(), 79);
  EXPECT_EQ(full->window().top(), 2);
  EXPECT_EQ(full->window().bottom(), 24);
}

TEST_F(DialogTest, ConstructionFailures) {
  AnswerBoxWithEnter();
  EXPECT_EQ(CreateDialog(Rect{1, 5, 30, 15}, "", {.scheme = kBlueRaised, .explode = false}),
            nullptr);
  AnswerBoxWithEnter();
  EXPECT_EQ(
      CreateOperationDialog(Rect{5, 5, 80, 15}, "", {.scheme = kBlueRaised, .explode = false}),
      nullptr);
  auto d = Make();
  std::string s;
  AddTextField(*d, "&Long:", {.caption = {2, 2}, .field = {2, 45}}, 'X', 10, 10, 0,
               &s);  // runs past column 50
  AnswerBoxWithEnter();
  EXPECT_TRUE(DialogFailed(*d));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            " Error! /Init error: 1008",
                            " Error! /Could not initialize dialog box.  Error: 1008",
                            " Error! /The dialog box could not be created!  Error = 1008"}));
}

TEST_F(DialogTest, CreatingADialogDiscardsOneWaitingKey) {
  term_.PushKey(KeyForChar('x'));
  term_.PushKey(kKeyEscape);
  auto d = Make();
  EXPECT_EQ(term_.remaining(), 0u);
  EXPECT_EQ(d->Run(), kCmdQuit);
}

TEST_F(DialogTest, ErrorHandlerWithoutAMessage) {
  AnswerBoxWithEnter();
  DialogErrorHandler(1234, "");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{" Error! /Error = 1234"});
}

TEST_F(DialogTest, ChangedSettingsCheck) {
  EXPECT_FALSE(SaveChangesWanted(3, 3));
  EXPECT_TRUE(Tk().box_log.empty()) << "nothing changed, nothing asked";
  AnswerBoxWithEnter();  // "&Yes"
  EXPECT_TRUE(SaveChangesWanted(3, 4));
  term_.OnIdle([this] { term_.PushKey(kKeyEscape); });
  EXPECT_FALSE(SaveChangesWanted(3, 4));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{" Warning /Save changes?", " Warning /Save changes?"}));
}

TEST_F(DialogTest, HelpKeyPassesTheFocusedControlsHelpIndex) {
  int asked = -1;
  CommandProcessor& p = Processor(ProcessorKind::kDialog);
  p.SetHelpProc([&](int index) { asked = index; });
  std::string s;
  auto d = Make();
  AddTextField(*d, "&A:", {.caption = {2, 2}, .field = {2, 6}}, 'X', 5, 5, 14, &s);
  term_.PushKey(kKeyF1);
  term_.PushKey(kKeyEscape);
  d->Run();
  p.SetHelpProc(nullptr);
  EXPECT_EQ(asked, 14);
}

TEST_F(DialogTest, HiddenAndDisabledButtonsAreSkipped) {
  auto d = Make();
  PushButton& first = AddPushButton(*d, "&New", {2, 40}, 201, ButtonRole::kNormal, 14);
  PushButton& save = AddPushButton(*d, "&Save", {2, 40}, 203, ButtonRole::kNormal, 14);
  PushButton& del = AddPushButton(*d, "&Delete", {4, 40}, 205, ButtonRole::kNormal, 14);
  save.SetHidden(true);
  del.SetDisabled(true);
  d->Draw();
  EXPECT_EQ(Cells(6, 50, 57), "  New   ");
  term_.Type("sd");  // hot keys of a hidden and a disabled button: nothing
  term_.PushKey(kKeyTab);
  term_.PushKey(kKeyEnter);
  EXPECT_EQ(d->Run(), 201);
  EXPECT_EQ(d->focused(), &first);
  first.SetHidden(true);
  save.SetHidden(false);
  EXPECT_EQ(Cells(6, 50, 57), "  Save  ");
}

TEST_F(DialogTest, SeparatorRowAndColumnDivider) {
  auto d = CreateDialog(Rect{4, 5, 77, 21}, "", {.scheme = kBlueRaised, .explode = false});
  AddSeparatorRow(*d, 4, kBlueRaised);
  PaneTitle pane = AddColumnDivider(d->window(), " Database Management ", 8, kBlueRaised);
  d->Draw();
  const Screen& s = Tk().screen;
  EXPECT_EQ(s.At(8, 3), (Cell{kBoxTeeRight, kBlueRaised.edge_hi}));
  EXPECT_EQ(s.At(8, 78), (Cell{kBoxTeeLeft, kBlueRaised.edge_lo}));
  EXPECT_EQ(s.At(8, 40).ch, kBoxHorizontal);
  // Right border at screen column 78: the left pane ends 14 columns left of it, the right pane
  // starts 12 columns left of it.
  EXPECT_EQ(s.At(4, 64), (Cell{kBoxTopRight, kBlueRaised.edge_lo}));
  EXPECT_EQ(s.At(4, 65).ch, ' ');
  EXPECT_EQ(s.At(4, 66), (Cell{kBoxTopLeft, kBlueRaised.edge_hi}));
  EXPECT_EQ(s.At(12, 64), (Cell{kBoxVertical, kBlueRaised.edge_lo}));
  EXPECT_EQ(s.At(12, 66), (Cell{kBoxVertical, kBlueRaised.edge_hi}));
  EXPECT_EQ(s.At(22, 64).ch, kBoxBottomRight);
  EXPECT_EQ(s.At(22, 66).ch, kBoxBottomLeft);
  // The title is centred over the left pane (frame columns 1-60, screen columns 4-63).
  std::string top = s.RowText(4);
  size_t at = top.find(" Database Management ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(static_cast<int>(at) + 1, 4 + (60 - 21) / 2);
  EXPECT_EQ(s.At(4, static_cast<int>(at) + 2).attr, kBlueRaised.header);
  pane.Set(d->window(), " Other ");
  EXPECT_EQ(Tk().screen.RowText(4).find(" Database Management "), std::string::npos);
  EXPECT_NE(Tk().screen.RowText(4).find(" Other "), std::string::npos);
}

TEST_F(DialogTest, PadCaption) {
  EXPECT_EQ(PadCaption("&Drive", 15), "&Drive.........:");
  EXPECT_EQ(PadCaption("Disk &Type", 15), "Disk &Type.....:");
  EXPECT_EQ(PadCaption("&Verify Disk?", 15), "&Verify Disk?..:");
}

TEST_F(DialogTest, RawWindowTakesTheGivenTextColour) {
  auto w =
      OpenRawWindow(Rect{9, 6, 70, 9}, {.scheme = kRedFlat, .text_attr = 0x40, .shadow = true});
  w->Draw();
  EXPECT_EQ(Tk().screen.At(7, 20).attr, 0x40);
  EXPECT_EQ(Tk().screen.At(5, 8), (Cell{kBoxTopLeft, kRedFlat.edge_hi}));
}

TEST_F(DialogTest, RawWindowFailuresEndTheProgram) {
  AnswerBoxWithEnter();
  EXPECT_THROW(OpenRawWindow(Rect{10, 5, 9, 8}, {.scheme = kGreyRaised, .text_attr = 0x70}),
               ProgramExit);
  AnswerBoxWithEnter();
  EXPECT_THROW(OpenRawWindow(Rect{1, 5, 20, 8}, {.scheme = kGreyRaised, .text_attr = 0x70}),
               ProgramExit);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{" Error! /Failed to initialize Raw Window.",
                                                  " Error! /Error setting Raw Window controls."}));
}

}  // namespace
}  // namespace ui
