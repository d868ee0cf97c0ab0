// The Configuration Options and Tarvolin Defaults dialogs, driven by key scripts on the headless
// terminal: what they show, what each way out does to the settings and the file.
#include "config/settings_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/test_support.h"
#include "platform/env.h"
#include "platform/fault_env.h"
#include "platform/path.h"
#include "ui/boxes.h"
#include "ui/dialog_build.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/command_processor.h"
#include "ui/toolkit/keys.h"
#include "ui/toolkit/toolkit.h"

namespace config {
namespace {

class SettingsDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = FreshTestDirectory(env_, "tv_dialogs_");
    ui::InitToolkit(&terminal_, &env_);
    ui::BindDialogArrowKeys();
    file_ = SettingsFileIn(&env_, home_, "1.14");
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  std::string IniPath() const { return file_.path; }

  void WriteIni(const std::string& text) { WriteTextFile(env_, IniPath(), text); }
  std::string ReadIni() { return ReadTextFile(env_, IniPath()); }

  // The settings the file holds, as the program reads them.
  Settings FromFile() {
    Settings settings;
    LoadSettings(file_, &settings);
    return settings;
  }

  // Keys typed now; then, when the dialog waits for more, check runs and more keys may follow.
  void Keys(std::initializer_list<ui::Key> keys) {
    for (ui::Key k : keys) terminal_.PushKey(k);
  }
  void WhenIdle(std::function<void()> step) { terminal_.OnIdle(std::move(step)); }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const ui::BoxRecord& b : ui::Tk().box_log) texts.push_back(b.title + "/" + b.text);
    return texts;
  }
  // Screen text from column from to column to (1-based, inclusive) of a row.
  static std::string Cells(int row, int from, int to) {
    return ui::Tk().screen.RowText(row).substr(static_cast<size_t>(from - 1),
                                              static_cast<size_t>(to - from + 1));
  }

  std::string home_;
  platform::FaultEnv env_{platform::Env::Default()};
  ui::HeadlessTerminal terminal_;
  SettingsFile file_;
};

// A hand-edited file: lower case, LF line ends, comments, a drive and a delay outside the dialog's
// ranges.
constexpr char kHandEdited[] =
    "; edited by hand\n"
    "[OPTIONS]\n"
    "networktype=MSNET\n"
    "NetworkType=msnet\n"
    "RefreshDelay=20000\n"
    "ExplodeDelay=7\n"
    "DefaultDrive=d\n"
    "DefaultDiskSize=floppy720\n"
    "DefaultPath=/img/\n"
    "BeepWhenDone=FALSE\n";

constexpr char kHandEditedCanonical[] =
    "INIVersion=1.14\r\n\r\n[OPTIONS]\r\nUseSaveMode=TRUE\r\nNetworkType=MSNET\r\n"
    "RefreshDelay=20000\r\nExplodeDelay=7\r\nBeepWhenDone=FALSE\r\n"
    "DefaultCompression=TRUE\r\nDefaultDiskSize=Floppy720\r\nDefaultDrive=D\r\n"
    "DefaultPath=/IMG/\r\n";

TEST_F(SettingsDialogsTest, ConfigurationOptionsShowsTheFileAsReadAndOkRewritesItCanonically) {
  WriteIni(kHandEdited);
  Settings settings;  // stale values: the dialog starts from the file
  settings.NetworkType = kNovell;
  WhenIdle([&] {
    // Interior columns 15-66, rows 6-19; the frame one cell outside.
    EXPECT_NE(ui::Tk().screen.RowText(5).find(" Configuration Options "), std::string::npos);
    // Captions at interior column 2, radio groups at column 18 (screen column 32), their items
    // after a three-cell button and a blank.
    EXPECT_EQ(Cells(7, 16, 31), "Optimization...:");
    EXPECT_EQ(Cells(7, 36, 63), "Optimize For Data Integrity ");
    EXPECT_EQ(Cells(8, 36, 54), "Optimize For Speed ");
    EXPECT_EQ(Cells(10, 16, 31), "Network Type...:");
    EXPECT_EQ(Cells(10, 36, 39), "None");
    EXPECT_EQ(Cells(11, 36, 49), "Novell NetWare");
    EXPECT_EQ(Cells(12, 36, 52), "MS-Net Compatible");
    EXPECT_EQ(Cells(12, 32, 34), "(\x07)") << "MS-Net is on";
    // Number fields at interior column 19: four and three cells wide.
    EXPECT_EQ(Cells(14, 16, 32), "Refresh Delay..: ");
    EXPECT_EQ(Cells(16, 16, 36), "Explode Delay..: 7   ");
    // Buttons on row H - 1 = 13 of the interior, at columns 17 and 28.
    EXPECT_NE(Cells(18, 31, 38).find("Ok"), std::string::npos);
    EXPECT_NE(Cells(18, 42, 49).find("Cancel"), std::string::npos);
    Keys({ui::kKeyEnter});
  });
  RunConfigurationOptions(file_, &settings);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadIni(), kHandEditedCanonical);
  EXPECT_EQ(settings, FromFile());
  EXPECT_EQ(settings.NetworkType, kMsNet);
}

