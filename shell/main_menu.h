// The main menu: the program's only top-level command surface.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "ui/toolkit/menu.h"

namespace shell {

// Item codes of the menu entries.
enum MenuCode {
  kMenuCopyDiskToFile = 1,
  kMenuCopyFileToDisk = 2,
  kMenuFormatDiskette = 3,
  kMenuUtilities = 4,
  kMenuDatabaseManagement = 5,
  kMenuUpgradeProgram = 6,
  kMenuSettings = 7,
  kMenuConfigurationOptions = 8,
  kMenuDefaults = 9,
  kMenuAbout = 12,
  kMenuExit = 13,
  kMenuFindFileInImages = 14,
};

// What each leaf entry does, by item code (1, 2, 3, 5, 6, 8, 9, 12, 14).
using MenuActions = std::map<int, std::function<void()>>;

// Builds the menu with its two submenus at their places, exploding with explode_delay.
std::unique_ptr<ui::Menu> BuildMainMenu(int explode_delay);

// Runs the menu until the user confirms leaving: each chosen entry's action runs with the menu
// hidden, and the menu is drawn again after it; "Exit Tarvolin" or Escape asks the exit question.
void RunMainMenu(ui::Menu& menu, const MenuActions& actions);

}  // namespace shell
