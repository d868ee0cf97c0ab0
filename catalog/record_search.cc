// Search: a prefix of the key in one of the seven indexes, listed in the browse list.
#include "catalog/browse_list.h"
#include "catalog/catalog_windows.h"
#include "ui/boxes.h"
#include "ui/dialog_build.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/commands.h"

namespace catalog {
namespace {

struct SearchFields {
  std::string text;  // upper case as typed
  int index = 1;
};

// The Search For Record dialog; false on Cancel.
bool AskSearch(const CatalogWindowContext& ctx, SearchFields* fields) {
  std::unique_ptr<ui::Dialog> dialog =
      ui::CreateDialog({17, 6, 64, 19}, " Search For Record ",
                       {.scheme = ui::kBlueRaised, .explode_delay = ctx.explode_delay});
  if (dialog == nullptr) return false;
  ui::Dialog& d = *dialog;
  ui::AddTextField(d, "Search &String:", {{2, 3}, {2, 18}}, '!', 30,
                   static_cast<int>(kMaxKeyLength), kDatabaseHelp, &fields->text);
  ui::RadioGroup& group = ui::AddRadioGroup(
      d, "Search &Field.:", {{4, 3}, {4, 18}},
      {.width = 18, .height = kIndexCount, .item_width = 18, .vertical = true}, kDatabaseHelp,
      &fields->index);
  const char* captions[kIndexCount] = {"&Filename",       "&Location",       "Description #&1",
                                       "Description #&2", "Description #&3", "Description #&4",
                                       "Description #&5"};
  for (int i = 0; i < kIndexCount; ++i) group.AddItem(captions[i], i + 1);
  ui::AddStandardButtons(d, kDatabaseHelp);
  d.SetUserHook(ui::DialogArrowHook);
  if (ui::DialogFailed(d)) return false;
  return d.Run() == ui::kCmdSelect;
}

// Back on index 1 at the key remembered before the search.
void BackToFilenameOrder(CatalogStore& store, const std::string& remembered_key) {
  store.CurrentKey = remembered_key;
  if (!store.GoToKey(1, remembered_key)) store.GoToFirst();
}

}  // namespace

void SearchRecords(CatalogWindowContext& ctx, const std::function<void()>& hide,
                   const std::function<void()>& show) {
  SearchFields fields;
  if (!AskSearch(ctx, &fields)) return;
  CatalogStore& store = ctx.store;
  const std::string remembered_key = store.CurrentKey;
  const std::string key = SearchKeyFor(fields.text, fields.index);
  // A prefix match on the key: blind to case, and only the key's first characters count. An
  // empty string never matches.
  bool found = store.GoToKey(fields.index, key) && !key.empty() &&
               store.CurrentKey.compare(0, key.size(), key) == 0;
  if (!found) {
    ui::MessageBox(" Error! ", "Search string not found!");
    BackToFilenameOrder(store, remembered_key);
    return;
  }
  hide();
  BackToFilenameOrder(store, remembered_key);
  BrowseRequest request;
  request.title = " Search Results ";
  request.low_key = key;
  request.high_key = key;
  request.index = fields.index;
  request.help_index = kDatabaseHelp;
  request.refresh_ms = ctx.refresh_ms;
  RunBrowseList(store, request);
  show();
}

}  // namespace catalog