TEST_F(SettingsDialogsTest, DefaultsShowsItsControlsAndKeepsAnUntouchedDriveD) {
  WriteIni(kHandEdited);
  Settings settings;
  WhenIdle([&] {
    // Interior columns 11-71, rows 7-19.
    EXPECT_NE(ui::Tk().screen.RowText(6).find(" Tarvolin Defaults "), std::string::npos);
    EXPECT_EQ(Cells(8, 12, 29), "Drive..........: D");
    EXPECT_EQ(Cells(9, 12, 27), "Disk Type......:");
    // The four types at columns 1, 10, 20 and 30 of the group, which starts at column 18.
    EXPECT_EQ(Cells(9, 32, 36), "1.44M");
    EXPECT_EQ(Cells(9, 41, 44), "1.2M");
    EXPECT_EQ(Cells(9, 51, 54), "720K");
    EXPECT_EQ(Cells(9, 61, 64), "360K");
    EXPECT_EQ(Cells(11, 12, 33), "Image Path.....: /IMG/");
    EXPECT_EQ(Cells(13, 12, 29), "Compress File?.: Y");
    EXPECT_EQ(Cells(15, 12, 29), "Beep When Done?: N");
    Keys({ui::kKeyEnter});
  });
  RunDefaultsDialog(file_, &settings);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadIni(), kHandEditedCanonical);
  EXPECT_EQ(settings.DefaultDrive, 'D');
}

TEST_F(SettingsDialogsTest, EscapeAfterAChangeAsksAndNoLeavesFileAndSettingsAlone) {
  WriteIni(kHandEdited);
  Settings settings;
  // Drive B, leave the field, Escape; the question is answered No.
  WhenIdle([&] { Keys({ui::KeyForChar('b'), ui::kKeyTab, ui::kKeyEscape}); });
  WhenIdle([&] { Keys({ui::AltKey('N')}); });
  RunDefaultsDialog(file_, &settings);
  EXPECT_EQ(Boxes(), std::vector<std::string>{" Warning /Save changes?"});
  EXPECT_EQ(ReadIni(), kHandEdited);
  EXPECT_EQ(settings.DefaultDrive, 'D');
}

TEST_F(SettingsDialogsTest, EscapeAfterAChangeAnsweredYesSaves) {
  WriteIni(kHandEdited);
  Settings settings;
  // The value still being typed counts as a change.
  WhenIdle([&] { Keys({ui::KeyForChar('b'), ui::kKeyEscape}); });
  WhenIdle([&] { Keys({ui::kKeyEnter}); });
  RunDefaultsDialog(file_, &settings);
  EXPECT_EQ(Boxes(), std::vector<std::string>{" Warning /Save changes?"});
  EXPECT_EQ(settings.DefaultDrive, 'B');
  EXPECT_EQ(FromFile(), settings);
  EXPECT_NE(ReadIni().find("\r\nDefaultDrive=B\r\n"), std::string::npos);
}

TEST_F(SettingsDialogsTest, CloseSymbolAsksLikeEscape) {
  WriteIni(kHandEdited);
  Settings settings;
  // Novell through its item hot key, then a click on the close symbol.
  WhenIdle([&] { Keys({ui::AltKey('W')}); });
  WhenIdle([&] {
    const size_t at = ui::Tk().screen.RowText(5).find('\xFE');
    ASSERT_NE(at, std::string::npos);
    terminal_.Click(static_cast<int>(at) + 1, 5);
  });
  WhenIdle([&] { Keys({ui::kKeyEnter}); });
  RunConfigurationOptions(file_, &settings);
  EXPECT_EQ(Boxes(), std::vector<std::string>{" Warning /Save changes?"});
  EXPECT_EQ(settings.NetworkType, kNovell);
  EXPECT_NE(ReadIni().find("\r\nNetworkType=NOVELL\r\n"), std::string::npos);
}

