// The Database Management window: one catalog record at a time, walked in filename order, added,
// edited and deleted, with the browse list, the search and the bulk location change behind its
// buttons.
#include "catalog/browse_list.h"
#include "catalog/catalog_windows.h"
#include "platform/path.h"
#include "ui/boxes.h"
#include "ui/dialog_build.h"
#include "ui/erase_file.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/command_processor.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace catalog {
namespace {

// Runs the Database Management window over a CatalogStore. DatabaseManagement builds a
// DatabaseWindow, whose Run positions the store on the requested record or on the first one. It
// then loops: show the store's current record, run the dialog, copy the edited fields back into
// the store, and dispatch the command. The store's RecordBuffer and SavedCopy are the shared
// state: SetMode takes the copy when adding or editing starts, and Save and Cancel compare the
// buffer with it to decide whether anything changed. While viewing, the fields are protected;
// while adding or editing, only Save and Cancel act.
enum Command {
  kNew = 201,
  kEdit,
  kSave,
  kCancel,
  kDelete,
  kBrowse,
  kSearch,
  kPaths,
  kPrevious,
  kNext,
  kFirst,
  kLast,
};

// kAdding and kEditing both unprotect the fields; they differ only in what Save does and in when
// the location is respelled.
enum class Mode { kViewing, kAdding, kEditing };

// The keys the window adds to the dialog's own.
ui::CommandProcessor WindowProcessor() {
  // Starts from the dialog's own bindings, so field editing and Escape keep working, then adds the
  // saving and walking keys; First and Last each get two keys.
  ui::CommandProcessor p = ui::Processor(ui::ProcessorKind::kDialog);
  p.Bind(ui::kKeyF10, kSave);
  p.Bind(ui::kKeyPgUp, kPrevious);
  p.Bind(ui::kKeyPgDn, kNext);
  p.Bind(ui::kKeyCtrlHome, kFirst);
  p.Bind(ui::kKeyCtrlPgUp, kFirst);
  p.Bind(ui::kKeyCtrlEnd, kLast);
  p.Bind(ui::kKeyCtrlPgDn, kLast);
  return p;
}

// Lives for one call of DatabaseManagement and refers to the context's store rather than owning
// it.
class DatabaseWindow {
 public:
  explicit DatabaseWindow(CatalogWindowContext& ctx)
      : ctx_(ctx), store_(ctx.store), processor_(WindowProcessor()) {}

  void Run(int32_t show_ref);

 private:
  bool Build();
  void SetMode(Mode mode);
  // Shows RecordBuffer with the focus on the filename.
  void Show();
  // Acts on a command; false when the window closes.
  bool Dispatch(int command);
  void Save();
  // A location typed while adding, or changed while editing, in the host's spelling.
  void SpellLocation();
  void Cancel();
  void Delete();
  void BackToCurrent();

