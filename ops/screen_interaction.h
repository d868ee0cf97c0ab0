// The Interaction of the full-screen program: the system's message and question boxes and its
// progress window.
#pragma once

#include <memory>
#include <string>

#include "disk/interaction.h"
#include "ui/progress.h"

namespace ops {

class ScreenInteraction : public disk::Interaction {
 public:
  // version_text is what the progress window's panel shows (platform::kVersionText).
  explicit ScreenInteraction(std::string version_text);
  ~ScreenInteraction() override;

  void MessageBox(const std::string& title, const std::string& text) override;
  bool AnsweredNo(const std::string& title, const std::string& text) override;
  void OpenProgress(const std::string& title) override;
  void ShowCopyInfo(const std::string& file_name, int32_t bytes_per_sector,
                    int32_t sectors_per_track, int32_t total_tracks, int32_t capacity) override;
  void ShowFormatInfo(char drive_letter, disk::DiskClass disk_class, bool verify,
                      const std::string& volume_label) override;
  bool UpdateProgress(int kind, int32_t current, int32_t total) override;
  void CloseProgress() override;

 private:
  std::string version_text_;
  std::unique_ptr<ui::ProgressWindow> progress_;
};

}  // namespace ops
