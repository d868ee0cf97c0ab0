// Reading the help file.
#include "ui/help_file.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/cp437.h"
#include "platform/files.h"

namespace ui {
namespace {

platform::Status Bad(int line, const std::string& what) {
  return platform::Status(platform::kErrInvalidData, "line " + std::to_string(line) + ": " + what);
}

// The words of a line separated by blanks, at most max_words; the last keeps the rest of the line.
std::vector<std::string> SplitWords(const std::string& line, size_t max_words) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    if (words.size() + 1 == max_words) {
      size_t end = line.find_last_not_of(' ');
      words.push_back(line.substr(i, end - i + 1));
      break;
    }
    size_t j = line.find(' ', i);
    if (j == std::string::npos) j = line.size();
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// A decimal number 0-65535, or -1.
int ParseNumber(const std::string& text) {
  if (text.empty() || text.size() > 5) return -1;
  int v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    v = v * 10 + (c - '0');
  }
  return v <= 65535 ? v : -1;
}

std::string ExpandTabs(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      out.append(8 - out.size() % 8, ' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Turns one text line into what is shown and its cross-references.
platform::Status ParseTextLine(const std::string& raw, int line_number, int text_line,
                               std::string* shown, std::vector<HelpLink>* links) {
  shown->clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '}') return Bad(line_number, "\"}\" outside a cross-reference");
    if (raw[i] != '{') {
      shown->push_back(raw[i]);
      continue;
    }
    size_t close = raw.find('}', i);
    if (close == std::string::npos) return Bad(line_number, "cross-reference not closed");
    std::string inside = raw.substr(i + 1, close - i - 1);
    size_t bar = inside.rfind('|');
    int topic = bar == std::string::npos ? -1 : ParseNumber(inside.substr(bar + 1));
    if (bar == 0 || topic < 0 || inside.find('{') != std::string::npos) {
      return Bad(line_number, "cross-reference is not {text|topic number}");
    }
    std::string text = inside.substr(0, bar);
    links->push_back(HelpLink{text_line, static_cast<int>(shown->size()),
                              static_cast<int>(text.size()), topic});
    *shown += text;
    i = close;
  }
  return platform::Status::Ok();
}

void TrimBlankLines(HelpTopic* topic) {
  auto blank = [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; };
  size_t lead = 0;
  while (lead < topic->lines.size() && blank(topic->lines[lead])) ++lead;
  size_t end = topic->lines.size();
  while (end > lead && blank(topic->lines[end - 1])) --end;
  topic->lines = std::vector<std::string>(topic->lines.begin() + static_cast<long>(lead),
                                          topic->lines.begin() + static_cast<long>(end));
  for (HelpLink& link : topic->links) link.line -= static_cast<int>(lead);
}

}  // namespace

const HelpTopic* HelpFile::Find(int number) const {
  for (const HelpTopic& t : topics) {
    if (t.number == number) return &t;
  }
  return nullptr;
}

std::vector<const HelpTopic*> HelpFile::Index() const {
  std::vector<const HelpTopic*> index;
  for (const HelpTopic& t : topics) index.push_back(&t);
  std::stable_sort(index.begin(), index.end(), [](const HelpTopic* a, const HelpTopic* b) {
    std::string ua = platform::UpCase(a->name);
    std::string ub = platform::UpCase(b->name);
    return ua != ub ? ua < ub : a->number < b->number;
  });
  return index;
}

platform::Status ParseHelpText(const std::string& text, HelpFile* file) {
  HelpFile out;
  bool have_header = false;
  std::set<int> numbers;
  std::vector<int> link_lines;  // file line of each cross-reference, for the final check
  int line_number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == ';') continue;
    if (!have_header) {
      if (line.find_first_not_of(' ') == std::string::npos) continue;
      std::vector<std::string> words = SplitWords(line, 4);
      if (words.size() != 3 || words[0] != "!HELPFILE" || words[1] != "1" ||
          (words[2] != "WIDE" && words[2] != "NARROW")) {
        return Bad(line_number, "the header must be \"!HELPFILE 1 WIDE\" or \"!HELPFILE 1 NARROW\"");
      }
      out.kind = words[2] == "WIDE" ? HelpWindowKind::kWide : HelpWindowKind::kNarrow;
      have_header = true;
      continue;
    }
    if (line.rfind("!TOPIC", 0) == 0) {
      std::vector<std::string> words = SplitWords(line, 3);
      int number = words.size() == 3 && words[0] == "!TOPIC" ? ParseNumber(words[1]) : -1;
      if (number < 0) return Bad(line_number, "a topic line is \"!TOPIC number name\"");
      if (!numbers.insert(number).second) {
        return Bad(line_number, "topic " + std::to_string(number) + " appears twice");
      }
      if (!out.topics.empty()) TrimBlankLines(&out.topics.back());
      out.topics.push_back(HelpTopic{number, words[2], {}, {}});
      continue;
    }
    if (out.topics.empty()) {
      if (line.find_first_not_of(' ') == std::string::npos) continue;
      return Bad(line_number, "text before the first topic");
    }
    HelpTopic& topic = out.topics.back();
    std::string shown;
    size_t links_before = topic.links.size();
    platform::Status s = ParseTextLine(ExpandTabs(line), line_number,
                                       static_cast<int>(topic.lines.size()), &shown, &topic.links);
    if (!s.ok()) return s;
    link_lines.insert(link_lines.end(), topic.links.size() - links_before, line_number);
    topic.lines.push_back(shown);
  }
  if (!have_header) return Bad(line_number, "no \"!HELPFILE\" header");
  if (!out.topics.empty()) TrimBlankLines(&out.topics.back());
  size_t k = 0;
  for (const HelpTopic& t : out.topics) {
    for (const HelpLink& link : t.links) {
      if (numbers.count(link.topic) == 0) {
        return Bad(link_lines[k], "cross-reference to topic " + std::to_string(link.topic) +
                                      ", which the file does not hold");
      }
      ++k;
    }
  }
  *file = std::move(out);
  return platform::Status::Ok();
}

platform::Status LoadHelpFile(platform::Env& env, const std::string& path, HelpFile* file) {
  std::string text;
  platform::Status s = platform::ReadFileToString(env, path, &text);
  if (!s.ok()) return s;
  return ParseHelpText(text, file);
}

}  // namespace ui
