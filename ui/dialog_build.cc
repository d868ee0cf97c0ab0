// Dialog creation, the field adders, the standard buttons, frame decorations and the arrow hook.
#include "ui/dialog_build.h"

#include <algorithm>

#include "ui/boxes.h"
#include "ui/toolkit/command_processor.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/screen.h"
#include "ui/toolkit/toolkit.h"

namespace ui {
namespace {

// 0 when a window with this interior and a frame fits the screen, else the placement error.
int CheckPlacement(const Rect& r) {
  // The frame lies one cell outside the interior on every side, so the interior must leave room
  // for it. For example, interior columns 15-66 and rows 6-19 need a frame at columns 14-67 and
  // rows 5-20, and every one of these must fall within 1..kScreenCols and 1..kScreenRows. An
  // inverted rectangle is refused as well.
  if (r.right < r.left || r.bottom < r.top || r.left - 1 < 1 || r.top - 1 < 1 ||
      r.right + 1 > kScreenCols || r.bottom + 1 > kScreenRows) {
    return kErrBadPlacement;
  }
  return 0;
}

std::unique_ptr<Dialog> MakeDialog(const Rect& interior, const std::string& title,
                                   const BoxStyle& style, const std::string& failure_text) {
  // A keystroke still waiting from before the dialog opened is dropped here, so it cannot become
  // the dialog's first command.
  DiscardPendingKey();
  int status = CheckPlacement(interior);
  // On a bad placement no Dialog is built; the message carries the status code, and callers test
  // for nullptr before adding fields.
  if (status != 0) {
    MessageBox(" Error! ", failure_text + std::to_string(status));
    return nullptr;
  }
  WindowOptions options;
  options.shadow = true;
  options.title = title;
  options.explode = style.explode;
  options.explode_delay = style.explode_delay;
  options.drag_bar = style.drag_bar;
  options.close_symbol = style.close_symbol;
  auto dialog = std::make_unique<Dialog>(interior, style.scheme, options);
  // Dialogs built here report field errors through DialogErrorHandler without the caller setting
  // it.
  dialog->SetErrorHandler(DialogErrorHandler);
  return dialog;
}

}  // namespace

std::unique_ptr<Dialog> CreateDialog(const Rect& interior, const std::string& title,
                                     const BoxStyle& style) {
  return MakeDialog(interior, title, style, "Init error: ");
}

std::unique_ptr<Dialog> CreateOperationDialog(const Rect& interior, const std::string& title,
                                              const BoxStyle& style) {
  return MakeDialog(interior, title, style, "Could not initialize dialog box.  Error: ");
}

std::unique_ptr<Dialog> CreateCenteredDialog(int height, int width, const std::string& title,
                                             const BoxStyle& style) {
  // Centring uses integer halves. For height 10 and width 50 on the 80-column screen, left = 40 -
  // 25 = 15, right = 65, top = 12 - 5 = 7 and bottom = 17.
  Rect r;
  r.left = kScreenCols / 2 - width / 2;
  r.right = r.left + width;
  r.top = kScreenRows / 2 - height / 2;
  r.bottom = r.top + height;
  auto outside = [](int v, int lo, int hi) { return v < lo || v > hi; };
  // A dialog too big to centre, such as width 80, which gives left 0, falls back to the whole
  // usable area rather than failing. CreateDialog still checks that area's placement.
  if (outside(r.left, 2, 79) || outside(r.right, 2, 79) || outside(r.top, 2, 24) ||
      outside(r.bottom, 2, 24)) {
    r = Rect{2, 2, 79, 24};
  }
  return CreateDialog(r, title, style);
}

void SetFieldDelimiters(Dialog& dialog, char left, char right) {
  dialog.SetFieldDelimiters(left, right);
}

std::string PadCaption(const std::string& caption, int width) {
  // Only the visible caption text counts toward the width, so the "&" marking the hot key adds no
  // width.
  int shown = static_cast<int>(ParseCaption(caption).text.size());
  std::string padded = caption;
  // "&Drive" at width 15 shows 5 characters, so 15 - 5 - 1 = 9 dots are added and the colon makes
  // 15. A caption already at width - 1 or wider gets only the colon.
  if (shown + 1 < width) padded.append(static_cast<size_t>(width - shown - 1), '.');
  padded.push_back(':');
  return padded;
}

CharField& AddCharField(Dialog& dialog, const std::string& caption, const FieldPlace& place,
                        const std::string& picture, int help_index, char* value, char low,
                        char high) {
  return dialog.Add(std::make_unique<CharField>(caption, place.caption.row, place.caption.col,
                                                picture, place.field.row, place.field.col,
                                                help_index, value, low, high));
}

NumberField& AddNumberField(Dialog& dialog, const std::string& caption, const FieldPlace& place,
                            const std::string& picture, int help_index, uint16_t* value,
                            uint16_t low, uint16_t high) {
  // The field is as wide as its picture, so "9999" gives 4 cells. An empty picture still gives one
  // cell.
  int width = std::max(1, static_cast<int>(picture.size()));
  return dialog.Add(std::make_unique<NumberField>(caption, place.caption.row, place.caption.col,
                                                  place.field.row, place.field.col, width,
                                                  help_index, value, low, high));
}

YesNoField& AddYesNoField(Dialog& dialog, const std::string& caption, const FieldPlace& place,
                          int help_index, bool* value) {
  return dialog.Add(std::make_unique<YesNoField>(caption, place.caption.row, place.caption.col,
                                                 place.field.row, place.field.col, help_index,
                                                 value));
}

TextField& AddTextField(Dialog& dialog, const std::string& caption, const FieldPlace& place,
                        char picture, int width, int max_length, int help_index,
                        std::string* value) {
  return dialog.Add(std::make_unique<TextField>(caption, place.caption.row, place.caption.col,
                                                place.field.row, place.field.col, width, max_length,
                                                picture, help_index, value));
}

TextLine& AddTextLine(Dialog& dialog, const std::string& text, Place at) {
  return dialog.Add(std::make_unique<TextLine>(text, at.row, at.col));
}

PushButton& AddPushButton(Dialog& dialog, const std::string& caption, Place at, int command,
                          ButtonRole role, int help_index) {
  return dialog.Add(std::make_unique<PushButton>(caption, at.row, at.col, kPushButtonWidth, command,
                                                 role == ButtonRole::kDefault, help_index));
}

void AddStandardButtons(Dialog& dialog, int help_index) {
  int w = dialog.width();
  int h = dialog.height();
  // Each button is 8 cells wide and they are placed about the middle column, so a narrower
  // interior could not hold both apart.
  if (w <= 21) {
    MessageBox(" Error! ", "Dialog box is not wide enough to display both standard push buttons.");
    return;
  }
  // For width 52 and height 14, Ok covers columns 17-24 and Cancel covers 28-35, both on the last
  // interior row 13.
  AddPushButton(dialog, "O&k", {h - 1, w / 2 - 9}, kCmdSelect, ButtonRole::kDefault, help_index);
  AddPushButton(dialog, "&Cancel", {h - 1, w / 2 + 2}, kCmdQuit, ButtonRole::kNormal, help_index);
}

void AddSeparatorRow(Dialog& dialog, int row, const ColorScheme& scheme) {
  Window& w = dialog.window();
  // Column 0 and column width + 1 are the frame's left and right borders, so the tees replace
  // border cells and the line fills the interior between them.
  int right = w.width() + 1;
  w.WriteFrame(row, 0, std::string(1, static_cast<char>(kBoxTeeRight)), scheme.edge_hi);
  w.WriteFrame(row, 1, std::string(static_cast<size_t>(w.width()), static_cast<char>(kBoxHorizontal)),
               scheme.edge_hi);
  // The right tee uses the low edge colour, like the rest of the right border, so the two-tone
  // frame stays unbroken.
  w.WriteFrame(row, right, std::string(1, static_cast<char>(kBoxTeeLeft)), scheme.edge_lo);
}

void PaneTitle::Set(Window& window, const std::string& title) const {
  int span = last_col - first_col + 1;
  // Keep a close symbol at the left of the border.
  int from = first_col;
  // With a close symbol the first frame columns are left alone, so the symbol is not overwritten
  // by the border line.
  if (window.options().close_symbol && from < 5) from = 5;
  for (int c = from; c <= last_col; ++c) {
    window.WriteFrame(0, c, std::string(1, static_cast<char>(kBoxHorizontal)),
                      window.scheme().edge_hi);
  }
  int len = static_cast<int>(title.size());
  // The title is centred in the whole span. For a span of 30 and a 7-character title, it starts 11
  // columns after first_col. A title longer than the span starts at first_col and is cut off at
  // last_col.
  int start = first_col + std::max(0, (span - len) / 2);
  window.WriteFrame(0, start, title.substr(0, static_cast<size_t>(std::max(0, last_col - start + 1))),
                    attr);
}

PaneTitle AddColumnDivider(Window& window, const std::string& title, int b,
                           const ColorScheme& scheme) {
  int right = window.width() + 1;  // frame column of the right border
  int bottom = window.height() + 1;
  // For b = 10 in a window 78 wide, the right border is at 79, the left pane's edge at 63, the
  // blank gap at 64 and the right pane's edge at 65. This leaves the right pane's interior at
  // columns 66-78, which is b + 3 = 13 wide.
  int left_edge = right - (b + 6);
  int gap = left_edge + 1;
  int right_edge = right - (b + 4);
  auto put = [&window](int row, int col, uint8_t ch, uint8_t attr) {
    window.WriteFrame(row, col, std::string(1, static_cast<char>(ch)), attr);
  };
  put(0, left_edge, kBoxTopRight, scheme.edge_lo);
  put(0, gap, ' ', scheme.text);
  put(0, right_edge, kBoxTopLeft, scheme.edge_hi);
  put(bottom, left_edge, kBoxBottomRight, scheme.edge_lo);
  put(bottom, gap, ' ', scheme.text);
  put(bottom, right_edge, kBoxBottomLeft, scheme.edge_hi);
  // The border rows 0 and bottom get corner pieces above; every interior row between them gets the
  // two verticals and the blank gap.
  for (int row = 1; row < bottom; ++row) {
    put(row, left_edge, kBoxVertical, scheme.edge_lo);
    put(row, gap, ' ', scheme.text);
    put(row, right_edge, kBoxVertical, scheme.edge_hi);
  }
  // The left pane's title runs between the frame's left corner and the divider's corner, from
  // column 1 to left_edge - 1.
  PaneTitle pane{1, left_edge - 1, scheme.header};
  pane.Set(window, title);
  return pane;
}

void DialogArrowHook(Dialog& dialog, int* command, Key* key) {
  if (*command != kCmdArrowUp && *command != kCmdArrowDown) return;
  bool up = *command == kCmdArrowUp;
  const Control* c = dialog.focused();
  // Radio groups also need the key rewritten, because the control acts on the key with its
  // command. For field moves only the command changes.
  if (c != nullptr && c->UsesArrows()) {
    *command = up ? kCmdUp : kCmdDown;
    *key = up ? kKeyUp : kKeyDown;
  } else {
    *command = up ? kCmdPrevField : kCmdNextField;
  }
}

void BindDialogArrowKeys() {
  // The binding goes into the shared dialog processor, so it reaches only dialogs that keep the
  // default processor.
  CommandProcessor& p = Processor(ProcessorKind::kDialog);
  p.Bind(kKeyUp, kCmdArrowUp);
  p.Bind(kKeyDown, kCmdArrowDown);
}

bool DialogFailed(const Dialog& dialog) {
  int status = dialog.status();
  if (status == 0) return false;
  MessageBox(" Error! ", "The dialog box could not be created!  Error = " + std::to_string(status));
  return true;
}

void DialogErrorHandler(int code, const std::string& message) {
  // An empty message leaves only the code, for example "Error = 7002".
  std::string text = message.empty() ? "Error = " + std::to_string(code)
                                     : message + "  Error = " + std::to_string(code);
  MessageBox(" Error! ", text);
}

bool SaveChangesWanted(bool changed) {
  // The short-circuit means the question is asked only when something changed. Any answer that
  // AnsweredNo does not report as No counts as wanting to save.
  return changed && !AnsweredNo(" Warning ", "Save changes?");
}

}  // namespace ui
