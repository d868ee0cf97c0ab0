// The settings record's defaults, the line reader of the settings file and its canonical text.
#include "config/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace config {
namespace {

constexpr char kVersionKey[] = "INIVersion=";
constexpr char kCtrlZ = 26;

// The line as the reader considers it: its first 255 characters without leading and trailing
// characters of code 32 or less.
std::string CutAndTrim(const std::string& line) {
  std::string cut = line.substr(0, kMaxLineLength);
  size_t begin = 0;
  while (begin < cut.size() && static_cast<uint8_t>(cut[begin]) <= 32) ++begin;
  size_t end = cut.size();
  while (end > begin && static_cast<uint8_t>(cut[end - 1]) <= 32) --end;
  return cut.substr(begin, end - begin);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads text as a signed 32-bit number; on failure *bad_position is the 1-based position of the
// first character that cannot belong to it.
std::optional<int32_t> ReadLongInt(const std::string& text, size_t* bad_position) {
  size_t pos = 0;
  if (!text.empty() && text[0] == '$') {
    pos = 1;
    uint64_t value = 0;
    if (pos == text.size()) {
      *bad_position = pos + 1;
      return std::nullopt;
    }
    for (; pos < text.size(); ++pos) {
      const int digit = HexDigit(text[pos]);
      if (digit < 0 || value > 0x0FFFFFFFu) {
        *bad_position = pos + 1;
        return std::nullopt;
      }
      value = value * 16 + static_cast<uint64_t>(digit);
    }
    // Eight hexadecimal digits fill all 32 bits, the sign bit included ("$FFFFFFFF" is -1).
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size()) {
    *bad_position = pos + 1;
    return std::nullopt;
  }
  const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
  int64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') {
      *bad_position = pos + 1;
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
    if (value > limit) {
      *bad_position = pos + 1;
      return std::nullopt;
    }
  }
  return static_cast<int32_t>(negative ? -value : value);
}

bool ReadFlag(const std::string& value) { return value != "FALSE"; }

uint8_t ReadDiskSize(const std::string& value) {
  if (value == "FLOPPY144") return kFloppy144;
  if (value == "FLOPPY12") return kFloppy12;
  if (value == "FLOPPY720") return kFloppy720;
  if (value == "FLOPPY360") return kFloppy360;
  return kFloppy144;
}

uint8_t ReadNetworkType(const std::string& value) {
  if (value == "NOVELL") return kNovell;
  if (value == "MSNET") return kMsNet;
  return kNoNet;
}

const char* FlagText(bool flag) { return flag ? "TRUE" : "FALSE"; }

const char* NetworkTypeText(uint8_t type) {
  switch (type) {
    case kNovell: return "NOVELL";
    case kMsNet: return "MSNET";
    default: return "NONET";
  }
}

const char* DiskSizeText(uint8_t size) {
  switch (size) {
    case kFloppy360: return "Floppy360";
    case kFloppy720: return "Floppy720";
    case kFloppy12: return "Floppy12";
    default: return "Floppy144";
  }
}

}  // namespace

void SetDefaultSettings(const std::string& home_directory, Settings* settings) {
  *settings = Settings{};
  settings->DefaultPath = home_directory.substr(0, kMaxLineLength);
}

uint16_t ParseWordValue(const std::string& text) {
  size_t begin = 0;
  while (begin < text.size() && text[begin] == ' ') ++begin;
  size_t end = text.size();
  while (end > begin && text[end - 1] == ' ') --end;
  std::string value = text.substr(begin, end - begin);

  if (value.size() > 1 && value.back() == 'H') {
    value = "$" + value.substr(0, value.size() - 1);
  } else if (value.size() > 2 && StartsWith(value, "0X")) {
    value = "$" + value.substr(2);
  }
  size_t bad_position = 0;
  const std::optional<int32_t> number = ReadLongInt(value, &bad_position);
  if (!number) return static_cast<uint16_t>(bad_position);
  return static_cast<uint16_t>(static_cast<uint32_t>(*number) & 0xFFFFu);
}

