// The fault-injecting Env used by tests.
#include "platform/fault_env.h"

#include <csignal>

#include "platform/termination.h"

namespace platform {
namespace {

// A file that asks its FaultEnv before every write-side call, and in power-cut mode tells the log
// what each change overwrites.
class FaultFile : public File {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<File> target, std::optional<PowerCutLog::FileIdentity> id)
      : env_(env), target_(std::move(target)), id_(id) {}

  Status Read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    return target_->Read(offset, buf, n, got);
  }
  Status Write(uint64_t offset, const void* buf, size_t n) override {
    Status s = env_->CheckWrite(true);
    if (!s.ok()) return s;
    if (PowerCutLog* log = Log()) log->BeforeWrite(*id_, target_.get(), offset, n);
    return target_->Write(offset, buf, n);
  }
  Status Size(uint64_t* size) override { return target_->Size(size); }
  Status Truncate(uint64_t size) override {
    Status s = env_->CheckWrite(false);
    if (!s.ok()) return s;
    if (PowerCutLog* log = Log()) log->BeforeTruncate(*id_, target_.get(), size);
    return target_->Truncate(size);
  }
  Status Sync() override {
    Status s = env_->CheckWrite(false);
    if (s.ok()) s = target_->Sync();
    if (PowerCutLog* log = Log(); s.ok() && log != nullptr) log->Synced(*id_);
    return s;
  }
  Status Lock(uint64_t offset, uint64_t length, LockKind kind) override {
    return target_->Lock(offset, length, kind);
  }
  Status Unlock(uint64_t offset, uint64_t length) override {
    return target_->Unlock(offset, length);
  }
  Status Identity(FileIdentity* id) override { return target_->Identity(id); }
  Status Close() override { return target_->Close(); }

 private:
  PowerCutLog* Log() { return id_ ? env_->power_cut_log() : nullptr; }

  FaultEnv* env_;
  std::unique_ptr<File> target_;
  std::optional<PowerCutLog::FileIdentity> id_;
};

}  // namespace

FaultEnv::~FaultEnv() = default;

void FaultEnv::TrackPowerCut() {
  if (power_cut_ == nullptr) power_cut_ = std::make_unique<PowerCutLog>(target());
}

Status FaultEnv::PowerCut(std::optional<uint32_t> keep_seed) {
  return power_cut_ == nullptr ? Status::Ok() : power_cut_->Cut(keep_seed);
}

void FaultEnv::Arm(Fault fault, uint64_t nth) {
  fault_ = fault;
  arm_at_ = nth;
  write_calls_ = 0;
  fired_ = false;
}

Status FaultEnv::CheckWrite(bool is_data_write) {
  ++write_calls_;
  if (fault_ == Fault::kNone || write_calls_ < arm_at_) return Status::Ok();
  switch (fault_) {
    case Fault::kFailOnce:
      if (write_calls_ != arm_at_) return Status::Ok();
      fired_ = true;
      return Status(kErrWriteFault, "injected write fault");
    case Fault::kCrash:
      fired_ = true;
      return Status(kErrWriteFault, "injected crash");
    case Fault::kDiskFull:
      if (!is_data_write) return Status::Ok();
      fired_ = true;
      return Status(kErrDiskFull, "injected full disk");
    case Fault::kTerminate:
      if (write_calls_ != arm_at_) return Status::Ok();
      fired_ = true;
      RequestTermination(SIGTERM);
      return Status::Ok();
    case Fault::kNone:
      break;
  }
  return Status::Ok();
}

Status FaultEnv::OpenFile(const std::string& p, OpenMode m, std::unique_ptr<File>* f) {
  const bool creating = m == OpenMode::kCreate || m == OpenMode::kCreateNew;
  if (creating) {
    Status s = CheckWrite(false);
    if (!s.ok()) return s;
  }
  std::optional<PowerCutLog::FileIdentity> id;
  if (power_cut_ != nullptr) {
    const std::string path = HostPath(p);
    const bool existed = EnvWrapper::FileExists(p);
    if (creating && !(existed && m == OpenMode::kCreateNew)) power_cut_->BeforeCreate(path, existed);
    id = power_cut_->Track(path);
  }
  std::unique_ptr<File> target;
  Status s = EnvWrapper::OpenFile(p, m, &target);
  if (!s.ok()) return s;
  *f = std::make_unique<FaultFile>(this, std::move(target), id);
  return Status::Ok();
}

Status FaultEnv::DeleteFile(const std::string& p) {
  Status s = CheckWrite(false);
  if (!s.ok()) return s;
  if (power_cut_ != nullptr && EnvWrapper::FileExists(p)) power_cut_->BeforeDelete(HostPath(p));
  return EnvWrapper::DeleteFile(p);
}

Status FaultEnv::RenameFile(const std::string& from, const std::string& to) {
  Status s = CheckWrite(false);
  if (!s.ok()) return s;
  if (power_cut_ != nullptr && EnvWrapper::FileExists(from)) {
    power_cut_->BeforeRename(HostPath(from), HostPath(to));
  }
  return EnvWrapper::RenameFile(from, to);
}

Status FaultEnv::SyncDirectory(const std::string& dir) {
  Status s = CheckWrite(false);
  if (s.ok()) s = EnvWrapper::SyncDirectory(dir);
  if (s.ok() && power_cut_ != nullptr) {
    power_cut_->DirectorySynced(HostPath(dir.empty() ? GetCurrentDirectory() : dir));
  }
  return s;
}

Status FaultEnv::CopyPermissions(const std::string& from, const std::string& to) {
  Status s = CheckWrite(false);
  if (!s.ok()) return s;
  return EnvWrapper::CopyPermissions(from, to);
}

std::string FaultEnv::GetEnvironment(const std::string& name) {
  auto it = environment_.find(name);
  if (it != environment_.end()) return it->second;
  return EnvWrapper::GetEnvironment(name);
}

void FaultEnv::Tone(uint32_t hertz, uint32_t ms) {
  tones_.push_back({virtual_ms_, hertz, ms});
  virtual_ms_ += ms;
}

}  // namespace platform
