// The About box.
#include "ui/about.h"

#include "ui/box_buttons.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window.h"

namespace ui {
namespace {

// A dialog 40 wide and 13 high centred the way centred dialogs are: left = 80 div 2 - 40 div 2,
// top = 25 div 2 - 13 div 2, right and bottom 40 and 13 further.
constexpr Rect kAboutInterior{20, 6, 60, 19};

constexpr uint8_t kCreditAttr = 0x1F;
constexpr int kFirstCreditRow = 4;
constexpr int kLastCreditRow = 10;
constexpr int kButtonRow = 13;
constexpr int kButtonCol = 17;

// A line ├──┤ across the box at an interior row, joined to the two-tone frame.
void AddSeparatorRow(Window& w, int row, const ColorScheme& scheme) {
  w.AddSeparator(row, scheme.edge_hi);
  w.WriteFrame(row, w.width() + 1, std::string(1, static_cast<char>(kBoxTeeLeft)), scheme.edge_lo);
}

}  // namespace

std::vector<std::string> MakerCreditLines() {
  return {
      "Copyright (c) 1994-1996",
      "by",
      kMakerName,
      "4180 Harbor Point Drive, Suite 210",
      "Duluth, Minnesota 55802",
      std::string("Tel ") + kMakerTelephone + "  Fax (218) 555-0148",
      "BBS (218) 555-0149",
  };
}

void ShowAboutBox(const std::string& product, const std::string& version_text,
                  const std::vector<std::string>& credit_lines, const ColorScheme& scheme,
                  int explode_delay) {
  DiscardPendingKey();
  WindowOptions options;
  options.shadow = true;
  options.explode = true;
  options.explode_delay = explode_delay;
  Window window(kAboutInterior, scheme, options);
  window.WriteCentered(1, product, scheme.text);
  window.WriteCentered(2, version_text, scheme.text);
  AddSeparatorRow(window, 3, scheme);
  int row = kFirstCreditRow;
  for (const std::string& line : credit_lines) {
    if (row > kLastCreditRow) break;
    window.WriteCentered(row++, line, kCreditAttr);
  }
  AddSeparatorRow(window, kLastCreditRow + 1, scheme);
  ButtonRow buttons(window, kButtonRow, {BoxButton{"O&k", kButtonCol, kCmdSelect}});
  buttons.Draw();
  window.Draw();
  buttons.Run();
  window.Erase();
  Refresh();
}

}  // namespace ui
