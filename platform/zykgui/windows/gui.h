// The GUI's tick: one timer task on the main loop that calls the idle tasks in the order they
// were added. Main thread only.
//
// A program whose windows show nothing new should not wake a hundred times a second. While a
// toolkit's loop runs (slowWhenQuiet), a tick after which no window was invalidated and no
// input arrived for kQuietAfterTicks ticks in a row makes the following ticks come only every
// kQuietTimerPeriodMilliseconds; the next invalidation or input brings the fast tick back at
// once. Tasks still run at every tick, in the same order; only the ticks are fewer. Values that
// follow the clock (meter falls, time-outs) stay right, since their owners measure time, not
// ticks. The headless pump keeps the fast tick, so tests step it exactly.
#pragma once

#include "platform/base/export.h"
#include "platform/base/listenerlist.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/windows/igui.h"
#include "platform/zyksystem/imainloop.h"

namespace Zyk
{

class ZYKGUI_API GUI final : public Uncounted<IGUI, ITimerTask>
{
public:
    static constexpr int32 kTimerPeriodMilliseconds = 10;
    static constexpr int32 kQuietTimerPeriodMilliseconds = 100;
    static constexpr int32 kQuietAfterTicks = 50;

    // Never destroyed: modules may still remove their tasks while the process ends.
    static GUI& instance();

    // IGUI
    tresult addIdleTask(ITimerTask* task) override;
    tresult removeIdleTask(ITimerTask* task) override;
    // The period now in force: the quiet one while the GUI is slowed down.
    int32 getTimerPeriod() const override { return period; }
    uint64 getTicks() const override;

    // ITimerTask: one GUI tick.
    void onTimer() override;

    // Whether quiet stretches slow the tick down (a toolkit's run loop turns it on while it
    // runs); turning it off brings the fast tick back.
    void setSlowWhenQuiet(bool state);
    bool isSlowWhenQuiet() const { return slowWhenQuiet; }
    // Something a user may see or do happened: a window became dirty, input arrived.
    void noteActivity()
    {
        active = true;
        setPeriod(kTimerPeriodMilliseconds);
    }

private:
    ListenerList<ITimerTask> tasks;
    bool ticking = false;
    bool slowWhenQuiet = false;
    bool active = false;
    int32 quietTicks = 0;
    int32 period = kTimerPeriodMilliseconds;

    void setPeriod(int32 milliseconds);
};

} // namespace Zyk
