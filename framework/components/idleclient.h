// IdleClient: a mix-in that runs a periodic or one-shot task on the main thread. It registers
// itself with the GUI as an idle task and calls onIdleTimer when its period has elapsed (period
// 0: at every GUI tick). The class that mixes it in answers IUnknown's three operations. Time
// is the GUI's clock (the main loop's, which tests replace).
#pragma once

#include "platform/zyksystem/imainloop.h"

namespace Zyk
{

class IdleClient : public ITimerTask
{
public:
    IdleClient() = default;
    IdleClient(const IdleClient&) = delete;
    IdleClient& operator=(const IdleClient&) = delete;
    // Unregisters.
    virtual ~IdleClient();

    // Stores period and repeat and the next due time; registers when not registered yet.
    void startTimer(int64 periodMilliseconds, bool repeat);
    void stopTimer();
    bool isTimerRunning() const { return registered; }

    // ITimerTask: called by the GUI at each tick.
    void onTimer() override;

protected:
    // The task; a one-shot client is unregistered before it runs.
    virtual void onIdleTimer() {}

private:
    int64 period = 0;
    int64 due = 0;
    bool repeat = false;
    bool registered = false;
};

} // namespace Zyk
