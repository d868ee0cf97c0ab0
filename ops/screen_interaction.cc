// The engine's boxes and progress on the program's screen.
#include "ops/screen_interaction.h"

#include "ui/boxes.h"

namespace ops {

ScreenInteraction::ScreenInteraction(std::string version_text)
    : version_text_(std::move(version_text)) {}

ScreenInteraction::~ScreenInteraction() {
  if (progress_) ui::CloseProgress(std::move(progress_));
}

void ScreenInteraction::MessageBox(const std::string& title, const std::string& text) {
  ui::MessageBox(title, text);
}

bool ScreenInteraction::AnsweredNo(const std::string& title, const std::string& text) {
  return ui::AnsweredNo(title, text);
}

void ScreenInteraction::OpenProgress(const std::string& title) {
  if (progress_) ui::CloseProgress(std::move(progress_));
  progress_ = ui::OpenProgress(title);
}

void ScreenInteraction::ShowCopyInfo(const std::string& file_name, int32_t bytes_per_sector,
                                     int32_t sectors_per_track, int32_t total_tracks,
                                     int32_t capacity) {
  if (!progress_) return;
  ui::ShowCopyInfo(*progress_, version_text_, file_name, bytes_per_sector, sectors_per_track,
                   total_tracks, capacity);
}

void ScreenInteraction::ShowFormatInfo(char drive_letter, disk::DiskClass disk_class,
                                       bool verify, const std::string& volume_label) {
  if (!progress_) return;
  ui::ShowFormatInfo(*progress_, version_text_, drive_letter, disk_class, verify, volume_label);
}

bool ScreenInteraction::UpdateProgress(int kind, int32_t current, int32_t total) {
  if (!progress_) return true;
  return ui::UpdateProgress(*progress_, kind, current, total);
}

void ScreenInteraction::CloseProgress() {
  if (progress_) ui::CloseProgress(std::move(progress_));
}

}  // namespace ops
