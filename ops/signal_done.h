// The completion signal of the imaging operations.
#pragma once

#include "platform/env.h"

namespace ops {

// When beep_when_done is set, sounds three tones of 1000 Hz, each 100 ms long and followed by
// 50 ms of silence; otherwise does nothing. A host without a tone generator rings the terminal
// bell in the tone's place and keeps the timing (Env::Tone).
void SignalDone(platform::Env& env, bool beep_when_done);

}  // namespace ops
