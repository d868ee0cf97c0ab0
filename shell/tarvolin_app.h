// The main program from start-up to shut-down.
#pragma once

#include "platform/env.h"
#include "ui/toolkit/terminal.h"

namespace shell {

// Runs the program on terminal with env: start-up, the main menu until the user confirms leaving,
// shut-down. Returns the process exit status: 0 after an orderly exit, 1 after a fatal stop or a
// run-time error (which is first shown in the run-time error report), 128 + the signal number after
// a request from outside to end (platform/termination.h).
int RunTarvolin(platform::Env* env, ui::Terminal* terminal);

}  // namespace shell
