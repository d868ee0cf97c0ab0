// The catalog's records as a pick list.
#include "ops/image_pick_list.h"

#include <vector>

#include "catalog/catalog_store.h"
#include "catalog/isam/errors.h"
#include "platform/cp437.h"
#include "platform/path.h"
#include "ui/boxes.h"
#include "ui/pick_list.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/command_processor.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window.h"

namespace ops {

namespace {

// Where the list stands: the frame's interior, with the column header on the first row and the
// sort order on the last; the lines scroll between them.
constexpr int kLeft = 6;
constexpr int kTop = 7;
constexpr int kRight = 75;
constexpr int kBottom = 19;
constexpr int kFilenameWidth = 13;

std::string Padded(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// Every record in filename order; false after the store's error box when the walk failed.
bool ReadAllRecords(catalog::CatalogFile& catalog, std::vector<catalog::CatalogRecord>* records) {
  int32_t count = catalog.Count();
  if (count == 0) return true;
  std::string key;
  int32_t ref = 0;
  isam::IsamStatus status = catalog.Search(1, "", &key, &ref);
  for (int32_t i = 0; status.ok() && i < count; ++i) {
    catalog::CatalogRecord record;
    status = catalog.Read(ref, &record);
    if (!status.ok()) break;
    records->push_back(record);
    if (i + 1 < count) status = catalog.Next(1, &key, &ref);
  }
  if (!status.ok()) {
    catalog::ShowIsamError(status.code());
    return false;
  }
  return true;
}

std::string FullPathOf(const catalog::CatalogRecord& record) {
  return platform::AddTrailingSeparator(record.location) + record.filename;
}

}  // namespace

std::string PickImageFromCatalog(catalog::CatalogFile& catalog, int help_index) {
  std::vector<catalog::CatalogRecord> records;
  if (!ReadAllRecords(catalog, &records)) return "";
  if (records.empty()) {
    ui::MessageBox(" Information ", "The catalog holds no images to choose from.");
    return "";
  }

  ui::DiscardPendingKey();
  const ui::ColorScheme& scheme = ui::kBlueSunken;
  ui::WindowOptions frame_options;
  frame_options.shadow = true;
  frame_options.close_symbol = true;
  frame_options.title = " Search For Filename ";
  ui::Window frame(ui::Rect{kLeft, kTop, kRight, kBottom}, scheme, frame_options);
  frame.Write(1, 2, Padded("Filename", kFilenameWidth) + "Original Location", scheme.header);
  frame.Write(kBottom - kTop + 1, 1, " Sorted by Filename", scheme.header);
  frame.Draw();

  ui::WindowOptions list_options;
  list_options.frame = false;
  ui::Window list_area(ui::Rect{kLeft, kTop + 1, kRight, kBottom - 1}, scheme, list_options);
  std::vector<std::string> lines;
  size_t location_width = static_cast<size_t>(kRight - kLeft + 1 - 2 - kFilenameWidth);
  for (const catalog::CatalogRecord& r : records) {
    lines.push_back(Padded(r.filename, kFilenameWidth) + r.location.substr(0, location_width));
  }
  ui::PickList list(list_area, std::move(lines), scheme.text, scheme.selected);
  list.SetCurrent(0);
  list_area.Draw();
  list.Draw();

  const ui::CommandProcessor& processor = ui::Processor(ui::ProcessorKind::kPickList);
  for (;;) {
    ui::Event event = ui::ReadEvent();
    if (event.type == ui::Event::Type::kMouse) {
      if (event.mouse != ui::Event::Mouse::kPress) continue;
      if (frame.HitTest(event.col, event.row) == ui::Window::Hit::kClose) return "";
      int line = list.LineAt(event.row - list_area.top() + 1);
      if (list_area.HitTest(event.col, event.row) != ui::Window::Hit::kInterior || line < 0) {
        continue;
      }
      if (line == list.current()) return FullPathOf(records[static_cast<size_t>(line)]);
      list.SetCurrent(line);
      list.Draw();
      continue;
    }
    if (event.type != ui::Event::Type::kKey) continue;
    int command = processor.Lookup(event.key);
    if (command == ui::kCmdSelect) return FullPathOf(records[static_cast<size_t>(list.current())]);
    if (command == ui::kCmdQuit) return "";
    if (command == ui::kCmdHelp) {
      processor.Help(help_index);
      continue;
    }
    bool moved = list.HandleCommand(command);
    if (!moved && ui::KeyChar(event.key) >= 32) {
      moved = list.JumpToLetter(static_cast<char>(platform::UpCaseChar(ui::KeyChar(event.key))));
    }
    if (moved) list.Draw();
  }
}

}  // namespace ops
