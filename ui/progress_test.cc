#include "ui/progress.h"

#include <gtest/gtest.h>

#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window.h"

namespace ui {
namespace {

// Screen places: the bar window's interior starts at column 9, row 6; the information window's at
// column 9, row 14.
constexpr int kBarRowOnScreen = 7;
constexpr int kBarFirstCol = 14;

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitToolkit(&term_, &env_);
    Tk().screen.Fill(1, 1, 25, 80, '.', 0x07);
    before_ = Tk().screen;
    progress_ = OpenProgress(" Reading Diskette ");
  }
  void TearDown() override {
    if (progress_) CloseProgress(std::move(progress_));
  }
  static std::string Row(int row) { return Tk().screen.RowText(row); }
  static Cell At(int row, int col) { return Tk().screen.At(row, col); }
  // Filled bar cells.
  static int BarLength() {
    int n = 0;
    for (int col = kBarFirstCol; col < kBarFirstCol + 50; ++col) {
      if (At(kBarRowOnScreen, col).ch == kSmallSquare) ++n;
    }
    return n;
  }
  static std::string Trimmed(int row, int col, int width) {
    std::string s = Row(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(width));
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
  }

  HeadlessTerminal term_;
  platform::FaultEnv env_{platform::Env::Default()};
  Screen before_;
  std::unique_ptr<ProgressWindow> progress_;
};

TEST_F(ProgressTest, OpenDrawsTheOuterAndBarWindowsOnly) {
  // Outer frame around columns 6-75, rows 4-22, title centred in its top border.
  EXPECT_EQ(At(3, 5), (Cell{kBoxTopLeft, 0x7F}));
  EXPECT_EQ(At(23, 76), (Cell{kBoxBottomRight, 0x70}));
  EXPECT_EQ(At(10, 6).attr, 0x70);
  EXPECT_EQ(Row(3).substr(31, 18), " Reading Diskette ");
  // Bar window: red interior, "0%", the shaded background and "100%".
  EXPECT_EQ(At(5, 8).ch, kBoxTopLeft);
  EXPECT_EQ(At(6, 9).attr, 0x40);
  EXPECT_EQ(Row(kBarRowOnScreen).substr(10, 2), "0%");
  EXPECT_EQ(At(kBarRowOnScreen, 11).attr, 0x4F);
  for (int col = 14; col <= 63; ++col) EXPECT_EQ(At(kBarRowOnScreen, col), (Cell{0xB1, 0x08}));
  EXPECT_EQ(Row(kBarRowOnScreen).substr(64, 4), "100%");
  // The information window is not shown yet.
  EXPECT_EQ(At(16, 20).attr, 0x70);
  EXPECT_EQ(Tk().screen.cursor_shape(), CursorShape::kHidden);
}

TEST_F(ProgressTest, TracksFillTheBarTwoPercentAChar) {
  ASSERT_TRUE(UpdateProgress(*progress_, kProgressTracks, 0, 40));
  EXPECT_EQ(BarLength(), 1);
  EXPECT_EQ(At(kBarRowOnScreen, kBarFirstCol), (Cell{kSmallSquare, 0x0E}));
  EXPECT_EQ(At(kBarRowOnScreen, kBarFirstCol + 1), (Cell{0xB1, 0x08}));
  EXPECT_EQ(Trimmed(9, 9, 62), "Percent Complete = 2%");
  EXPECT_EQ(Trimmed(6, 9, 62), "Track 0 of 40 total tracks.");
  // Centred on the 62-column interior: (62 - 27) div 2 + 1 = column 18.
  EXPECT_EQ(Row(6).substr(25, 5), "Track");
  EXPECT_EQ(At(6, 26).attr, 0x4F);
  ASSERT_TRUE(UpdateProgress(*progress_, kProgressTracks, 39, 40));
  EXPECT_EQ(BarLength(), 50);
  EXPECT_EQ(Trimmed(9, 9, 62), "Percent Complete = 100%");
  EXPECT_EQ(Trimmed(6, 9, 62), "Track 39 of 40 total tracks.");
  EXPECT_EQ(Row(kBarRowOnScreen).substr(64, 4), "100%");
}

