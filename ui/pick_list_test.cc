#include "ui/pick_list.h"

#include <gtest/gtest.h>

#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace ui {
namespace {

class PickListTest : public ::testing::Test {
 protected:
  void SetUp() override { InitToolkit(&term_, &env_); }
  HeadlessTerminal term_;
  platform::FaultEnv env_{platform::Env::Default()};
};

TEST_F(PickListTest, NavigationKeepsTheHighlightInView) {
  Window w(Rect{11, 6, 30, 10}, kGreyRaised);  // five rows
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i) lines.push_back("Item " + std::to_string(i));
  PickList list(w, lines, 0x70, 0x1F);
  struct Step {
    int command;
    int current;
    int first;
  };
  const Step steps[] = {
      {kCmdUp, 0, 0},        {kCmdDown, 1, 0},      {kCmdPageDown, 5, 4},
      {kCmdPageDown, 9, 7},  {kCmdPageDown, 11, 7}, {kCmdDown, 11, 7},
      {kCmdPageUp, 7, 3},    {kCmdTop, 0, 0},       {kCmdBottom, 11, 7},
      {kCmdHome, 0, 0},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(list.HandleCommand(s.command));
    EXPECT_EQ(list.current(), s.current) << "command " << s.command;
    EXPECT_EQ(list.first(), s.first) << "command " << s.command;
  }
  EXPECT_FALSE(list.HandleCommand(kCmdSelect));
  list.SetCurrent(9);
  list.Draw();
  w.Draw();
  EXPECT_EQ(Tk().screen.RowText(6 + 9 - list.first()).substr(10, 8), " Item 9 ");
  EXPECT_EQ(Tk().screen.At(6 + 9 - list.first(), 11).attr, 0x1F);
  EXPECT_EQ(list.LineAt(1), list.first());
  EXPECT_EQ(list.LineAt(6), -1);
  EXPECT_TRUE(list.JumpToLetter('i'));
  EXPECT_EQ(list.current(), 0);
  EXPECT_FALSE(list.JumpToLetter('z'));
}

TEST_F(PickListTest, EmptyList) {
  Window w(Rect{11, 6, 30, 10}, kGreyRaised);
  PickList list(w, {}, 0x70, 0x1F);
  EXPECT_EQ(list.current(), -1);
  EXPECT_TRUE(list.HandleCommand(kCmdDown));
  EXPECT_EQ(list.current(), -1);
  EXPECT_EQ(list.LineAt(1), -1);
  list.Draw();
}

}  // namespace
}  // namespace ui
