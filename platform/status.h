// Status values carried by the host services.
//
// A Status is either OK or a DOS-style error code (2 file not found, 5 access denied, 33 lock
// violation, ...) with the host's own words for it. The DOS numbering is what the rest of the program
// reports to the user (the run-time error report and the error texts use the same numbers), so the
// POSIX layer maps errno onto it in one place (posix_env.cc).
#pragma once

#include <string>
#include <utility>

namespace platform {

// DOS error codes the host layer produces.
inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrPathNotFound = 3;
inline constexpr int kErrTooManyOpenFiles = 4;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrInvalidHandle = 6;
inline constexpr int kErrNotEnoughMemory = 8;
inline constexpr int kErrInvalidData = 13;
inline constexpr int kErrInvalidDrive = 15;
inline constexpr int kErrCurrentDirectory = 16;
inline constexpr int kErrNotSameDevice = 17;
inline constexpr int kErrWriteProtected = 19;
inline constexpr int kErrDriveNotReady = 21;
inline constexpr int kErrWriteFault = 29;
inline constexpr int kErrReadFault = 30;
inline constexpr int kErrGeneralFailure = 31;
inline constexpr int kErrSharingViolation = 32;
inline constexpr int kErrLockViolation = 33;
inline constexpr int kErrFileExists = 80;
inline constexpr int kErrInvalidParameter = 87;
inline constexpr int kErrDiskFull = 98;

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(int code, std::string message) : code_(code), message_(std::move(message)) {}

  static Status Ok() { return Status(); }

  bool ok() const { return code_ == 0; }
  // The DOS error code; 0 when ok.
  int code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  int code_ = 0;
  std::string message_;
};

}  // namespace platform
