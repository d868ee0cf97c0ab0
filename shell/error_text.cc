// Error texts and the run-time error report.
#include "shell/error_text.h"

#include <algorithm>
#include <array>
#include <vector>

#include "ui/about.h"
#include "ui/boxes.h"
#include "ui/toolkit/toolkit.h"

namespace shell {
namespace {

struct ErrorEntry {
  uint16_t code;
  const char* text;
};

// Sorted by code. Several texts end in a blank on purpose.
constexpr std::array kErrorTexts = {
    // DOS function errors.
    ErrorEntry{1, "Invalid DOS Function Number"},
    ErrorEntry{2, "File not found "},
    ErrorEntry{3, "Path not found "},
    ErrorEntry{4, "Too many open files "},
    ErrorEntry{5, "File access denied "},
    ErrorEntry{6, "Invalid file handle "},
    ErrorEntry{7, "Memory Control Block Destroyed"},
    ErrorEntry{8, "Not Enough Memory"},
    ErrorEntry{9, "Invalid Memory Block Address"},
    ErrorEntry{10, "Environment Scrambled"},
    ErrorEntry{11, "Bad Program EXE File"},
    ErrorEntry{12, "Invalid file access mode"},
    ErrorEntry{13, "Invalid Data"},
    ErrorEntry{14, "Unknown Unit"},
    ErrorEntry{15, "Invalid drive number"},
    ErrorEntry{16, "Cannot remove current directory"},
    ErrorEntry{17, "Cannot rename across drives"},
    ErrorEntry{18, "Disk Read/Write Error"},
    ErrorEntry{19, "Disk Write-Protected"},
    ErrorEntry{20, "Unknown Unit"},
    ErrorEntry{21, "Drive Not Ready"},
    ErrorEntry{22, "Unknown Command"},
    ErrorEntry{23, "Data CRC Error"},
    ErrorEntry{24, "Bad Request Structure Length"},
    ErrorEntry{25, "Seek Error"},
    ErrorEntry{26, "Unknown Media Type"},
    ErrorEntry{27, "Sector Not Found"},
    ErrorEntry{28, "Printer Out Of Paper"},
    ErrorEntry{29, "Disk Write Error"},
    ErrorEntry{30, "Disk Read Error"},
    ErrorEntry{31, "General Failure"},
    ErrorEntry{32, "Sharing Violation"},
    ErrorEntry{33, "Lock Violation"},
    ErrorEntry{34, "Invalid Disk Change"},
    ErrorEntry{35, "File Control Block Gone"},
    ErrorEntry{36, "Sharing Buffer Exceeded"},
    // Network errors.
    ErrorEntry{50, "Unsupported Network Request"},
    ErrorEntry{51, "Remote Machine Not Listening"},
    ErrorEntry{52, "Duplicate Network Name"},
    ErrorEntry{53, "Network Name NOT Found"},
    ErrorEntry{54, "Network BUSY"},
    ErrorEntry{55, "Device No Longer Exists On NETWORK"},
    ErrorEntry{56, "NetBIOS Command Limit Exceeded"},
    ErrorEntry{57, "Adapter Hardware ERROR"},
    ErrorEntry{58, "Incorrect Response From NETWORK"},
    ErrorEntry{59, "Unexpected NETWORK Error"},
    ErrorEntry{60, "Remote Adapter Incompatible"},
    ErrorEntry{61, "Print QUEUE FULL"},
    ErrorEntry{62, "No space For Print File"},
    ErrorEntry{63, "Print File Cancelled"},
    ErrorEntry{64, "Network Name Deleted"},
    ErrorEntry{65, "Network Access Denied"},
    ErrorEntry{66, "Incorrect Network Device Type"},
    ErrorEntry{67, "Network Name Not Found"},
    ErrorEntry{68, "Network Name Limit Exceeded"},
    ErrorEntry{69, "NetBIOS session limit exceeded"},
    ErrorEntry{70, "Filer Sharing temporarily paused"},
    ErrorEntry{71, "Network Request Not Accepted"},
    ErrorEntry{72, "Print or Disk File Paused"},
    // Further DOS errors.
    ErrorEntry{80, "File Already Exists"},
    ErrorEntry{82, "Cannot Make Directory"},
    ErrorEntry{83, "Fail On Critical Error"},
    ErrorEntry{84, "Too Many Redirections"},
    ErrorEntry{85, "Duplicate Redirection"},
    ErrorEntry{86, "Invalid Password"},
    ErrorEntry{87, "Invalid Parameter"},
    ErrorEntry{88, "Network Device Fault"},
    ErrorEntry{89, "Function Not Supported By NETWORK"},
    ErrorEntry{90, "Required Component NOT Installed"},
    ErrorEntry{94, "EMS Memory Swap Error"},
    ErrorEntry{98, "Disk Full"},
    // I/O errors of the run-time library.
    ErrorEntry{100, "Disk read error"},
    ErrorEntry{101, "Disk write error"},
    ErrorEntry{102, "File not assigned"},
    ErrorEntry{103, "File not open"},
    ErrorEntry{104, "File not open for input"},
    ErrorEntry{105, "File not open for output"},
    ErrorEntry{106, "Invalid numeric format"},
    // Critical (device) errors.
    ErrorEntry{150, "Disk is write_protected"},
    ErrorEntry{151, "Unknown unit"},
    ErrorEntry{152, "Drive not ready"},
    ErrorEntry{153, "Unknown command"},
    ErrorEntry{154, "CRC error in data"},
    ErrorEntry{155, "Bad drive request structure length"},
    ErrorEntry{156, "Disk seek error"},
    ErrorEntry{157, "Unknown media type"},
    ErrorEntry{158, "Sector not found"},
    ErrorEntry{159, "Printer out of paper"},
    ErrorEntry{160, "Device write fault"},
    ErrorEntry{161, "Device read fault"},
    ErrorEntry{162, "Hardware Failure"},
    ErrorEntry{163, "Sharing Confilct"},
    // Fatal run-time errors.
    ErrorEntry{200, "Division by zero"},
    ErrorEntry{201, "Range check error"},
    ErrorEntry{202, "Stack overflow error"},
    ErrorEntry{203, "Heap overflow error"},
    ErrorEntry{204, "Invalid pointer operation"},
    ErrorEntry{205, "Floating point overflow"},
    ErrorEntry{206, "Floating point underflow"},
    ErrorEntry{207, "Invalid floating point operation "},
    // Others.
    ErrorEntry{390, "Serial Port TIMEOUT"},
    ErrorEntry{399, "Serial Port NOT Responding"},
    ErrorEntry{1008, "EMS Memory Swap Error"},
};

constexpr uint8_t kLightShade = 0xB0;
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;
constexpr char kCr = 13;

}  // namespace

std::string ErrorText(uint16_t code) {
  auto it = std::lower_bound(kErrorTexts.begin(), kErrorTexts.end(), code,
                             [](const ErrorEntry& e, uint16_t c) { return e.code < c; });
  if (it == kErrorTexts.end() || it->code != code) return "Unknown Error!";
  return it->text;
}

void ShowRunTimeErrorReport(uint16_t code, uint16_t segment, uint16_t offset,
                            const std::string& file) {
  ui::FillScreen(kLightShade, kLightGrey, kBlack);
  const std::string cr(1, kCr);
  std::vector<std::string> pieces = {
      "A run-time error has occurred.  Please write down the ",
      std::string("following information and call Velquist at ") + ui::kMakerTelephone + ".",
      cr + cr,
      "Address = " + std::to_string(segment) + ":" + std::to_string(offset) + cr,
      "Code = " + std::to_string(code) + cr + cr,
      "Message = " + ErrorText(code) + cr + cr,
  };
  if (!file.empty()) pieces.push_back("File = " + file + cr + cr);
  ui::ReportBox(" Error! ", pieces, ui::Alignment::kLeft);
  ui::ResetScreen();
}

}  // namespace shell
