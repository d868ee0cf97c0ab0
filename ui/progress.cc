// The progress display: an outer frame with the title, a red bar window with the percentage and a
// count line, and a blue information window with the job's details beside a sunken panel naming
// the program and the cancel key.
#include "ui/progress.h"

#include <algorithm>

#include "platform/termination.h"
#include "platform/version.h"
#include "ui/raw_window.h"
#include "ui/toolkit/keys.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window.h"

namespace ui {

namespace {

constexpr uint8_t kOuterAttr = 0x70;
constexpr uint8_t kBarWindowAttr = 0x40;
constexpr uint8_t kInfoWindowAttr = 0x10;
constexpr uint8_t kBarTextAttr = 0x4F;
constexpr uint8_t kBarBackgroundAttr = 0x08;
constexpr uint8_t kBarAttr = 0x0E;
constexpr uint8_t kPanelHighAttr = 0x10;
constexpr uint8_t kPanelLowAttr = 0x19;
constexpr uint8_t kPanelTextAttr = 0x1B;
constexpr uint8_t kHintAttr = 0x1F;
constexpr uint8_t kHintKeyAttr = 0x1E;
constexpr uint8_t kLabelAttr = 0x1F;
constexpr uint8_t kValueAttr = 0x1E;

constexpr uint8_t kLightShade = 0xB1;
constexpr int kBarRow = 2;
constexpr int kBarCol = 6;
constexpr int kBarCells = 50;

constexpr int kPanelLeft = 38;
constexpr int kPanelRight = 61;
constexpr int kPanelTop = 1;
constexpr int kPanelBottom = 6;

constexpr int kLabelCol = 2;
constexpr int kTextValueCol = 23;
constexpr int kNumberValueCol = 24;
constexpr size_t kTextValueWidth = 12;

// Blanks on the left up to width; a longer text stays whole.
std::string PadLeft(const std::string& text, size_t width) {
  if (text.size() >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

// The "###,###,###" picture: right-aligned in 11 positions, commas between groups of three digits.
std::string FormatNumber(int32_t value) {
  int64_t v = value;
  bool negative = v < 0;
  std::string digits = std::to_string(negative ? -v : v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  if (negative) out.insert(out.begin(), '-');
  return PadLeft(out, 11);
}

void WriteTextValue(Window& w, int row, const std::string& label, const std::string& value) {
  w.Write(row, kLabelCol, label, kLabelAttr);
  w.Write(row, kTextValueCol, PadLeft(value, kTextValueWidth), kValueAttr);
}

void WriteNumberValue(Window& w, int row, const std::string& label, int32_t value) {
  w.Write(row, kLabelCol, label, kLabelAttr);
  w.Write(row, kNumberValueCol, FormatNumber(value), kValueAttr);
}

// Text centred on the panel's columns.
void WritePanelCentered(Window& w, int row, const std::string& text, uint8_t attr) {
  int width = kPanelRight - kPanelLeft + 1;
  int len = static_cast<int>(text.size());
  w.Write(row, kPanelLeft + std::max(0, (width - len) / 2), text, attr);
}

// The sunken panel with the product name, the version text and the cancel hint; then the
// information window is shown.
void DrawPanelAndShow(ProgressWindow& p, const std::string& version_text) {
  Window& w = *p.info;
  int inner = kPanelRight - kPanelLeft - 1;
  for (int row = kPanelTop; row <= kPanelBottom; ++row) {
    w.Write(row, kPanelLeft, std::string(static_cast<size_t>(inner + 2), ' '), kInfoWindowAttr);
  }
  std::string line(static_cast<size_t>(inner), static_cast<char>(kBoxHorizontal));
  w.Write(kPanelTop, kPanelLeft, std::string(1, static_cast<char>(kBoxTopLeft)), kPanelHighAttr);
  w.Write(kPanelTop, kPanelLeft + 1, line, kPanelHighAttr);
  w.Write(kPanelTop, kPanelRight, std::string(1, static_cast<char>(kBoxTopRight)), kPanelLowAttr);
  for (int row = kPanelTop + 1; row < kPanelBottom; ++row) {
    w.Write(row, kPanelLeft, std::string(1, static_cast<char>(kBoxVertical)), kPanelHighAttr);
    w.Write(row, kPanelRight, std::string(1, static_cast<char>(kBoxVertical)), kPanelLowAttr);
  }
  w.Write(kPanelBottom, kPanelLeft, std::string(1, static_cast<char>(kBoxBottomLeft)), kPanelHighAttr);
  w.Write(kPanelBottom, kPanelLeft + 1, line, kPanelLowAttr);
  w.Write(kPanelBottom, kPanelRight, std::string(1, static_cast<char>(kBoxBottomRight)),
          kPanelLowAttr);
  WritePanelCentered(w, 2, platform::kProductName, kPanelTextAttr);
  WritePanelCentered(w, 3, version_text, kPanelTextAttr);
  const std::string hint = "[      ] to Cancel";
  WritePanelCentered(w, 5, hint, kHintAttr);
  int hint_col = kPanelLeft + (kPanelRight - kPanelLeft + 1 - static_cast<int>(hint.size())) / 2;
  w.Write(5, hint_col + 1, "Escape", kHintKeyAttr);
  w.Draw();
  Refresh();
}

// The file name without its directory and without anything from its first dot on.
std::string BaseName(const std::string& file_name) {
  size_t slash = file_name.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void ShowArchiveInfo(ProgressWindow& p, const std::string& version_text,
                     const std::string& file_name, const std::string& size_label, int32_t size) {
  Window& w = *p.info;
  std::string base = BaseName(file_name);
  WriteTextValue(w, 2, "Image File.........:", base + ".RIF");
  WriteTextValue(w, 3, "Compressed File....:", base + ".ZIP");
  WriteNumberValue(w, 5, size_label, size);
  DrawPanelAndShow(p, version_text);
}

// Clears an interior row of the bar window and writes text centred on it.
void WriteBarLine(Window& w, int row, const std::string& text) {
  w.Write(row, 1, std::string(static_cast<size_t>(w.width()), ' '), kBarWindowAttr);
  w.WriteCentered(row, text, kBarTextAttr);
}

}  // namespace

std::unique_ptr<ProgressWindow> OpenProgress(const std::string& title) {
  // A Ctrl-Break pressed before this operation began (at the menu, in a dialog) was meant for
  // nothing running then; left set it would stop this one at its first update.
  TakeCtrlBreak();
  auto p = std::make_unique<ProgressWindow>();
  p->outer = OpenRawWindow(Rect{6, 4, 75, 22},
                           {.scheme = kGreyRaised, .text_attr = kOuterAttr, .shadow = true});
  p->bar = OpenRawWindow(Rect{9, 6, 70, 9},
                         {.scheme = kRedFlat, .text_attr = kBarWindowAttr, .shadow = true});
  p->info = OpenRawWindow(Rect{9, 14, 70, 19},
                          {.scheme = kBlueFlat, .text_attr = kInfoWindowAttr, .shadow = true});
  Tk().screen.SetCursorShape(CursorShape::kHidden);
  p->outer->SetTitle(title);
  p->outer->Draw();
  Window& bar = *p->bar;
  bar.Write(kBarRow, 3, "0%", kBarTextAttr);
  bar.Write(kBarRow, kBarCol, std::string(kBarCells, static_cast<char>(kLightShade)),
            kBarBackgroundAttr);
  bar.Write(kBarRow, kBarCol + kBarCells + 1, "100%", kBarTextAttr);
  bar.Draw();
  Refresh();
  return p;
}

void ShowCopyInfo(ProgressWindow& progress, const std::string& version_text,
                  const std::string& file_name, int32_t bytes_per_sector, int32_t sectors_per_track,
                  int32_t total_tracks, int32_t capacity) {
  Window& w = *progress.info;
  size_t slash = file_name.find_last_of("/\\:");
  WriteTextValue(w, 1, "Processing File....:",
                 slash == std::string::npos ? file_name : file_name.substr(slash + 1));
  WriteNumberValue(w, 3, "Bytes Per Sector...:", bytes_per_sector);
  WriteNumberValue(w, 4, "Sectors Per Track..:", sectors_per_track);
  WriteNumberValue(w, 5, "Total Tracks.......:", total_tracks);
  WriteNumberValue(w, 6, "Disk Capacity......:", capacity);
  DrawPanelAndShow(progress, version_text);
}

void ShowFormatInfo(ProgressWindow& progress, const std::string& version_text, char drive_letter,
                    int disk_class, bool verify, const std::string& volume_label) {
  static const char* const kDiskTypes[] = {"360K", "720K", "1.2MB", "1.44MB"};
  Window& w = *progress.info;
  WriteTextValue(w, 1, "Drive Letter.......:", std::string(1, drive_letter));
  WriteTextValue(w, 3, "Disk Type..........:",
                 disk_class >= 0 && disk_class <= 3 ? kDiskTypes[disk_class] : "");
  WriteTextValue(w, 4, "Verify Disk........:", verify ? "Yes" : "No");
  WriteTextValue(w, 5, "Volume Label.......:", volume_label.substr(0, 12));
  DrawPanelAndShow(progress, version_text);
}

void ShowCompressInfo(ProgressWindow& progress, const std::string& version_text,
                      const std::string& file_name, int32_t size) {
  ShowArchiveInfo(progress, version_text, file_name, "Image File Size....:", size);
}

void ShowDecompressInfo(ProgressWindow& progress, const std::string& version_text,
                        const std::string& file_name, int32_t size) {
  ShowArchiveInfo(progress, version_text, file_name, "Zip File Size......:", size);
}

bool ProgressCancelRequested() {
  constexpr uint8_t kEscape = 27;
  if (platform::TerminationRequested() != 0) return true;
  if (KeyPressed() && KeyChar(ReadKey()) == kEscape) return true;
  return TakeCtrlBreak();
}

bool UpdateProgress(ProgressWindow& progress, int kind, int32_t current, int32_t total) {
  if (ProgressCancelRequested()) return false;
  DrawProgress(progress, kind, current, total);
  return true;
}

void DrawProgress(ProgressWindow& progress, int kind, int32_t current, int32_t total) {
  Tk().screen.SetCursorShape(CursorShape::kHidden);
  // A total of 0 (or less) would divide by zero: it shows 0 %. The percentage stays within 0-100
  // so the bar never runs past its background.
  int64_t done = kind == kProgressTracks ? int64_t{current} + 1 : int64_t{current};
  int64_t percent = total > 0 ? done * 100 / total : 0;
  percent = std::clamp<int64_t>(percent, 0, 100);
  Window& bar = *progress.bar;
  bar.Write(kBarRow, kBarCol,
            std::string(static_cast<size_t>(percent / 2), static_cast<char>(kSmallSquare)), kBarAttr);
  WriteBarLine(bar, 4, "Percent Complete = " + std::to_string(percent) + "%");
  switch (kind) {
    case kProgressTracks:
      WriteBarLine(bar, 1, "Track " + std::to_string(current) + " of " + std::to_string(total) +
                               " total tracks.");
      break;
    case kProgressCompressing:
      WriteBarLine(bar, 1, "Compressing " + std::to_string(current) + " bytes of " +
                               std::to_string(total) + " total bytes.");
      break;
    case kProgressDecompressing:
      WriteBarLine(bar, 1, "Decompressing " + std::to_string(current) + " bytes of " +
                               std::to_string(total) + " total bytes.");
      break;
    default:
      break;
  }
  Refresh();
}

void CloseProgress(std::unique_ptr<ProgressWindow> progress) {
  if (!progress) return;
  for (Window* w : {progress->info.get(), progress->bar.get(), progress->outer.get()}) {
    if (w->visible()) w->Erase();
  }
  Refresh();
}

}  // namespace ui
