// What tarvzip shows its user, behind one interface: message boxes and the progress display on
// the screen, or one line per message on standard error when there is no terminal.
#pragma once

#include <cstdint>
#include <string>

namespace compressor {

// Progress kinds, as the progress display numbers them.
inline constexpr int kKindCompressing = 0;
inline constexpr int kKindDecompressing = 1;

class Reporter {
 public:
  virtual ~Reporter() = default;

  // Shows a message and, on a screen, waits until the user dismisses it.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  // Opens the progress display with title and the information block of kind (compressing: the
  // image's name and size; decompressing: the archive's).
  virtual void OpenProgress(const std::string& title, int kind, const std::string& version_text,
                            const std::string& file_name, uint64_t file_size) = 0;
  // Shows current of total bytes; false when the user asked to stop (Escape, Ctrl-Break).
  virtual bool UpdateProgress(int kind, uint32_t current, uint32_t total) = 0;
  // Removes the progress display, if open.
  virtual void CloseProgress() = 0;
};

}  // namespace compressor
