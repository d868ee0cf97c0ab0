// Indexing a new image, and Find File In Images.
#include "catalog/contents_windows.h"

#include <cstdio>

#include "platform/cp437.h"
#include "ui/boxes.h"
#include "ui/browser.h"
#include "ui/dialog_build.h"
#include "ui/raw_window.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace catalog {
namespace {

// Builds Find File In Images and the indexing of a newly added image. FindFileInImages gets a
// pattern from AskPattern, opens the contents index without creating it, and collects the matches
// with FindInImages. It then loops: RunMatchList shows the matches through MatchSource and a
// Browser, and each chosen match opens Database Management on its image's record before the list
// reopens on that same match. LineOf lays out every list line in fixed columns, and
// FoundFilesHeader uses the same layout. IndexCurrentImage stands apart: it shows a wait window
// while it indexes the image of the store's current record, opening the index with Contents(true)
// where the search passes false.
constexpr uint8_t kWaitAttr = 0x70;
// LineOf pads or cuts every list line, header included, to this length, so the path column ends
// wherever the line reaches it.
constexpr size_t kLineLength = 255;
// Both the width and the capacity of the pattern field, the same width as the File Name column.
constexpr int kPatternLength = 12;

// Cuts text to width or pads it with spaces on the right, so a column always takes exactly width
// characters: Column("GAMES.RIF", 12) gives "GAMES.RIF" followed by three spaces.
std::string Column(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// Right-aligns a size in 9 characters: "1234" gets five leading spaces. A longer text is kept
// whole and pushes the later columns right.
std::string SizeColumn(const std::string& text) {
  return text.size() >= 9 ? text : std::string(9 - text.size(), ' ') + text;
}

// Unpacks a packed 16-bit date: bits 9 and up count years from 1980, bits 5 to 8 hold the month
// and bits 0 to 4 the day. So (11 << 9) | (5 << 5) | 17 gives "1991-05-17".
std::string DateText(uint16_t date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1980 + (date >> 9), (date >> 5) & 15,
                date & 31);
  return text;
}

// " " name (12) " " size (9) "  " date (10) "  " image file (12) " " Description #1 (50) " " path.
std::string LineOf(const std::string& name, const std::string& size, const std::string& date,
                   const std::string& image, const std::string& description,
                   const std::string& path) {
  // The resize below cuts a long path at kLineLength and pads a short line, so all lines come out
  // equally long.
  std::string line = " " + Column(name, 12) + " " + SizeColumn(size) + "  " + Column(date, 10) +
                     "  " + Column(image, 12) + " " + Column(description, 50) + " " + path;
  line.resize(kLineLength, ' ');
  return line;
}

// The matches in name order, as browse positions: the upper-cased name and the place in the
// list (1-based), so that a typed letter moves to the first name starting with it.
class MatchSource : public ui::BrowseSource {
 public:
  // Keeps a reference, so the vector must outlive the source; in RunMatchList the vector is the
  // caller's, which outlives the call.
  explicit MatchSource(const std::vector<ImageFileMatch>& matches) : matches_(matches) {}
  bool First(ui::BrowsePosition* at) override { return At(0, at); }
  // On an empty list, size() - 1 wraps to the largest size_t, which At rejects, so Last fails just
  // as First does.
  bool Last(ui::BrowsePosition* at) override { return At(matches_.size() - 1, at); }
  // A position's ref is its 1-based place, which is also the 0-based index of the match after it:
  // from ref 2, At(2) gives the third match.
  bool Next(const ui::BrowsePosition& from, ui::BrowsePosition* at) override {
    return At(static_cast<size_t>(from.ref), at);
  }
  // The previous match has index ref - 2. Ref 1 (the first match) has none, and the check keeps
  // the subtraction from wrapping.
  bool Prev(const ui::BrowsePosition& from, ui::BrowsePosition* at) override {
    return from.ref >= 2 && At(static_cast<size_t>(from.ref) - 2, at);
  }
  // A linear scan that relies on the matches being in name order. It returns the first position
  // that is not before from, comparing key first and then place. It gives false when every match
  // comes before from.
  bool AtOrAfter(const ui::BrowsePosition& from, ui::BrowsePosition* at) override {
    for (size_t i = 0; i < matches_.size(); ++i) {
      ui::BrowsePosition p;
      At(i, &p);
      if (p.key > from.key || (p.key == from.key && p.ref >= from.ref)) {
        *at = p;
        return true;
      }
    }
    return false;
  }
  // A typed letter seeks by its upper-cased form, which matches the upper-cased names that At puts
  // in the keys.
  std::string SeekKey(uint8_t c) override {
    return std::string(1, static_cast<char>(platform::UpCaseChar(c)));
  }
  // A ref outside 1..size gives an empty line instead of reading past the vector.
  std::string Line(const ui::BrowsePosition& at) override {
    return at.ref >= 1 && static_cast<size_t>(at.ref) <= matches_.size()
               ? FoundFileLine(matches_[static_cast<size_t>(at.ref) - 1])
               : std::string();
  }

