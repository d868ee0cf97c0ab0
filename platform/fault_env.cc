// The fault-injecting Env used by tests.
#include "platform/fault_env.h"

#include <csignal>

#include "platform/termination.h"

namespace platform {
namespace {

// A file that asks its FaultEnv before every write-side call.
class FaultFile : public File {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<File> target) : env_(env), target_(std::move(target)) {}

  Status Read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    return target_->Read(offset, buf, n, got);
  }
  Status Write(uint64_t offset, const void* buf, size_t n) override {
    Status s = env_->CheckWrite(true);
    if (!s.ok()) return s;
    return target_->Write(offset, buf, n);
  }
  Status Size(uint64_t* size) override { return target_->Size(size); }
  Status Truncate(uint64_t size) override {
    Status s = env_->CheckWrite(false);
    if (!s.ok()) return s;
    return target_->Truncate(size);
  }
  Status Sync() override {
    Status s = env_->CheckWrite(false);
    if (!s.ok()) return s;
    return target_->Sync();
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
  FaultEnv* env_;
  std::unique_ptr<File> target_;
};

}  // namespace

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
  if (m == OpenMode::kCreate || m == OpenMode::kCreateNew) {
    Status s = CheckWrite(false);
    if (!s.ok()) return s;
  }
  std::unique_ptr<File> target;
  Status s = EnvWrapper::OpenFile(p, m, &target);
  if (!s.ok()) return s;
  *f = std::make_unique<FaultFile>(this, std::move(target));
  return Status::Ok();
}

Status FaultEnv::DeleteFile(const std::string& p) {
  Status s = CheckWrite(false);
  if (!s.ok()) return s;
  return EnvWrapper::DeleteFile(p);
}

Status FaultEnv::RenameFile(const std::string& from, const std::string& to) {
  Status s = CheckWrite(false);
  if (!s.ok()) return s;
  return EnvWrapper::RenameFile(from, to);
}

Status FaultEnv::SyncDirectory(const std::string& dir) {
  Status s = CheckWrite(false);
  if (!s.ok()) return s;
  return EnvWrapper::SyncDirectory(dir);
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
