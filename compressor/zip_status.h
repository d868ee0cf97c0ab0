// Status codes of the ZIP archive layer and their texts.
//
// Every archive operation leaves one 16-bit status: 0 for success, a DOS or run-time I/O code
// (2 file not found, 101 disk full, 150-162 critical errors), or one of the archive's own codes
// (2926 cancelled, 99xx/199xx format and extraction problems). The texts are looked up modulo
// 10000, so 19960 and 9960 read the same.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace compressor {

using ZipStatus = uint16_t;

inline constexpr ZipStatus kZipOk = 0;
inline constexpr ZipStatus kZipFileNotFound = 2;
inline constexpr ZipStatus kZipPathNotFound = 3;
inline constexpr ZipStatus kZipInvalidDrive = 15;
inline constexpr ZipStatus kZipNoMemory = 8;
inline constexpr ZipStatus kZipReadBeyondEnd = 100;
inline constexpr ZipStatus kZipDiskFull = 101;
inline constexpr ZipStatus kZipFileNotOpen = 103;
inline constexpr ZipStatus kZipDriveNotReady = 152;
inline constexpr ZipStatus kZipUserAbort = 2926;
inline constexpr ZipStatus kZipNoMatchingFiles = 19906;
inline constexpr ZipStatus kZipUnknownMethod = 19960;
inline constexpr ZipStatus kZipEncrypted = 19961;
inline constexpr ZipStatus kZipBadCrc = 19962;
inline constexpr ZipStatus kZipCannotCreateOutput = 19963;
inline constexpr ZipStatus kZipArchiveExists = 9963;
inline constexpr ZipStatus kZipBadArchive = 9964;
inline constexpr ZipStatus kZipNotZipFile = 9966;

// The message for a status: "Ok" for 0, the table's text for a known code (taken modulo 10000),
// else "Unknown error code " and the code in decimal.
std::string ZipStatusText(unsigned code);

// The archive status for a failed host call: the DOS code as the run-time reports it (critical
// errors 19-31 become 150-162, a full disk 101). Ok stays 0.
ZipStatus ZipStatusFromHost(const platform::Status& status);

}  // namespace compressor