TEST_F(ProgressTest, BytesCountFromZero) {
  ASSERT_TRUE(UpdateProgress(*progress_, kProgressCompressing, 0, 1000));
  EXPECT_EQ(BarLength(), 0);
  EXPECT_EQ(Trimmed(9, 9, 62), "Percent Complete = 0%");
  EXPECT_EQ(Trimmed(6, 9, 62), "Compressing 0 bytes of 1000 total bytes.");
  ASSERT_TRUE(UpdateProgress(*progress_, kProgressCompressing, 999, 1000));
  EXPECT_EQ(BarLength(), 49);
  EXPECT_EQ(Trimmed(9, 9, 62), "Percent Complete = 99%");
  ASSERT_TRUE(UpdateProgress(*progress_, kProgressDecompressing, 1474560, 1474560));
  EXPECT_EQ(BarLength(), 50);
  EXPECT_EQ(Trimmed(6, 9, 62), "Decompressing 1474560 bytes of 1474560 total bytes.");
}

TEST_F(ProgressTest, ATotalOfZeroShowsZeroPercent) {
  ASSERT_TRUE(UpdateProgress(*progress_, kProgressTracks, 0, 0));
  EXPECT_EQ(BarLength(), 0);
  EXPECT_EQ(Trimmed(9, 9, 62), "Percent Complete = 0%");
  EXPECT_EQ(Trimmed(6, 9, 62), "Track 0 of 0 total tracks.");
}

TEST_F(ProgressTest, OtherKindsWriteNoCountLine) {
  ASSERT_TRUE(UpdateProgress(*progress_, 7, 5, 10));
  EXPECT_EQ(Trimmed(6, 9, 62), "");
  EXPECT_EQ(Trimmed(9, 9, 62), "Percent Complete = 50%");
}

TEST_F(ProgressTest, OtherKeysAreSwallowedAndEscapeStops) {
  term_.Type("x");
  EXPECT_TRUE(UpdateProgress(*progress_, kProgressTracks, 0, 40));
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(BarLength(), 1);
  term_.PushKey(kKeyEscape);
  EXPECT_FALSE(UpdateProgress(*progress_, kProgressTracks, 9, 40));
  EXPECT_EQ(BarLength(), 1);  // nothing drawn when stopping
  EXPECT_TRUE(UpdateProgress(*progress_, kProgressTracks, 10, 40));
}

TEST_F(ProgressTest, CtrlBreakStopsOnce) {
  term_.PushKey(kKeyCtrlBreak);
  EXPECT_FALSE(UpdateProgress(*progress_, kProgressTracks, 0, 40));
  EXPECT_FALSE(Tk().ctrl_break);
  EXPECT_TRUE(UpdateProgress(*progress_, kProgressTracks, 0, 40));
}

TEST_F(ProgressTest, ACtrlBreakFromBeforeTheOperationIsForgotten) {
  CloseProgress(std::move(progress_));
  term_.PushKey(kKeyCtrlBreak);
  EXPECT_FALSE(KeyPressed());  // the menu polls: the flag is set
  ASSERT_TRUE(Tk().ctrl_break);
  progress_ = OpenProgress(" Writing To Disk ");
  EXPECT_TRUE(UpdateProgress(*progress_, kProgressTracks, 0, 40));
  term_.PushKey(kKeyCtrlBreak);
  EXPECT_FALSE(UpdateProgress(*progress_, kProgressTracks, 1, 40));
}

