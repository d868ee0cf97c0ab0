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

struct BoxSpec {
  const std::string* title;
  const std::vector<std::string>* lines;
  BoxGeometry geometry;
  const ColorScheme* scheme;
  bool center_each_line;
  WindowOptions options;
  bool keep_on_screen;  // short boxes stay within columns 1-80, rows 2-24 when dragged
  std::vector<std::string> captions;
  std::vector<int> commands;
};

// Builds the box, runs it until an answer other than the restore command, erases it and returns
// the command that ended it.
int RunBox(const BoxSpec& spec) {
  const BoxGeometry& g = spec.geometry;
  WindowOptions options = spec.options;
  options.frame = true;
  options.shadow = true;
  options.title = *spec.title;
  Window window(g.left, g.top, g.right(), g.bottom(), *spec.scheme, options);
  if (spec.keep_on_screen) window.SetMoveLimits(1, 2, kScreenCols, kScreenRows - 1);
  const std::vector<std::string>& lines = *spec.lines;
  uint8_t attr = spec.scheme->text;
  for (size_t i = 0; i < lines.size(); ++i) {
    int row = static_cast<int>(i) + 2;
    if (lines.size() == 1 || spec.center_each_line) {
      window.WriteCentered(row, lines[i], attr);
    } else {
      window.Write(row, 3, lines[i], attr);
    }
  }
  std::vector<int> cols = BoxButtonColumns(g.width, static_cast<int>(spec.captions.size()));
  std::vector<BoxButton> buttons;
  for (size_t i = 0; i < spec.captions.size(); ++i) {
    buttons.push_back(BoxButton{spec.captions[i], cols[i], spec.commands[i]});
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

WindowOptions BoxOptions(bool explode, int explode_delay, bool drag_bar, bool close_symbol) {
  WindowOptions o;
  o.explode = explode;
  o.explode_delay = explode_delay;
  o.drag_bar = drag_bar;
  o.close_symbol = close_symbol;
  return o;
}

// A short box with one or two buttons; returns the command that ended it.
int ShortBox(const std::string& title, const std::string& text, std::vector<std::string> captions) {
  StartBox(title, text);
  std::vector<std::string> lines = ShortBoxLines(text);
  BoxSpec spec{&title,
               &lines,
               ShortBoxGeometry(lines),
               &kGreyRaised,
               false,
               BoxOptions(true, g_box_explode_delay, true, true),
               true,
               std::move(captions),
               {kCmdSelect, kCmdQuit}};
  spec.commands.resize(spec.captions.size());
  return RunBox(spec);
}

}  // namespace

void SetBoxExplodeDelay(int ms) { g_box_explode_delay = ms; }

void MessageBox(const std::string& title, const std::string& text) {
  ShortBox(title, text, {"O&k"});
}

int QuestionBox(const std::string& title, const std::string& text, const std::string& first,
                const std::string& second) {
  return ShortBox(title, text, {first, second}) == kCmdSelect ? 1 : 2;
}

bool AnsweredNo(const std::string& title, const std::string& text) {
  return QuestionBox(title, text, "&Yes", "&No") == 2;
}

bool InsertDiskettePrompt() {
  return QuestionBox(" Warning! ", "Insert a diskette and press Ok to start or Cancel to exit.",
                     "O&k", "&Cancel") == 1;
}

int TextBox(const std::string& title, const std::string& text, const ColorScheme& scheme,
            int alignment, int button_set, bool explode, int explode_delay, bool drag_bar,
            bool close_symbol) {
  DiscardPendingKey();
  std::vector<std::string> lines;
  if (!TextBoxLines(text, &lines)) {
    MessageBox(" Error! ", "Attempted to display too many lines.");
    Terminate(1);
  }
  BoxGeometry geometry = TextBoxGeometry(lines, title);
  if (geometry.left < 2) {
    MessageBox(" Error! ", "Init error: " + std::to_string(kInitErrorOffScreen));
    return 3;
  }
  Tk().box_log.push_back(BoxRecord{title, text});
  BoxSpec spec{&title,
               &lines,
               geometry,
               &scheme,
               alignment == kAlignCenter,
               BoxOptions(explode, explode_delay, drag_bar, close_symbol),
               false,
               {},
               {}};
  switch (button_set) {
    case 2:
      spec.captions = {"&Yes", "&No"};
      spec.commands = {kTextBoxYes, kTextBoxNo};
      break;
    case 3:
      spec.captions = {"&Yes", "&No", "&Cancel"};
      spec.commands = {kTextBoxYes, kTextBoxNo, kTextBoxCancel};
      break;
    default:
      spec.captions = {"O&k"};
      spec.commands = {kTextBoxYes};
      break;
  }
  switch (RunBox(spec)) {
    case kTextBoxYes: return 1;
    case kTextBoxNo: return 2;
    default: return 3;
  }
}

int ReportBox(const std::string& title, const std::vector<std::string>& pieces, int alignment) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  if (text.size() > kTextBoxMaxChars) text.resize(kTextBoxMaxChars);
  return TextBox(title, text, kGreyRaised, alignment, 1, true, 3, true, true);
}

}  // namespace ui
