#include "ui/help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/fault_env.h"
#include "ui/dialog_build.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace ui {
namespace {

// Topic 17 has 30 numbered lines and two cross-references; topic 10 one line; topic 0 one line.
std::string SampleHelp() {
  std::string text = "!HELPFILE 1 WIDE\n!TOPIC 17 Defaults\n";
  text += "Defaults first line, see {Copy Disk To File|10}.\n";
  for (int i = 2; i <= 30; ++i) text += "Line " + std::to_string(i) + "\n";
  text += "Also {About|0} and a long line " + std::string(80, '-') + "|\n";
  text += "!TOPIC 10 Copy Disk To File\nCopy text.\n";
  text += "!TOPIC 0 About\nAbout text.\n";
  return text;
}

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitToolkit(&term_, &env_);
    BindDialogArrowKeys();
    AttachHelp();
    // The process id keeps apart the same test run at once from two build trees.
    dir_ = ::testing::TempDir() + "tarvolin_help_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
           std::to_string(::getpid());
    env_.CreateDirectory(dir_).ok();
    path_ = dir_ + "/TARVOLIN.HLP";
    WriteHelp(SampleHelp());
    SetHelpFilePath(path_);
    Tk().screen.Fill(1, 1, 25, 80, '.', 0x07);
  }
  void TearDown() override {
    env_.DeleteFile(path_).ok();
    AttachHelp(CommandProcessor::HelpProc());
  }
  void WriteHelp(const std::string& text) {
    std::unique_ptr<platform::File> f;
    ASSERT_TRUE(env_.OpenFile(path_, platform::OpenMode::kCreate, &f).ok());
    ASSERT_TRUE(f->Write(0, text.data(), text.size()).ok());
  }
  static std::string Row(int row) { return Tk().screen.RowText(row); }
  // The text of the help window's top border (screen row 3) between its corners.
  static std::string TopBorder() { return Row(3).substr(9, 61); }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const BoxRecord& b : Tk().box_log) texts.push_back(b.title + "/" + b.text);
    return texts;
  }

  HeadlessTerminal term_;
  platform::FaultEnv env_{platform::Env::Default()};
  std::string dir_;
  std::string path_;
};

TEST_F(HelpTest, HelpKeyInADialogOpensItsTopicAndEscapeReturnsToTheDialog) {
  std::string value;
  auto d = CreateDialog(Rect{11, 7, 71, 19}, " Tarvolin Defaults ",
                        {.scheme = kBlueRaised, .explode = false});
  AddTextField(*d, "&Image Path:", {.caption = {2, 2}, .field = {2, 15}}, '!', 40, 127, 17, &value);
  d->SetUserHook(DialogArrowHook);
  d->Draw();
  std::string dialog_row = Row(8);
  term_.PushKey(kKeyF1);
  term_.OnIdle([&] {
    EXPECT_NE(TopBorder().find(" Defaults "), std::string::npos);
    EXPECT_EQ(Row(4).substr(9, 39), " Defaults first line, see Copy Disk To ");
    EXPECT_EQ(Tk().screen.At(3, 9).ch, kBoxTopLeft);
    EXPECT_EQ(Tk().screen.At(3, 12).ch, kSmallSquare);
    EXPECT_EQ(Tk().screen.At(3, 70).ch, kZoomSymbol);
    EXPECT_EQ(Tk().screen.At(23, 71).ch, kResizeSymbol);
    EXPECT_EQ(Tk().screen.At(4, 10).attr, kGreyRaised.text);
    term_.PushKey(kKeyEscape);
  });
  term_.OnIdle([&] {
    EXPECT_EQ(Row(8), dialog_row) << "the help window is gone";
    term_.Type("x");
    term_.PushKey(kKeyEscape);
  });
  EXPECT_EQ(d->Run(), kCmdQuit);
  EXPECT_EQ(value, "X") << "the dialog carried on after help";
  EXPECT_TRUE(Tk().box_log.empty());
}

TEST_F(HelpTest, MissingHelpFileIsReportedWithItsFullPath) {
  SetHelpFilePath(dir_ + "/MISSING.HLP");
  std::string value;
  auto d = CreateDialog(Rect{11, 7, 71, 19}, " Tarvolin Defaults ",
                        {.scheme = kBlueRaised, .explode = false});
  AddTextField(*d, "&Image Path:", {.caption = {2, 2}, .field = {2, 15}}, '!', 40, 127, 17, &value);
  term_.PushKey(kKeyF1);
  term_.OnIdle([&] { term_.PushKey(kKeyEnter); });
  term_.OnIdle([&] {
    term_.Type("y");
    term_.PushKey(kKeyEscape);
  });
  EXPECT_EQ(d->Run(), kCmdQuit);
  EXPECT_EQ(value, "Y");
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{" Error! /Unable to locate file " + dir_ + "/MISSING.HLP."});
}

