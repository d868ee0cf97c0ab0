#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace shell {
namespace {

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::InitToolkit(&term_, &env_);
    menu_ = BuildMainMenu(0);
    for (int code : {1, 2, 3, 5, 6, 8, 9, 12}) {
      actions_[code] = [this, code] {
        ran_.push_back(code);
        menu_visible_during_action_ = menu_->visible();
      };
    }
  }
  // Each string is typed when the program next waits with nothing left to read: boxes throw away
  // a key typed ahead of them, so their answers must come after they are up.
  void Stages(const std::vector<std::string>& stages) {
    for (const std::string& keys : stages) {
      term_.OnIdle([this, keys] {
        for (char c : keys) term_.PushKey(c == 27 ? ui::kKeyEscape : ui::KeyForChar(static_cast<uint8_t>(c)));
      });
    }
  }
  size_t QuestionsAsked() const {
    size_t n = 0;
    for (const ui::BoxRecord& b : ui::Tk().box_log) {
      if (b.title == " Warning " && b.text == "Are you sure you want to exit Tarvolin?") ++n;
    }
    return n;
  }

  ui::HeadlessTerminal term_;
  platform::FaultEnv env_{platform::Env::Default()};
  std::unique_ptr<ui::Menu> menu_;
  MenuActions actions_;
  std::vector<int> ran_;
  bool menu_visible_during_action_ = true;
};

TEST_F(MainMenuTest, EntriesStandOnTheirRows) {
  menu_->Draw();
  const ui::Screen& s = ui::Tk().screen;
  EXPECT_NE(s.RowText(3).find(" Tarvolin "), std::string::npos);
  const char* captions[] = {"Copy Disk To File", "Copy File To Disk", "Format A Diskette", "Utilities",
                            "Settings", "About Tarvolin", "Exit Tarvolin"};
  int rows[] = {5, 7, 9, 11, 13, 15, 17};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(s.RowText(rows[i]).find(captions[i]), 16u) << captions[i];
  }
  // Separators on rows 12 and 14 join the frame (columns 15 and 42).
  EXPECT_EQ(s.At(12, 15).ch, ui::kBoxTeeRight);
  EXPECT_EQ(s.At(12, 42).ch, ui::kBoxTeeLeft);
  EXPECT_EQ(s.At(14, 30).ch, ui::kBoxHorizontal);
}

TEST_F(MainMenuTest, EscapeAsksAndNoReturnsToTheMenu) {
  Stages({"\x1b", "n",     // No: back to the menu
          "\x1b", "\x1b",  // Escape in the question: back to the menu
          "x", "y"});       // Exit Tarvolin, Yes
  RunMainMenu(*menu_, actions_);
  EXPECT_EQ(QuestionsAsked(), 3u);
  EXPECT_TRUE(ran_.empty());
  EXPECT_FALSE(menu_->visible());
}

TEST_F(MainMenuTest, HotKeysRunTheirActionsWithTheMenuHidden) {
  term_.Type("d");   // Copy Disk To File
  term_.Type("um");  // Utilities, Database Management
  term_.Type("sn");  // Settings, Configuration Options
  term_.Type("sa");  // Settings, Defaults
  term_.Type("a");   // About
  term_.Type("uu");  // Upgrade Program
  term_.Type("tf");  // Format A Diskette, Copy File To Disk
  Stages({"x", "y"});
  RunMainMenu(*menu_, actions_);
  EXPECT_EQ(ran_, (std::vector<int>{1, 5, 8, 9, 12, 6, 3, 2}));
  EXPECT_FALSE(menu_visible_during_action_);
}

TEST_F(MainMenuTest, MouseClickChoosesAnEntry) {
  term_.Click(20, 9);  // "Format A Diskette"
  Stages({"x", "y"});
  RunMainMenu(*menu_, actions_);
  EXPECT_EQ(ran_, (std::vector<int>{3}));
}

}  // namespace
}  // namespace shell