TEST_F(SettingsDialogsTest, ChangeAndChangeBackThenCancelAsksNothing) {
  WriteIni(kHandEdited);
  Settings settings;
  // Compress Y to N and back, disk type one step left and back, then the Cancel button's hot key.
  WhenIdle([&] {
    Keys({ui::AltKey('O'), ui::KeyForChar('n'), ui::kKeyTab, ui::AltKey('O'), ui::KeyForChar('y'),
          ui::AltKey('T'), ui::kKeyLeft, ui::kKeyTab, ui::AltKey('T'), ui::kKeyRight,
          ui::AltKey('C')});
  });
  RunDefaultsDialog(file_, &settings);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadIni(), kHandEdited);
}

TEST_F(SettingsDialogsTest, RestoreCommandLeavesWithoutSavingOrAsking) {
  WriteIni(kHandEdited);
  Settings settings;
  WhenIdle([&] { Keys({ui::KeyForChar('b'), ui::kKeyTab, ui::CtrlKey('r')}); });
  RunDefaultsDialog(file_, &settings);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadIni(), kHandEdited);
  EXPECT_EQ(settings.DefaultDrive, 'D');
}

TEST_F(SettingsDialogsTest, DriveRefusesDAndTakesLowerCaseB) {
  WriteIni(kHandEditedCanonical);
  Settings settings;
  WhenIdle([&] { Keys({ui::KeyForChar('d'), ui::kKeyTab}); });
  WhenIdle([&] { Keys({ui::kKeyEnter}); });  // the error box
  WhenIdle([&] {
    EXPECT_EQ(Cells(8, 29, 29), "D");
    Keys({ui::KeyForChar('b')});
  });
  WhenIdle([&] {
    EXPECT_EQ(Cells(8, 29, 29), "B");
    Keys({ui::kKeyEnter});
  });
  RunDefaultsDialog(file_, &settings);
  EXPECT_EQ(Boxes(), std::vector<std::string>{" Error! /Value not in valid range  Error = 7002"});
  EXPECT_EQ(settings.DefaultDrive, 'B');
  EXPECT_EQ(FromFile().DefaultDrive, 'B');
}

TEST_F(SettingsDialogsTest, RefreshDelayRefusesZeroAndExplodeDelayAcceptsIt) {
  WriteIni(kHandEditedCanonical);
  Settings settings;
  // Refresh Delay: clear the five digits, type 0, try to leave.
  WhenIdle([&] {
    Keys({ui::AltKey('R'), ui::kKeyDel, ui::kKeyDel, ui::kKeyDel, ui::kKeyDel, ui::kKeyDel,
          ui::KeyForChar('0'), ui::kKeyTab});
  });
  WhenIdle([&] { Keys({ui::kKeyEnter}); });  // the error box
  WhenIdle([&] {
    // Still in Refresh Delay: make it 9, then Explode Delay 0 and O&k.
    Keys({ui::kKeyDel, ui::KeyForChar('9'), ui::AltKey('E'), ui::kKeyDel, ui::KeyForChar('0'),
          ui::AltKey('K')});
  });
  RunConfigurationOptions(file_, &settings);
  EXPECT_EQ(Boxes(), std::vector<std::string>{" Error! /Value not in valid range  Error = 7002"});
  EXPECT_EQ(settings.RefreshDelay, 9);
  EXPECT_EQ(settings.ExplodeDelay, 0);
  EXPECT_EQ(FromFile(), settings);
}

TEST_F(SettingsDialogsTest, OptimizationAndNetworkByArrowsAndOk) {
  WriteIni(kHandEditedCanonical);
  Settings settings;
  // The focus starts in the Optimization group: Down picks Speed; Tab to the network group, Up
  // twice goes from MS-Net to None.
  WhenIdle([&] { Keys({ui::kKeyDown, ui::kKeyTab, ui::kKeyUp, ui::kKeyUp, ui::kKeyEnter}); });
  RunConfigurationOptions(file_, &settings);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(settings.UseSaveMode);
  EXPECT_EQ(settings.NetworkType, kNoNet);
  const std::string text = ReadIni();
  EXPECT_NE(text.find("\r\nUseSaveMode=FALSE\r\nNetworkType=NONET\r\n"), std::string::npos) << text;
}