TEST_F(HelpTest, HelpProcedureAnswersFalseWhenNoWindowOpens) {
  SetHelpFilePath(dir_ + "/MISSING.HLP");
  term_.OnIdle([&] { term_.PushKey(kKeyEnter); });
  EXPECT_FALSE(HelpProcedure(17));
  WriteHelp("!HELPFILE 9 WIDE\n");
  SetHelpFilePath(path_);
  term_.OnIdle([&] { term_.PushKey(kKeyEnter); });
  EXPECT_FALSE(HelpProcedure(17));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            " Error! /Unable to locate file " + dir_ + "/MISSING.HLP.",
                            " Error! /Could not initialize help window.  Error=13"}));
}

TEST_F(HelpTest, UnknownTopicIsReportedAndTheIndexShown) {
  term_.OnIdle([&] { term_.PushKey(kKeyEnter); });
  term_.OnIdle([&] {
    EXPECT_NE(TopBorder().find(" Topic Index "), std::string::npos);
    // Sorted by name: About, Copy Disk To File, Defaults; the first is highlighted.
    EXPECT_EQ(Row(4).substr(9, 7), " About ");
    EXPECT_EQ(Row(5).substr(9, 19), " Copy Disk To File ");
    EXPECT_EQ(Row(6).substr(9, 10), " Defaults ");
    EXPECT_EQ(Tk().screen.At(4, 12).attr, kGreyRaised.selected);
    term_.PushKey(kKeyDown);
    term_.PushKey(kKeyEnter);
  });
  term_.OnIdle([&] {
    EXPECT_NE(TopBorder().find(" Copy Disk To File "), std::string::npos);
    term_.PushKey(kKeyEscape);
  });
  EXPECT_TRUE(HelpProcedure(99));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{" Error! /There is no help topic 99."});
}

TEST_F(HelpTest, CrossReferencesIndexAndScrolling) {
  std::unique_ptr<HelpWindow> help = OpenHelpWindow();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->ShowTopic(17));
  EXPECT_EQ(help->selected_link(), 0) << "the first cross-reference on the page is highlighted";
  // The highlighted cross-reference is drawn in the selection colour.
  help->window().Draw();
  EXPECT_EQ(Tk().screen.At(4, 11 + 25).attr, kGreyRaised.selected);
  term_.PushKey(kKeyTab);  // the second cross-reference, on line 31: the text scrolls to it
  term_.OnIdle([&] {
    EXPECT_EQ(help->selected_link(), 1);
    EXPECT_EQ(help->first_line(), 31 - 19) << "scrolled as far as the text goes";
    EXPECT_EQ(Row(22).substr(10, 10), "Also About");
    term_.PushKey(kKeyEnter);
  });
  term_.OnIdle([&] {
    EXPECT_EQ(help->topic()->number, 0);
    term_.PushKey(kKeyF1);
  });
  term_.OnIdle([&] {
    EXPECT_TRUE(help->showing_index());
    term_.Type("d");  // jumps to Defaults
    term_.PushKey(kKeyEnter);
  });
  term_.OnIdle([&] {
    EXPECT_EQ(help->topic()->number, 17);
    EXPECT_EQ(help->first_line(), 0);
    term_.PushKey(kKeyPgDn);
    term_.PushKey(kKeyDown);
  });
  term_.OnIdle([&] {
    EXPECT_EQ(help->first_line(), 12) << "31 lines in 19 rows: the last page starts at 12";
    EXPECT_EQ(Row(4).substr(10, 7), "Line 13");
    term_.PushKey(kKeyEnd);  // sideways to the end of the longest line
  });
  term_.OnIdle([&] {
    EXPECT_EQ(Row(22).substr(68, 1), "|");
    term_.PushKey(kKeyHome);
    term_.PushKey(kKeyCtrlPgUp);
  });
  term_.OnIdle([&] {
    EXPECT_EQ(help->first_line(), 0);
    EXPECT_EQ(Row(4).substr(10, 8), "Defaults");
    term_.PushKey(kKeyEscape);
  });
  help->Run();
}

TEST_F(HelpTest, MouseFollowsCrossReferencesAndScrolls) {
  std::unique_ptr<HelpWindow> help = OpenHelpWindow();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->ShowTopic(17));
  term_.Click(71, 22);  // the down arrow of the scroll bar
  term_.OnIdle([&] {
    EXPECT_EQ(help->first_line(), 1);
    term_.Click(71, 4);  // the up arrow
    term_.Click(11 + 28, 4);  // "Copy Disk To File" on the first line
  });
  term_.OnIdle([&] {
    EXPECT_EQ(help->topic()->number, 10);
    term_.Click(12, 3);  // the close symbol
  });
  help->Run();
}

