// The way every dialog of the program is built and run.
//
// Building, in this order: create the dialog (CreateDialog, CreateCenteredDialog or
// CreateOperationDialog; this throws away one waiting keystroke first and installs
// DialogErrorHandler), add the fields top to bottom, then the buttons, install DialogArrowHook,
// and give up without running when DialogFailed. Running: Dialog::Run() returns select, quit (also
// for the close symbol), restore or a program command (201 and up); the caller acts on it and runs
// again when the dialog stays open, or lets the dialog go (its destructor erases it).
//
//   auto d = CreateDialog(Rect{15, 6, 66, 19}, " Options ",
//                         {.scheme = kBlueRaised, .explode_delay = delay});
//   if (!d) return;
//   AddNumberField(*d, "&Refresh Delay..:", {.caption = {9, 2}, .field = {9, 19}}, "9999", 16,
//                  &copy.RefreshDelay, 1, 9999);
//   AddStandardButtons(*d, 16);
//   d->SetUserHook(DialogArrowHook);
//   if (DialogFailed(*d)) return;
//   int command = d->Run();
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/box_style.h"
#include "ui/dialog.h"
#include "ui/dialog_controls.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/geometry.h"

namespace ui {

// --- creation --------------------------------------------------------------------------------------

// A dialog over interior with the style's scheme (two-tone frame), the title centred in the top
// border, a drop shadow, and the explode, drag-bar and close-symbol options of the style (its
// alignment is unused). A frame that would leave the screen shows " Error! " / "Init error: " +
// the status code and gives nothing.
std::unique_ptr<Dialog> CreateDialog(const Rect& interior, const std::string& title,
                                     const BoxStyle& style);
// The same, for the operation dialogs that draw field delimiters once SetFieldDelimiters is
// called; its failure message is " Error! " / "Could not initialize dialog box.  Error: " + code.
std::unique_ptr<Dialog> CreateOperationDialog(const Rect& interior, const std::string& title,
                                              const BoxStyle& style);
// CreateDialog centred on the screen: left = 40 - width div 2, right = left + width, top = 12 -
// height div 2, bottom = top + height; when any of them falls outside columns 2-79 or rows 2-24
// the dialog takes columns 2-79, rows 2-24.
std::unique_ptr<Dialog> CreateCenteredDialog(int height, int width, const std::string& title,
                                             const BoxStyle& style);

void SetFieldDelimiters(Dialog& dialog, char left, char right);

// --- fields bound to the caller's variables --------------------------------------------------------

// Where a field stands in the dialog's interior: its caption, and its edit area (or buttons).
struct FieldPlace {
  Place caption;
  Place field;
};

// A caption padded with dots to width visible characters (the "&" does not count) and ended with
// ":": PadCaption("&Drive", 15) is "&Drive.........:".
std::string PadCaption(const std::string& caption, int width);

// One character; picture "!" forces upper case, "" or "X" takes any. A range whose ends differ is
// enforced ("Value not in valid range", 7002).
CharField& AddCharField(Dialog& dialog, const std::string& caption, const FieldPlace& place,
                        const std::string& picture, int help_index, char* value, char low,
                        char high);
// An unsigned 16-bit number as wide as its picture of "9"s; equal range ends mean 0-65535.
// Refuses "Invalid number" (7001) and "Value not in valid range" (7002).
NumberField& AddNumberField(Dialog& dialog, const std::string& caption, const FieldPlace& place,
                            const std::string& picture, int help_index, uint16_t* value,
                            uint16_t low, uint16_t high);
// Y or N, one cell wide.
YesNoField& AddYesNoField(Dialog& dialog, const std::string& caption, const FieldPlace& place,
                          int help_index, bool* value);
// A counted string of at most max_length characters in width cells, scrolling sideways; picture
// '!' forces upper case, 'X' takes any character.
TextField& AddTextField(Dialog& dialog, const std::string& caption, const FieldPlace& place,
                        char picture, int width, int max_length, int help_index,
                        std::string* value);
// The area of a radio group's buttons and how they are laid out.
struct RadioLayout {
  int width = 0;
  int height = 0;
  int item_width = 0;  // columns each button takes in a vertical group
  bool vertical = true;
};
// A radio group bound to a variable of any integral type (bool included); add its buttons with
// RadioGroup::AddItem.
template <class T>
RadioGroup& AddRadioGroup(Dialog& dialog, const std::string& caption, const FieldPlace& place,
                          const RadioLayout& layout, int help_index, T* value) {
  return dialog.Add(std::make_unique<RadioGroup>(
      caption, place.caption.row, place.caption.col, place.field.row, place.field.col, layout.width,
      layout.height, layout.item_width, layout.vertical, help_index,
      [value] { return static_cast<int>(*value); },
      [value](int v) { *value = static_cast<T>(v); }));
}
// Fixed text at a place, or centred in the row when its column is 0.
TextLine& AddTextLine(Dialog& dialog, const std::string& text, Place at);

// Every push button is 8 cells wide.
inline constexpr int kPushButtonWidth = 8;
// The default button answers Enter wherever the focus is.
enum class ButtonRole { kNormal, kDefault };
PushButton& AddPushButton(Dialog& dialog, const std::string& caption, Place at, int command,
                          ButtonRole role, int help_index);

// "O&k" (select, default) at row H - 1, column W div 2 - 9 and "&Cancel" (quit) at row H - 1,
// column W div 2 + 2, both 8 wide, for interior width W and height H. With W of 21 or less shows
// " Error! " / "Dialog box is not wide enough to display both standard push buttons." and adds
// nothing.
void AddStandardButtons(Dialog& dialog, int help_index);

// --- frame decorations -----------------------------------------------------------------------------

// A line ├──┤ across the dialog at interior row, joined to the frame on both sides.
void AddSeparatorRow(Dialog& dialog, int row, const ColorScheme& scheme);

// The title of the left pane of a window split by AddColumnDivider; Set writes a new one.
struct PaneTitle {
  int first_col;  // frame columns of the left pane's top border (between its corners)
  int last_col;
  uint8_t attr;
  void Set(Window& window, const std::string& title) const;
};
// Splits the window's frame into a left pane and a right pane b + 3 columns wide: a line (the left
// pane's right edge, ┐ │ ┘) b + 6 columns left of the right border in the scheme's bottom/right
// edge colour, another (the right pane's left edge, ┌ │ └) b + 4 columns left of the right border
// in the top/left edge colour, and one blank column between them. The title goes centred over the
// left pane in the scheme's header colour.
PaneTitle AddColumnDivider(Window& window, const std::string& title, int b,
                           const ColorScheme& scheme);

// --- behaviour -------------------------------------------------------------------------------------

// Up arrives as command 245 and Down as 246; a control that uses the arrows itself (radio groups)
// gets them as its own up and down with the Up and Down keys, anywhere else they move to the
// previous and next control. Every other command passes unchanged.
void DialogArrowHook(Dialog& dialog, int* command, Key* key);
// Binds Up to 245 and Down to 246 in the dialog command processor; the program calls it once at
// start-up.
void BindDialogArrowKeys();
// True, after " Error! " / "The dialog box could not be created!  Error = " + code, when the
// dialog got into an error while it was built; the caller then does not run it.
bool DialogFailed(const Dialog& dialog);
// The error handler of every dialog: " Error! " with message + "  Error = " + code, or
// "Error = " + code when there is no message.
void DialogErrorHandler(int code, const std::string& message);

// The changed-settings check of the settings dialogs, on quit or the close symbol: true (the
// caller stores the copy and writes the file) when copy differs from original and the user
// answers "&Yes" to " Warning " / "Save changes?".
bool SaveChangesWanted(bool changed);
template <class T>
bool SaveChangesWanted(const T& copy, const T& original) {
  return SaveChangesWanted(!(copy == original));
}

}  // namespace ui
