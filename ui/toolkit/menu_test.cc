#include "ui/toolkit/menu.h"

#include <gtest/gtest.h>

#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace ui {
namespace {

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitToolkit(&term_, &env_);
    menu_ = std::make_unique<Menu>(Rect{16, 4, 41, 9}, kBlueRaised, WindowOptions{});
    menu_->AddEntry("Copy &Disk To File", 2, 1);
    menu_->AddEntry("Forma&t A Diskette", 3, 3);
    auto sub = std::make_unique<Menu>(Rect{43, 8, 65, 9}, kBlueRaised, WindowOptions{});
    sub->AddEntry("Co&nfiguration Options", 1, 8);
    sub->AddEntry("Def&aults", 2, 9);
    menu_->AddSubmenu("&Settings", 5, 7, std::move(sub));
    menu_->AddEntry("E&xit Tarvolin", 6, 13);
    menu_->Draw();
  }
  HeadlessTerminal term_;
  platform::FaultEnv env_{platform::Env::Default()};
  std::unique_ptr<Menu> menu_;
};

TEST_F(MenuTest, ArrowsAndEnterChooseTheHighlightedEntry) {
  term_.PushKey(kKeyDown);
  term_.PushKey(kKeyEnter);
  EXPECT_EQ(menu_->Run(), 3);
  EXPECT_EQ(menu_->last_command(), kCmdSelect);
}

TEST_F(MenuTest, HotKeysAndSubmenus) {
  term_.Type("x");
  EXPECT_EQ(menu_->Run(), 13);
  term_.Type("sn");
  EXPECT_EQ(menu_->Run(), 8);
  // Escape in the submenu goes back to the main menu, where Escape quits.
  term_.Type("S");
  term_.PushKey(kKeyEscape);
  term_.PushKey(kKeyEscape);
  EXPECT_EQ(menu_->Run(), 0);
  EXPECT_EQ(menu_->last_command(), kCmdQuit);
}

TEST_F(MenuTest, SubmenuIsDrawnWhileOpenAndErasedAfter) {
  term_.Type("s");
  term_.OnIdle([this] {
    EXPECT_NE(Tk().screen.RowText(8).find("Configuration Options"), std::string::npos);
    term_.Type("a");
  });
  EXPECT_EQ(menu_->Run(), 9);
  EXPECT_EQ(Tk().screen.RowText(8).find("Configuration Options"), std::string::npos);
}

TEST_F(MenuTest, MouseClickChoosesAnEntry) {
  term_.Click(20, 6);  // interior row 3: "Format A Diskette"
  EXPECT_EQ(menu_->Run(), 3);
}

TEST_F(MenuTest, ExplicitHotKeyHighlighted) {
  // "Copy Disk To File": hot key D at position 6, drawn at interior column 1 + 6.
  EXPECT_EQ(Tk().screen.At(5, 16 + 6).ch, 'D');
  EXPECT_EQ(Tk().screen.At(5, 16 + 6).attr, kBlueRaised.selected_hot);
  EXPECT_EQ(Tk().screen.At(6, 16 + 6).attr, kBlueRaised.hot_key);
}

}  // namespace
}  // namespace ui
