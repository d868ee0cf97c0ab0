#include "platform/host_spelling.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace platform {
namespace {

TEST(HostSpellingTest, ExistingComponentsAsTheHostNamesThem) {
  char tmpl[] = "/tmp/tvspellXXXXXX";
  const std::string root = mkdtemp(tmpl);
  ASSERT_EQ(mkdir((root + "/Mixed Case").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((root + "/Mixed Case/Caf\xC3\xA9").c_str(), 0777), 0);  // UTF-8 on the host
  Env& env = *Env::Default();
  struct Case {
    std::string given;
    std::string want;
  } cases[] = {
      {root + "/MIXED CASE/", root + "/Mixed Case/"},
      {root + "/mixed case", root + "/Mixed Case/"},
      {root + "/Mixed Case/", root + "/Mixed Case/"},
      {root + "\\MIXED CASE\\", root + "/Mixed Case/"},
      // Code page 437 in the result: an accented letter upper-cases to its plain one.
      {root + "/MIXED CASE/CAFE/", root + "/Mixed Case/Caf\x82/"},
      // What does not exist yet stays as given.
      {root + "/MIXED CASE/NEW/", root + "/Mixed Case/NEW/"},
      {root + "/NOT THERE/MIXED CASE", root + "/NOT THERE/MIXED CASE/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HostSpelling(env, c.given), c.want) << c.given;
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace platform