void ApplySettingsLine(const std::string& line, Settings* settings) {
  const std::string text = CutAndTrim(line);
  // The keys in the order they are tried.
  enum class Key {
    kBeepWhenDone, kDefaultCompression, kDefaultDiskSize, kDefaultDrive, kDefaultPath,
    kExplodeDelay, kNetworkType, kRefreshDelay, kUseSaveMode
  };
  static constexpr struct {
    const char* text;
    Key key;
  } kKeys[] = {
      {"BeepWhenDone=", Key::kBeepWhenDone},   {"DefaultCompression=", Key::kDefaultCompression},
      {"DefaultDiskSize=", Key::kDefaultDiskSize}, {"DefaultDrive=", Key::kDefaultDrive},
      {"DefaultPath=", Key::kDefaultPath},     {"ExplodeDelay=", Key::kExplodeDelay},
      {"NetworkType=", Key::kNetworkType},     {"RefreshDelay=", Key::kRefreshDelay},
      {"UseSaveMode=", Key::kUseSaveMode},
  };
  for (const auto& entry : kKeys) {
    const std::string key = entry.text;
    if (!StartsWith(text, key)) continue;
    const std::string value = platform::UpCase(text.substr(key.size()));
    switch (entry.key) {
      case Key::kBeepWhenDone: settings->BeepWhenDone = ReadFlag(value); break;
      case Key::kDefaultCompression: settings->DefaultCompression = ReadFlag(value); break;
      case Key::kUseSaveMode: settings->UseSaveMode = ReadFlag(value); break;
      case Key::kDefaultDiskSize: settings->DefaultDiskSize = ReadDiskSize(value); break;
      case Key::kNetworkType: settings->NetworkType = ReadNetworkType(value); break;
      case Key::kDefaultDrive:
        if (!value.empty()) settings->DefaultDrive = value[0];
        break;
      case Key::kDefaultPath:
        if (!value.empty()) settings->DefaultPath = value;
        break;
      case Key::kExplodeDelay:
        if (!value.empty()) settings->ExplodeDelay = ParseWordValue(value);
        break;
      case Key::kRefreshDelay:
        if (!value.empty()) {
          const uint16_t delay = ParseWordValue(value);
          settings->RefreshDelay = delay == 0 ? 1 : delay;
        }
        break;
    }
    return;
  }
}

void SplitTextLines(const std::string& text, std::vector<std::string>* lines) {
  lines->clear();
  std::string current;
  bool pending = false;  // characters seen since the last line end
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kCtrlZ) break;
    if (c == '\r' || c == '\n') {
      lines->push_back(current);
      current.clear();
      pending = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    current += c;
    pending = true;
  }
  if (pending) lines->push_back(current);
}

std::string FindIniVersion(const std::vector<std::string>& lines) {
  const std::string key = kVersionKey;
  for (const std::string& line : lines) {
    const std::string text = CutAndTrim(line);
    if (StartsWith(text, key)) return text.substr(key.size());
  }
  return "";
}

std::string FormatSettings(const Settings& settings, const std::string& version_number) {
  std::string text;
  auto line = [&text](const std::string& content) { text += content + "\r\n"; };
  line(kVersionKey + version_number);
  line("");
  line("[OPTIONS]");
  line(std::string("UseSaveMode=") + FlagText(settings.UseSaveMode));
  line(std::string("NetworkType=") + NetworkTypeText(settings.NetworkType));
  line("RefreshDelay=" + std::to_string(settings.RefreshDelay));
  line("ExplodeDelay=" + std::to_string(settings.ExplodeDelay));
  line(std::string("BeepWhenDone=") + FlagText(settings.BeepWhenDone));
  line(std::string("DefaultCompression=") + FlagText(settings.DefaultCompression));
  line(std::string("DefaultDiskSize=") + DiskSizeText(settings.DefaultDiskSize));
  line(std::string("DefaultDrive=") + settings.DefaultDrive);
  line("DefaultPath=" + settings.DefaultPath);
  return text;
}

}  // namespace config
