#include "ui/help_file.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(HelpFileTest, ParsesTopicsCrossReferencesAndTheIndex) {
  const std::string text =
      "; a comment\r\n"
      "!HELPFILE 1 NARROW\n"
      "!TOPIC 17 Defaults\n"
      "\n"
      "Line one\n"
      "See {Copy Disk To File|10} or {help|0}.\n"
      "\tTabbed\n"
      "\n"
      "!TOPIC 10   copy Disk To File  \n"
      "Back to {Defaults|17}\n"
      "!TOPIC 0 About\n"
      "Text\n";
  HelpFile file;
  platform::Status s = ParseHelpText(text, &file);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(file.kind, HelpWindowKind::kNarrow);
  ASSERT_EQ(file.topics.size(), 3u);
  const HelpTopic* d = file.Find(17);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->name, "Defaults");
  EXPECT_EQ(d->lines, (std::vector<std::string>{"Line one", "See Copy Disk To File or help.",
                                                "        Tabbed"}));
  ASSERT_EQ(d->links.size(), 2u);
  EXPECT_EQ(d->links[0].line, 1);
  EXPECT_EQ(d->links[0].col, 4);
  EXPECT_EQ(d->links[0].length, 17);
  EXPECT_EQ(d->links[0].topic, 10);
  EXPECT_EQ(d->links[1].col, 25);
  EXPECT_EQ(d->links[1].topic, 0);
  EXPECT_EQ(file.Find(10)->name, "copy Disk To File");
  EXPECT_EQ(file.Find(11), nullptr);
  std::vector<int> order;
  for (const HelpTopic* t : file.Index()) order.push_back(t->number);
  EXPECT_EQ(order, (std::vector<int>{0, 10, 17}));
}

TEST(HelpFileTest, RefusesMalformedFiles) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"", "line 0: no \"!HELPFILE\" header"},
      {"!HELPFILE 2 WIDE\n", "line 1: the header must be"},
      {"\n!HELPFILE 1 TALL\n", "line 2: the header must be"},
      {"!HELPFILE 1 WIDE\ntext\n", "line 2: text before the first topic"},
      {"!HELPFILE 1 WIDE\n!TOPIC x Name\n", "line 2: a topic line is"},
      {"!HELPFILE 1 WIDE\n!TOPIC 70000 Name\n", "line 2: a topic line is"},
      {"!HELPFILE 1 WIDE\n!TOPIC 5\n", "line 2: a topic line is"},
      {"!HELPFILE 1 WIDE\n!TOPIC 5 A\n!TOPIC 5 B\n", "line 3: topic 5 appears twice"},
      {"!HELPFILE 1 WIDE\n!TOPIC 5 A\nsee {B|5\n", "line 3: cross-reference not closed"},
      {"!HELPFILE 1 WIDE\n!TOPIC 5 A\nsee {B}\n", "line 3: cross-reference is not"},
      {"!HELPFILE 1 WIDE\n!TOPIC 5 A\nsee {|5}\n", "line 3: cross-reference is not"},
      {"!HELPFILE 1 WIDE\n!TOPIC 5 A\nsee B}\n", "line 3: \"}\" outside"},
      {"!HELPFILE 1 WIDE\n!TOPIC 5 A\nok {A|5}\n\nsee {B|6}\n",
       "line 5: cross-reference to topic 6, which the file does not hold"},
  };
  for (const Case& c : cases) {
    HelpFile file;
    platform::Status s = ParseHelpText(c.text, &file);
    EXPECT_EQ(s.code(), platform::kErrInvalidData) << c.text;
    EXPECT_EQ(s.message().rfind(c.message, 0), 0u) << c.text << " gave " << s.message();
  }
}

}  // namespace
}  // namespace ui
