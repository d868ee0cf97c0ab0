#include "shell/home_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
}  // namespace shell
