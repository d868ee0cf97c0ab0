// Dialog boxes: a framed window owning its controls, with one modal run loop.
//
// A Dialog routes each key to its focused control first; what the control does not use goes to
// the dialog (moving between controls, hot keys, select, quit, restore, program commands). Every
// key is first turned into a command by the dialog's command processor and shown to the user hook
// (DialogArrowHook), which may change it. Run() returns the command that ended the dialog: select
// (3), quit (4, also for a click on the close symbol), restore (5) or a program command (201 and
// up); the caller acts on it and either runs the dialog again or disposes of it.
//
// Edit fields keep their own edited text and store it into the caller's variable when the focus
// leaves them or the dialog ends (on quit only an acceptable value is stored); a field whose edited value is refused (range, number) reports
// through the dialog's error handler and keeps the focus. A field that was not edited is never
// checked, so a value that came from outside the range survives an untouched field.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/command_processor.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/keys.h"
#include "ui/toolkit/terminal.h"
#include "ui/toolkit/window.h"

namespace ui {

// Error codes a dialog reports.
inline constexpr int kErrInvalidNumber = 7001;
inline constexpr int kErrValueRange = 7002;
// A dialog or one of its controls does not fit where it was asked to go (a frame off the screen,
// a control outside the dialog's interior).
inline constexpr int kErrBadPlacement = 1008;

class Dialog;

class Control {
 public:
  virtual ~Control() = default;

  int help_index() const { return help_index_; }
  void set_help_index(int help_index) { help_index_ = help_index; }
  // The hot key of the caption, upper case (0 when none).
  char hot_key() const;

  // A hidden control is not drawn and cannot be reached; a disabled one is drawn dimmed and cannot
  // be reached; a protected one can be reached but not changed.
  bool hidden() const { return hidden_; }
  bool disabled() const { return disabled_; }
  bool is_protected() const { return protected_; }
  void SetHidden(bool hidden);
  void SetDisabled(bool disabled);
  void SetProtected(bool is_protected) { protected_ = is_protected; }

  virtual bool CanFocus() const { return !hidden_ && !disabled_; }
  // True for controls that use the Up and Down arrows themselves (radio groups).
  virtual bool UsesArrows() const { return false; }
  // True for controls that take typed characters (edit fields); elsewhere a typed letter is a hot
  // key.
  virtual bool TakesCharacters() const { return false; }
  // True for push buttons.
  virtual bool IsButton() const { return false; }
  // The command Enter gives when pressed in a field: a default button's command, else kCmdNone.
  virtual int DefaultCommand() const { return kCmdNone; }

  // Draws the caption and the control's area.
  virtual void Draw(bool focused) = 0;
  // Clears the control's area while it is hidden (push buttons; fields keep their place).
  virtual void Blank() {}
  // The interior rectangle the control answers mouse clicks in.
  virtual bool Contains(int row, int col) const = 0;
  // Whether the whole control lies inside an interior of width x height.
  virtual bool FitsIn(int width, int height) const = 0;

  // Handles one key with the command it was bound to. Returns kNotHandled when the control has no
  // use for it, kCmdNone when used, or a command for the dialog to act on (a pressed button).
  static constexpr int kNotHandled = -1;
  virtual int HandleKey(Key key, int command);
  // A mouse press at interior (row, col) inside the control; returns as HandleKey.
  virtual int Click(int row, int col);
  // The hot key of the caption was pressed: returns as HandleKey (buttons press themselves).
  virtual int HotKey() { return kCmdNone; }
  // A hot key of one of the control's items (radio buttons); true when one matched.
  virtual bool ItemHotKey(char) { return false; }

  // Checks the edited value when it was changed: 0, or an error code with *message set.
  virtual int Validate(std::string* message);
  // Copies the edited value into the bound variable, or reloads it from there.
  virtual void Store() {}
  virtual void Load() {}
  // Whether the user changed the value since it was last loaded or stored.
  bool modified() const { return modified_; }

  // Puts the cursor where typing goes (edit fields) or hides it.
  virtual void PlaceCursor() const;
  // The control has just received the focus.
  virtual void OnFocus() {}

 protected:
  Control(const std::string& caption, int caption_row, int caption_col, int help_index);
  // Draws the caption with its hot key highlighted.
  void DrawCaption() const;
  // Caption extent, for FitsIn.
  bool CaptionFits(int width, int height) const;
  Window& window() const;
  const ColorScheme& scheme() const;

