// The disk engine's dialogue with the user on the program's screen: its boxes are the system's
// message and question boxes, its progress display the full-size progress window.
#pragma once

#include <memory>
#include <string>

#include "disk/interaction.h"
#include "ui/progress.h"

namespace ops {

class ScreenInteraction : public disk::Interaction {
 public:
  // version_text is shown in the progress window's information panel.
  explicit ScreenInteraction(std::string version_text) : version_text_(std::move(version_text)) {}
  ~ScreenInteraction() override { CloseProgress(); }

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
