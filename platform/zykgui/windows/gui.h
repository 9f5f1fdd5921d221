// The GUI's tick: one timer task on the main loop that calls the idle tasks in the order they
// were added. Main thread only.
#pragma once

#include "platform/base/listenerlist.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/windows/igui.h"
#include "platform/zyksystem/imainloop.h"

namespace Zyk
{

class GUI final : public Uncounted<IGUI, ITimerTask>
{
public:
    static constexpr int32 kTimerPeriodMilliseconds = 10;

    // Never destroyed: modules may still remove their tasks while the process ends.
    static GUI& instance();

    // IGUI
    tresult addIdleTask(ITimerTask* task) override;
    tresult removeIdleTask(ITimerTask* task) override;
    int32 getTimerPeriod() const override { return kTimerPeriodMilliseconds; }
    uint64 getTicks() const override;

    // ITimerTask: one GUI tick.
    void onTimer() override;

private:
    ListenerList<ITimerTask> tasks;
    bool ticking = false;
};

} // namespace Zyk
