// Command processors: one per kind of component, each mapping keys to commands through its key
// table, and each carrying the help procedure called on F1 with the component's help index.
#pragma once

#include <functional>
#include <map>

#include "ui/toolkit/keys.h"

namespace ui {

class CommandProcessor {
 public:
  using HelpProc = std::function<void(int help_index)>;

  // The command bound to key, or kCmdNone.
  int Lookup(Key key) const;
  void Bind(Key key, int command) { table_[key] = command; }
  void SetHelpProc(HelpProc proc) { help_ = std::move(proc); }
  // Calls the help procedure with help_index; returns false when none is attached.
  bool Help(int help_index) const;

 private:
  std::map<Key, int> table_;
  HelpProc help_;
};

// The seven command processors of the toolkit.
enum class ProcessorKind { kDialog, kEntry, kHelp, kMemo, kMenu, kPickList, kBrowser };
CommandProcessor& Processor(ProcessorKind kind);
// Attaches proc to all seven.
void AttachHelp(CommandProcessor::HelpProc proc);

}  // namespace ui
