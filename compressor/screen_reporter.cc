// Boxes and progress display on the screen; see screen_reporter.h.
#include "compressor/screen_reporter.h"

#include <algorithm>
#include <cstdint>

#include "platform/cp437.h"
#include "ui/boxes.h"
#include "ui/toolkit/toolkit.h"

namespace compressor {

namespace {

// The display counts in 32-bit signed numbers.
int32_t Clamp32(uint64_t value) {
  return static_cast<int32_t>(std::min<uint64_t>(value, INT32_MAX));
}

}  // namespace

ScreenReporter::ScreenReporter() = default;

ScreenReporter::~ScreenReporter() { CloseProgress(); }

void ScreenReporter::ShowMessage(const std::string& title, const std::string& text) {
  // Names in a message come from outside: a control character in one must not break its lines.
  ui::MessageBox(title, platform::ShowControlCharacters(text));
}

void ScreenReporter::OpenProgress(const std::string& title, int kind,
                                  const std::string& version_text, const std::string& file_name,
                                  uint64_t file_size) {
  CloseProgress();
  progress_ = ui::OpenProgress(title);
  drawn_ = false;
  if (kind == kKindCompressing) {
    ui::ShowCompressInfo(*progress_, version_text, file_name, Clamp32(file_size));
  } else {
    ui::ShowDecompressInfo(*progress_, version_text, file_name, Clamp32(file_size));
  }
}

bool ScreenReporter::UpdateProgress(int kind, uint32_t current, uint32_t total) {
  if (progress_ == nullptr) return true;
  if (ui::ProgressCancelRequested()) return false;
  const std::pair<uint32_t, uint32_t> figures(current, total);
  if (drawn_ && figures == shown_) return true;
  const uint64_t now = ui::Tk().env->NowMillis();
  if (drawn_ && current != total && now - drawn_at_ < kRedrawMillis) return true;
  ui::DrawProgress(*progress_, kind, Clamp32(current), Clamp32(total));
  drawn_ = true;
  drawn_at_ = now;
  shown_ = figures;
  return true;
}

void ScreenReporter::CloseProgress() {
  if (progress_ != nullptr) ui::CloseProgress(std::move(progress_));
}

}  // namespace compressor
