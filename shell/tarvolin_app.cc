// Start-up, the main loop and shut-down of the main program, and its exit hook: an orderly exit
// returns from RunTarvolin; whatever ends the run early (a fatal stop through Terminate, a
// termination request, a run-time error) is caught there.
#include "shell/tarvolin_app.h"

#include <new>

#include "catalog/catalog_record.h"
#include "catalog/catalog_store.h"
#include "catalog/catalog_windows.h"
#include "catalog/contents_windows.h"
#include "config/settings_dialogs.h"
#include "config/settings_file.h"
#include "disk/drive_factory.h"
#include "ops/app_context.h"
#include "ops/copy_disk_to_file.h"
#include "ops/copy_file_to_disk.h"
#include "ops/format_a_diskette.h"
#include "platform/version.h"
#include "shell/desktop.h"
#include "shell/error_text.h"
#include "shell/home_directory.h"
#include "shell/main_menu.h"
#include "ui/about.h"
#include "ui/boxes.h"
#include "ui/dialog_build.h"
#include "ui/help.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/toolkit.h"
#include "upgrade/upgrade_program.h"

namespace shell {
namespace {

// Everything the run keeps from start-up to shut-down.
struct App {
  platform::Env* env = nullptr;
  std::string home_directory;
  config::SettingsFile settings_file;
  config::Settings settings;
  std::unique_ptr<ui::Window> desktop;  // on screen for the whole run
  std::unique_ptr<isam::Store> store;
  std::unique_ptr<catalog::CatalogStore> catalog;
  disk::DiskDrives drives;
  std::unique_ptr<ops::AppContext> context;
};

int32_t Today(platform::Env& env) {
  platform::DateTime now = env.Now();
  return catalog::DayNumber(now.year, now.month, now.day);
}

void ShowAbout(const App& app) {
  ui::ShowAboutBox(platform::kProductName, platform::kVersionText, ui::MakerCreditLines(),
                   ui::kBlueRaised, app.settings.ExplodeDelay);
}

void StartUp(App& app) {
  ui::ResetScreen();
  app.desktop = DrawDesktop();
  app.home_directory = FindHomeDirectory(*app.env);
  app.settings_file = config::SettingsFileIn(app.env, app.home_directory, platform::kVersionNumber);
  config::LoadSettings(app.settings_file, &app.settings);
  ui::SetBoxExplodeDelay(app.settings.ExplodeDelay);
  app.store = catalog::InitializeStore(app.env, app.settings.NetworkType);
  ui::SetHelpFilePath(ui::LocateHelpFile(*app.env, app.home_directory));
  ui::AttachHelp();
  ui::BindDialogArrowKeys();

  const catalog::CatalogOptions options = catalog::CatalogOptionsFor(app.settings);
  if (catalog::ConvertOldVersionCatalog(app.settings_file, app.store.get(), app.home_directory,
                                        options, Today(*app.env), platform::kVersionNumber)) {
    // The settings file names this version as soon as the catalog has the new layout, so that a
    // kill before the exit cannot make the next start convert the converted file again.
    config::SaveSettings(app.settings_file, app.settings);
  }
  std::string catalog_unavailable;
  app.catalog =
      catalog::OpenCatalog(app.store.get(), app.home_directory, options, &catalog_unavailable);

  std::vector<std::string> problems;
  disk::MakeDrivesFromEnvironment(*app.env, app.home_directory, &app.drives, &problems);
  for (const std::string& problem : problems) ui::MessageBox(" Warning ", problem);

  app.context.reset(new ops::AppContext{app.env, app.home_directory, app.settings, {},
                                        &app.drives, app.catalog.get(), platform::kVersionText,
                                        catalog_unavailable});
  ops::SeedWorkingParams(app.settings, &app.context->working);
}

// The upgrade may close the catalog and open it again: the operations get the new one.
void RunUpgradeProgram(App& app) {
  upgrade::UpgradeContext context;
  context.env = app.env;
  context.home_directory = app.home_directory;
  context.settings_file = &app.settings_file;
  context.settings = &app.settings;
  context.store = app.store.get();
  context.catalog = &app.catalog;
  context.catalog_unavailable = &app.context->catalog_unavailable;
  context.today = Today(*app.env);
  context.version_number = platform::kVersionNumber;
  upgrade::UpgradeProgram(context);
  app.context->catalog = app.catalog.get();
}

MenuActions BuildActions(App& app) {
  MenuActions actions;
  actions[kMenuCopyDiskToFile] = [&app] { ops::CopyDiskToFile(*app.context); };
  actions[kMenuCopyFileToDisk] = [&app] { ops::CopyFileToDisk(*app.context); };
  actions[kMenuFormatDiskette] = [&app] { ops::FormatADiskette(*app.context); };
  actions[kMenuDatabaseManagement] = [&app] {
    if (app.catalog == nullptr) {
      ui::MessageBox(" Information ",
                     "The catalog is not available, so Database Management cannot be opened.");
      return;
    }
    catalog::CatalogWindowContext windows = ops::CatalogWindows(*app.context);
    catalog::DatabaseManagement(windows);
  };
  actions[kMenuFindFileInImages] = [&app] {
    if (app.catalog == nullptr) {
      ui::MessageBox(" Information ",
                     "The catalog is not available, so Find File In Images cannot be opened.");
      return;
    }
    catalog::CatalogWindowContext windows = ops::CatalogWindows(*app.context);
    catalog::FindFileInImages(windows);
  };
  actions[kMenuUpgradeProgram] = [&app] { RunUpgradeProgram(app); };
  // Both dialogs reread the settings file before they open.
  actions[kMenuConfigurationOptions] = [&app] {
    config::RunConfigurationOptions(app.settings_file, &app.settings);
  };
  actions[kMenuDefaults] = [&app] { config::RunDefaultsDialog(app.settings_file, &app.settings); };
  actions[kMenuAbout] = [&app] { ShowAbout(app); };
  return actions;
}

void ShutDown(App& app) {
  catalog::CloseCatalog(std::move(app.catalog), app.home_directory);
  config::SaveSettings(app.settings_file, app.settings);
  ui::ResetScreen();
}

}  // namespace

int RunTarvolin(platform::Env* env, ui::Terminal* terminal) {
  ui::InitToolkit(terminal, env);
  App app;
  app.env = env;
  try {
    StartUp(app);
    ShowAbout(app);
    auto menu = BuildMainMenu(app.settings.ExplodeDelay);
    RunMainMenu(*menu, BuildActions(app));
    menu.reset();
    ShutDown(app);
  } catch (const ui::ProgramExit& exit) {
    return exit.status;
  } catch (const ui::TerminationRequest& request) {
    // Asked from outside to end: the operation under way has stopped and cleaned up. The catalog
    // is closed in order; no box can be answered any more, so one that would open ends the
    // closing there.
    try {
      catalog::CloseCatalog(std::move(app.catalog), app.home_directory);
    } catch (const ui::TerminationRequest&) {
    }
    ui::ResetScreen();
    return 128 + request.signal;
  } catch (const ui::RunTimeError& error) {
    ShowRunTimeErrorReport(static_cast<uint16_t>(error.code), error.segment, error.offset,
                           error.file);
    ui::ResetScreen();
    return 1;
  } catch (const std::bad_alloc&) {
    ShowRunTimeErrorReport(203, 0, 0);
    ui::ResetScreen();
    return 1;
  }
  return 0;
}

}  // namespace shell
