// The main menu and its loop.
#include "shell/main_menu.h"

#include "ui/boxes.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/commands.h"

namespace shell {

std::unique_ptr<ui::Menu> BuildMainMenu(int explode_delay) {
  ui::WindowOptions main_options;
  main_options.shadow = true;
  main_options.title = " Tarvolin ";
  main_options.explode = true;
  main_options.explode_delay = explode_delay;
  auto menu = std::make_unique<ui::Menu>(ui::Rect{16, 4, 41, 17}, ui::kBlueRaised, main_options);

  ui::WindowOptions sub_options;
  sub_options.shadow = true;
  sub_options.explode = true;
  sub_options.explode_delay = explode_delay;
  auto utilities =
      std::make_unique<ui::Menu>(ui::Rect{43, 11, 65, 13}, ui::kBlueRaised, sub_options);
  utilities->AddEntry("Database &Management", 1, kMenuDatabaseManagement);
  utilities->AddEntry("&Upgrade Program", 2, kMenuUpgradeProgram);
  utilities->AddEntry("&Find File In Images", 3, kMenuFindFileInImages);
  auto settings =
      std::make_unique<ui::Menu>(ui::Rect{43, 13, 65, 14}, ui::kBlueRaised, sub_options);
  settings->AddEntry("Co&nfiguration Options", 1, kMenuConfigurationOptions);
  settings->AddEntry("Def&aults", 2, kMenuDefaults);

  menu->AddEntry("Copy &Disk To File", 2, kMenuCopyDiskToFile);
  menu->AddEntry("Copy &File To Disk", 4, kMenuCopyFileToDisk);
  menu->AddEntry("Forma&t A Diskette", 6, kMenuFormatDiskette);
  menu->AddSubmenu("&Utilities", 8, kMenuUtilities, std::move(utilities));
  menu->AddSeparator(9);
  menu->AddSubmenu("&Settings", 10, kMenuSettings, std::move(settings));
  menu->AddSeparator(11);
  menu->AddEntry("&About Tarvolin", 12, kMenuAbout);
  menu->AddEntry("E&xit Tarvolin", 14, kMenuExit);
  return menu;
}

void RunMainMenu(ui::Menu& menu, const MenuActions& actions) {
  for (;;) {
    menu.Draw();
    int code = menu.Run();
    bool leaving = menu.last_command() == ui::kCmdQuit || code == kMenuExit;
    if (leaving) {
      menu.Erase();
      if (ui::QuestionBox(" Warning ", "Are you sure you want to exit Tarvolin?", "&Yes", "&No") == 1) {
        return;
      }
      continue;
    }
    auto it = actions.find(code);
    if (it == actions.end()) continue;
    menu.Erase();
    it->second();
  }
}

}  // namespace shell
