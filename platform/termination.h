// Requests from outside to end the program: a termination signal (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT) or the loss of the terminal.
//
// A request is only a flag. The program polls it where it can stop cleanly: a long operation stops
// as it does on Escape (its temporary files removed, the files it would have replaced untouched),
// and the program then ends in order and gives the terminal back. Nothing is done inside the
// signal handler itself.
#pragma once

namespace platform {

// Routes SIGTERM, SIGHUP, SIGINT and SIGQUIT to the request flag. Blocking calls are not restarted
// after one of them, so a wait for a key or for a child program sees the request at once.
void InstallTerminationHandlers();

// The signal number of the first request, or 0 when none has come.
int TerminationRequested();

// Records a request as a signal would (async-signal-safe); the first one is kept.
void RequestTermination(int signal);

// Forgets a request (tests only).
void ClearTerminationRequest();

}  // namespace platform
