// Texts of the archive layer's status codes and the mapping of host errors onto them.
#include "compressor/zip_status.h"

#include <array>
#include <utility>

namespace compressor {

namespace {

constexpr std::array<std::pair<unsigned, const char*>, 36> kTexts = {{
    {0, "Ok"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Insufficient memory"},
    {15, "Invalid drive"},
    {18, "No more files"},
    {100, "Attempt to read beyond end of file"},
    {101, "Disk is full"},
    {102, "File not Assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {150, "Disk is write-protected"},
    {151, "Unknown disk unit"},
    {152, "Drive is not ready"},
    {153, "Unknown command"},
    {154, "Data error"},
    {155, "Bad request structure length"},
    {156, "Seek error"},
    {157, "Unknown media type"},
    {158, "Disk sector not found"},
    {159, "Printer is out of paper"},
    {160, "Device write error"},
    {161, "Device read error"},
    {162, "General failure"},
    {2926, "User aborted while waiting"},
    {9906, "No matching files in protocol transmit"},
    {9960, "Unknown compression method"},
    {9961, "Cannot extract, file is encrypted"},
    {9962, "Bad CRC, file is probably corrupted"},
    {9963, "Unable to create output file"},
    {9964, "Bad archive file format"},
    {9966, "Not a ZIP file"},
}};

}  // namespace

std::string ZipStatusText(unsigned code) {
  const unsigned key = code % 10000;
  for (const auto& [number, text] : kTexts) {
    if (number == key) return text;
  }
  return "Unknown error code " + std::to_string(code);
}

ZipStatus ZipStatusFromHost(const platform::Status& status) {
  const int code = status.code();
  if (code == 0) return kZipOk;
  if (code == platform::kErrDiskFull) return kZipDiskFull;
  // DOS critical errors 19 (write protect) to 31 (general failure) are the run-time's 150-162.
  if (code >= 19 && code <= 31) return static_cast<ZipStatus>(code + 131);
  return static_cast<ZipStatus>(code);
}

}  // namespace compressor
