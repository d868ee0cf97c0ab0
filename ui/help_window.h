// The help window: a topic of the help file, or the file's topic index, in a grey window with a
// close symbol, a zoom symbol, a resize corner, a drag bar and scroll bars on its frame.
//
// Keys (through the help command processor): Up, Down, PgUp, PgDn, Ctrl+PgUp and Ctrl+PgDn
// scroll (or move the highlight in the index); Left, Right, Home and End scroll sideways; Tab and
// Shift+Tab move between the cross-references of a topic; Enter follows the highlighted
// cross-reference or opens the highlighted index entry; F1 shows the topic index; F5 zooms;
// Escape ends help. The mouse: a click on a cross-reference follows it, a click on an index entry
// highlights it and a second click opens it; the scroll bars, the zoom symbol, the drag bar, the
// resize corner and the close symbol do what they show.
#pragma once

#include <memory>

#include "ui/help_file.h"
#include "ui/pick_list.h"
#include "ui/toolkit/terminal.h"
#include "ui/toolkit/window.h"

namespace ui {

// Interior of a new help window.
inline constexpr int kHelpLeft = 10;
inline constexpr int kHelpTop = 4;
inline constexpr int kHelpRight = 70;
inline constexpr int kHelpBottom = 22;

// Frame symbols.
inline constexpr uint8_t kZoomSymbol = 0x18;
inline constexpr uint8_t kResizeSymbol = 0xF0;

class HelpWindow {
 public:
  explicit HelpWindow(HelpFile file);

  Window& window() { return window_; }
  bool showing_index() const { return index_view_; }
  // The topic shown in the topic view (nullptr before the first).
  const HelpTopic* topic() const { return topic_; }
  // The highlighted cross-reference of the topic (-1 when none).
  int selected_link() const { return link_; }
  int first_line() const { return first_line_; }

  // Switches to the topic view on that topic; false when the file does not hold it.
  bool ShowTopic(int number);
  // Switches to the topic index.
  void ShowIndex();
  // Shows the window (when it is not on screen) and runs it until Escape, the restore command or
  // the close symbol. The window stays on screen.
  void Run();

 private:
  enum class Outcome { kContinue, kEnd };
  void Render();
  void RenderTopic();
  void DrawScrollBars();
  int TextRows() const { return window_.height(); }
  int TextCols() const { return std::max(1, window_.width() - 2); }
  int LongestLine() const;
  void ScrollTo(int line, int col);
  void SelectLink(int link);
  Outcome HandleCommand(int command, Key key);
  Outcome HandleMouse(const Event& event);
  void ToggleZoom();
  void KeepMinimumSize();

  HelpFile file_;
  Window window_;
  std::vector<const HelpTopic*> index_topics_;
  std::unique_ptr<PickList> index_;
  bool index_view_ = false;
  const HelpTopic* topic_ = nullptr;
  int first_line_ = 0;
  int first_col_ = 0;
  int link_ = -1;
  bool zoomed_ = false;
  int saved_left_ = 0, saved_top_ = 0, saved_right_ = 0, saved_bottom_ = 0;
};

}  // namespace ui