TEST_F(HelpTest, ZoomResizeDragAndANewWindowEachTime) {
  std::unique_ptr<HelpWindow> help = OpenHelpWindow();
  ASSERT_TRUE(help->ShowTopic(17));
  term_.PushKey(kKeyF5);
  term_.OnIdle([&] {
    EXPECT_EQ(help->window().left(), 2);
    EXPECT_EQ(help->window().top(), 2);
    EXPECT_EQ(help->window().right(), 79);
    EXPECT_EQ(help->window().bottom(), 24);
    EXPECT_EQ(Tk().screen.At(1, 79).ch, kZoomSymbol);
    term_.Click(79, 1);  // the zoom symbol: back to the window's size
  });
  term_.OnIdle([&] {
    EXPECT_EQ(help->window().left(), kHelpLeft);
    EXPECT_EQ(help->window().right(), kHelpRight);
    EXPECT_EQ(help->window().bottom(), kHelpBottom);
    // Drag the top border three columns right and one row down.
    term_.PushMouse(Event::Mouse::kPress, 30, 3);
    term_.PushMouse(Event::Mouse::kDrag, 33, 4);
    term_.PushMouse(Event::Mouse::kRelease, 33, 4);
    // Then the resize corner ten columns left and five rows up.
    term_.PushMouse(Event::Mouse::kPress, 74, 24);
    term_.PushMouse(Event::Mouse::kDrag, 64, 19);
    term_.PushMouse(Event::Mouse::kRelease, 64, 19);
  });
  term_.OnIdle([&] {
    EXPECT_EQ(help->window().left(), kHelpLeft + 3);
    EXPECT_EQ(help->window().top(), kHelpTop + 1);
    EXPECT_EQ(help->window().right(), kHelpRight + 3 - 10);
    EXPECT_EQ(help->window().bottom(), kHelpBottom + 1 - 5);
    EXPECT_EQ(Tk().screen.At(24 - 5, 74 - 10).ch, kResizeSymbol);
    term_.PushKey(kKeyEscape);
  });
  help->Run();
  help.reset();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), std::string(80, '.')) << "row " << r;

  // Asking again shows the window at its first place and size.
  term_.OnIdle([&] {
    EXPECT_EQ(Tk().screen.At(3, 9).ch, kBoxTopLeft);
    EXPECT_EQ(Tk().screen.At(23, 71).ch, kResizeSymbol);
    term_.PushKey(kKeyEscape);
  });
  EXPECT_TRUE(HelpProcedure(17));
}

// An Env whose program runs from a directory of the test's choosing.
class ProgramAtEnv : public platform::EnvWrapper {
 public:
  ProgramAtEnv(platform::Env* target, std::string program)
      : EnvWrapper(target), program_(std::move(program)) {}
  std::string ExecutablePath() override { return program_; }

 private:
  std::string program_;
};

TEST_F(HelpTest, HelpFileIsFoundInTheHomeDirectoryThenBesideTheProgram) {
  std::string home = dir_ + "/home/";
  std::string bin = dir_ + "/bin/";
  for (const std::string& d : {dir_ + "/home", dir_ + "/bin"}) {
    env_.CreateDirectory(d).ok();  // may exist from an earlier run
    ASSERT_TRUE(env_.DirectoryExists(d)) << d;
  }
  ProgramAtEnv env(&env_, bin + "tarvolin");
  EXPECT_EQ(LocateHelpFile(env, home), home + "TARVOLIN.HLP") << "neither: the home path";
  ASSERT_TRUE(env_.RenameFile(path_, bin + "TARVOLIN.HLP").ok());
  EXPECT_EQ(LocateHelpFile(env, dir_ + "/home"), bin + "TARVOLIN.HLP");
  ASSERT_TRUE(env_.RenameFile(bin + "TARVOLIN.HLP", home + "TARVOLIN.HLP").ok());
  EXPECT_EQ(LocateHelpFile(env, home), home + "TARVOLIN.HLP");
  env_.DeleteFile(home + "TARVOLIN.HLP").ok();
}

TEST_F(HelpTest, MainMenuEntriesLeadToTheirDialogsTopics) {
  EXPECT_EQ(MenuHelpTopic(1), 10);
  EXPECT_EQ(MenuHelpTopic(2), 11);
  EXPECT_EQ(MenuHelpTopic(3), 13);
  EXPECT_EQ(MenuHelpTopic(5), 14);
  EXPECT_EQ(MenuHelpTopic(6), 15);
  EXPECT_EQ(MenuHelpTopic(8), 16);
  EXPECT_EQ(MenuHelpTopic(9), 17);
  for (int code : {4, 7, 12, 13}) EXPECT_EQ(MenuHelpTopic(code), kMainMenuTopic);
  // The menu processor's help goes through the mapping.
  term_.OnIdle([&] {
    EXPECT_NE(TopBorder().find(" Defaults "), std::string::npos);
    term_.PushKey(kKeyEscape);
  });
  EXPECT_TRUE(Processor(ProcessorKind::kMenu).Help(9));
}

}  // namespace
}  // namespace ui
