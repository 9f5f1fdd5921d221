// Cooperative stop of a JUCE thread. JUCE's own stopThread kills a thread that outlives its
// time-out, which can leave a lock held or memory half-written; the engine never kills.
#pragma once

#include <juce_core/juce_core.h>

namespace sonalyxtransferfunction
{

// Asks the thread to exit, wakes it and waits. When it is still running after timeoutMs, logs
// that, keeps the exit flag set and goes on waiting until it has ended. Call it without holding
// any lock that the thread takes.
void stopThreadWaiting(juce::Thread& thread, int timeoutMs);

} // namespace sonalyxtransferfunction