  Dialog* dialog_ = nullptr;
  Caption caption_;
  int caption_row_;
  int caption_col_;
  int help_index_;
  bool hidden_ = false;
  bool disabled_ = false;
  bool protected_ = false;
  bool modified_ = false;

  friend class Dialog;
};

class Dialog {
 public:
  // Called for every command before the dialog acts on it; may change the command and the key.
  using UserHook = std::function<void(Dialog& dialog, int* command, Key* key)>;
  // Called with an error code and its message (possibly empty) while the dialog runs.
  using ErrorHandler = std::function<void(int code, const std::string& message)>;

  // A dialog with the given interior and window options; nothing is drawn yet.
  Dialog(const Rect& interior, const ColorScheme& scheme, WindowOptions options);
  ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  Window& window() { return window_; }
  const Window& window() const { return window_; }
  const ColorScheme& scheme() const { return window_.scheme(); }
  // Interior width and height.
  int width() const { return window_.width(); }
  int height() const { return window_.height(); }

  // Adds a control owned by the dialog, loads it from its variable and returns it.
  template <class T>
  T& Add(std::unique_ptr<T> control) {
    T& ref = *control;
    AddControl(std::move(control));
    return ref;
  }
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

  // The characters drawn left and right of every text, character, number and yes/no field; 0 for
  // none.
  void SetFieldDelimiters(char left, char right) {
    left_delimiter_ = left;
    right_delimiter_ = right;
  }
  char left_delimiter() const { return left_delimiter_; }
  char right_delimiter() const { return right_delimiter_; }

  void SetUserHook(UserHook hook) { hook_ = std::move(hook); }
  void SetErrorHandler(ErrorHandler handler) { error_handler_ = std::move(handler); }
  // The processor that turns keys into commands; the toolkit's dialog processor unless set.
  void SetCommandProcessor(const CommandProcessor* processor) { processor_ = processor; }
  const CommandProcessor& processor() const;

  // 0, or the error the dialog got into while it was built (kErrBadPlacement when a control does
  // not fit the interior).
  int status() const;
  void SetStatus(int status) { status_ = status; }

  // Shows the dialog (drawing every control) / takes it off the screen.
  void Draw();
  void Erase();
  bool visible() const { return window_.visible(); }
  // Draws every control again from its edited value.
  void Redraw();
  // Reloads every control from its bound variable and redraws: after the caller changed them.
  void ReloadFields();

  // The focused control (nullptr when none can take the focus).
  Control* focused() const;
  // Moves the focus to the first control that can take it.
  void FocusFirst();
  // Moves the focus to control; a changed value in the control left is checked first. False when
  // that value was refused (the focus stays).
  bool FocusControl(const Control* control);

  // Runs the dialog until a command ends it and returns that command; shows the dialog first when
  // it is not on screen. The dialog stays on screen.
  int Run();
  int last_command() const { return last_command_; }

  // True when a push button has the focus (the default button is then drawn plain).
  bool ButtonHasFocus() const;
  // Shows an error through the error handler.
  void ReportError(int code, const std::string& message);

 private:
  void AddControl(std::unique_ptr<Control> control);
  // Checks the focused control and stores it; false (after the error was reported) when refused.
  bool LeaveFocused();
  // On quit: stores the focused control's edit when it is acceptable, silently dropping it when not,
  // so that the caller can tell whether anything changed.
  void KeepFocusedIfValid();
  void MoveFocus(int step);
  void DrawControl(size_t index);

  // Acts on a command; returns the command that ends the dialog or kCmdNone.
  int Dispatch(Key key, int command);
  int HandleMouse(const Event& event);
  int HandleHotKey(char letter);
  // Ends the dialog with command after the focused field was checked; kCmdNone when refused.
  int Finish(int command);
  // Ends the dialog with quit, keeping the focused field's edit only when it is acceptable.
  int Quit();
  static bool IsQuitButton(Control& control);

  Window window_;
  std::vector<std::unique_ptr<Control>> controls_;
  size_t focus_ = 0;
  char left_delimiter_ = 0;
  char right_delimiter_ = 0;
  UserHook hook_;
  ErrorHandler error_handler_;
  const CommandProcessor* processor_ = nullptr;
  int status_ = 0;
  int last_command_ = 0;
};

}  // namespace ui
