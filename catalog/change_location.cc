// Change location: one new directory written into the location field of every record.
#include "catalog/catalog_windows.h"
#include "ui/boxes.h"
#include "ui/dialog_build.h"
#include "ui/raw_window.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace catalog {
namespace {

constexpr uint8_t kWindowAttr = 0x70;
// Steps that may fail in a row before the walk gives up.
constexpr int kMaxFailedSteps = 19;

// The dialog and its warning; false unless both were answered yes.
bool AskNewLocation(const CatalogWindowContext& ctx, std::string* location) {
  std::unique_ptr<ui::Dialog> dialog =
      ui::CreateDialog({17, 10, 64, 16}, " Change Location Field Of All Records ",
                       {.scheme = ui::kBlueRaised, .explode_delay = ctx.explode_delay});
  if (dialog == nullptr) return false;
  ui::Dialog& d = *dialog;
  *location = ctx.home_directory.substr(0, 127);
  ui::AddTextField(d, "New &Location:", {{2, 2}, {2, 16}}, '!', 32, 127, kDatabaseHelp, location);
  ui::AddStandardButtons(d, kDatabaseHelp);
  d.SetUserHook(ui::DialogArrowHook);
  if (ui::DialogFailed(d)) return false;
  if (d.Run() != ui::kCmdSelect) return false;
  return !ui::AnsweredNo(" Warning! ",
                         "This process will change the location field of all records to the path "
                         "you specified.  Do you want to continue?");
}

}  // namespace

void ChangeLocationOfAllRecords(CatalogWindowContext& ctx) {
  std::string typed;
  if (!AskNewLocation(ctx, &typed)) return;
  CatalogStore& store = ctx.store;
  // An empty catalog has no first record to start the walk from.
  if (store.Count() == 0) return;
  const std::string location = LocationToStore(ui::TkEnv(), typed);

  std::unique_ptr<ui::Window> window = ui::OpenRawWindow(
      {15, 10, 66, 11}, {.scheme = ui::kGreySunken, .text_attr = kWindowAttr});
  window->WriteCentered(1, "Modifying records in database.  Please wait...", kWindowAttr);
  window->Draw();
  store.GoToFirst();
  const int32_t first_ref = store.CurrentRef;
  int32_t counter = 0;
  int failed_steps = 0;
  for (;;) {
    ++counter;
    window->Write(2, 1, std::string(static_cast<size_t>(window->width()), ' '), kWindowAttr);
    window->WriteCentered(2, "Modifying Record # " + std::to_string(counter), kWindowAttr);
    ui::Refresh();
    store.TakeCopy();
    CatalogRecord record = store.Current();
    record.location = location;
    store.SetCurrent(record);
    if (!store.Update()) {
      ui::MessageBox(" Error! ", "A record with the filename " + record.filename +
                                     " could not be modified.");
    }
    if (!store.Step(true) && ++failed_steps > kMaxFailedSteps) break;
    if (store.CurrentRef == first_ref) break;
  }
}

}  // namespace catalog
