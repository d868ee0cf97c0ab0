// The engines on the program's screen: progress windows, information blocks and boxes as a
// headless terminal shows them.
#include "ops/screen_interaction.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "disk/disk_test_support.h"
#include "disk/drives/virtual_diskette.h"
#include "disk/format.h"
#include "disk/imaging.h"
#include "platform/termination.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/keys.h"
#include "ui/toolkit/toolkit.h"

namespace ops {
namespace {

using disk::DiskContext;
using disk::DiskDrives;
using disk::FormatDiskette;
using disk::ReadDiskToImage;
using disk::VirtualDisketteDrive;
using disk::WriteImageToDisk;
namespace test_support = disk::test_support;

// The screen interaction, taking a copy of the screen right after the nth progress update.
class SnapshotUi : public ScreenInteraction {
 public:
  SnapshotUi() : ScreenInteraction("Version 1.14") {}
  int snapshot_at = 0;
  std::vector<std::string> rows;  // rows 1-25 of the snapshot (index 0 is row 1)
  int updates = 0;

  bool UpdateProgress(int kind, int32_t current, int32_t total) override {
    bool go_on = ScreenInteraction::UpdateProgress(kind, current, total);
    if (++updates == snapshot_at) rows = Screen();
    return go_on;
  }
  static std::vector<std::string> Screen() {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) rows.push_back(ui::Tk().screen.RowText(row));
    return rows;
  }
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::InitToolkit(&term_, &env_);
    VirtualDisketteDrive::Options options;
    drives_.Install(std::make_unique<VirtualDisketteDrive>(env_, 0, diskette_, options));
  }
  void FormatDiskette144() {
    test_support::WriteHostFile(diskette_, {});
    test_support::RecordingUi quiet;
    DiskContext ctx{env_, drives_, quiet, nullptr};
    ASSERT_TRUE(FormatDiskette(ctx, 'A', 3, false, ""));
  }
  // Text of a screen row from column col (1-based) for n characters.
  static std::string At(const std::vector<std::string>& rows, int row, int col, size_t n) {
    return rows.at(row - 1).substr(col - 1, n);
  }

  ui::HeadlessTerminal term_;
  platform::FaultEnv env_{platform::Env::Default()};
  test_support::ScratchDir scratch_;
  DiskDrives drives_;
  std::string diskette_ = scratch_.File("DRIVEA.IMG");
  std::string image_ = scratch_.File("DISK1.RIF");
  SnapshotUi ui_;
  DiskContext ctx_{env_, drives_, ui_, nullptr};
};

TEST_F(ScreenTest, ReadingShowsItsWindowAndCopyInformation) {
  FormatDiskette144();
  auto before = SnapshotUi::Screen();
  ui_.snapshot_at = 3;  // cylinder 1, head 0 just read
  ASSERT_TRUE(ReadDiskToImage(ctx_, 'A', 3, image_));
  const auto& s = ui_.rows;
  ASSERT_EQ(s.size(), 25u);
  EXPECT_NE(s[2].find(" Reading From Disk "), std::string::npos) << s[2];
  EXPECT_NE(s[5].find("Track 1 of 80 total tracks."), std::string::npos) << s[5];
  EXPECT_NE(s[8].find("Percent Complete = 2%"), std::string::npos) << s[8];
  EXPECT_EQ(At(s, 14, 10, 20), "Processing File....:");
  EXPECT_EQ(At(s, 14, 31, 12), "   DISK1.RIF");
  EXPECT_EQ(At(s, 16, 10, 20), "Bytes Per Sector...:");
  EXPECT_EQ(At(s, 16, 32, 11), "        512");
  EXPECT_EQ(At(s, 17, 32, 11), "         18");
  EXPECT_EQ(At(s, 18, 10, 20), "Total Tracks.......:");
  EXPECT_EQ(At(s, 18, 32, 11), "         80");
  EXPECT_EQ(At(s, 19, 32, 11), "  1,457,664");
  EXPECT_NE(s[17].find("Escape] to Cancel"), std::string::npos) << s[17];
  // The window is gone afterwards.
  EXPECT_EQ(SnapshotUi::Screen(), before);
  EXPECT_TRUE(ui::Tk().box_log.empty());
}

TEST_F(ScreenTest, ErrorBoxStandsOverTheProgressWindow) {
  // A 720K diskette read as 1.44M.
  test_support::WriteHostFile(diskette_, {});
  drives_.Install(std::make_unique<VirtualDisketteDrive>(env_, 0, diskette_,
                                                         VirtualDisketteDrive::Options{}));
  test_support::RecordingUi quiet;
  DiskContext format_ctx{env_, drives_, quiet, nullptr};
  ASSERT_TRUE(FormatDiskette(format_ctx, 'A', 1, false, ""));

  std::vector<std::string> during_box;
  term_.OnIdle([&] {
    during_box = SnapshotUi::Screen();
    term_.PushKey(ui::kKeyEnter);
  });
  EXPECT_FALSE(ReadDiskToImage(ctx_, 'A', 3, image_));
  ASSERT_EQ(ui::Tk().box_log.size(), 1u);
  EXPECT_EQ(ui::Tk().box_log[0].title, " Error! ");
  EXPECT_EQ(ui::Tk().box_log[0].text, "Sector not found");
  ASSERT_EQ(during_box.size(), 25u);
  std::string all;
  for (const auto& row : during_box) all += row + "\n";
  EXPECT_NE(all.find("Sector not found"), std::string::npos);
  EXPECT_NE(all.find(" Reading From Disk "), std::string::npos);
}

