// Configuration Options and Tarvolin Defaults: building them and acting on how they end.
#include "config/settings_dialogs.h"

#include <memory>
#include <string>

#include "ui/boxes.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/commands.h"

namespace config {
namespace {

// On Escape or the close symbol the dialog has not yet taken the value being typed into the
// focused control; it counts as a change all the same when the control would accept it, so that
// "Save changes?" is asked about it (and "&Yes" saves it).
void TakeFocusedEdit(ui::Dialog& dialog) {
  ui::Control* control = dialog.focused();
  if (control == nullptr || !control->modified()) return;
  std::string message;
  if (control->Validate(&message) == 0) control->Store();
}

// The settings as reread or as accepted become the program's: message and question boxes open
// with their explode delay from now on, as every dialog and window built from them does.
void TakeEffect(const Settings& settings) { ui::SetBoxExplodeDelay(settings.ExplodeDelay); }

// Stores the dialog's copy into the settings and writes the file.
void Accept(const SettingsFile& file, const Settings& copy, Settings* settings) {
  *settings = copy;
  TakeEffect(*settings);
  SaveSettings(file, *settings);
}

// Runs a settings dialog whose controls are bound to copy until a command ends it, and acts on
// that command.
void RunUntilDone(ui::Dialog& dialog, const SettingsFile& file, const Settings& copy,
                  Settings* settings) {
  for (;;) {
    switch (dialog.Run()) {
      case ui::kCmdSelect:
        Accept(file, copy, settings);
        return;
      case ui::kCmdQuit:  // Cancel, Escape or the close symbol
        TakeFocusedEdit(dialog);
        if (ui::SaveChangesWanted(copy, *settings)) Accept(file, copy, settings);
        return;
      case ui::kCmdRestore:
        return;
      default:
        break;
    }
  }
}

}  // namespace

void RunConfigurationOptions(const SettingsFile& file, Settings* settings) {
  LoadSettings(file, settings);
  TakeEffect(*settings);
  Settings copy = *settings;
  std::unique_ptr<ui::Dialog> dialog =
      ui::CreateDialog(ui::Rect{15, 6, 66, 19}, " Configuration Options ",
                       {.scheme = ui::kBlueRaised, .explode_delay = settings->ExplodeDelay});
  if (!dialog) return;
  constexpr int kHelp = kHelpConfigurationOptions;

  ui::RadioGroup& optimization =
      ui::AddRadioGroup(*dialog, "Optimi&zation...:", {.caption = {2, 2}, .field = {2, 18}},
                        {.width = 32, .height = 2, .item_width = 32}, kHelp, &copy.UseSaveMode);
  optimization.AddItem("Optimize For Data &Integrity ", 1);
  optimization.AddItem("Optimize For &Speed ", 0);

  ui::RadioGroup& network =
      ui::AddRadioGroup(*dialog, "Network &Type...:", {.caption = {5, 2}, .field = {5, 18}},
                        {.width = 23, .height = 3, .item_width = 23}, kHelp, &copy.NetworkType);
  network.AddItem("N&one", kNoNet);
  network.AddItem("Novell Net&Ware", kNovell);
  network.AddItem("&MS-Net Compatible", kMsNet);

  ui::AddNumberField(*dialog, "&Refresh Delay..:", {.caption = {9, 2}, .field = {9, 19}}, "9999",
                     kHelp, &copy.RefreshDelay, 1, 9999);
  ui::AddNumberField(*dialog, "&Explode Delay..:", {.caption = {11, 2}, .field = {11, 19}}, "999",
                     kHelp, &copy.ExplodeDelay, 0, 999);
  ui::AddStandardButtons(*dialog, kHelp);
  dialog->SetUserHook(ui::DialogArrowHook);
  if (ui::DialogFailed(*dialog)) return;

  RunUntilDone(*dialog, file, copy, settings);
}

void RunDefaultsDialog(const SettingsFile& file, Settings* settings) {
  LoadSettings(file, settings);
  TakeEffect(*settings);
  Settings copy = *settings;
  std::unique_ptr<ui::Dialog> dialog =
      ui::CreateDialog(ui::Rect{11, 7, 71, 19}, " Tarvolin Defaults ",
                       {.scheme = ui::kBlueRaised, .explode_delay = settings->ExplodeDelay});
  if (!dialog) return;
  constexpr int kHelp = kHelpDefaults;

  ui::AddCharField(*dialog, "&Drive..........:", {.caption = {2, 2}, .field = {2, 19}}, "!", kHelp,
                   &copy.DefaultDrive, 'A', 'B');
  ui::RadioGroup& disk_type = ui::AddRadioGroup(
      *dialog, "Disk &Type......:", {.caption = {3, 2}, .field = {3, 18}},
      {.width = 40, .height = 1, .item_width = 0, .vertical = false}, kHelp, &copy.DefaultDiskSize);
  disk_type.AddItem("1.44M", kFloppy144, 1, 1);
  disk_type.AddItem("1.2M", kFloppy12, 1, 10);
  disk_type.AddItem("720K", kFloppy720, 1, 20);
  disk_type.AddItem("360K", kFloppy360, 1, 30);
  ui::AddTextField(*dialog, "&Image Path.....:", {.caption = {5, 2}, .field = {5, 19}}, '!', 40,
                   127, kHelp, &copy.DefaultPath);
  ui::AddYesNoField(*dialog, "C&ompress File?.:", {.caption = {7, 2}, .field = {7, 19}}, kHelp,
                    &copy.DefaultCompression);
  ui::AddYesNoField(*dialog, "&Beep When Done?:", {.caption = {9, 2}, .field = {9, 19}}, kHelp,
                    &copy.BeepWhenDone);
  ui::AddStandardButtons(*dialog, kHelp);
  dialog->SetUserHook(ui::DialogArrowHook);
  if (ui::DialogFailed(*dialog)) return;

  RunUntilDone(*dialog, file, copy, settings);
}

}  // namespace config
