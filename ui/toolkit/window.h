// Framed text windows given by their interior; the frame lies outside.
//
// A window keeps its own image (frame and interior). Drawing it saves the cells beneath (frame and
// drop shadow included) and shows the image, exploding open stage by stage when asked; erasing
// restores what was beneath. Writes to a window change its image and, while it is shown, the
// screen.
#pragma once

#include <string>
#include <vector>

#include "ui/toolkit/colors.h"
#include "ui/toolkit/geometry.h"
#include "ui/toolkit/screen.h"
#include "ui/toolkit/terminal.h"

namespace ui {

// Code page 437 frame characters.
inline constexpr uint8_t kBoxTopLeft = 0xDA;
inline constexpr uint8_t kBoxTopRight = 0xBF;
inline constexpr uint8_t kBoxBottomLeft = 0xC0;
inline constexpr uint8_t kBoxBottomRight = 0xD9;
inline constexpr uint8_t kBoxHorizontal = 0xC4;
inline constexpr uint8_t kBoxVertical = 0xB3;
inline constexpr uint8_t kBoxTeeRight = 0xC3;  // ├
inline constexpr uint8_t kBoxTeeLeft = 0xB4;   // ┤
inline constexpr uint8_t kBoxTeeDown = 0xC2;   // ┬
inline constexpr uint8_t kBoxTeeUp = 0xC1;     // ┴
inline constexpr uint8_t kBoxCross = 0xC5;     // ┼
inline constexpr uint8_t kSmallSquare = 0xFE;

inline constexpr uint8_t kShadowAttr = 0x08;

struct WindowOptions {
  bool frame = true;
  bool shadow = false;
  bool explode = false;
  int explode_delay = 0;  // milliseconds per explode stage
  bool close_symbol = false;
  bool drag_bar = false;
  bool resize_corner = false;
  std::string title;      // centred in the top border
};

class Window {
 public:
  Window(const Rect& interior, const ColorScheme& scheme, WindowOptions options = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  int left() const { return left_; }
  int top() const { return top_; }
  int right() const { return right_; }
  int bottom() const { return bottom_; }
  Rect interior() const { return Rect{left_, top_, right_, bottom_}; }
  int width() const { return right_ - left_ + 1; }
  int height() const { return bottom_ - top_ + 1; }
  const ColorScheme& scheme() const { return scheme_; }
  const WindowOptions& options() const { return options_; }
  bool visible() const { return visible_; }

  // Shows the window, saving what lies beneath; explodes when the options say so.
  void Draw();
  // Restores what lay beneath.
  void Erase();

  // Interior writes: row and col count from 1 at the top-left interior cell; clipped.
  void Write(int row, int col, const std::string& text, uint8_t attr);
  void WriteCentered(int row, const std::string& text, uint8_t attr);
  void SetAttr(int row, int col, int count, uint8_t attr);
  void FillInterior(uint8_t ch, uint8_t attr);
  // Frame-relative writes: row 0 is the top border, height()+1 the bottom; col 0 the left border,
  // width()+1 the right. Used for titles, separators and junctions.
  void WriteFrame(int row, int col, const std::string& text, uint8_t attr);
  Cell FrameCell(int row, int col) const;
  void SetTitle(const std::string& title);
  // A horizontal line ├──┤ across the window at interior row, joined to the frame.
  void AddSeparator(int row, uint8_t attr);
  // Places the screen cursor at an interior cell.
  void PlaceCursor(int row, int col) const;

  enum class Hit { kOutside, kInterior, kFrame, kClose, kDrag, kResize };
  Hit HitTest(int col, int row) const;
  // Moves (keeping the size) or resizes; a shown window is redrawn at its new place.
  void MoveTo(int left, int top);
  void ResizeTo(int right, int bottom);
  // The area the frame may move within when dragged (screen columns and rows of the frame).
  void SetMoveLimits(int min_col, int min_row, int max_col, int max_row);
  // Follows a drag that began with press on the drag bar or resize corner, until the button is
  // released. Returns true when the window moved or changed size.
  bool TrackMouse(const Event& press);

 private:
  int FrameLeft() const { return left_ - (options_.frame ? 1 : 0); }
  int FrameTop() const { return top_ - (options_.frame ? 1 : 0); }
  int FrameRight() const { return right_ + (options_.frame ? 1 : 0); }
  int FrameBottom() const { return bottom_ + (options_.frame ? 1 : 0); }
  int ImageCols() const { return FrameRight() - FrameLeft() + 1; }
  int ImageRows() const { return FrameBottom() - FrameTop() + 1; }
  // The image cell at frame-relative (row, col), 0-based from the frame's top-left.
  Cell& ImageAt(int row, int col) { return image_[row * ImageCols() + col]; }
  const Cell& ImageAt(int row, int col) const { return image_[row * ImageCols() + col]; }
  void PutImage(int row, int col, Cell cell);
  void BuildImage();
  void DrawFrame();
  void Show();
  void Explode();
  void SaveUnder();
  void RestoreUnder();

  int left_, top_, right_, bottom_;
  ColorScheme scheme_;
  WindowOptions options_;
  std::vector<Cell> image_;
  std::vector<Cell> under_;
  int under_top_ = 0, under_left_ = 0, under_bottom_ = 0, under_right_ = 0;
  bool visible_ = false;
  int min_col_ = 1, min_row_ = 1, max_col_ = kScreenCols, max_row_ = kScreenRows;
};

// A caption with "&" before its hot key: the text without the "&", and the 0-based index of the
// hot key (-1 when none).
struct Caption {
  std::string text;
  int hot = -1;
};
Caption ParseCaption(const std::string& caption);

}  // namespace ui
