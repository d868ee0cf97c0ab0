#include "shell/home_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/fault_env.h"

namespace shell {
namespace {

TEST(HomeDirectoryTest, Cases) {
  char tmpl[] = "/tmp/tvhomeXXXXXX";
  std::string dir = mkdtemp(tmpl);
  platform::FaultEnv env(platform::Env::Default());
  std::string cwd = env.GetCurrentDirectory();
  std::string cwd_home = cwd == "/" ? "/" : cwd + "/";
  struct Case {
    std::string value;
    std::string want;
  } cases[] = {
      {dir, dir + "/"},
      {dir + "/", dir + "/"},
      {dir + "\\", dir + "/"},
      {dir + "/no-such-dir", cwd_home},
      {"/", "/"},
      {"", cwd_home},
  };
  for (const Case& c : cases) {
    env.SetEnvironment("TARVOLIN", c.value);
    EXPECT_EQ(FindHomeDirectory(env), c.want) << "TARVOLIN=" << c.value;
  }
  rmdir(dir.c_str());
}

// A home named in a script code page 437 lacks, beside a sibling whose name has as many
// characters: the settings and the catalog go into the named directory and no other.
TEST(HomeDirectoryTest, ANameOutsideCodePage437ReachesThatDirectory) {
  char tmpl[] = "/tmp/tvhomeXXXXXX";
  std::string root = mkdtemp(tmpl);
  const std::string sibling = root + "/\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8";  // Книги
  const std::string named = root + "/\xD0\x90\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2";   // Архив
  ASSERT_EQ(mkdir(sibling.c_str(), 0777), 0);
  ASSERT_EQ(mkdir(named.c_str(), 0777), 0);
  ASSERT_EQ(setenv("TARVOLIN", named.c_str(), 1), 0);
  platform::Env& env = *platform::Env::Default();
  std::string home = FindHomeDirectory(env);
  unsetenv("TARVOLIN");
  EXPECT_EQ(env.HostPath(home + "TARVOLIN.INI"), named + "/TARVOLIN.INI");
  // The same name with placeholders for the characters names no directory at all.
  EXPECT_EQ(env.HostPath(root + "/?????" "/TARVOLIN.INI"), root + "/?????" "/TARVOLIN.INI");
  EXPECT_FALSE(env.DirectoryExists(root + "/?????"));
  rmdir(sibling.c_str());
  rmdir(named.c_str());
  rmdir(root.c_str());
}

}  // namespace
}  // namespace shell
