// Start-up, the main loop and shut-down of the main program, and its exit hook: whatever ends the
// run (an orderly exit, a fatal stop through Terminate, a run-time error) comes back here.
#include "shell/tarvolin_app.h"

#include <new>

#include "config/settings_file.h"
#include "shell/desktop.h"
#include "shell/home_directory.h"
#include "shell/main_menu.h"
#include "shell/version.h"
#include "ui/about.h"
#include "ui/boxes.h"
#include "ui/error_text.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/toolkit.h"

namespace shell {
namespace {

// Everything the run keeps from start-up to shut-down.
struct App {
  platform::Env* env;
  std::string home_directory;
  config::SettingsFile settings_file;
  config::Settings settings;
  std::unique_ptr<ui::Window> desktop;  // on screen for the whole run
};

void StartUp(App& app) {
  ui::ResetScreen();
  app.desktop = DrawDesktop();
  app.home_directory = FindHomeDirectory(*app.env);
  app.settings_file = config::SettingsFileIn(app.env, app.home_directory, kVersionNumber);
  config::LoadSettings(app.settings_file, &app.settings);
  ui::SetBoxExplodeDelay(app.settings.ExplodeDelay);
}

void ShowAbout(const App& app) {
  ui::ShowAboutBox(kProductName, kVersionText, ui::MakerCreditLines(), ui::kBlueRaised,
                   app.settings.ExplodeDelay);
}

MenuActions BuildActions(App& app) {
  MenuActions actions;
  actions[kMenuAbout] = [&app] { ShowAbout(app); };
  return actions;
}

void ShutDown(App& app) {
  config::SaveSettings(app.settings_file, app.settings);
  ui::ResetScreen();
  ui::Terminate(0);
}

}  // namespace

int RunTarvolin(platform::Env* env, ui::Terminal* terminal) {
  ui::InitToolkit(terminal, env);
  App app{env, "", {}, {}, nullptr};
  try {
    StartUp(app);
    ShowAbout(app);
    auto menu = BuildMainMenu(app.settings.ExplodeDelay);
    RunMainMenu(*menu, BuildActions(app));
    menu.reset();
    ShutDown(app);
  } catch (const ui::ProgramExit& exit) {
    return exit.status;
  } catch (const ui::RunTimeError& error) {
    ui::ShowRunTimeErrorReport(error.code, error.segment, error.offset);
    ui::ResetScreen();
    return 1;
  } catch (const std::bad_alloc&) {
    ui::ShowRunTimeErrorReport(203, 0, 0);
    ui::ResetScreen();
    return 1;
  }
  return 0;
}

}  // namespace shell