 private:
  // The key is the upper-cased name part of the path, as ContentsFileName gives it
  // ("\BIN\SORT.EXE" lists as SORT.EXE), and ref is i + 1.
  bool At(size_t i, ui::BrowsePosition* at) const {
    if (i >= matches_.size()) return false;
    at->key = platform::UpCase(ContentsFileName(matches_[i].file.path));
    at->ref = static_cast<int32_t>(i) + 1;
    return true;
  }

  const std::vector<ImageFileMatch>& matches_;
};

// The dialog; false on Cancel or an empty pattern.
bool AskPattern(const CatalogWindowContext& ctx, std::string* pattern) {
  // Returns false when the dialog cannot be created or built, so the command then does nothing.
  std::unique_ptr<ui::Dialog> dialog =
      ui::CreateDialog({20, 8, 60, 14}, " Find File In Images ",
                       {.scheme = ui::kBlueRaised, .explode_delay = ctx.explode_delay});
  if (dialog == nullptr) return false;
  ui::Dialog& d = *dialog;
  // The field edits pattern in place; what is typed comes back upper-cased, so *.exe arrives as
  // *.EXE.
  ui::AddTextField(d, "File &Name:", {{2, 4}, {2, 16}}, '!', kPatternLength, kPatternLength,
                   kFindInImagesHelp, pattern);
  ui::AddTextLine(d, "Wildcards * and ? may be used.", {4, 0});
  ui::AddStandardButtons(d, kFindInImagesHelp);
  d.SetUserHook(ui::DialogArrowHook);
  if (ui::DialogFailed(d)) return false;
  // Only a select with a non-empty pattern goes on; Cancel, Escape or an empty field end the
  // command without a message.
  return d.Run() == ui::kCmdSelect && !pattern->empty();
}

// Shows the list from the match at start; the chosen match's place (1-based), or 0 on Escape.
int32_t RunMatchList(const std::vector<ImageFileMatch>& matches, const std::string& pattern,
                     int32_t start) {
  // Static, so the list reopens at the place and size where the user last left it; it is written
  // back after the browser ends.
  static ui::Rect place{3, 5, 78, 20};
  ui::DiscardPendingKey();
  ui::WindowOptions options;
  options.shadow = true;
  options.drag_bar = true;
  options.resize_corner = true;
  options.close_symbol = true;
  options.title = " Files Found: " + pattern + " ";
  ui::Window window(place, ui::kBlueSunken, options);
  window.SetMoveLimits(1, 2, 80, 25);
  MatchSource source(matches);
  ui::BrowserOptions browser_options;
  browser_options.header = FoundFilesHeader();
  browser_options.footer = " " + std::to_string(matches.size()) + " found, sorted by File Name ";
  browser_options.help_index = kFindInImagesHelp;
  ui::Browser browser(window, source, browser_options);
  ui::BrowsePosition at;
  // Places the list on match start. Next from ref start - 1 yields index start - 1, which is the
  // match with ref start; for example, start 2 reopens on SORT.EXE. A start of 0 (the first
  // showing) or one past the end falls back to the first match.
  if (start < 1 || !source.Next({"", start - 1}, &at)) source.First(&at);
  browser.Start(at);
  browser.Draw();
  window.Draw();
  int32_t chosen = 0;
  ui::BrowsePosition current;
  // chosen stays 0 when the browser ends in any way other than a selection, such as Escape.
  if (browser.Run() == ui::Browser::Result::kSelected && browser.Current(&current)) {
    chosen = current.ref;
  }
  // Stores the window's place after any moving or resizing, for the next call.
  place = ui::Rect{window.left(), window.top(), window.right(), window.bottom()};
  return chosen;
}

}  // namespace

