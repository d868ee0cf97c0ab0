#include "ui/erase_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace ui {
namespace {

class EraseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tveraseXXXXXX";
    dir_ = std::string(mkdtemp(tmpl)) + "/";
    ui::InitToolkit(&term_, &env_);
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  std::string dir_;
  ui::HeadlessTerminal term_;
  platform::FaultEnv env_{platform::Env::Default()};
};

TEST_F(EraseFileTest, ErasesReadOnlyFilesAndIgnoresMissingOnes) {
  std::string path = dir_ + "DISK1.RIF";
  std::ofstream(path) << "image";
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EraseFileReporting(env_, path);
  EraseFileReporting(env_, dir_ + "NONE.RIF");
  EraseFileReporting(env_, "");
  EXPECT_FALSE(env_.FileExists(path));
  EXPECT_TRUE(ui::Tk().box_log.empty());
}

TEST_F(EraseFileTest, AFailedDeletionIsReported) {
  std::string path = dir_ + "DISK1.RIF";
  std::ofstream(path) << "image";
  env_.Arm(platform::FaultEnv::Fault::kCrash, 1);
  term_.OnIdle([this] { term_.PushKey(ui::kKeyEnter); });
  EraseFileReporting(env_, path);
  env_.Disarm();
  ASSERT_EQ(ui::Tk().box_log.size(), 1u);
  EXPECT_EQ(ui::Tk().box_log[0].title, " Error! ");
  EXPECT_EQ(ui::Tk().box_log[0].text, "Could not erase the file " + path + ".");
  EXPECT_TRUE(env_.FileExists(path));
}

}  // namespace
}  // namespace ui
