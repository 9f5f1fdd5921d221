// CInputSignalSync: appends the pairs of samples that the audio thread delivers to the two
// history buffers of its owner. Called on the audio thread; takes its own lock, then the
// owner's history lock for the short copy.
#pragma once

#include "sonalyx/history.h"

#include <juce_core/juce_core.h>

namespace sonalyxtransferfunction
{

class CInputSignalSync
{
public:
    CInputSignalSync(History* first, History* second, juce::CriticalSection& historyLock);

    // False without histories, with a null pointer or n <= 0.
    bool feed(const float* first, const float* second, int32 n);
    // Zeroes the counters; with clearHistories also empties both histories.
    void reset(bool clearHistories);

    // Pairs appended by the last feed.
    int32 lastCount() const;

private:
    mutable juce::CriticalSection lock;
    History* firstHistory;
    History* secondHistory;
    juce::CriticalSection& historyLock;
    int32 firstCount = 0;
    int32 secondCount = 0;
};

} // namespace sonalyxtransferfunction