bool IndexCurrentImage(platform::Env* env, CatalogStore& store) {
  std::unique_ptr<ui::Window> wait = ui::OpenRawWindow(
      ui::Rect{15, 10, 66, 10}, {.scheme = ui::kGreySunken, .text_attr = kWaitAttr});
  // The message is drawn and the screen refreshed before indexing, so it shows for the whole of
  // IndexImage.
  wait->WriteCentered(1, "Indexing the files on the image.  Please wait...", kWaitAttr);
  wait->Draw();
  ui::Refresh();
  // Contents(true) is used so that a catalog with no index yet still gets one; a null result ends
  // the call quietly.
  ContentsIndex* contents = store.file().Contents(true);
  if (contents == nullptr) return false;
  ImageContents read;
  // Indexes the record at CurrentRef with the fields decoded from RecordBuffer, so that record
  // must be current in the store. The result is true only with an ok status and the image actually
  // read; an image file that is gone gives false without any box.
  isam::IsamStatus s = contents->IndexImage(env, store.CurrentRef, DecodeRecord(store.RecordBuffer),
                                            &read);
  return s.ok() && read.state == ImageState::kRead;
}

std::string FoundFilesHeader() {
  return LineOf("File Name", "Size", "Date", "Image File", "Description #1", "Path");
}

// The name column shows the bare file name while the last column shows the whole path. Size and
// date come from the file entry; the image's filename and first description come from its record.
std::string FoundFileLine(const ImageFileMatch& m) {
  return LineOf(ContentsFileName(m.file.path), std::to_string(m.file.size), DateText(m.file.date),
                m.image.filename, m.image.descriptions[0], m.file.path);
}

// Each pass reopens the list on the last chosen match, so leaving Database Management lands back
// on it; Escape in the list returns 0 and ends the command.
void FindFileInImages(CatalogWindowContext& ctx) {
  std::string pattern;
  if (!AskPattern(ctx, &pattern)) return;
  CatalogStore& store = ctx.store;
  isam::IsamStatus s;
  ContentsIndex* contents = store.file().Contents(false, &s);
  if (contents == nullptr) {
    // kErrFileNotFound means no contents index exists yet; that case gets an explanation instead
    // of an error box.
    if (s.code() == isam::kErrFileNotFound) {
      ui::MessageBox(" Information ",
                     "No image has been indexed yet.  Copy Disk To File indexes each new image; "
                     "tarvolin-catalog scan indexes the images already in the catalog.");
    } else {
      ShowIsamError(s.code());
    }
    return;
  }
  std::vector<ImageFileMatch> matches;
  s = FindInImages(store.file(), *contents, pattern, &matches);
  if (!s.ok()) {
    ShowIsamError(s.code());
    return;
  }
  if (matches.empty()) {
    ui::MessageBox(" Information ", "No file matching " + pattern + " was found in the images.");
    return;
  }
  for (int32_t chosen = 0;;) {
    chosen = RunMatchList(matches, pattern, chosen);
    if (chosen == 0) return;
    // chosen is the 1-based place of the match, hence the - 1.
    DatabaseManagement(ctx, matches[static_cast<size_t>(chosen) - 1].catalog_ref);
  }
}

}  // namespace catalog
