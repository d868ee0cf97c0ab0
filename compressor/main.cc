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
#include "ui/term/ncurses_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// A crash signal gives the terminal back before the process dies.
void OnCrash(int sig) {
  ui::NcursesTerminal::RestoreAtExit();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
  platform::Env* env = platform::Env::Default();
  // Command-line text arrives in UTF-8; the program works in code page 437.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg;
    if (!platform::Utf8ToCp437(argv[i], &arg)) return 1;
    args.push_back(arg);
  }

  if (!env->StandardOutputIsTerminal()) {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    compressor::StreamReporter reporter(&std::cerr, [] { return g_interrupted != 0; });
    return compressor::RunTarvzip(env, &reporter, args);
  }

  // A command line that names no operation ends before the screen is touched.
  if (!compressor::IsOperation(args)) return 1;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGHUP}) {
    std::signal(sig, OnCrash);
  }
  ui::NcursesTerminal terminal;
  ui::InitToolkit(&terminal, env);
  try {
    compressor::ScreenReporter reporter;
    return compressor::RunTarvzip(env, &reporter, args);
  } catch (const ui::ProgramExit& exit) {
    return exit.status;
  }
}
