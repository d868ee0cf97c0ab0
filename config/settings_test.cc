// Reading, interpreting and writing the settings file's text.
#include "config/settings.h"

#include <gtest/gtest.h>

#include "config/test_support.h"

#include <random>
#include <string>
#include <vector>

namespace config {
namespace {

constexpr char kHome[] = "/home/op/";

Settings Defaults() {
  Settings settings;
  SetDefaultSettings(kHome, &settings);
  return settings;
}

Settings Read(const std::vector<std::string>& lines) {
  Settings settings = Defaults();
  for (const std::string& line : lines) ApplySettingsLine(line, &settings);
  return settings;
}

TEST(SettingsTest, DefaultsAreTheBuiltInValues) {
  const Settings s = Defaults();
  EXPECT_TRUE(s.BeepWhenDone);
  EXPECT_TRUE(s.DefaultCompression);
  EXPECT_EQ(s.DefaultDiskSize, kFloppy144);
  EXPECT_EQ(s.DefaultDrive, 'A');
  EXPECT_EQ(s.DefaultPath, kHome);
  EXPECT_EQ(s.NetworkType, kNoNet);
  EXPECT_EQ(s.RefreshDelay, 5);
  EXPECT_EQ(s.ExplodeDelay, 3);
  EXPECT_TRUE(s.UseSaveMode);
}

TEST(SettingsTest, ParseWordValueCases) {
  const struct {
    const char* text;
    uint16_t expected;
  } kCases[] = {
      {"5", 5},         {"0", 0},          {"  42  ", 42},     {"+7", 7},
      {"1EH", 30},      {"0X1E", 30},      {"$1E", 30},        {"$1e", 30},
      {"12X", 3},       {"ABC", 1},        {"-1", 65535},      {"70000", 4464},
      {"65536", 0},     {"2147483647", 65535},                 {"-2147483648", 0},
      {"2147483648", 10},                  {"$FFFFFFFF", 65535},
      {"$123456789", 10},                  {"H", 1},           {"0X", 2},
      {"$", 2},         {"-", 2},          {"1GH", 3},         {"0X1G", 3},
      {"1 2", 2},       {"", 1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseWordValue(c.text), c.expected) << "text \"" << c.text << "\"";
  }
}

TEST(SettingsTest, LineCases) {
  const std::string long_path = "DefaultPath=" + std::string(243, 'p') + std::string(45, 'q');
  const struct {
    const char* name;
    std::vector<std::string> lines;
    void (*check)(const Settings&);
  } kCases[] = {
      {"no turns the signal on", {"BeepWhenDone=no"},
       [](const Settings& s) { EXPECT_TRUE(s.BeepWhenDone); }},
      {"FALSE turns it off, any case", {"BeepWhenDone=false"},
       [](const Settings& s) { EXPECT_FALSE(s.BeepWhenDone); }},
      {"blank after = keeps it on", {"BeepWhenDone= FALSE"},
       [](const Settings& s) { EXPECT_TRUE(s.BeepWhenDone); }},
      {"empty flag value is true", {"UseSaveMode=FALSE", "UseSaveMode="},
       [](const Settings& s) { EXPECT_TRUE(s.UseSaveMode); }},
      {"compression off", {"DefaultCompression=FALSE"},
       [](const Settings& s) { EXPECT_FALSE(s.DefaultCompression); }},
      {"lower-case key is ignored", {"beepwhendone=FALSE"},
       [](const Settings& s) { EXPECT_TRUE(s.BeepWhenDone); }},
      {"blank before = is ignored", {"BeepWhenDone =FALSE"},
       [](const Settings& s) { EXPECT_TRUE(s.BeepWhenDone); }},
      {"tabs and blanks around", {" \t DefaultDrive=b \t "},
       [](const Settings& s) { EXPECT_EQ(s.DefaultDrive, 'B'); }},
      {"blank right after = gives a blank drive", {"DefaultDrive= b"},
       [](const Settings& s) { EXPECT_EQ(s.DefaultDrive, ' '); }},
      {"empty drive keeps the default", {"DefaultDrive="},
       [](const Settings& s) { EXPECT_EQ(s.DefaultDrive, 'A'); }},
      {"two drive lines: the later wins", {"DefaultDrive=B", "DefaultDrive=C"},
       [](const Settings& s) { EXPECT_EQ(s.DefaultDrive, 'C'); }},
      {"floppy720 in lower case", {"DefaultDiskSize=floppy720"},
       [](const Settings& s) { EXPECT_EQ(s.DefaultDiskSize, kFloppy720); }},
      {"Floppy12 and Floppy360", {"DefaultDiskSize=Floppy12"},
       [](const Settings& s) { EXPECT_EQ(s.DefaultDiskSize, kFloppy12); }},
      {"Floppy360", {"DefaultDiskSize=FLOPPY360"},
       [](const Settings& s) { EXPECT_EQ(s.DefaultDiskSize, kFloppy360); }},
      {"1.2M gives class 3", {"DefaultDiskSize=Floppy360", "DefaultDiskSize=1.2M"},
       [](const Settings& s) { EXPECT_EQ(s.DefaultDiskSize, kFloppy144); }},
      {"novell in lower case", {"NetworkType=novell"},
       [](const Settings& s) { EXPECT_EQ(s.NetworkType, kNovell); }},
      {"msnet", {"NetworkType=MsNet"},
       [](const Settings& s) { EXPECT_EQ(s.NetworkType, kMsNet); }},
      {"unknown network type gives NONET", {"NetworkType=MSNET", "NetworkType=LANTASTIC"},
       [](const Settings& s) { EXPECT_EQ(s.NetworkType, kNoNet); }},
      {"RefreshDelay 0 becomes 1", {"RefreshDelay=0"},
       [](const Settings& s) { EXPECT_EQ(s.RefreshDelay, 1); }},
      {"RefreshDelay $10000 (low word 0) becomes 1", {"RefreshDelay=$10000"},
       [](const Settings& s) { EXPECT_EQ(s.RefreshDelay, 1); }},
      {"empty RefreshDelay keeps 5", {"RefreshDelay="},
       [](const Settings& s) { EXPECT_EQ(s.RefreshDelay, 5); }},
      {"RefreshDelay 1EH", {"RefreshDelay=1EH"},
       [](const Settings& s) { EXPECT_EQ(s.RefreshDelay, 30); }},
      {"RefreshDelay 0x1e in lower case", {"RefreshDelay=0x1e"},
       [](const Settings& s) { EXPECT_EQ(s.RefreshDelay, 30); }},
      {"RefreshDelay $1E", {"RefreshDelay=$1E"},
       [](const Settings& s) { EXPECT_EQ(s.RefreshDelay, 30); }},
      {"RefreshDelay 12X", {"RefreshDelay=12X"},
       [](const Settings& s) { EXPECT_EQ(s.RefreshDelay, 3); }},
      {"RefreshDelay ABC", {"RefreshDelay=ABC"},
       [](const Settings& s) { EXPECT_EQ(s.RefreshDelay, 1); }},
      {"RefreshDelay 20000", {"RefreshDelay=20000"},
       [](const Settings& s) { EXPECT_EQ(s.RefreshDelay, 20000); }},
      {"ExplodeDelay -1", {"ExplodeDelay=-1"},
       [](const Settings& s) { EXPECT_EQ(s.ExplodeDelay, 65535); }},
      {"ExplodeDelay 70000", {"ExplodeDelay=70000"},
       [](const Settings& s) { EXPECT_EQ(s.ExplodeDelay, 4464); }},
      {"ExplodeDelay 0 stays 0", {"ExplodeDelay=0"},
       [](const Settings& s) { EXPECT_EQ(s.ExplodeDelay, 0); }},
      {"empty ExplodeDelay keeps 3", {"ExplodeDelay="},
       [](const Settings& s) { EXPECT_EQ(s.ExplodeDelay, 3); }},
      {"DefaultPath upper-cased, code page 437 letters too",
       {"DefaultPath=/images/k\x84" "se/ma\xa4" "na/"},
       [](const Settings& s) { EXPECT_EQ(s.DefaultPath, "/IMAGES/K\x8e" "SE/MA\xa5" "NA/"); }},
      {"empty DefaultPath keeps the home directory", {"DefaultPath="},
       [](const Settings& s) { EXPECT_EQ(s.DefaultPath, kHome); }},
      {"sections, comments and the version line are ignored",
       {"[OPTIONS]", "; DefaultDrive=B", "INIVersion=1.01", "", "DefaultDrive"},
       [](const Settings& s) { EXPECT_EQ(s, Defaults()); }},
      {"a CR left on the line is trimmed", {"DefaultDrive=B\r"},
       [](const Settings& s) { EXPECT_EQ(s.DefaultDrive, 'B'); }},
      {"only the first 255 characters of a line count", {long_path},
       [](const Settings& s) {
         EXPECT_EQ(s.DefaultPath, std::string(243, 'P'));
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    c.check(Read(c.lines));
  }
}

TEST(SettingsTest, LongLineCutBeforeTrimming) {
  // The 255th character is a blank, so the cut line ends in blanks that are then trimmed away.
  const std::string line = "DefaultPath=" + std::string(240, 'x') + "   " + std::string(50, 'y');
  Settings s = Defaults();
  ApplySettingsLine(line, &s);
  EXPECT_EQ(s.DefaultPath, std::string(240, 'X'));
}

TEST(SettingsTest, SplitTextLinesCases) {
  const struct {
    std::string text;
    std::vector<std::string> expected;
  } kCases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB", {"A", "B"}},
      {"A\rB\r\n\r\nC", {"A", "B", "", "C"}},
      {"A\r\nB\r\n\x1a" "C\r\n", {"A", "B"}},
      {"", {}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> lines;
    SplitTextLines(c.text, &lines);
    EXPECT_EQ(lines, c.expected) << "text of " << c.text.size() << " bytes";
  }
}

TEST(SettingsTest, FindIniVersion) {
  EXPECT_EQ(FindIniVersion({"INIVersion=1.01", "[OPTIONS]"}), "1.01");
  EXPECT_EQ(FindIniVersion({"  INIVersion=1.01a  "}), "1.01a");
  EXPECT_EQ(FindIniVersion({"[OPTIONS]", "IniVersion=1.01", "DefaultDrive=B"}), "");
  EXPECT_EQ(FindIniVersion({"INIVersion=", "INIVersion=1.00"}), "");
  EXPECT_EQ(FindIniVersion({"INIVersion=abc"}), "abc");
}

TEST(SettingsTest, FormatDefaultsIsTheTwelveCanonicalLines) {
  EXPECT_EQ(FormatSettings(Defaults(), "1.14"),
            "INIVersion=1.14\r\n"
            "\r\n"
            "[OPTIONS]\r\n"
            "UseSaveMode=TRUE\r\n"
            "NetworkType=NONET\r\n"
            "RefreshDelay=5\r\n"
            "ExplodeDelay=3\r\n"
            "BeepWhenDone=TRUE\r\n"
            "DefaultCompression=TRUE\r\n"
            "DefaultDiskSize=Floppy144\r\n"
            "DefaultDrive=A\r\n"
            "DefaultPath=/home/op/\r\n");
}

TEST(SettingsTest, FormatWritesEveryValueForm) {
  Settings s = Defaults();
  s.UseSaveMode = false;
  s.BeepWhenDone = false;
  s.DefaultCompression = false;
  s.ExplodeDelay = 65535;
  s.RefreshDelay = 20000;
  s.DefaultDrive = 'D';
  s.DefaultPath = "/IMAGES/";
  const struct {
    uint8_t network, disk;
    const char* network_line;
    const char* disk_line;
  } kCases[] = {
      {0, 0, "NetworkType=NONET", "DefaultDiskSize=Floppy360"},
      {1, 1, "NetworkType=NOVELL", "DefaultDiskSize=Floppy720"},
      {2, 2, "NetworkType=MSNET", "DefaultDiskSize=Floppy12"},
      {3, 3, "NetworkType=NONET", "DefaultDiskSize=Floppy144"},
      {200, 4, "NetworkType=NONET", "DefaultDiskSize=Floppy144"},
  };
  for (const auto& c : kCases) {
    s.NetworkType = c.network;
    s.DefaultDiskSize = c.disk;
    EXPECT_EQ(FormatSettings(s, "1.14"),
              std::string("INIVersion=1.14\r\n\r\n[OPTIONS]\r\nUseSaveMode=FALSE\r\n") +
                  c.network_line + "\r\nRefreshDelay=20000\r\nExplodeDelay=65535\r\n" +
                  "BeepWhenDone=FALSE\r\nDefaultCompression=FALSE\r\n" + c.disk_line +
                  "\r\nDefaultDrive=D\r\nDefaultPath=/IMAGES/\r\n")
        << "network " << int{c.network} << " disk " << int{c.disk};
  }
}

TEST(SettingsTest, CanonicalTextReadsBackToTheSameSettings) {
  Settings s = Defaults();
  s.UseSaveMode = false;
  s.NetworkType = kMsNet;
  s.RefreshDelay = 9999;
  s.ExplodeDelay = 0;
  s.BeepWhenDone = false;
  s.DefaultCompression = false;
  s.DefaultDiskSize = kFloppy12;
  s.DefaultDrive = 'B';
  s.DefaultPath = "/DATA/IMAGES/";
  std::vector<std::string> lines;
  SplitTextLines(FormatSettings(s, "1.14"), &lines);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(Read(lines), s);
  EXPECT_EQ(FindIniVersion(lines), "1.14");
}

TEST(SettingsTest, CanonicalTextIsAFixedPointForAnySettings) {
  // Whatever the record holds (short of an empty path or a drive character the reader trims away,
  // which fall back to the defaults), reading the written text back and writing it again gives the
  // same text: the file settles in its one form after one save.
  std::mt19937 random(1234);
  auto byte = [&random] { return static_cast<uint8_t>(random() & 0xFF); };
  for (int i = 0; i < 2000; ++i) {
    Settings s;
    s.BeepWhenDone = random() & 1;
    s.DefaultCompression = random() & 1;
    s.UseSaveMode = random() & 1;
    s.DefaultDiskSize = byte();
    s.NetworkType = byte();
    s.DefaultDrive = static_cast<char>(33 + random() % 223);
    s.RefreshDelay = static_cast<uint16_t>(random());
    s.ExplodeDelay = static_cast<uint16_t>(random());
    s.DefaultPath.clear();
    for (size_t n = 1 + random() % 60; n > 0; --n) s.DefaultPath += static_cast<char>(33 + random() % 223);
    const std::string text = FormatSettings(s, "1.14");
    std::vector<std::string> lines;
    SplitTextLines(text, &lines);
    Settings back = Defaults();
    for (const std::string& line : lines) ApplySettingsLine(line, &back);
    std::string again = FormatSettings(back, "1.14");
    SplitTextLines(again, &lines);
    Settings third = Defaults();
    for (const std::string& line : lines) ApplySettingsLine(line, &third);
    ASSERT_EQ(FormatSettings(third, "1.14"), again) << "case " << i;
    // The numbers survive exactly, except a refresh delay of 0, which reads as 1.
    ASSERT_EQ(back.ExplodeDelay, s.ExplodeDelay);
    ASSERT_EQ(back.RefreshDelay, s.RefreshDelay == 0 ? 1 : s.RefreshDelay);
    ASSERT_EQ(back.DefaultDiskSize, s.DefaultDiskSize <= kFloppy144 ? s.DefaultDiskSize : kFloppy144);
    ASSERT_EQ(back.NetworkType, s.NetworkType <= kMsNet ? s.NetworkType : kNoNet);
  }
}

}  // namespace
}  // namespace config