TEST_F(SettingsDialogsTest, PathTypedInLowerCaseIsSavedInUpperCaseAndCutAt127) {
  WriteIni(kHandEditedCanonical);
  Settings settings;
  WhenIdle([&] {
    Keys({ui::AltKey('I'), ui::kKeyHome, ui::kKeyDel, ui::kKeyDel, ui::kKeyDel, ui::kKeyDel, ui::kKeyDel});
    terminal_.Type("/data/" + std::string(130, 'x'));
    Keys({ui::AltKey('T'), ui::kKeyLeft, ui::kKeyEnter});  // from 720K to 1.2M
  });
  RunDefaultsDialog(file_, &settings);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(settings.DefaultPath, "/DATA/" + std::string(121, 'X'));
  EXPECT_EQ(settings.DefaultDiskSize, kFloppy12);
  EXPECT_EQ(FromFile(), settings);
}

TEST_F(SettingsDialogsTest, FileEditedWhileRunningIsWhatTheDialogShows) {
  WriteIni(kHandEditedCanonical);
  Settings settings;
  LoadSettings(file_, &settings);
  WriteIni("DefaultDrive=B\r\nBeepWhenDone=TRUE\r\n");
  WhenIdle([&] {
    EXPECT_EQ(Cells(8, 29, 29), "B");
    EXPECT_EQ(Cells(15, 29, 29), "Y");
    Keys({ui::kKeyEscape});
  });
  RunDefaultsDialog(file_, &settings);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(settings.DefaultDrive, 'B');
  EXPECT_EQ(settings.RefreshDelay, 5);  // the key left the file, so its default returned
}

TEST_F(SettingsDialogsTest, NewExplodeDelayTakesEffectInTheNextWindow) {
  WriteIni(kHandEditedCanonical);  // ExplodeDelay=7
  Settings settings;
  const uint64_t before = env_.slept_ms();
  WhenIdle([&] { Keys({ui::AltKey('E'), ui::kKeyDel, ui::KeyForChar('0'), ui::kKeyEnter}); });
  RunConfigurationOptions(file_, &settings);
  EXPECT_GT(env_.slept_ms(), before) << "the dialog opened with the old delay";
  EXPECT_EQ(settings.ExplodeDelay, 0);

  const uint64_t after_save = env_.slept_ms();
  WhenIdle([&] { Keys({ui::kKeyEscape}); });
  RunDefaultsDialog(file_, &settings);
  WhenIdle([&] { Keys({ui::kKeyEnter}); });
  ui::MessageBox(" Information ", "Done.");
  EXPECT_EQ(env_.slept_ms(), after_save) << "the next dialog and box opened without pauses";

  // A delay set by hand in the file applies as soon as a dialog has reread it.
  WriteIni("ExplodeDelay=5\r\n");
  WhenIdle([&] { Keys({ui::kKeyEscape}); });
  RunDefaultsDialog(file_, &settings);
  const uint64_t after_reread = env_.slept_ms();
  EXPECT_GT(after_reread, after_save);
  WhenIdle([&] { Keys({ui::kKeyEnter}); });
  ui::MessageBox(" Information ", "Done.");
  EXPECT_GT(env_.slept_ms(), after_reread);
}

TEST_F(SettingsDialogsTest, EveryControlCarriesItsDialogsHelpTopic) {
  WriteIni(kHandEditedCanonical);
  Settings settings;
  std::vector<int> topics;
  ui::Processor(ui::ProcessorKind::kDialog).SetHelpProc([&](int topic) { topics.push_back(topic); });
  // F1 on each control in turn (Tab moves on), the buttons included.
  auto f1_everywhere = [&](int controls) {
    WhenIdle([&, controls] {
      for (int i = 0; i < controls; ++i) Keys({ui::kKeyF1, ui::kKeyTab});
      Keys({ui::kKeyEscape});
    });
  };
  f1_everywhere(6);
  RunConfigurationOptions(file_, &settings);
  EXPECT_EQ(topics, std::vector<int>(6, kHelpConfigurationOptions));
  topics.clear();
  f1_everywhere(7);
  RunDefaultsDialog(file_, &settings);
  EXPECT_EQ(topics, std::vector<int>(7, kHelpDefaults));
  ui::Processor(ui::ProcessorKind::kDialog).SetHelpProc(nullptr);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace config
