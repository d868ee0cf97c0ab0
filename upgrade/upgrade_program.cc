// The Upgrade Program dialog and the steps it runs.
#include "upgrade/upgrade_program.h"

#include <array>

#include "ui/boxes.h"
#include "ui/dialog_build.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"
#include "upgrade/autoexec.h"
#include "upgrade/data_files.h"

namespace upgrade {
namespace {

constexpr char kErrorTitle[] = " Error! ";
constexpr char kNothingChanged[] = "  The data files have not been changed!";
// Run-time error number for a move that failed without a host error code.
constexpr int kFileAccessDenied = 5;

// Joins the sources of moves[from, to) with ", ".
std::string NamesOf(const std::array<DataFileMove, 4>& moves, size_t from, size_t to) {
  std::string names;
  for (size_t i = from; i < to; ++i) {
    if (!names.empty()) names += ", ";
    names += moves[i].source;
  }
  return names;
}

// Tells which files moved before move failed, then ends the program with the run-time error.
[[noreturn]] void MoveFailed(const std::array<DataFileMove, 4>& moves, size_t failed,
                             const platform::Status& status) {
  // The failed file is listed under "Not moved". For example, with failed = 2, DAT and IX are
  // "Moved already" and DIA and INI are "Not moved".
  std::string text = "The file " + moves[failed].source + " could not be moved.";
  if (failed > 0) text += "  Moved already: " + NamesOf(moves, 0, failed) + ".";
  text += "  Not moved: " + NamesOf(moves, failed, moves.size()) + ".";
  ui::MessageBox(kErrorTitle, text);
  ui::RaiseRunTimeError(status.code() != 0 ? status.code() : kFileAccessDenied);
}

void UseOldDatabaseFiles(const UpgradeContext& context, const std::string& old_path,
                         const std::string& new_path) {
  const std::array<DataFileMove, 4> moves = PlanDataFileMoves(old_path, new_path);
  // A refused plan is reported with kNothingChanged appended, and nothing is touched; the catalog
  // stays open.
  if (std::string why = WhyDataFilesCannotMove(*context.env, moves); !why.empty()) {
    ui::MessageBox(kErrorTitle, why + kNothingChanged);
    return;
  }

  // The catalog is closed before its files are replaced. *context.catalog stays moved-from until
  // it is reassigned below.
  catalog::CloseCatalog(std::move(*context.catalog), context.home_directory);
  for (size_t i = 0; i < moves.size(); ++i) {
    platform::Status status = MoveDataFile(*context.env, moves[i].source, moves[i].target);
    // A failed move ends the program, so later moves are never tried and the catalog is not
    // reopened.
    if (!status.ok()) MoveFailed(moves, i, status);
  }

  const catalog::CatalogOptions options = catalog::CatalogOptionsFor(*context.settings);
  // The moved files are converted before the catalog is opened again from the home directory.
  catalog::ConvertOldVersionCatalog(*context.settings_file, context.store,
                                    context.home_directory, options, context.today,
                                    context.version_number);
  std::string unavailable;
  *context.catalog =
      catalog::OpenCatalog(context.store, context.home_directory, options, &unavailable);
  // The reason the catalog could not be opened goes back only when the caller asked for it.
  if (context.catalog_unavailable) *context.catalog_unavailable = unavailable;
}

}  // namespace

void RunUpgrade(const UpgradeContext& context, const std::string& old_path,
                const std::string& new_path, bool remove_set_statement, bool use_old_files) {
  // The SET line is handled first. A failure there raises the run-time error before any data file
  // is moved.
  if (remove_set_statement) RemoveOldSetStatement(*context.env);
  if (use_old_files) UseOldDatabaseFiles(context, old_path, new_path);
}

void UpgradeProgram(const UpgradeContext& context) {
  // Both paths start at the home directory, and both switches start at yes.
  std::string old_path = context.home_directory;
  std::string new_path = context.home_directory;
  bool remove_set_statement = true;
  bool use_old_files = true;

  std::unique_ptr<ui::Dialog> dialog =
      ui::CreateDialog(ui::Rect{12, 8, 69, 18}, " Upgrade Tarvola To Tarvolin ",
                       {.scheme = ui::kBlueRaised, .explode_delay = context.settings->ExplodeDelay});
  if (!dialog) return;
  constexpr int kHelp = kHelpUpgradeProgram;
  // The fields write into these locals, so at Select the variables hold what the user entered.
  ui::AddTextField(*dialog, "Path To &Old Version.....:", {.caption = {2, 2}, .field = {2, 28}},
                   'X', 30, 127, kHelp, &old_path);
  ui::AddTextField(*dialog, "Path To &New Version.....:", {.caption = {4, 2}, .field = {4, 28}},
                   'X', 30, 127, kHelp, &new_path);
  ui::AddYesNoField(*dialog, "&Remove Old SET Statement:", {.caption = {6, 2}, .field = {6, 28}},
                    kHelp, &remove_set_statement);
  ui::AddYesNoField(*dialog, "&Use Old Database Files..:", {.caption = {7, 2}, .field = {7, 28}},
                    kHelp, &use_old_files);
  ui::AddStandardButtons(*dialog, kHelp);
  dialog->SetUserHook(ui::DialogArrowHook);
  if (ui::DialogFailed(*dialog)) return;

  for (;;) {
    // Select runs the upgrade once and leaves. Quit and Restore leave without changing anything.
    // Any other command runs the dialog again.
    switch (dialog->Run()) {
      case ui::kCmdSelect:
        RunUpgrade(context, old_path, new_path, remove_set_statement, use_old_files);
        return;
      case ui::kCmdQuit:
      case ui::kCmdRestore:
        return;
      default:
        break;
    }
  }
}

}  // namespace upgrade
