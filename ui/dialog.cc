// The dialog box and the behaviour every control shares.
#include "ui/dialog.h"

#include <cctype>

#include "platform/cp437.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

// --- Control ---------------------------------------------------------------------------------------

Control::Control(const std::string& caption, int caption_row, int caption_col, int help_index)
    : caption_(ParseCaption(caption)),
      caption_row_(caption_row),
      caption_col_(caption_col),
      help_index_(help_index) {}

// hot is an index into the caption text, and a negative value means no hot key. The letter is
// raised to upper case so it matches the upper-case letters Dispatch passes to HandleHotKey.
char Control::hot_key() const {
  if (caption_.hot < 0) return 0;
  return static_cast<char>(platform::UpCaseChar(static_cast<uint8_t>(caption_.text[caption_.hot])));
}

void Control::SetHidden(bool hidden) {
  // Before AddControl, dialog_ is null, so the state is only stored and shows at the first
  // drawing.
  hidden_ = hidden;
  if (dialog_ != nullptr) dialog_->Redraw();
}

void Control::SetDisabled(bool disabled) {
  disabled_ = disabled;
  if (dialog_ != nullptr) dialog_->Redraw();
}

// These defaults mean the dialog handles every key itself, a click gives no command, and every
// value counts as valid (0).
int Control::HandleKey(Key, int) { return kNotHandled; }

int Control::Click(int, int) { return kCmdNone; }

int Control::Validate(std::string*) { return 0; }

void Control::PlaceCursor() const { Tk().screen.SetCursorShape(CursorShape::kHidden); }

void Control::DrawCaption() const {
  if (caption_.text.empty()) return;
  Window& w = window();
  w.Write(caption_row_, caption_col_, caption_.text, scheme().text);
  if (caption_.hot >= 0) w.SetAttr(caption_row_, caption_col_ + caption_.hot, 1, scheme().hot_key);
}

// The caption must lie inside the interior, counted from 1. For example, with width 40, a
// 6-character caption at column 35 ends on 40 and fits, while a 7-character one does not.
bool Control::CaptionFits(int width, int height) const {
  if (caption_.text.empty()) return true;
  return caption_row_ >= 1 && caption_row_ <= height && caption_col_ >= 1 &&
         caption_col_ + static_cast<int>(caption_.text.size()) - 1 <= width;
}

// Valid only once AddControl has set dialog_.
Window& Control::window() const { return dialog_->window(); }

const ColorScheme& Control::scheme() const { return dialog_->scheme(); }

// --- Dialog ----------------------------------------------------------------------------------------

Dialog::Dialog(const Rect& interior, const ColorScheme& scheme, WindowOptions options)
    : window_(interior, scheme, std::move(options)) {}

Dialog::~Dialog() = default;

const CommandProcessor& Dialog::processor() const {
  return processor_ != nullptr ? *processor_ : Processor(ProcessorKind::kDialog);
}

// dialog_ is set before Load so that Load can reach the dialog. The first control that can take
// the focus gets it, but only when no control has it yet.
void Dialog::AddControl(std::unique_ptr<Control> control) {
  control->dialog_ = this;
  control->Load();
  bool had_focus = focused() != nullptr;
  controls_.push_back(std::move(control));
  if (!had_focus) FocusFirst();
  Redraw();
}

Control* Dialog::focused() const {
  // focus_ can point at a control that cannot take the focus now, and then no control counts as
  // focused.
  if (focus_ >= controls_.size() || !controls_[focus_]->CanFocus()) return nullptr;
  return controls_[focus_].get();
}

bool Dialog::ButtonHasFocus() const {
  const Control* c = focused();
  return c != nullptr && c->IsButton();
}

// A status that was already set wins. Otherwise any control that does not fit the interior gives
// kErrBadPlacement.
int Dialog::status() const {
  if (status_ != 0) return status_;
  for (const auto& c : controls_) {
    if (!c->FitsIn(width(), height())) return kErrBadPlacement;
  }
  return 0;
}

void Dialog::DrawControl(size_t index) {
  Control& c = *controls_[index];
  if (c.hidden()) {
    c.Blank();
    return;
  }
  c.Draw(index == focus_ && c.CanFocus());
}

