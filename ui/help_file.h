// The help file TARVOLIN.HLP: numbered topics with cross-references, and the topic index.
//
// The file is plain text (code page 437), one line per line, so it reads and diffs like the rest
// of the source:
//
//   LINE                      MEANING
//   ; anything                a comment (only in column 1), ignored
//   !HELPFILE 1 WIDE          the header, the first line that is not a comment: format version 1
//                             and the kind of help window the file is meant for, WIDE (scroll bars
//                             on the right and at the bottom) or NARROW (on the right only)
//   !TOPIC 10 Copy Disk To File
//                             starts topic 10 (0-65535, each number once) named "Copy Disk To
//                             File"; the lines up to the next !TOPIC or the end of the file are its
//                             text, blank lines at either end dropped
//   any other line            text of the current topic; {shown text|14} is a cross-reference to
//                             topic 14, shown as "shown text"
//
// Tabs in text advance to the next multiple of 8 columns; a carriage return before a line feed is
// ignored. The topic index lists every topic by name, sorted without regard to case.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/status.h"

namespace ui {

enum class HelpWindowKind { kNarrow, kWide };

// A cross-reference: the shown text at 0-based column col of text line line.
struct HelpLink {
  int line;
  int col;
  int length;
  int topic;
};

struct HelpTopic {
  int number = 0;
  std::string name;
  std::vector<std::string> lines;  // as shown, cross-references reduced to their text
  std::vector<HelpLink> links;     // in reading order
};

struct HelpFile {
  HelpWindowKind kind = HelpWindowKind::kWide;
  std::vector<HelpTopic> topics;  // in file order

  // The topic with that number, or nullptr.
  const HelpTopic* Find(int number) const;
  // Every topic, sorted by name without regard to case (then by number).
  std::vector<const HelpTopic*> Index() const;
};

// Parses the text of a help file. A malformed file gives kErrInvalidData with "line N: " and what
// is wrong (bad header, bad topic line, text before the first topic, a topic number used twice, an
// unclosed or malformed cross-reference, a cross-reference to a topic the file does not hold).
platform::Status ParseHelpText(const std::string& text, HelpFile* file);
// Reads and parses the help file at path.
platform::Status LoadHelpFile(platform::Env& env, const std::string& path, HelpFile* file);

}  // namespace ui