TEST_F(ProgressTest, CopyInfoBlockAndPanel) {
  ShowCopyInfo(*progress_, "Version 1.14", "/home/me/images/DISK1.RIF", 512, 18, 160, 1474560);
  // Information window interior columns 9-70, rows 14-19: labels at screen column 10, text values
  // in columns 31-42, numbers in columns 32-42.
  EXPECT_EQ(Row(14).substr(9, 20), "Processing File....:");
  EXPECT_EQ(At(14, 10).attr, 0x1F);
  EXPECT_EQ(Row(14).substr(30, 12), "   DISK1.RIF");
  EXPECT_EQ(At(14, 42).attr, 0x1E);
  EXPECT_EQ(Row(16).substr(9, 20), "Bytes Per Sector...:");
  EXPECT_EQ(Row(16).substr(31, 11), "        512");
  EXPECT_EQ(Row(17).substr(9, 20), "Sectors Per Track..:");
  EXPECT_EQ(Row(17).substr(31, 11), "         18");
  EXPECT_EQ(Row(18).substr(9, 20), "Total Tracks.......:");
  EXPECT_EQ(Row(18).substr(31, 11), "        160");
  EXPECT_EQ(Row(19).substr(9, 20), "Disk Capacity......:");
  EXPECT_EQ(Row(19).substr(31, 11), "  1,474,560");
  // The sunken panel: columns 38-61 of the window are screen columns 46-69.
  EXPECT_EQ(At(14, 46), (Cell{kBoxTopLeft, 0x10}));
  EXPECT_EQ(At(14, 50), (Cell{kBoxHorizontal, 0x10}));
  EXPECT_EQ(At(14, 69), (Cell{kBoxTopRight, 0x19}));
  EXPECT_EQ(At(16, 46), (Cell{kBoxVertical, 0x10}));
  EXPECT_EQ(At(16, 69), (Cell{kBoxVertical, 0x19}));
  EXPECT_EQ(At(19, 46), (Cell{kBoxBottomLeft, 0x10}));
  EXPECT_EQ(At(19, 50), (Cell{kBoxHorizontal, 0x19}));
  EXPECT_EQ(At(19, 69), (Cell{kBoxBottomRight, 0x19}));
  EXPECT_EQ(Row(15).substr(53, 8), "Tarvolin");
  EXPECT_EQ(At(15, 54).attr, 0x1B);
  EXPECT_EQ(Row(16).substr(51, 12), "Version 1.14");
  EXPECT_EQ(Row(18).substr(48, 18), "[Escape] to Cancel");
  EXPECT_EQ(At(18, 49).attr, 0x1F);
  EXPECT_EQ(At(18, 50).attr, 0x1E);
  EXPECT_EQ(At(18, 55).attr, 0x1E);
  EXPECT_EQ(At(18, 56).attr, 0x1F);
  EXPECT_EQ(At(17, 47).attr, 0x10);
}

TEST_F(ProgressTest, FormatInfoBlock) {
  ShowFormatInfo(*progress_, "Version 1.14", 'A', 3, true, "BACKUP DISK1");
  EXPECT_EQ(Row(14).substr(9, 33), "Drive Letter.......:            A");
  EXPECT_EQ(Row(16).substr(9, 33), "Disk Type..........:       1.44MB");
  EXPECT_EQ(Row(17).substr(9, 33), "Verify Disk........:          Yes");
  EXPECT_EQ(Row(18).substr(9, 33), "Volume Label.......: BACKUP DISK1");
  const struct {
    int disk_class;
    const char* shown;
  } types[] = {{0, "360K"}, {1, "720K"}, {2, "1.2MB"}, {3, "1.44MB"}, {4, ""}, {-1, ""}};
  for (const auto& t : types) {
    ShowFormatInfo(*progress_, "Version 1.14", 'B', t.disk_class, false, "LABEL11CHRS");
    EXPECT_EQ(Trimmed(16, 31, 12), t.shown) << t.disk_class;
  }
  EXPECT_EQ(Row(17).substr(30, 12), "          No");
  EXPECT_EQ(Row(18).substr(30, 12), " LABEL11CHRS");
}

TEST_F(ProgressTest, CompanionInfoBlocksUseTheBaseName) {
  ShowCompressInfo(*progress_, "Version 1.05", "/images/IMAGENAME1.RIF", 1474560);
  // 14 characters: filling to 12 does not cut them.
  EXPECT_EQ(Row(15).substr(9, 35), "Image File.........: IMAGENAME1.RIF");
  EXPECT_EQ(Row(16).substr(9, 35), "Compressed File....: IMAGENAME1.ZIP");
  EXPECT_EQ(Row(18).substr(9, 33), "Image File Size....:    1,474,560");
  EXPECT_EQ(Row(16).substr(51, 12), "Version 1.05");
  ShowDecompressInfo(*progress_, "Version 1.05", "/images/DISK.ONE.ZIP", 123456789);
  EXPECT_EQ(Row(15).substr(9, 33), "Image File.........:     DISK.RIF");
  EXPECT_EQ(Row(16).substr(9, 33), "Compressed File....:     DISK.ZIP");
  EXPECT_EQ(Row(18).substr(9, 33), "Zip File Size......:  123,456,789");
}

TEST_F(ProgressTest, CloseRestoresTheScreen) {
  ShowCopyInfo(*progress_, "Version 1.14", "DISK1.RIF", 512, 18, 160, 1474560);
  UpdateProgress(*progress_, kProgressTracks, 3, 160);
  CloseProgress(std::move(progress_));
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), before_.RowText(r)) << "row " << r;
  EXPECT_EQ(At(24, 20).attr, 0x07);
}

}  // namespace
}  // namespace ui
