#include "shell/error_text.h"

#include <gtest/gtest.h>

#include "platform/fault_env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace shell {
namespace {

using ui::Cell;
using ui::HeadlessTerminal;
using ui::InitToolkit;
using ui::kKeyEnter;
using ui::Screen;
using ui::Tk;

TEST(ErrorTextTest, Table) {
  const struct {
    uint16_t code;
    const char* text;
  } cases[] = {
      {0, "Unknown Error!"},
      {1, "Invalid DOS Function Number"},
      {2, "File not found "},
      {6, "Invalid file handle "},
      {14, "Unknown Unit"},
      {20, "Unknown Unit"},
      {36, "Sharing Buffer Exceeded"},
      {37, "Unknown Error!"},
      {50, "Unsupported Network Request"},
      {72, "Print or Disk File Paused"},
      {81, "Unknown Error!"},
      {94, "EMS Memory Swap Error"},
      {98, "Disk Full"},
      {106, "Invalid numeric format"},
      {150, "Disk is write_protected"},
      {163, "Sharing Confilct"},
      {203, "Heap overflow error"},
      {207, "Invalid floating point operation "},
      {216, "Unknown Error!"},
      {399, "Serial Port NOT Responding"},
      {1008, "EMS Memory Swap Error"},
      {65535, "Unknown Error!"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorText(c.code), c.text) << c.code;
}

TEST(ErrorTextTest, RunTimeErrorReport) {
  HeadlessTerminal term;
  platform::FaultEnv env(platform::Env::Default());
  InitToolkit(&term, &env);
  // Eight lines, the longest 63: interior columns 7-73, rows 7-18; text from column 9.
  term.OnIdle([&term] {
    Screen& s = Tk().screen;
    EXPECT_EQ(s.At(1, 1), (Cell{0xB0, 0x07}));
    EXPECT_EQ(s.At(25, 80), (Cell{0xB0, 0x07}));
    EXPECT_EQ(s.RowText(6).substr(35, 8), " Error! ");
    EXPECT_EQ(s.RowText(8).substr(8, 63),
              "A run-time error has occurred.  Please write down the following");
    EXPECT_EQ(s.RowText(9).substr(8, 50), "information and call Velquist at (218) 555-0147.  ");
    EXPECT_EQ(s.RowText(10).substr(6, 67), std::string(67, ' '));
    EXPECT_EQ(s.RowText(11).substr(8, 22), "Address = 4660:22136  ");
    EXPECT_EQ(s.RowText(12).substr(8, 12), "Code = 203  ");
    EXPECT_EQ(s.RowText(13).substr(6, 67), std::string(67, ' '));
    EXPECT_EQ(s.RowText(14).substr(8, 31), "Message = Heap overflow error  ");
    EXPECT_EQ(s.RowText(15).substr(6, 67), std::string(67, ' '));
    // One button on row L + 3 = 11 at column (67 - 9) div 2 + 1 = 30.
    EXPECT_EQ(s.RowText(17).substr(35, 8), "   Ok   ");
    term.PushKey(kKeyEnter);
  });
  ShowRunTimeErrorReport(203, 4660, 22136);
  EXPECT_EQ(Tk().screen.At(1, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(Tk().screen.RowText(11), std::string(80, ' '));
  ASSERT_EQ(Tk().box_log.size(), 1u);
  EXPECT_EQ(Tk().box_log[0].title, " Error! ");
  EXPECT_EQ(Tk().box_log[0].text,
            "A run-time error has occurred.  Please write down the following information and "
            "call Velquist at (218) 555-0147.\r\rAddress = 4660:22136\rCode = 203\r\r"
            "Message = Heap overflow error\r\r");
}

TEST(ErrorTextTest, RunTimeErrorReportNamesTheFile) {
  HeadlessTerminal term;
  platform::FaultEnv env(platform::Env::Default());
  InitToolkit(&term, &env);
  const std::string file = "/home/archive/shared/TARVOLIN.INI";
  term.OnIdle([&term, &file] {
    Screen& s = Tk().screen;
    int message_row = 0;
    int file_row = 0;
    for (int row = 1; row <= 25; ++row) {
      if (s.RowText(row).find("Message = File access denied") != std::string::npos) {
        message_row = row;
      }
      if (s.RowText(row).find("File = " + file) != std::string::npos) file_row = row;
    }
    EXPECT_NE(message_row, 0);
    EXPECT_EQ(file_row, message_row + 2);
    term.PushKey(kKeyEnter);
  });
  ShowRunTimeErrorReport(5, 1, 2, file);
  ASSERT_EQ(Tk().box_log.size(), 1u);
  const std::string& text = Tk().box_log[0].text;
  EXPECT_EQ(text.substr(text.find("Message = ")),
            "Message = File access denied \r\rFile = " + file + "\r\r");
}

}  // namespace
}  // namespace shell
