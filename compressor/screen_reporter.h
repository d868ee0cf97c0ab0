// The Reporter on the 80 x 25 screen: message boxes and the progress display shared with the main
// program. The toolkit must have been set up (ui::InitToolkit) before it is used.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "compressor/reporter.h"
#include "ui/progress.h"

namespace compressor {

// The progress display is drawn at most every kRedrawMillis (and always at the start and the end),
// while Escape is still polled on every update: a terminal fed a redraw per block slows the work
// down more than the work itself takes.
class ScreenReporter : public Reporter {
 public:
  ScreenReporter();
  ~ScreenReporter() override;

  void ShowMessage(const std::string& title, const std::string& text) override;
  void OpenProgress(const std::string& title, int kind, const std::string& version_text,
                    const std::string& file_name, uint64_t file_size) override;
  bool UpdateProgress(int kind, uint32_t current, uint32_t total) override;
  void CloseProgress() override;

  static constexpr uint64_t kRedrawMillis = 200;

 private:
  std::unique_ptr<ui::ProgressWindow> progress_;
  bool drawn_ = false;
  uint64_t drawn_at_ = 0;
  std::pair<uint32_t, uint32_t> shown_;
};

}  // namespace compressor
