/*
 * Appends two channels in step, both under one hold of the owner's history lock, so that a reader
 * holding that lock finds them equally far advanced. The histories belong to the owner and must
 * outlive this object.
 */
#include "sonalyx/inputsignalsync.h"

namespace sonalyxtransferfunction
{

CInputSignalSync::CInputSignalSync(History* first, History* second, juce::CriticalSection& historyLock)
    : firstHistory(first), secondHistory(second), historyLock(historyLock)
{
}

bool CInputSignalSync::feed(const float* first, const float* second, int32 n)
{
    const juce::ScopedLock own(lock);
    if (!firstHistory || !secondHistory || !first || !second || n <= 0)
        return false;
    {
        const juce::ScopedLock histories(historyLock);
        for (int32 i = 0; i < n; ++i)
        {
            // A full history overwrites its oldest sample here, so its size stops growing at the
            // capacity.
            firstHistory->push_back(double(first[i]));
            secondHistory->push_back(double(second[i]));
        }
    }
    firstCount = n;
    secondCount = n;
    return true;
}

void CInputSignalSync::reset(bool clearHistories)
{
    const juce::ScopedLock own(lock);
    firstCount = 0;
    secondCount = 0;
    if (clearHistories && firstHistory && secondHistory)
    {
        const juce::ScopedLock histories(historyLock);
        firstHistory->clear();
        secondHistory->clear();
    }
}

// A rejected feed leaves the previous count standing; reset sets it to 0.
int32 CInputSignalSync::lastCount() const
{
    const juce::ScopedLock own(lock);
    return firstCount;
}

} // namespace sonalyxtransferfunction
