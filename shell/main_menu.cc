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
  auto menu = std::make_unique<ui::Menu>(16, 4, 41, 17, ui::kBlueRaised, main_options);

  ui::WindowOptions sub_options;
  sub_options.shadow = true;
  sub_options.explode = true;
  sub_options.explode_delay = explode_delay;
  auto utilities = std::make_unique<ui::Menu>(43, 11, 65, 12, ui::kBlueRaised, sub_options);
  utilities->AddEntry("Database Management", 1, 10, kMenuDatabaseManagement);
  utilities->AddEntry("Upgrade Program", 2, 1, kMenuUpgradeProgram);
  auto settings = std::make_unique<ui::Menu>(43, 13, 65, 14, ui::kBlueRaised, sub_options);
  settings->AddEntry("Configuration Options", 1, 3, kMenuConfigurationOptions);
  settings->AddEntry("Defaults", 2, 4, kMenuDefaults);

  menu->AddEntry("Copy Disk To File", 2, 6, kMenuCopyDiskToFile);
  menu->AddEntry("Copy File To Disk", 4, 6, kMenuCopyFileToDisk);
  menu->AddEntry("Format A Diskette", 6, 6, kMenuFormatDiskette);
  menu->AddSubmenu("Utilities", 8, 1, kMenuUtilities, std::move(utilities));
  menu->AddSeparator(9);
  menu->AddSubmenu("Settings", 10, 1, kMenuSettings, std::move(settings));
  menu->AddSeparator(11);
  menu->AddEntry("About Tarvolin", 12, 1, kMenuAbout);
  menu->AddEntry("Exit Tarvolin", 14, 2, kMenuExit);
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
