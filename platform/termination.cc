// The termination request flag and the handlers that set it.
#include "platform/termination.h"

#include <signal.h>

#include <initializer_list>

namespace platform {
namespace {

volatile sig_atomic_t g_requested = 0;

void OnTerminationSignal(int signal) { RequestTermination(signal); }

}  // namespace

void InstallTerminationHandlers() {
  struct sigaction sa = {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: waits return EINTR and look at the flag
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

int TerminationRequested() { return g_requested; }

void RequestTermination(int signal) {
  if (g_requested == 0) g_requested = signal;
}

void ClearTerminationRequest() { g_requested = 0; }

}  // namespace platform
