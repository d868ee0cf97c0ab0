// tarvzip: the companion compressor. "tarvzip -Z archive image" compresses an image file into a
// new ZIP archive, "tarvzip -U archive" extracts an archive into its own directory; the exit
// status (0 or 1) tells the caller the outcome.
//
// With a terminal on standard output it shows the progress display and message boxes; without one
// (a pipe, a script) it draws nothing and writes each message as a line on standard error.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "compressor/screen_reporter.h"
#include "compressor/stream_reporter.h"
#include "compressor/tarvzip.h"
#include "platform/cp437.h"
#include "platform/env.h"
#include "platform/termination.h"
#include "ui/term/ncurses_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace {

// A crash signal gives the terminal back before the process dies.
void OnCrash(int sig) {
  ui::NcursesTerminal::RestoreAtExit();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
  platform::Env* env = platform::Env::Default();
  // Command-line paths arrive as host bytes; the program works in code page 437, keeping the
  // bytes of characters that have no form there, so every path reaches the file it names.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(platform::HostPathToCp437(argv[i]));

  // SIGTERM, SIGHUP, SIGINT and SIGQUIT stop the operation as Escape does: the archive or image
  // being made is removed and the files it would have replaced stay as they were.
  platform::InstallTerminationHandlers();
  // A terminal that cannot show the screen (TERM=dumb, an unknown type) gets the lines a script
  // gets.
  std::string problem;
  if (!env->StandardOutputIsTerminal() || !ui::NcursesTerminal::Usable(&problem)) {
    compressor::StreamReporter reporter(&std::cerr,
                                        [] { return platform::TerminationRequested() != 0; });
    return compressor::RunTarvzip(env, &reporter, args);
  }

  // A command line that names no operation ends before the screen is touched.
  if (!compressor::IsOperation(args)) return 1;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, OnCrash);
  ui::NcursesTerminal terminal;
  ui::InitToolkit(&terminal, env);
  try {
    compressor::ScreenReporter reporter;
    return compressor::RunTarvzip(env, &reporter, args);
  } catch (const ui::ProgramExit& exit) {
    return exit.status;
  } catch (const ui::TerminationRequest&) {
    return 1;
  }
}
