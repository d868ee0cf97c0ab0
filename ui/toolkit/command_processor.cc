// The key tables of the seven command processors.
#include "ui/toolkit/command_processor.h"

#include <array>

#include "ui/toolkit/commands.h"

namespace ui {
namespace {

// Keys every processor shares.
void BindCommon(CommandProcessor& p) {
  p.Bind(kKeyEnter, kCmdSelect);
  p.Bind(kKeyEscape, kCmdQuit);
  p.Bind(kKeyF1, kCmdHelp);
  p.Bind(kKeyUp, kCmdUp);
  p.Bind(kKeyDown, kCmdDown);
  p.Bind(kKeyLeft, kCmdLeft);
  p.Bind(kKeyRight, kCmdRight);
  p.Bind(kKeyHome, kCmdHome);
  p.Bind(kKeyEnd, kCmdEnd);
  p.Bind(kKeyPgUp, kCmdPageUp);
  p.Bind(kKeyPgDn, kCmdPageDown);
  p.Bind(kKeyCtrlPgUp, kCmdTop);
  p.Bind(kKeyCtrlPgDn, kCmdBottom);
  p.Bind(kKeyCtrlHome, kCmdTop);
  p.Bind(kKeyCtrlEnd, kCmdBottom);
}

std::array<CommandProcessor, 7> MakeProcessors() {
  std::array<CommandProcessor, 7> all;
  for (CommandProcessor& p : all) BindCommon(p);
  for (ProcessorKind kind : {ProcessorKind::kDialog, ProcessorKind::kEntry}) {
    CommandProcessor& p = all[static_cast<int>(kind)];
    p.Bind(kKeyTab, kCmdNextField);
    p.Bind(kKeyShiftTab, kCmdPrevField);
    p.Bind(kKeyBackspace, kCmdBackspace);
    p.Bind(kKeyDel, kCmdDelete);
    p.Bind(kKeyIns, kCmdInsertMode);
    p.Bind(kKeyCtrlLeft, kCmdWordLeft);
    p.Bind(kKeyCtrlRight, kCmdWordRight);
    p.Bind(CtrlKey('r'), kCmdRestore);
  }
  // The browser also takes the WordStar keys; Ctrl+Q starts its two-key commands, which the
  // browser reads itself.
  CommandProcessor& browser = all[static_cast<int>(ProcessorKind::kBrowser)];
  for (char c : {'e', 'w'}) browser.Bind(CtrlKey(c), kCmdUp);
  for (char c : {'x', 'z'}) browser.Bind(CtrlKey(c), kCmdDown);
  browser.Bind(CtrlKey('r'), kCmdPageUp);
  browser.Bind(CtrlKey('c'), kCmdPageDown);
  browser.Bind(CtrlKey('s'), kCmdLeft);
  browser.Bind(CtrlKey('d'), kCmdRight);
  browser.Bind(CtrlKey('a'), kCmdWordLeft);
  browser.Bind(CtrlKey('f'), kCmdWordRight);
  browser.Bind(kKeyCtrlLeft, kCmdWordLeft);
  browser.Bind(kKeyCtrlRight, kCmdWordRight);
  CommandProcessor& help = all[static_cast<int>(ProcessorKind::kHelp)];
  help.Bind(kKeyF5, kCmdZoom);
  help.Bind(kKeyTab, kCmdNextField);
  help.Bind(kKeyShiftTab, kCmdPrevField);
  return all;
}

std::array<CommandProcessor, 7>& All() {
  static std::array<CommandProcessor, 7> processors = MakeProcessors();
  return processors;
}

}  // namespace

int CommandProcessor::Lookup(Key key) const {
  auto it = table_.find(key);
  return it == table_.end() ? kCmdNone : it->second;
}

bool CommandProcessor::Help(int help_index) const {
  if (!help_) return false;
  help_(help_index);
  return true;
}

CommandProcessor& Processor(ProcessorKind kind) { return All()[static_cast<int>(kind)]; }

void AttachHelp(CommandProcessor::HelpProc proc) {
  for (CommandProcessor& p : All()) p.SetHelpProc(proc);
}

}  // namespace ui
