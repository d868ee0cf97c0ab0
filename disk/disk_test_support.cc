// Test helpers for the disk engine.
#include "disk/disk_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

namespace disk::test_support {

ScratchDir::ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("tarvolin_disk_") + info->test_suite_name() + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // Made unique with mkdtemp: the same test may run at the same time in another build tree.
  std::string dir = (std::filesystem::path(::testing::TempDir()) / (name + "_XXXXXX")).string();
  if (::mkdtemp(dir.data()) == nullptr) ADD_FAILURE() << "cannot create a directory like " << dir;
  path_ = dir;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool HostFileExists(const std::string& path) { return std::filesystem::exists(path); }

void MakeReadOnly(const std::string& path) {
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = seed * 2654435761u + 12345u;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

void RecordingUi::MessageBox(const std::string& title, const std::string& text) {
  events.push_back("box|" + title + "|" + text);
}

bool RecordingUi::AnsweredNo(const std::string& title, const std::string& text) {
  events.push_back("ask|" + title + "|" + text);
  if (answers_no.empty()) return true;
  bool no = answers_no.front();
  answers_no.pop_front();
  return no;
}

void RecordingUi::OpenProgress(const std::string& title) {
  ++open_windows;
  events.push_back("open|" + title);
}

void RecordingUi::ShowCopyInfo(const std::string& file_name, int32_t bytes_per_sector,
                               int32_t sectors_per_track, int32_t total_tracks,
                               int32_t capacity) {
  events.push_back("copyinfo|" + file_name + "|" + std::to_string(bytes_per_sector) + "|" +
                   std::to_string(sectors_per_track) + "|" + std::to_string(total_tracks) + "|" +
                   std::to_string(capacity));
}

void RecordingUi::ShowFormatInfo(char drive_letter, DiskClass disk_class, bool verify,
                                 const std::string& volume_label) {
  events.push_back(std::string("formatinfo|") + drive_letter + "|" + std::to_string(disk_class) +
                   "|" + (verify ? "yes" : "no") + "|" + volume_label);
}

bool RecordingUi::UpdateProgress(int kind, int32_t current, int32_t total) {
  EXPECT_EQ(kind, kProgressTracks);
  ++updates;
  if (escape_at_update != 0 && updates == escape_at_update) return false;
  events.push_back("update|" + std::to_string(current) + "|" + std::to_string(total));
  return true;
}

void RecordingUi::CloseProgress() {
  --open_windows;
  events.push_back("close");
}

std::vector<std::string> RecordingUi::Boxes() const {
  std::vector<std::string> boxes;
  for (const auto& e : events) {
    if (e.rfind("box|", 0) == 0) boxes.push_back(e);
  }
  return boxes;
}

std::vector<std::string> RecordingUi::Opened() const {
  std::vector<std::string> opened;
  for (const auto& e : events) {
    if (e.rfind("open|", 0) == 0) opened.push_back(e.substr(5));
  }
  return opened;
}

DiskStatus ScriptedDrive::Next() {
  ++attempts;
  if (statuses.empty()) return kStatusOk;
  DiskStatus s = statuses.front();
  statuses.pop_front();
  return s;
}

}  // namespace disk::test_support
