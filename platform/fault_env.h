// A test double for Env that can break: it fails a chosen write-side call, reports a full disk,
// or "crashes" (every write-side call from the Nth on fails, as if the process had died there, while
// what was already written stays, as it does in the host's cache after a killed process). In
// power-cut mode it also takes away, at PowerCut(), everything a power cut would: what was not
// synced (power_cut.h). It also runs pauses on a virtual clock, records tones and child processes,
// and overrides environment variables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/power_cut.h"

namespace platform {

class FaultEnv : public EnvWrapper {
 public:
  // Which calls count as write-side operations for the fault counter.
  enum class Fault {
    kNone,
    kFailOnce,   // the Nth write-side call fails, later ones succeed
    kCrash,      // the Nth and every later write-side call fails
    kDiskFull,   // the Nth and every later write fails with kErrDiskFull
    kTerminate,  // a termination request (as SIGTERM gives) arrives at the Nth write-side call,
                 // which itself goes through
  };

  explicit FaultEnv(Env* target) : EnvWrapper(target) {}
  ~FaultEnv() override;

  // Arms a fault at the nth (1-based) write-side call from now on. Write-side calls are File::Write,
  // File::Truncate, File::Sync, and Env::DeleteFile, RenameFile, SyncDirectory, CopyPermissions,
  // OpenFile with a create mode.
  void Arm(Fault fault, uint64_t nth);
  void Disarm() { fault_ = Fault::kNone; }
  // Write-side calls seen since the last Arm (or since construction).
  uint64_t write_calls() const { return write_calls_; }
  // True once the armed fault has fired.
  bool fired() const { return fired_; }

  // Power-cut mode: from now on the Env remembers, per file and per directory, the changes made
  // since their last sync (files opened earlier are not followed).
  void TrackPowerCut();
  // The power cut: undoes every change remembered (keep_seed empty), or keeps a random part of
  // them as disks do (power_cut.h). Close the files first. Power-cut mode stays on.
  Status PowerCut(std::optional<uint32_t> keep_seed = std::nullopt);
  PowerCutLog* power_cut_log() { return power_cut_.get(); }

  void SetEnvironment(const std::string& name, const std::string& value) { environment_[name] = value; }

  struct ToneCall {
    uint64_t at_ms;
    uint32_t hertz;
    uint32_t ms;
  };
  const std::vector<ToneCall>& tones() const { return tones_; }
  // Virtual milliseconds slept so far.
  uint64_t slept_ms() const { return virtual_ms_; }

  // Called by files opened through this Env; returns the failure to give, or OK.
  Status CheckWrite(bool is_data_write);

  Status OpenFile(const std::string& p, OpenMode m, std::unique_ptr<File>* f) override;
  Status DeleteFile(const std::string& p) override;
  Status RenameFile(const std::string& from, const std::string& to) override;
  Status SyncDirectory(const std::string& dir) override;
  Status CopyPermissions(const std::string& from, const std::string& to) override;
  std::string GetEnvironment(const std::string& name) override;
  uint64_t NowMillis() override { return virtual_ms_; }
  void SleepMillis(uint32_t ms) override { virtual_ms_ += ms; }
  void Tone(uint32_t hertz, uint32_t ms) override;

 private:
  Fault fault_ = Fault::kNone;
  uint64_t arm_at_ = 0;
  uint64_t write_calls_ = 0;
  bool fired_ = false;
  uint64_t virtual_ms_ = 0;
  std::map<std::string, std::string> environment_;
  std::vector<ToneCall> tones_;
  std::unique_ptr<PowerCutLog> power_cut_;
};

}  // namespace platform
