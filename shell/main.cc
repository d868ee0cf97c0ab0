// tarvolin: the diskette imaging program.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/env.h"
#include "platform/termination.h"
#include "shell/tarvolin_app.h"
#include "platform/version.h"
#include "ui/term/ncurses_terminal.h"

namespace {

void PrintUsage() {
  std::printf(
      "Usage: tarvolin [--help] [--version]\n"
      "\n"
      "Copies whole diskettes into image files and back, formats diskettes and keeps a catalog\n"
      "of the images. It runs full-screen in a terminal of at least 80 x 25 characters.\n"
      "\n"
      "Environment:\n"
      "  TARVOLIN               the home directory (default: the current directory)\n"
      "  TARVOLIN_DRIVE_A       drive A: a floppy device (/dev/fd0, /dev/sdX) or a virtual\n"
      "                         diskette file (default: DRIVEA.IMG in the home directory)\n"
      "  TARVOLIN_DRIVE_B       drive B: likewise (default: the same drive as A:)\n"
      "  TARVOLIN_DRIVE_A_TYPE  drive type: 360K, 720K, 1.2M or 1.44M (default: what the\n"
      "                         device reports; 1.44M for a virtual diskette)\n"
      "  TARVOLIN_DRIVE_B_TYPE  likewise for B:\n"
      "  TARVOLIN_DRIVE_A_DELAY milliseconds per track for a virtual diskette (also _B_)\n"
      "  TARVOLIN_AUTOEXEC      the start-up batch file whose SET TARVOLA= line the Upgrade\n"
      "                         Program removes (AUTOEXEC.BAT of a DOS emulator's C:, say);\n"
      "                         unset: there is none\n"
      "\n"
      "Files in the home directory:\n"
      "  TARVOLIN.INI           settings\n"
      "  TARVOLIN.HLP           help text\n"
      "  TARVOLIN.DAT, .IX, .DIA the image catalog\n"
      "  tarvzip                the companion compressor (also looked for beside tarvolin)\n");
}

// A crash signal gives the terminal back before the process dies.
void OnCrash(int sig) {
  ui::NcursesTerminal::RestoreAtExit();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--version" || arg == "-V") {
      std::printf("tarvolin %s\n", platform::kVersionNumber);
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      PrintUsage();
      return 0;
    }
    std::fprintf(stderr, "tarvolin: unknown option '%s' (try --help)\n", arg.c_str());
    return 2;
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, OnCrash);
  platform::InstallTerminationHandlers();
  std::string problem;
  if (!ui::NcursesTerminal::Usable(&problem)) {
    std::fprintf(stderr,
                 "tarvolin: %s.\nTarvolin needs a full-screen terminal of at least 80 x 25 "
                 "characters (for example TERM=xterm).\n",
                 problem.c_str());
    return 1;
  }
  ui::NcursesTerminal terminal;
  return shell::RunTarvolin(platform::Env::Default(), &terminal);
}
