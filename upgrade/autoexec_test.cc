// Taking the TARVOLA line out of the start-up batch file: the line rules, the backup, and a start-up
// file that stays whole when the disk is full or the program dies on the way.
#include "upgrade/autoexec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/test_support.h"
#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace upgrade {
namespace {

struct LineCase {
  const char* name;
  std::string in;
  std::string out;
};

TEST(WithoutOldSetStatementTest, DropsTheLineAndWritesTheRestTrimmedWithCrLf) {
  // Each case is named for its rule. "SET TARVOLA =1" and "SET TARVOLAX=1" stay because their
  // twelfth character is not '='. A final line without a break still gains CR LF. Bytes above 127
  // are neither trimmed nor upper-cased.
  const std::vector<LineCase> cases = {
      {"lower case with blanks around", "@ECHO OFF\r\n  \tset tarvola=C:\\TARVOLA  \r\nPATH C:\\DOS\r\n",
       "@ECHO OFF\r\nPATH C:\\DOS\r\n"},
      {"mixed case", "Set TarVola=X\r\nREM\r\n", "REM\r\n"},
      {"other variables stay", "SET TARVOLAX=1\nSET TARVOLA =1\nSET TARVOLIN=C:\\T\n",
       "SET TARVOLAX=1\r\nSET TARVOLA =1\r\nSET TARVOLIN=C:\\T\r\n"},
      {"LF and lone CR end lines", "A\nB\rC\r\nD", "A\r\nB\r\nC\r\nD\r\n"},
      {"empty lines stay, blank lines become empty", "A\r\n\r\n   \r\nB\r\n",
       "A\r\n\r\n\r\nB\r\n"},
      {"code page 437 bytes pass", "REM \x81\x62\x65r \xC9\xCD\xBB\r\n", "REM \x81\x62\x65r \xC9\xCD\xBB\r\n"},
      {"Ctrl-Z ends the text", "A\r\n\x1A" "B\r\n", "A\r\n"},
      {"empty file", "", ""},
      {"a line of 300 characters keeps 255", std::string(300, 'x') + "\r\nB",
       std::string(255, 'x') + "\r\nB\r\n"},
      {"the cut comes before the trim", std::string(250, ' ') + "SET TARVOLA=1\r\n", "SET T\r\n"},
  };
  for (const LineCase& c : cases) {
    // The case name labels any mismatch.
    EXPECT_EQ(WithoutOldSetStatement(c.in), c.out) << c.name;
  }
}

TEST(WithoutOldSetStatementTest, BackupNameKeepsDirectoryAndBaseName) {
  // The extension is replaced when there is one and added when there is none.
  EXPECT_EQ(BackupNameOf("/dosc/AUTOEXEC.BAT"), "/dosc/AUTOEXEC.BAK");
  EXPECT_EQ(BackupNameOf("C:\\START"), "C:\\START.BAK");
}

class RemoveOldSetStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = config::FreshTestDirectory(env_, "tv_autoexec_");
    ui::InitToolkit(&terminal_, &env_);
    // The variable names a file that is not yet written, so each test decides whether the start-up
    // file exists.
    env_.SetEnvironment(kAutoexecVariable, Autoexec());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // dir_ is joined directly to the file name, so FreshTestDirectory's result must end with a
  // separator.
  std::string Autoexec() const { return dir_ + "AUTOEXEC.BAT"; }
  std::string Backup() const { return dir_ + "AUTOEXEC.BAK"; }
  // Sorted so comparisons do not depend on directory order; the listing also shows any temporary
  // file left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
  platform::FaultEnv env_{platform::Env::Default()};
  ui::HeadlessTerminal terminal_;
};

// The SET line has blanks around it, and the PATH line has leading blanks and ends in a bare LF.
// kNew shows both trimmed and ended with CR LF.
constexpr char kOld[] = "@ECHO OFF\r\n set tarvola=C:\\TARVOLA \r\n  PATH C:\\DOS\n";
constexpr char kNew[] = "@ECHO OFF\r\nPATH C:\\DOS\r\n";

TEST_F(RemoveOldSetStatementTest, RewritesTheFileAndKeepsTheOldOneAsBackup) {
  config::WriteTextFile(env_, Autoexec(), kOld);
  // The older backup is overwritten by the text that was just replaced.
  config::WriteTextFile(env_, Backup(), "an older backup");
  RemoveOldSetStatement(env_);
  EXPECT_EQ(config::ReadTextFile(env_, Autoexec()), kNew);
  EXPECT_EQ(config::ReadTextFile(env_, Backup()), kOld);
  EXPECT_EQ(Names(), (std::vector<std::string>{"AUTOEXEC.BAK", "AUTOEXEC.BAT"}));
}

TEST_F(RemoveOldSetStatementTest, WithoutAStartUpFileNothingHappens) {
  // First call: the variable names a file that does not exist. Second call: the variable is empty.
  // Neither run may touch OTHER.BAT or create a backup.
  RemoveOldSetStatement(env_);
  env_.SetEnvironment(kAutoexecVariable, "");
  config::WriteTextFile(env_, dir_ + "OTHER.BAT", kOld);
  RemoveOldSetStatement(env_);
  EXPECT_EQ(Names(), std::vector<std::string>{"OTHER.BAT"});
  EXPECT_EQ(config::ReadTextFile(env_, dir_ + "OTHER.BAT"), kOld);
}

// Every write-side step failing in turn (once, or as on a disk that is full from there on): the
// run-time error follows, the start-up file is the old one or the new one, whole, and no temporary
// file is left.
TEST_F(RemoveOldSetStatementTest, TheStartUpFileIsWholeWhateverStepFails) {
  // kDiskFull makes the nth write-side step and every later one fail; kFailOnce fails only the
  // nth. The inner loop raises nth until the fault no longer fires, which means the run had fewer
  // steps than nth.
  for (auto fault : {platform::FaultEnv::Fault::kDiskFull, platform::FaultEnv::Fault::kFailOnce}) {
    for (uint64_t nth = 1;; ++nth) {
      // Each round starts again from the old start-up file and no backup.
      config::WriteTextFile(env_, Autoexec(), kOld);
      std::filesystem::remove(Backup());
      env_.Arm(fault, nth);
      bool failed = false;
      try {
        RemoveOldSetStatement(env_);
      } catch (const ui::RunTimeError&) {
        failed = true;
      }
      // fired is read before Disarm clears it.
      const bool fired = env_.fired();
      env_.Disarm();
      const std::string now = config::ReadTextFile(env_, Autoexec());
      // A fault that never fired means the whole run succeeded, so the new text must be in place
      // and the loop ends.
      if (!fired) {
        EXPECT_FALSE(failed);
        EXPECT_EQ(now, kNew);
        break;
      }
      EXPECT_TRUE(failed) << nth;
      EXPECT_TRUE(now == kOld || now == kNew) << nth << ": " << now;
      // The new text in place means Commit ran, and the backup is written before Commit.
      if (now == kNew) {
        EXPECT_EQ(config::ReadTextFile(env_, Backup()), kOld) << nth;
      }
      for (const std::string& name : Names()) {
        EXPECT_TRUE(name == "AUTOEXEC.BAT" || name == "AUTOEXEC.BAK") << nth << ": " << name;
      }
      // With the disk full from the nth step on, the replacement never takes its place, so the old
      // text stays.
      if (fault == platform::FaultEnv::Fault::kDiskFull) {
        EXPECT_EQ(now, kOld) << nth;
      }
    }
  }
}

}  // namespace
}  // namespace upgrade
