// Code page 437 <-> Unicode, and the toolkit's upper-casing.
#include "platform/cp437.h"

#include <array>

namespace platform {
namespace {

// Unicode for each code page 437 byte, the way a PC text screen draws it.
constexpr std::array<char32_t, 256> kToUnicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Upper-case forms of 128-165 (code page 437 built-in values; unlisted characters stay).
constexpr std::array<uint8_t, 38> kUpperHigh = {
    128, 154, 69,  65,  142, 65,  143, 128, 69,  69,  69,  73,  73,  73,  // 128-141
    142, 143, 144, 146, 146, 79,  153, 79,  85,  85,  89,  153, 154, 155,  // 142-155
    156, 157, 158, 159, 65,  73,  79,  85,  165, 165,                       // 156-165
};

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t c) { return kToUnicode[c]; }

bool UnicodeToCp437(char32_t cp, uint8_t* out) {
  if (cp < 0x80) {
    *out = static_cast<uint8_t>(cp);
    return true;
  }
  for (int i = 0x80; i < 256; ++i) {
    if (kToUnicode[i] == cp) {
      *out = static_cast<uint8_t>(i);
      return true;
    }
  }
  return false;
}

std::string Cp437ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      AppendUtf8(kToUnicode[c], &out);
    }
  }
  return out;
}

namespace {

// The code point of the UTF-8 sequence at utf8[i] and its length in bytes; false when malformed.
bool DecodeUtf8(const std::string& utf8, size_t i, char32_t* cp, size_t* len) {
  unsigned char c = utf8[i];
  if (c < 0x80) {
    *cp = c;
    *len = 1;
  } else if ((c & 0xE0) == 0xC0) {
    *cp = c & 0x1F;
    *len = 2;
  } else if ((c & 0xF0) == 0xE0) {
    *cp = c & 0x0F;
    *len = 3;
  } else if ((c & 0xF8) == 0xF0) {
    *cp = c & 0x07;
    *len = 4;
  } else {
    return false;
  }
  if (i + *len > utf8.size()) return false;
  for (size_t k = 1; k < *len; ++k) {
    unsigned char cc = utf8[i + k];
    if ((cc & 0xC0) != 0x80) return false;
    *cp = (*cp << 6) | (cc & 0x3F);
  }
  return true;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The host byte kept at path[i] (a mark and two hex digits), or -1 when there is none.
int KeptByteAt(const std::string& path, size_t i) {
  if (path[i] != kHostByteMark || i + 2 >= path.size()) return -1;
  int high = HexValue(path[i + 1]);
  int low = HexValue(path[i + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

bool Utf8ToCp437(const std::string& utf8, std::string* out) {
  std::string result;
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp;
    size_t len;
    if (!DecodeUtf8(utf8, i, &cp, &len)) return false;
    uint8_t b;
    if (!UnicodeToCp437(cp, &b)) return false;
    result.push_back(static_cast<char>(b));
    i += len;
  }
  *out = std::move(result);
  return true;
}

std::string HostPathToCp437(const std::string& host) {
  std::string out;
  size_t i = 0;
  while (i < host.size()) {
    char32_t cp;
    size_t len = 1;
    uint8_t b;
    if (DecodeUtf8(host, i, &cp, &len) && UnicodeToCp437(cp, &b) && b >= 0x20) {
      out.push_back(static_cast<char>(b));
    } else {
      for (size_t k = 0; k < len; ++k) {
        auto byte = static_cast<unsigned char>(host[i + k]);
        out += {kHostByteMark, kHexDigits[byte >> 4], kHexDigits[byte & 15]};
      }
    }
    i += len;
  }
  return out;
}

std::string Cp437PathToHost(const std::string& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (int byte = KeptByteAt(path, i); byte >= 0) {
      out.push_back(static_cast<char>(byte));
      i += 2;
    } else {
      out += Cp437ToUtf8(path.substr(i, 1));
    }
  }
  return out;
}

bool HasHostBytes(const std::string& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    if (KeptByteAt(path, i) >= 0) return true;
  }
  return false;
}

std::string PathForDisplay(const std::string& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (int byte = KeptByteAt(path, i); byte >= 0) {
      // One "?" for each character: its first byte, never its continuation bytes.
      if ((byte & 0xC0) != 0x80) out.push_back('?');
      i += 2;
    } else {
      out.push_back(path[i]);
    }
  }
  return out;
}

std::string ShowControlCharacters(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      out.push_back('^');
      out.push_back(static_cast<char>(c ^ 0x40));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

uint8_t UpCaseChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  if (c >= 128 && c <= 165) return kUpperHigh[c - 128];
  return c;
}

std::string UpCase(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(UpCaseChar(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace platform
