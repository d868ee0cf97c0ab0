// The completion signal.
#include "ops/signal_done.h"

namespace ops {

void SignalDone(platform::Env& env, bool beep_when_done) {
  if (!beep_when_done) return;
  for (int i = 0; i < 3; ++i) {
    env.Tone(1000, 100);
    env.SleepMillis(50);
  }
}

}  // namespace ops