  CatalogWindowContext& ctx_;
  CatalogStore& store_;
  ui::CommandProcessor processor_;
  // Created by Build; the button and field pointers below point into it and are valid only while
  // it lives.
  std::unique_ptr<ui::Dialog> dialog_;
  CatalogRecord view_;  // the fields, bound to the edit controls
  // The edit controls in creation order: filename first (Show focuses it), then location, then
  // each description.
  std::vector<ui::Control*> fields_;
  ui::PushButton* new_ = nullptr;
  ui::PushButton* edit_ = nullptr;
  ui::PushButton* save_ = nullptr;
  ui::PushButton* cancel_ = nullptr;
  // Delete, Browse, Search, Paths and the four walking buttons, disabled outside viewing.
  std::vector<ui::PushButton*> viewing_only_;
  Mode mode_ = Mode::kViewing;
};

bool DatabaseWindow::Build() {
  dialog_ = ui::CreateOperationDialog(
      {4, 5, 77, 21}, "", {.scheme = ui::kBlueRaised, .explode_delay = ctx_.explode_delay});
  // Without a dialog, Run ends before anything is shown.
  if (dialog_ == nullptr) return false;
  ui::Dialog& d = *dialog_;
  ui::AddColumnDivider(d.window(), " Database Management ", 8, ui::kBlueRaised);
  ui::SetFieldDelimiters(d, '[', ']');
  // Each field edits a member of view_ directly; Run copies view_ into the store after every
  // dialog run.
  fields_.push_back(&ui::AddTextField(d, "&Filename.......:", {{2, 2}, {2, 20}}, '!', 39,
                                      kFilenameCapacity, kDatabaseHelp, &view_.filename));
  fields_.push_back(&ui::AddTextField(d, "&Location.......:", {{3, 2}, {3, 20}}, '!', 39, 127,
                                      kDatabaseHelp, &view_.location));
  for (int i = 0; i < kDescriptionLines; ++i) {
    // The tenth caption puts its hotkey on the 0, since a single hotkey digit cannot name 10; the
    // others mark their own digit, so "Description # &1:" shows as "Description # 1:".
    std::string caption = i < 9 ? "Description # &" + std::to_string(i + 1) + ":"
                                : std::string("Description #1&0:");
    fields_.push_back(&ui::AddTextField(d, caption, {{5 + i, 2}, {5 + i, 20}}, 'X', 39,
                                        kDescriptionCapacity, kDatabaseHelp,
                                        &view_.descriptions[static_cast<size_t>(i)]));
  }
  auto button = [&d](const std::string& caption, int row, int col, int width, int command) {
    return &d.Add(std::make_unique<ui::PushButton>(caption, row, col, width, command, false,
                                                   kDatabaseHelp));
  };
  // Save and Cancel take the same places as New and Edit; SetMode shows one pair and hides the
  // other.
  new_ = button("&New", 2, 65, 8, kNew);
  edit_ = button("&Edit", 4, 65, 8, kEdit);
  save_ = button("&Save", 2, 65, 8, kSave);
  cancel_ = button("&Cancel", 4, 65, 8, kCancel);
  viewing_only_ = {
      button("&Delete", 6, 65, 8, kDelete),   button("&Browse", 8, 65, 8, kBrowse),
      button("Sea&rch", 10, 65, 8, kSearch),  button("&Paths", 12, 65, 8, kPaths),
      button("\x18", 14, 65, 3, kPrevious),   button("\x19", 16, 65, 3, kNext),
      button("\x1e", 14, 70, 3, kFirst),      button("\x1f", 16, 70, 3, kLast),
  };
  d.SetCommandProcessor(&processor_);
  d.SetUserHook(ui::DialogArrowHook);
  return !ui::DialogFailed(d);
}

void DatabaseWindow::SetMode(Mode mode) {
  mode_ = mode;
  bool viewing = mode == Mode::kViewing;
  for (ui::Control* field : fields_) field->SetProtected(viewing);
  new_->SetHidden(!viewing);
  edit_->SetHidden(!viewing);
  save_->SetHidden(viewing);
  cancel_->SetHidden(viewing);
  for (ui::PushButton* b : viewing_only_) b->SetDisabled(!viewing);
  // The copy is taken from the buffer as it is when editing starts. After New that is the cleared
  // buffer, so Cancel without typing asks nothing.
  if (!viewing) store_.TakeCopy();
}

void DatabaseWindow::Show() {
  // Loads the store's current record into the controls. The dialog is drawn again only after
  // something has erased it, such as the browse list.
  view_ = store_.Current();
  dialog_->ReloadFields();
  dialog_->FocusControl(fields_.front());
  if (!dialog_->visible()) dialog_->Draw();
}

// The record that was current, read again; the first record when it cannot be.
void DatabaseWindow::BackToCurrent() {
  // A ref of 0 or less, or a record that can no longer be read, falls back to the first record.
  if (store_.CurrentRef <= 0 || !store_.ReadCurrent()) store_.GoToFirst();
}

void DatabaseWindow::SpellLocation() {
  CatalogRecord record = store_.Current();
  // While editing, an unchanged location stays as stored, even in another spelling. Only a new or
  // changed location goes through LocationToStore, which for example adds the separator missing
  // from a typed directory.
  if (mode_ == Mode::kEditing && record.location == DecodeRecord(store_.SavedCopy).location) {
    return;
  }
  record.location = LocationToStore(ui::TkEnv(), record.location);
  store_.SetCurrent(record);
}

void DatabaseWindow::Save() {
  SpellLocation();
  // A failed Add or Update leaves the window in its mode, so the user can correct the fields and
  // save again.
  if (mode_ == Mode::kAdding) {
    if (store_.Add()) SetMode(Mode::kViewing);
    return;
  }
  // Editing without a change writes nothing; the record is read again so the window shows what is
  // stored.
  if (EqualRecords(store_.RecordBuffer, store_.SavedCopy)) {
    SetMode(Mode::kViewing);
    BackToCurrent();
    return;
  }
  if (store_.Update()) SetMode(Mode::kViewing);
}

void DatabaseWindow::Cancel() {
  // Unchanged fields leave without asking. Answer 1 (Yes) saves, 2 (No) discards and returns to
  // viewing, and any other answer (Cancel) keeps editing.
  if (!EqualRecords(store_.RecordBuffer, store_.SavedCopy)) {
    int answer =
        ui::TextBox(" Warning! ", "Save Changes?", ui::BoxButtons::kYesNoCancel,
                    {.alignment = ui::Alignment::kCenter, .explode_delay = ctx_.explode_delay});
    if (answer == 1) {
      Save();
      return;
    }
    if (answer != 2) return;
  }
  SetMode(Mode::kViewing);
  BackToCurrent();
}

void DatabaseWindow::Delete() {
  // With no record there is nothing to delete (as there is nothing to edit).
  if (store_.Count() == 0) return;
  if (ui::AnsweredNo(" Warning! ", "Delete the current record?")) return;
  CatalogRecord record = store_.Current();
  // The image path is built before Delete, while the record's fields are still at hand.
  std::string path = platform::AddTrailingSeparator(record.location) + record.filename;
  if (store_.Delete()) {
    if (!ui::AnsweredNo(" Question ",
                        "Do you want Tarvolin to search for and delete the file associated with "
                        "this record?")) {
      ui::EraseFileReporting(ui::TkEnv(), path);
    }
  } else {
    ui::MessageBox(" Error! ", "Error deleting current record.");
  }
  // After either outcome, the window moves to the first record.
  store_.GoToFirst();
  // With the last record gone the window shows an empty record, not the one deleted.
  if (store_.Count() == 0) store_.ClearBuffers();
}

bool DatabaseWindow::Dispatch(int command) {
  bool viewing = mode_ == Mode::kViewing;
  // Escape closes the window only while viewing; while adding or editing it acts as Cancel, which
  // may ask to save.
  if (command == ui::kCmdQuit) {
    if (viewing) return false;
    command = kCancel;
  }
  if (command == ui::kCmdRestore) return false;
  // Outside viewing, every command other than Save and Cancel is ignored, the walking keys
  // included.
  if (!viewing) {
    if (command == kSave) Save();
    if (command == kCancel) Cancel();
    return true;
  }
  switch (command) {
    case kNew:
      store_.ClearBuffers();
      SetMode(Mode::kAdding);
      break;
    case kEdit:
      // On an empty catalog there is nothing to edit, so Edit does nothing.
      if (store_.Count() >= 1) SetMode(Mode::kEditing);
      break;
    case kDelete: Delete(); break;
    case kBrowse: {
      // The window is erased before the list shows, and the next Show draws it again. Index 1 is
      // the filename order that walking also uses.
      dialog_->Erase();
      BrowseRequest request;
      request.index = 1;
      request.help_index = kDatabaseHelp;
      request.refresh_ms = ctx_.refresh_ms;
      RunBrowseList(store_, request);
      break;
    }
    case kSearch:
      SearchRecords(ctx_, [this] { dialog_->Erase(); }, [this] { dialog_->Draw(); });
      break;
    case kPaths: ChangeLocationOfAllRecords(ctx_); break;
    // These move the store's current record; the wrap at each end comes from the store, not from
    // this window.
    case kPrevious: store_.Step(false); break;
    case kNext: store_.Step(true); break;
    case kFirst: store_.GoToFirst(); break;
    case kLast: store_.GoToLast(); break;
    default: break;
  }
  return true;
}

void DatabaseWindow::Run(int32_t show_ref) {
  store_.TakeCopy();
  if (!Build()) return;
  SetMode(Mode::kViewing);
  // The record is read and the filename index positioned on it, so PgUp and PgDn walk on from
  // there; if any step fails, the window opens on the first record.
  store_.CurrentRef = show_ref;
  if (show_ref <= 0 || !store_.ReadCurrent() ||
      !store_.PositionOn(1, BuildKey(store_.RecordBuffer, 1), show_ref)) {
    store_.GoToFirst();
  }
  for (;;) {
    Show();
    int command = dialog_->Run();
    // Copies the edited fields into the store's buffer before dispatch, so Save and Cancel compare
    // what was typed.
    store_.SetCurrent(view_);
    if (!Dispatch(command)) break;
  }
}

}  // namespace

// show_ref chooses the record to open on; 0 or less, or a record that cannot be read, opens on the
// first.
void DatabaseManagement(CatalogWindowContext& ctx, int32_t show_ref) {
  DatabaseWindow(ctx).Run(show_ref);
}

}  // namespace catalog
