// Message, question and text boxes: a centred window with the title in its top border, the text
// fitted into lines, a row of push buttons, a drop shadow, a close symbol and a drag bar. Each
// runs modally and is erased before it returns.
#include "ui/boxes.h"

#include "ui/box_buttons.h"
#include "ui/box_layout.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window.h"

namespace ui {
namespace {

int g_box_explode_delay = 0;

// Status reported as "Init error: " when a text box would not fit on the screen (a title longer
// than 70 characters): the toolkit's window placement error, the code dialogs report too.
constexpr int kInitErrorOffScreen = 1008;

constexpr int kTextBoxYes = 201;
constexpr int kTextBoxNo = 202;
constexpr int kTextBoxCancel = 203;

void StartBox(const std::string& title, const std::string& text) {
  DiscardPendingKey();
  Tk().box_log.push_back(BoxRecord{title, text});
}

// A caption ("&" before the hot key) and the command its button answers.
struct ButtonSpec {
  std::string caption;
  int command;
};

struct BoxSpec {
  std::string title;
  std::vector<std::string> lines;
  BoxGeometry geometry;
  BoxStyle style;
  bool keep_on_screen = false;  // short boxes stay within columns 1-80, rows 2-24 when dragged
  std::vector<ButtonSpec> buttons;
};

// Builds the box, runs it until an answer other than the restore command, erases it and returns
// the command that ended it.
int RunBox(const BoxSpec& request) {
  const BoxGeometry& g = request.geometry;
  const BoxStyle& style = request.style;
  WindowOptions options;
  options.shadow = true;
  options.explode = style.explode;
  options.explode_delay = style.explode_delay;
  options.drag_bar = style.drag_bar;
  options.close_symbol = style.close_symbol;
  options.title = request.title;
  Window window(Rect{g.left, g.top, g.right(), g.bottom()}, style.scheme, options);
  if (request.keep_on_screen) window.SetMoveLimits(1, 2, kScreenCols, kScreenRows - 1);
  for (size_t i = 0; i < request.lines.size(); ++i) {
    int row = static_cast<int>(i) + 2;
    if (request.lines.size() == 1 || style.alignment == Alignment::kCenter) {
      window.WriteCentered(row, request.lines[i], style.scheme.text);
    } else {
      window.Write(row, 3, request.lines[i], style.scheme.text);
    }
  }
  std::vector<int> cols = BoxButtonColumns(g.width, static_cast<int>(request.buttons.size()));
  std::vector<BoxButton> buttons;
  for (size_t i = 0; i < request.buttons.size(); ++i) {
    buttons.push_back(BoxButton{request.buttons[i].caption, cols[i], request.buttons[i].command});
  }
  ButtonRow row(window, g.button_row(), std::move(buttons));
  row.Draw();
  window.Draw();
  int command;
  do {
    command = row.Run();
  } while (command == kCmdRestore);
  window.Erase();
  Refresh();
  return command;
}

// A short box in the grey scheme; returns the command that ended it.
int ShortBox(const std::string& title, const std::string& text, std::vector<ButtonSpec> buttons) {
  StartBox(title, text);
  BoxSpec request;
  request.title = title;
  request.lines = ShortBoxLines(text);
  request.geometry = ShortBoxGeometry(request.lines);
  request.style = BoxStyle{.explode_delay = g_box_explode_delay};
  request.keep_on_screen = true;
  request.buttons = std::move(buttons);
  return RunBox(request);
}

}  // namespace

void SetBoxExplodeDelay(int ms) { g_box_explode_delay = ms; }

void MessageBox(const std::string& title, const std::string& text) {
  ShortBox(title, text, {{"O&k", kCmdSelect}});
}

int QuestionBox(const std::string& title, const std::string& text, const std::string& first,
                const std::string& second) {
  return ShortBox(title, text, {{first, kCmdSelect}, {second, kCmdQuit}}) == kCmdSelect ? 1 : 2;
}

QuestionAnswer AskQuestion(const std::string& title, const std::string& text,
                           const std::string& first, const std::string& second) {
  constexpr int kSecondButton = kCmdUser;
  switch (ShortBox(title, text, {{first, kCmdSelect}, {second, kSecondButton}})) {
    case kCmdSelect: return QuestionAnswer::kFirst;
    case kSecondButton: return QuestionAnswer::kSecond;
    default: return QuestionAnswer::kDismissed;
  }
}

bool AnsweredNo(const std::string& title, const std::string& text) {
  return QuestionBox(title, text, "&Yes", "&No") == 2;
}

bool InsertDiskettePrompt() {
  return QuestionBox(" Warning! ", "Insert a diskette and press Ok to start or Cancel to exit.",
                     "O&k", "&Cancel") == 1;
}

int TextBox(const std::string& title, const std::string& text, BoxButtons buttons,
            const BoxStyle& style) {
  DiscardPendingKey();
  BoxSpec request;
  if (!TextBoxLines(text, &request.lines)) {
    MessageBox(" Error! ", "Attempted to display too many lines.");
    Terminate(1);
  }
  request.geometry = TextBoxGeometry(request.lines, title);
  if (request.geometry.left < 2) {
    MessageBox(" Error! ", "Init error: " + std::to_string(kInitErrorOffScreen));
    return 3;
  }
  Tk().box_log.push_back(BoxRecord{title, text});
  request.title = title;
  request.style = style;
  switch (buttons) {
    case BoxButtons::kOk:
      request.buttons = {{"O&k", kTextBoxYes}};
      break;
    case BoxButtons::kYesNo:
      request.buttons = {{"&Yes", kTextBoxYes}, {"&No", kTextBoxNo}};
      break;
    case BoxButtons::kYesNoCancel:
      request.buttons = {{"&Yes", kTextBoxYes}, {"&No", kTextBoxNo}, {"&Cancel", kTextBoxCancel}};
      break;
  }
  switch (RunBox(request)) {
    case kTextBoxYes: return 1;
    case kTextBoxNo: return 2;
    default: return 3;
  }
}

int ReportBox(const std::string& title, const std::vector<std::string>& pieces,
              Alignment alignment) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  if (text.size() > kTextBoxMaxChars) text.resize(kTextBoxMaxChars);
  return TextBox(title, text, BoxButtons::kOk, {.alignment = alignment, .explode_delay = 3});
}

}  // namespace ui
