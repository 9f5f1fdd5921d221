/*
 * Sets the exit flag, wakes the thread and waits; after a timeout it logs once, then wakes and
 * waits in steps of one second until the thread has ended.
 */
#include "sonalyx/threadstop.h"

namespace sonalyxtransferfunction
{

namespace
{
constexpr int kLateWaitStepMs = 1000;
}

void stopThreadWaiting(juce::Thread& thread, int timeoutMs)
{
    thread.signalThreadShouldExit();
    thread.notify();
    if (thread.waitForThreadToExit(timeoutMs))
        return;
    juce::Logger::writeToLog("sonalyx: thread \"" + thread.getThreadName() + "\" did not stop within " +
                             juce::String(timeoutMs) + " ms; waiting for it");
    while (!thread.waitForThreadToExit(kLateWaitStepMs))
        thread.notify();
}

} // namespace sonalyxtransferfunction
