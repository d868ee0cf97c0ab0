// Test helpers for the disk engine: a scratch directory, an Interaction that records what it was
// asked to show and answers from a script, a drive that answers from a script, and image builders.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "disk/disk_drive.h"
#include "disk/interaction.h"
#include "platform/env.h"
#include "platform/fault_env.h"

namespace disk::test_support {

// A fresh directory of its own under the test temporary directory, removed with everything in it
// at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Host file helpers for test set-up and checks.
std::vector<uint8_t> ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool HostFileExists(const std::string& path);
void MakeReadOnly(const std::string& path);
// A deterministic pattern of size bytes (different for each seed).
std::vector<uint8_t> Pattern(size_t size, uint32_t seed);

// Everything the engine showed, in order: "box|TITLE|TEXT", "ask|TITLE|TEXT", "open|TITLE",
// "copyinfo|NAME|BPS|SPT|TRACKS|CAPACITY", "formatinfo|L|CLASS|VERIFY|LABEL", "update|CUR|TOTAL",
// "close".
class RecordingUi : public Interaction {
 public:
  void MessageBox(const std::string& title, const std::string& text) override;
  bool AnsweredNo(const std::string& title, const std::string& text) override;
  void OpenProgress(const std::string& title) override;
  void ShowCopyInfo(const std::string& file_name, int32_t bytes_per_sector,
                    int32_t sectors_per_track, int32_t total_tracks, int32_t capacity) override;
  void ShowFormatInfo(char drive_letter, DiskClass disk_class, bool verify,
                      const std::string& volume_label) override;
  bool UpdateProgress(int kind, int32_t current, int32_t total) override;
  void CloseProgress() override;

  // Answers to AnsweredNo in order (true = No); No once the script is used up.
  std::deque<bool> answers_no;
  // The update (1-based count) at which the user presses Escape; 0 never.
  int escape_at_update = 0;

  std::vector<std::string> events;
  std::vector<std::string> Boxes() const;   // only the "box|..." events
  std::vector<std::string> Opened() const;  // titles of the progress windows opened
  int updates = 0;
  int open_windows = 0;
};

// A drive whose single attempts answer from a list of statuses (0 once the list is used up),
// counting attempts and resets.
class ScriptedDrive : public DiskDrive {
 public:
  explicit ScriptedDrive(uint8_t bios_drive = 0) : DiskDrive(bios_drive) {}
  std::deque<DiskStatus> statuses;
  int attempts = 0;
  int resets = 0;

  void ResetDrive() override { ++resets; }
  BiosDriveType GetBiosDriveType() override { return 4; }
  DasdAnswer GetDasdType() override { return {kStatusOk, 2}; }
  DiskStatus SetMediaTypeForFormat(uint8_t, uint8_t) override { return kStatusOk; }
  bool IsAtClassMachine() override { return true; }
  bool PatchParameterTableForFormat(BiosDriveType) override { return true; }

 protected:
  DiskStatus Next();
  DiskStatus DoRead(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t*) override { return Next(); }
  DiskStatus DoWrite(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*) override {
    return Next();
  }
  DiskStatus DoVerify(uint8_t, uint8_t, uint8_t, uint8_t) override { return Next(); }
  DiskStatus DoFormat(uint8_t, uint8_t, uint8_t, const uint8_t*) override { return Next(); }
  DiskStatus DoSetDasdType(uint8_t) override { return Next(); }
};

}  // namespace disk::test_support
