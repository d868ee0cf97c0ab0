// Store status codes: the numbers the catalog reports in its " Isam Error # " box, their texts and
// their classes (not found, locked, save-mode failure, other).
#pragma once

#include <string>

namespace isam {

// Codes the store itself produces.
inline constexpr int kOk = 0;
inline constexpr int kErrDosBase = 9500;  // 9500 + DOS error code
inline constexpr int kErrFileNotFound = 9903;
inline constexpr int kErrPageBuffer = 10000;
inline constexpr int kErrSaveModeIo = 10001;  // 10001-10009
inline constexpr int kErrNeedsReindex = 10010;
inline constexpr int kErrRecordLength = 10020;
inline constexpr int kErrKeyCount = 10050;
inline constexpr int kErrKeyTooLong = 10055;
inline constexpr int kErrTooManyKeys = 10060;
inline constexpr int kErrReadOnly = 10065;
inline constexpr int kErrReadFile = 10070;
inline constexpr int kErrWriteFile = 10075;
inline constexpr int kErrNotOpen = 10080;
inline constexpr int kErrPageSizeIncompatible = 10120;
inline constexpr int kErrMaxKeyLen = 10121;
inline constexpr int kErrMaxPageSize = 10122;
inline constexpr int kErrRecordZero = 10130;
inline constexpr int kErrAccess = 10140;
inline constexpr int kErrInvalidKeyNumber = 10164;
inline constexpr int kErrConsistency = 10170;
inline constexpr int kErrRepairFailed = 10180;
inline constexpr int kErrNoMatch = 10200;
inline constexpr int kErrNoKeyFound = 10210;
inline constexpr int kErrInconsistentData = 10215;
inline constexpr int kErrKeyNotFound = 10220;
inline constexpr int kErrDuplicateKey = 10230;
inline constexpr int kErrNoLargerKey = 10250;
inline constexpr int kErrNoSmallerKey = 10260;
inline constexpr int kErrNoKeyAndRef = 10270;
inline constexpr int kErrTooManyStations = 10306;
inline constexpr int kErrNetworkInit = 10310;
inline constexpr int kErrCloseLocked = 10322;       // a lock of the open could not be removed
inline constexpr int kErrCloseClaimLocked = 10323;  // the station claim could not be removed
inline constexpr int kErrWriteLockFailed = 10330;
inline constexpr int kErrReadLockFailed = 10332;
inline constexpr int kErrReadUnlockFailed = 10340;
inline constexpr int kErrWriteUnlockFailed = 10341;
inline constexpr int kErrOpenLocked = 10355;
inline constexpr int kErrNotExclusive = 10360;
inline constexpr int kErrNoRepairReadOnly = 10430;
inline constexpr int kErrNoDialogReadOnly = 10440;
inline constexpr int kErrDataFileNotFound = 10410;
inline constexpr int kErrSaveFileExists = 10465;
inline constexpr int kErrBuildKey = 10470;
inline constexpr int kErrRestructure = 10475;
inline constexpr int kErrNetOpen = 10480;
// Codes of the catalog's store object (record-level conflicts).
inline constexpr int kErrRetryBudget = 8100;
inline constexpr int kErrModifiedByOther = 8101;
inline constexpr int kErrDeletedByOther = 8102;
inline constexpr int kErrKeyChangeUndone = 8103;
inline constexpr int kErrNoCompareBuffer = 8108;  // no memory to hold the stored record

// 0 none; 1 not found or end; 2 locked or busy (retry later); 3 save-mode failure; 4 anything else.
int ErrorClass(int code);

// The store's message for a code ("" for a code without one).
std::string ErrorMessage(int code);

// A store result: 0 for success, else one of the codes above.
class [[nodiscard]] IsamStatus {
 public:
  IsamStatus() = default;
  explicit IsamStatus(int code) : code_(code) {}
  static IsamStatus Ok() { return IsamStatus(); }
  bool ok() const { return code_ == 0; }
  int code() const { return code_; }

 private:
  int code_ = 0;
};

}  // namespace isam
