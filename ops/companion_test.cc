#include "ops/companion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace ops {
namespace {

// An Env whose running program lives in a directory of the test's choosing.
class ProgramDirEnv : public platform::FaultEnv {
 public:
  using FaultEnv::FaultEnv;
  std::string program = "";
  std::string ExecutablePath() override { return program; }
};

class CompanionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvopsXXXXXX";
    root_ = mkdtemp(tmpl);
    home_ = root_ + "/home/";
    ASSERT_EQ(mkdir(home_.c_str(), 0777), 0);
    ASSERT_EQ(mkdir((root_ + "/bin").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((root_ + "/elsewhere").c_str(), 0777), 0);
    ui::InitToolkit(&term_, &env_);
  }
  void TearDown() override {
    EXPECT_EQ(chdir("/"), 0);
    std::system(("rm -rf " + root_).c_str());
  }

  // A stand-in companion that writes its arguments, one a line, to <dir>/args and exits with
  // status.
  void WriteCompanion(const std::string& dir, int status, mode_t mode = 0755) {
    std::string path = dir + kCompanionName;
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << dir
                        << "args'\nexit " << status << "\n";
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  std::string Args(const std::string& dir) {
    std::ifstream in(dir + "args");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Answers the next box with Enter once it waits for a key.
  void AnswerNextBox() {
    term_.OnIdle([this] { term_.PushKey(ui::kKeyEnter); });
  }

  std::string root_;
  std::string home_;
  ui::HeadlessTerminal term_;
  ProgramDirEnv env_{platform::Env::Default()};
};

TEST_F(CompanionTest, MissingCompanionIsReportedAndNothingStarts) {
  env_.program = root_ + "/bin/tarvolin";
  AnswerNextBox();
  EXPECT_FALSE(RunCompanion(env_, home_, kCompanionCompress, home_ + "D.ZIP", home_ + "D.RIF"));
  ASSERT_EQ(ui::Tk().box_log.size(), 1u);
  EXPECT_EQ(ui::Tk().box_log[0].title, " Error! ");
  EXPECT_EQ(ui::Tk().box_log[0].text,
            "The file " + home_ +
                "tarvzip could not be found!  This file is necessary to  compress and/or "
                "decompress image files!");
  EXPECT_EQ(term_.suspends(), 0);
}

TEST_F(CompanionTest, CompressRunsTheHomeCompanionWithAnArgumentVector) {
  WriteCompanion(home_, 0);
  // Blanks in a name stay inside one argument.
  std::string dir = root_ + "/elsewhere/";
  EXPECT_TRUE(
      RunCompanion(env_, home_, kCompanionCompress, dir + "MY DISK.ZIP", dir + "MY DISK.RIF"));
  EXPECT_EQ(Args(home_), "-Z\n" + dir + "MY DISK.ZIP\n" + dir + "MY DISK.RIF\n");
  EXPECT_TRUE(ui::Tk().box_log.empty());
}

TEST_F(CompanionTest, TheTerminalIsHandedOverAndTheScreenShownAgainIntact) {
  WriteCompanion(home_, 0);
  ui::Tk().screen.Write(5, 10, "on the screen before", 0x1E);
  std::string row_before = ui::Tk().screen.RowText(5);
  int presents_before = term_.presents();
  EXPECT_TRUE(RunCompanion(env_, home_, kCompanionUncompress, home_ + "DISK1.ZIP", ""));
  EXPECT_EQ(term_.suspends(), 1);
  EXPECT_EQ(term_.resumes(), 1);
  EXPECT_GT(term_.presents(), presents_before);
  EXPECT_EQ(ui::Tk().screen.RowText(5), row_before);
}

TEST_F(CompanionTest, LongNamesReachTheCompanionWhole) {
  WriteCompanion(home_, 0);
  std::string deep = root_ + "/elsewhere/" + std::string(150, 'D') + "/";
  EXPECT_TRUE(
      RunCompanion(env_, home_, kCompanionCompress, deep + "DISK1.ZIP", deep + "DISK1.RIF"));
  EXPECT_EQ(Args(home_), "-Z\n" + deep + "DISK1.ZIP\n" + deep + "DISK1.RIF\n");
}

TEST_F(CompanionTest, UncompressPassesOnlyTheArchive) {
  WriteCompanion(home_, 0);
  EXPECT_TRUE(RunCompanion(env_, home_, kCompanionUncompress, home_ + "DISK1.ZIP", ""));
  EXPECT_EQ(Args(home_), "-U\n" + home_ + "DISK1.ZIP\n");
}

TEST_F(CompanionTest, CompanionBesideTheProgramIsUsedWhenHomeHasNone) {
  std::string bin = root_ + "/bin/";
  env_.program = bin + "tarvolin";
  WriteCompanion(bin, 0);
  EXPECT_TRUE(RunCompanion(env_, home_, kCompanionUncompress, home_ + "DISK1.ZIP", ""));
  EXPECT_EQ(Args(bin), "-U\n" + home_ + "DISK1.ZIP\n");
}

TEST_F(CompanionTest, FailureStatusGivesTheGeneralErrorAndHomeIsCurrentAgain) {
  WriteCompanion(home_, 1);
  ASSERT_EQ(chdir((root_ + "/elsewhere").c_str()), 0);
  AnswerNextBox();
  EXPECT_FALSE(RunCompanion(env_, home_, kCompanionUncompress, home_ + "DISK1.ZIP", ""));
  ASSERT_EQ(ui::Tk().box_log.size(), 1u);
  EXPECT_EQ(ui::Tk().box_log[0].title, " Error! ");
  EXPECT_EQ(ui::Tk().box_log[0].text,
            "An error occurred while attempting to compress and/or decompress the image file.");
  EXPECT_EQ(env_.GetCurrentDirectory() + "/", home_);
}

TEST_F(CompanionTest, AProgramThatCannotStartGivesTheExecutionError) {
  WriteCompanion(home_, 0, 0644);
  AnswerNextBox();
  EXPECT_FALSE(RunCompanion(env_, home_, kCompanionCompress, home_ + "A.ZIP", home_ + "A.RIF"));
  ASSERT_EQ(ui::Tk().box_log.size(), 1u);
  EXPECT_EQ(ui::Tk().box_log[0].title, " Execution Error! ");
  EXPECT_EQ(ui::Tk().box_log[0].text, "An error occurred while attempting to execute the file " +
                                          home_ + "tarvzip -Z " + home_ + "A.ZIP " + home_ +
                                          "A.RIF");
}

TEST_F(CompanionTest, UnknownModeStartsNothing) {
  WriteCompanion(home_, 0);
  EXPECT_FALSE(RunCompanion(env_, home_, 2, home_ + "A.ZIP", home_ + "A.RIF"));
  EXPECT_EQ(term_.suspends(), 0);
  EXPECT_TRUE(ui::Tk().box_log.empty());
}

}  // namespace
}  // namespace ops
