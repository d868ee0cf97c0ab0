// tarvzip on the screen: the progress display with the compressing block, Escape cancelling, and
// the error box over the display, read back from the headless terminal.
#include "compressor/screen_reporter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "compressor/tarvzip.h"
#include "compressor/test_support.h"
#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace compressor {
namespace {

std::string Row(int row) { return ui::Tk().screen.RowText(row); }

class ScreenReporterTest : public testing::Test {
 protected:
  ScreenReporterTest() { ui::InitToolkit(&term_, platform::Env::Default()); }
  ui::HeadlessTerminal term_;
};

TEST_F(ScreenReporterTest, EscapeCancelsCompressionAndTheErrorBoxStandsOverTheDisplay) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("DISK1.RIF"), TextData(50000));
  term_.PushKey(ui::kKeyEscape);
  bool checked = false;
  term_.OnIdle([&] {
    // The box waits for its answer; behind it stands the progress display.
    // (The box hides the rows with the names and the panel's product name.)
    EXPECT_NE(Row(3).find(" Compressing Image File "), std::string::npos) << Row(3);
    EXPECT_NE(Row(18).find("Image File Size....:       50,000"), std::string::npos) << Row(18);
    EXPECT_NE(Row(18).find("[Escape] to Cancel"), std::string::npos) << Row(18);
    bool box_shown = false;
    for (int row = 1; row <= 25; ++row) {
      if (Row(row).find("Error compressing ZIP file.  User aborted while waiting") !=
          std::string::npos) {
        box_shown = true;
      }
    }
    EXPECT_TRUE(box_shown);
    checked = true;
    term_.PushKey(ui::kKeyEnter);
  });
  ScreenReporter reporter;
  EXPECT_EQ(RunTarvzip(platform::Env::Default(), &reporter, {"-Z", "DISK1.ZIP", "DISK1.RIF"}), 1);
  EXPECT_TRUE(checked);
  ASSERT_EQ(ui::Tk().box_log.size(), 1u);
  EXPECT_EQ(ui::Tk().box_log[0].title, " Error! ");
  EXPECT_EQ(ui::Tk().box_log[0].text, "Error compressing ZIP file.  User aborted while waiting");
  EXPECT_EQ(std::filesystem::file_size(scratch.File("DISK1.ZIP")), 0u);
  // The display is gone again.
  EXPECT_EQ(Row(3).find("Compressing"), std::string::npos);
}

// Keeps the screen rows as they stand at the last progress update of each operation.
class PeekingReporter : public ScreenReporter {
 public:
  bool UpdateProgress(int kind, uint32_t current, uint32_t total) override {
    const bool go_on = ScreenReporter::UpdateProgress(kind, current, total);
    rows.clear();
    for (int row = 1; row <= 25; ++row) rows.push_back(Row(row));
    return go_on;
  }
  std::vector<std::string> rows;  // rows[0] is screen row 1
};

TEST_F(ScreenReporterTest, CompressionAndExtractionRunToTheEndWithoutAnyBox) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("DISK1.RIF"), TextData(50000));
  term_.Type("x");  // any other key is swallowed without stopping the work
  PeekingReporter reporter;
  ASSERT_EQ(RunTarvzip(platform::Env::Default(), &reporter, {"-Z", "DISK1.ZIP", "DISK1.RIF"}), 0);
  ASSERT_EQ(reporter.rows.size(), 25u);
  EXPECT_NE(reporter.rows[5].find("Compressing 50000 bytes of 50000 total bytes."),
            std::string::npos);
  EXPECT_NE(reporter.rows[8].find("Percent Complete = 100%"), std::string::npos);
  EXPECT_NE(reporter.rows[14].find("Image File.........:    DISK1.RIF"), std::string::npos);
  EXPECT_NE(reporter.rows[14].find("Tarvolin"), std::string::npos);
  EXPECT_NE(reporter.rows[15].find("Compressed File....:    DISK1.ZIP"), std::string::npos);
  EXPECT_NE(reporter.rows[15].find("Version 1.14"), std::string::npos);
  EXPECT_NE(reporter.rows[17].find("Image File Size....:       50,000"), std::string::npos);

  std::filesystem::remove(scratch.File("DISK1.RIF"));
  const uint64_t archive_size = std::filesystem::file_size(scratch.File("DISK1.ZIP"));
  ASSERT_EQ(RunTarvzip(platform::Env::Default(), &reporter, {"-U", "DISK1.ZIP"}), 0);
  EXPECT_NE(reporter.rows[2].find(" Decompressing Image File "), std::string::npos);
  EXPECT_NE(reporter.rows[5].find("Decompressing 50000 bytes of 50000 total bytes."),
            std::string::npos);
  EXPECT_NE(reporter.rows[14].find("Image File.........:    DISK1.RIF"), std::string::npos);
  EXPECT_NE(reporter.rows[17].find("Zip File Size......:"), std::string::npos);
  EXPECT_NE(reporter.rows[17].find(std::to_string(archive_size % 1000)), std::string::npos);
  EXPECT_TRUE(ui::Tk().box_log.empty());
  EXPECT_EQ(term_.remaining(), 0u);
  EXPECT_GT(term_.presents(), 2);
  EXPECT_EQ(ReadBytes(scratch.File("DISK1.RIF")), TextData(50000));
}

// Updates come once per block; the display follows them a few times a second, always shows the
// end, and Escape is seen at every update, drawn or not.
TEST_F(ScreenReporterTest, TheDisplayIsRedrawnAFewTimesASecondAndEscapeSeenAtOnce) {
  platform::FaultEnv clock(platform::Env::Default());  // a clock that moves only when told
  ui::InitToolkit(&term_, &clock);
  ScreenReporter reporter;
  reporter.OpenProgress(" Compressing Image File ", kKindCompressing, "Version 1.14", "A.RIF",
                        10000);
  auto count_line = [] { return Row(6); };
  ASSERT_TRUE(reporter.UpdateProgress(kKindCompressing, 100, 10000));
  EXPECT_NE(count_line().find("Compressing 100 bytes of 10000"), std::string::npos);
  const int presents = term_.presents();
  for (uint32_t done = 200; done < 10000; done += 100) {
    ASSERT_TRUE(reporter.UpdateProgress(kKindCompressing, done, 10000));
  }
  EXPECT_NE(count_line().find("Compressing 100 bytes of 10000"), std::string::npos);
  EXPECT_EQ(term_.presents(), presents);

  clock.SleepMillis(ScreenReporter::kRedrawMillis);
  ASSERT_TRUE(reporter.UpdateProgress(kKindCompressing, 5000, 10000));
  EXPECT_NE(count_line().find("Compressing 5000 bytes of 10000"), std::string::npos);
  ASSERT_TRUE(reporter.UpdateProgress(kKindCompressing, 10000, 10000));
  EXPECT_NE(count_line().find("Compressing 10000 bytes of 10000"), std::string::npos);
  EXPECT_NE(Row(9).find("Percent Complete = 100%"), std::string::npos);

  term_.PushKey(ui::kKeyEscape);
  EXPECT_FALSE(reporter.UpdateProgress(kKindCompressing, 10000, 10000));
  reporter.CloseProgress();
}

}  // namespace
}  // namespace compressor
