// The help text of the tree: it parses, holds every topic the program asks for, and fits the
// help window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/env.h"
#include "ui/help.h"
#include "ui/help_file.h"
#include "ui/help_window.h"

namespace ui {
namespace {

HelpFile LoadTreeHelp() {
  HelpFile file;
  platform::Status s = LoadHelpFile(*platform::Env::Default(), TARVOLIN_HELP_SOURCE, &file);
  EXPECT_TRUE(s.ok()) << s.message();
  return file;
}

TEST(HelpText, HoldsEveryTopicTheProgramAsksFor) {
  HelpFile file = LoadTreeHelp();
  for (int topic : {0, kMainMenuTopic, 10, 11, 13, 14, 15, 16, 17, 18}) {
    const HelpTopic* t = file.Find(topic);
    ASSERT_NE(t, nullptr) << "topic " << topic;
    EXPECT_GE(t->lines.size(), 5u) << "topic " << topic;
  }
  for (int code = 1; code <= 13; ++code) {
    EXPECT_NE(file.Find(MenuHelpTopic(code)), nullptr) << "menu item " << code;
  }
  EXPECT_EQ(file.Index().size(), file.topics.size());
}

TEST(HelpText, FitsTheHelpWindowInPlainText) {
  HelpFile file = LoadTreeHelp();
  const size_t text_cols = kHelpRight - kHelpLeft + 1 - 2;
  for (const HelpTopic& t : file.topics) {
    EXPECT_LE(t.name.size() + 2, text_cols) << t.name;
    for (const std::string& line : t.lines) {
      EXPECT_LE(line.size(), text_cols) << t.number << ": " << line;
      for (char c : line) EXPECT_LT(static_cast<unsigned char>(c), 128) << t.number << ": " << line;
    }
  }
}

}  // namespace
}  // namespace ui
