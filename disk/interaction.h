// What the imaging engine shows the user and asks of them, as an interface.
//
// The read, write and format engines report through an Interaction instead of calling the screen
// directly, so the same loops run under the full-screen program (ops::ScreenInteraction, which
// shows the system's boxes and progress window), under the command-line developer tool, and in
// tests that record every box and script every answer. Nothing in disk/ draws on the screen.
#pragma once

#include <cstdint>
#include <string>

#include "disk/disk_types.h"

namespace disk {

class Interaction {
 public:
  virtual ~Interaction() = default;

  // A message box with one button; returns when the user has dismissed it.
  virtual void MessageBox(const std::string& title, const std::string& text) = 0;
  // A "&Yes" / "&No" question; true when the answer is No (or Escape).
  virtual bool AnsweredNo(const std::string& title, const std::string& text) = 0;

  // The progress display: at most one is open at a time. OpenProgress shows the title; exactly one
  // of the two Show...Info calls follows; UpdateProgress answers false when the user asked to stop;
  // CloseProgress takes the display off the screen.
  virtual void OpenProgress(const std::string& title) = 0;
  virtual void ShowCopyInfo(const std::string& file_name, int32_t bytes_per_sector,
                            int32_t sectors_per_track, int32_t total_tracks,
                            int32_t capacity) = 0;
  virtual void ShowFormatInfo(char drive_letter, DiskClass disk_class, bool verify,
                              const std::string& volume_label) = 0;
  virtual bool UpdateProgress(int kind, int32_t current, int32_t total) = 0;
  virtual void CloseProgress() = 0;
};

// The kind of count shown for a diskette operation (whole tracks).
inline constexpr int kProgressTracks = 2;

// Closes the progress display when it goes out of scope, so every way out of an operation takes
// the window down.
class ProgressScope {
 public:
  ProgressScope(Interaction& ui, const std::string& title) : ui_(ui) { ui_.OpenProgress(title); }
  ~ProgressScope() { ui_.CloseProgress(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  Interaction& ui_;
};

}  // namespace disk
