// Vertical menus with hot keys, separators joined to the frame and framed submenus.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/window.h"

namespace ui {

class Menu {
 public:
  Menu(const Rect& interior, const ColorScheme& scheme, WindowOptions options);

  // An entry at interior row; the caption marks its hot key with "&" ("Copy &Disk To File"). code
  // is returned when a leaf entry is chosen and serves as its help index.
  void AddEntry(const std::string& caption, int row, int code);
  // An entry that opens submenu (owned by this menu) when chosen.
  void AddSubmenu(const std::string& caption, int row, int code, std::unique_ptr<Menu> submenu);
  // A separator line ├─┤ across the window at interior row.
  void AddSeparator(int row);

  void Draw();
  void Erase();
  bool visible() const { return window_.visible(); }
  Window& window() { return window_; }

  // Runs the menu: arrows move the highlight, Enter or a hot key or a mouse click chooses; a
  // submenu entry opens its submenu, where Escape comes back here. Returns the chosen leaf's code
  // (last_command() select) or 0 when Escape was pressed at this level (last_command() quit).
  // The menu stays on screen.
  int Run();
  int last_command() const { return last_command_; }

 private:
  struct Entry {
    Caption caption;
    int row;
    int code;
    std::unique_ptr<Menu> submenu;
  };
  enum class Outcome { kChosen, kQuit, kOutsideClick };
  void DrawEntry(size_t index, bool highlighted);
  void Move(int delta);
  // Chooses entry index: a leaf returns its code; a submenu runs and returns its outcome.
  Outcome Choose(size_t index, int* code);
  Outcome RunLevel(int* code, bool is_submenu);
  void JoinToParentFrame(const Menu& parent);

  Window window_;
  std::vector<Entry> entries_;
  size_t current_ = 0;
  int last_command_ = 0;
};

}  // namespace ui