// Hidden controls are blanked first, so a control sharing their place is drawn over the blanks.
void Dialog::Redraw() {
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i]->hidden()) DrawControl(i);
  }
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (!controls_[i]->hidden()) DrawControl(i);
  }
}

// modified_ is cleared so that leaving the field afterwards does not validate and store the
// freshly loaded values.
void Dialog::ReloadFields() {
  for (auto& c : controls_) {
    c->Load();
    c->modified_ = false;
  }
  Redraw();
}

void Dialog::Draw() {
  Redraw();
  window_.Draw();
}

void Dialog::Erase() { window_.Erase(); }

void Dialog::FocusFirst() {
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i]->CanFocus()) {
      focus_ = i;
      controls_[i]->OnFocus();
      Redraw();
      return;
    }
  }
}

// Only a modified control is validated. When it fails, the error is reported and false keeps the
// focus in the field. When it passes, the value is stored and the flag cleared.
bool Dialog::LeaveFocused() {
  Control* c = focused();
  if (c == nullptr) return true;
  if (c->modified_) {
    std::string message;
    int code = c->Validate(&message);
    if (code != 0) {
      ReportError(code, message);
      return false;
    }
    c->Store();
    c->modified_ = false;
  }
  return true;
}

// Used on quit. A valid edit is kept, while an invalid one is left unstored without any error
// report.
void Dialog::KeepFocusedIfValid() {
  Control* c = focused();
  if (c == nullptr || !c->modified_) return;
  std::string message;
  if (c->Validate(&message) != 0) return;
  c->Store();
  c->modified_ = false;
}

// Returns true without validating when the control already has the focus. Returns false when the
// control is not in the dialog, cannot take the focus, or the field being left fails validation.
bool Dialog::FocusControl(const Control* control) {
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].get() != control || !control->CanFocus()) continue;
    if (i == focus_) return true;
    if (!LeaveFocused()) return false;
    focus_ = i;
    controls_[i]->OnFocus();
    Redraw();
    return true;
  }
  return false;
}

void Dialog::MoveFocus(int step) {
  size_t n = controls_.size();
  if (n == 0) return;
  size_t i = focus_;
  for (size_t tries = 0; tries < n; ++tries) {
    // The step is kept non-negative by adding n, so with n = 4, focus 0 and step -1: (0 + 4 + 3) %
    // 4 = 3. The loop is limited to n tries, so a dialog with nothing focusable ends the loop.
    i = (i + n + static_cast<size_t>(step + static_cast<int>(n))) % n;
    if (controls_[i]->CanFocus()) {
      FocusControl(controls_[i].get());
      return;
    }
  }
}

void Dialog::ReportError(int code, const std::string& message) {
  // Without a handler, errors are dropped silently.
  if (error_handler_) error_handler_(code, message);
}

// A cancel button leaves without checking the field being edited, like Escape.
bool Dialog::IsQuitButton(Control& control) {
  return control.IsButton() && control.HotKey() == kCmdQuit;
}

int Dialog::Quit() {
  KeepFocusedIfValid();
  return kCmdQuit;
}

// kCmdNone tells Run to keep going, because the field being left is invalid.
int Dialog::Finish(int command) {
  if (!LeaveFocused()) return kCmdNone;
  return command;
}

int Dialog::HandleHotKey(char letter) {
  for (auto& c : controls_) {
    if (!c->CanFocus()) continue;
    if (c->hot_key() == letter) {
      // A caption hot key that matches a cancel button quits at once. Any other match focuses the
      // control, and the dialog finishes only when the control's HotKey gives a positive command.
      if (IsQuitButton(*c)) return Quit();
      if (!FocusControl(c.get())) return kCmdNone;
      int result = c->HotKey();
      return result > 0 ? Finish(result) : kCmdNone;
    }
  }
  // When no caption matches, hot keys of items inside controls are tried, skipping protected
  // controls.
  for (auto& c : controls_) {
    if (!c->CanFocus() || c->is_protected()) continue;
    if (c->ItemHotKey(letter)) {
      FocusControl(c.get());
      DrawControl(focus_);
      return kCmdNone;
    }
  }
  return kCmdNone;
}

