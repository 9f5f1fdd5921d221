/*
 * Turns GUI ticks into timed calls: startTimer stores the schedule and registers once, and onTimer
 * checks the clock against the due time before it runs the task.
 */
#include "framework/components/idleclient.h"

#include "platform/zykgui/windows/igui.h"
#include "platform/zykgui/zykgui.h"

namespace Zyk
{

IdleClient::~IdleClient()
{
    stopTimer();
}

void IdleClient::startTimer(int64 periodMilliseconds, bool repeatIt)
{
    period = periodMilliseconds;
    repeat = repeatIt;
    due = period != 0 ? int64(GetGUI().getTicks()) + period : 0;
    if (!registered)
    {
        GetGUI().addIdleTask(this);
        registered = true;
    }
}

void IdleClient::stopTimer()
{
    if (!registered)
        return;
    GetGUI().removeIdleTask(this);
    registered = false;
}

void IdleClient::onTimer()
{
    if (period != 0)
    {
        const int64 now = int64(GetGUI().getTicks());
        if (now < due)
            return;
        // Counts from now, not from the passed due time: with period 100 and due 1000, a tick at
        // 1030 makes 1130 the next due time.
        if (repeat)
            due = now + period;
        else
            stopTimer();
    }
    else if (!repeat)
        stopTimer();
    // Runs last, so a one-shot task may call startTimer again without being stopped afterwards.
    onIdleTimer();
}

} // namespace Zyk
