// The Reporter on the 80 x 25 screen: message boxes and the progress display shared with the main
// program. The toolkit must have been set up (ui::InitToolkit) before it is used.
#pragma once

#include <memory>

#include "compressor/reporter.h"
#include "ui/progress.h"

namespace compressor {

class ScreenReporter : public Reporter {
 public:
  ScreenReporter();
  ~ScreenReporter() override;

  void ShowMessage(const std::string& title, const std::string& text) override;
  void OpenProgress(const std::string& title, int kind, const std::string& version_text,
                    const std::string& file_name, uint64_t file_size) override;
  bool UpdateProgress(int kind, uint32_t current, uint32_t total) override;
  void CloseProgress() override;

 private:
  std::unique_ptr<ui::ProgressWindow> progress_;
};

}  // namespace compressor
