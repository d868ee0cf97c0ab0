// The progress display of every long operation: a title, a percentage bar, a count line and an
// information panel with the hint that Escape cancels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/toolkit/window.h"

namespace ui {

// Progress kinds.
inline constexpr int kProgressCompressing = 0;
inline constexpr int kProgressDecompressing = 1;
inline constexpr int kProgressTracks = 2;

// The three windows of the display. Destroying it erases whatever of it is still on screen
// (information, bar, outer window, in that order), so a display left by an early return goes away
// as CloseProgress would take it away.
struct ProgressWindow {
  std::unique_ptr<Window> outer;
  std::unique_ptr<Window> bar;
  std::unique_ptr<Window> info;
};

// Opens the outer and bar windows with title in the top border; the information window is made
// but not shown until one of the Show...Info calls. A Ctrl-Break pressed before the call is
// forgotten: only one pressed while the display is open stops the operation.
std::unique_ptr<ProgressWindow> OpenProgress(const std::string& title);
void ShowCopyInfo(ProgressWindow& progress, const std::string& version_text,
                  const std::string& file_name, int32_t bytes_per_sector, int32_t sectors_per_track,
                  int32_t total_tracks, int32_t capacity);
void ShowFormatInfo(ProgressWindow& progress, const std::string& version_text, char drive_letter,
                    int disk_class, bool verify, const std::string& volume_label);
// The companion's two blocks.
void ShowCompressInfo(ProgressWindow& progress, const std::string& version_text,
                      const std::string& file_name, int32_t size);
void ShowDecompressInfo(ProgressWindow& progress, const std::string& version_text,
                        const std::string& file_name, int32_t size);
// Polls Escape, Ctrl-Break and termination (false: stop), else draws the bar and count line and answers true.
bool UpdateProgress(ProgressWindow& progress, int kind, int32_t current, int32_t total);
// The two halves of UpdateProgress, for a caller that draws less often than it polls: true when
// Escape, Ctrl-Break or a termination signal asks to stop; drawing the bar and count line.
bool ProgressCancelRequested();
void DrawProgress(ProgressWindow& progress, int kind, int32_t current, int32_t total);
// Erases the information, bar and outer windows (those on screen) and frees the display.
void CloseProgress(std::unique_ptr<ProgressWindow> progress);

}  // namespace ui