TEST_F(ScreenTest, EscapeStopsTheReadAfterTheFirstTrack) {
  FormatDiskette144();
  term_.PushKey(ui::kKeyEscape);
  std::string behind_the_box;
  term_.OnIdle([&] {
    behind_the_box = ui::Tk().screen.RowText(3);
    term_.PushKey(ui::kKeyEnter);
  });
  EXPECT_FALSE(ReadDiskToImage(ctx_, 'A', 3, image_));
  ASSERT_EQ(ui::Tk().box_log.size(), 1u);
  EXPECT_EQ(ui::Tk().box_log[0].title, " Information ");
  EXPECT_EQ(ui::Tk().box_log[0].text, "Reading the diskette was cancelled.");
  // The box stood over the progress window, which was taken down after it.
  EXPECT_NE(behind_the_box.find(" Reading From Disk "), std::string::npos) << behind_the_box;
  EXPECT_FALSE(test_support::HostFileExists(image_));
}

// A termination request (a signal, a closed terminal) at any step of a read: the older image of
// that name is either still whole or replaced by the whole new one, and nothing else is left.
TEST_F(ScreenTest, ATerminationRequestAtAnyPointOfAReadLeavesAWholeImage) {
  FormatDiskette144();
  const std::vector<uint8_t> diskette = test_support::ReadHostFile(diskette_);
  const std::vector<uint8_t> older = test_support::Pattern(737280, 7);
  // Write-side calls of a read: create and permissions, 160 tracks, sync, rename, directory sync.
  int points = 0;
  bool saw_old = false;
  bool saw_new = false;
  for (uint64_t nth : {1, 2, 3, 4, 5, 10, 20, 30, 40, 60, 80, 100, 120, 140, 158, 159, 160, 161,
                       162, 163, 164, 165}) {
    test_support::WriteHostFile(image_, older);
    ui::InitToolkit(&term_, &env_);
    env_.Arm(platform::FaultEnv::Fault::kTerminate, nth);
    bool stopped = false;
    try {
      EXPECT_TRUE(ReadDiskToImage(ctx_, 'A', 3, image_)) << "request at call " << nth;
    } catch (const ui::TerminationRequest& request) {
      stopped = true;
      EXPECT_EQ(request.signal, SIGTERM);
    }
    env_.Disarm();
    platform::ClearTerminationRequest();
    points += env_.fired();
    const std::vector<uint8_t> now = test_support::ReadHostFile(image_);
    EXPECT_TRUE(now == (stopped ? older : diskette)) << "request at call " << nth;
    saw_old |= now == older;
    saw_new |= now == diskette;
    for (const auto& e : std::filesystem::directory_iterator(scratch_.path())) {
      std::string name = e.path().filename();
      EXPECT_TRUE(name == "DISK1.RIF" || name == "DRIVEA.IMG") << name << " at call " << nth;
    }
  }
  EXPECT_EQ(points, 22);  // every point was reached
  EXPECT_TRUE(saw_old);
  EXPECT_TRUE(saw_new);  // requests after the last track find the image already whole
}

TEST_F(ScreenTest, BlankDisketteQuestionAnsweredNoOpensNoWindow) {
  test_support::WriteHostFile(image_, std::vector<uint8_t>(1474560, 0));
  test_support::WriteHostFile(diskette_, {});
  std::vector<std::string> during_question;
  term_.OnIdle([&] {
    during_question = SnapshotUi::Screen();
    term_.PushKey(ui::kKeyEscape);
  });
  auto before = SnapshotUi::Screen();
  WriteImageToDisk(ctx_, 'A', 3, image_, true);
  ASSERT_EQ(ui::Tk().box_log.size(), 1u);
  EXPECT_EQ(ui::Tk().box_log[0].title, " Warning! ");
  EXPECT_EQ(ui::Tk().box_log[0].text, "This disk is not formatted.  Do you wish to format it now?");
  std::string all;
  for (const auto& row : during_question) all += row + "\n";
  EXPECT_EQ(all.find("Writing To Disk"), std::string::npos);
  EXPECT_EQ(SnapshotUi::Screen(), before);
  EXPECT_EQ(test_support::ReadHostFile(diskette_).size(), 0u);
}

TEST_F(ScreenTest, FormattingShowsTheFormatInformation) {
  test_support::WriteHostFile(diskette_, {});
  ui_.snapshot_at = 4;
  ASSERT_TRUE(FormatDiskette(ctx_, 'A', 3, true, "BACKUP"));
  const auto& s = ui_.rows;
  ASSERT_EQ(s.size(), 25u);
  EXPECT_NE(s[2].find(" Formatting Diskette "), std::string::npos) << s[2];
  EXPECT_NE(s[5].find("Track 1 of 80 total tracks."), std::string::npos) << s[5];
  EXPECT_EQ(At(s, 14, 10, 20), "Drive Letter.......:");
  EXPECT_EQ(At(s, 14, 31, 12), "           A");
  EXPECT_EQ(At(s, 16, 10, 20), "Disk Type..........:");
  EXPECT_EQ(At(s, 16, 31, 12), "      1.44MB");
  EXPECT_EQ(At(s, 17, 31, 12), "         Yes");
  EXPECT_EQ(At(s, 18, 31, 12), "      BACKUP");
}

}  // namespace
}  // namespace ops