int Dialog::Dispatch(Key key, int command) {
  if (command == kCmdHelp) {
    const Control* c = focused();
    processor().Help(c != nullptr ? c->help_index() : 0);
    return kCmdNone;
  }
  // The focused control sees the key first. kCmdNone from it means it used the key, so it is only
  // redrawn.
  if (Control* c = focused()) {
    int result = c->HandleKey(key, command);
    if (result != Control::kNotHandled) {
      if (result == kCmdNone) {
        DrawControl(focus_);
        return kCmdNone;
      }
      return result == kCmdQuit ? Quit() : Finish(result);
    }
  }
  switch (command) {
    case kCmdNextField:
      MoveFocus(1);
      return kCmdNone;
    case kCmdPrevField:
      MoveFocus(-1);
      return kCmdNone;
    case kCmdSelect:
      // Enter in a field presses the default button.
      for (const auto& c : controls_) {
        if (c->CanFocus() && c->DefaultCommand() != kCmdNone) return Finish(c->DefaultCommand());
      }
      return Finish(kCmdSelect);
    case kCmdQuit:
      return Quit();
    // kCmdRestore is returned without leaving the field, so the field is not validated.
    case kCmdRestore:
      return command;
    default:
      break;
  }
  // User commands finish the dialog. The two arrow commands instead fall through to the hot-key
  // check below.
  if (command >= kCmdUser && command != kCmdArrowUp && command != kCmdArrowDown) {
    return Finish(command);
  }
  char letter = AltLetter(key);
  // Alt+letter is always a hot key. A plain printable character counts as one only when the
  // focused control does not take characters, so typing 'Y' into a text field stays in the field.
  if (letter == 0 && KeyChar(key) >= 32 && (focused() == nullptr || !focused()->TakesCharacters())) {
    letter = static_cast<char>(platform::UpCaseChar(KeyChar(key)));
  }
  if (letter != 0) return HandleHotKey(letter);
  return kCmdNone;
}

int Dialog::HandleMouse(const Event& event) {
  if (event.mouse != Event::Mouse::kPress) return kCmdNone;
  switch (window_.HitTest(event.col, event.row)) {
    case Window::Hit::kClose:
      return Quit();
    case Window::Hit::kDrag:
    case Window::Hit::kResize:
      window_.TrackMouse(event);
      return kCmdNone;
    case Window::Hit::kInterior:
      break;
    default:
      return kCmdNone;
  }
  // Converts to interior coordinates counted from 1, so the interior's top row and left column are
  // both 1.
  int row = event.row - window_.top() + 1;
  int col = event.col - window_.left() + 1;
  for (auto& c : controls_) {
    if (!c->CanFocus() || !c->Contains(row, col)) continue;
    if (IsQuitButton(*c)) return Quit();
    if (!FocusControl(c.get())) return kCmdNone;
    // Click runs only after the focus has moved, so a failed validation of the previous field
    // stops the click.
    int result = c->Click(row, col);
    DrawControl(focus_);
    return result > 0 ? Finish(result) : kCmdNone;
  }
  return kCmdNone;
}

int Dialog::Run() {
  if (!visible()) Draw();
  if (focused() == nullptr) FocusFirst();
  for (;;) {
    if (Control* c = focused()) {
      c->PlaceCursor();
    } else {
      Tk().screen.SetCursorShape(CursorShape::kHidden);
    }
    Event ev = ReadEvent();
    int result = kCmdNone;
    if (ev.type == Event::Type::kMouse) {
      result = HandleMouse(ev);
    } else if (ev.type == Event::Type::kKey) {
      Key key = ev.key;
      int command = processor().Lookup(key);
      // A printable key that no command takes becomes kCmdChar. The hook may then change the
      // command and the key before they are dispatched.
      if (command == kCmdNone && KeyChar(key) >= 32) command = kCmdChar;
      if (hook_) hook_(*this, &command, &key);
      result = Dispatch(key, command);
    }
    if (result != kCmdNone) {
      // The first result other than kCmdNone ends Run. It is kept in last_command_, and the cursor
      // is hidden.
      last_command_ = result;
      Tk().screen.SetCursorShape(CursorShape::kHidden);
      return result;
    }
  }
}

}  // namespace ui
