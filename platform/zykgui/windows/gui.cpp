#include "platform/zykgui/windows/gui.h"

#include "platform/base/zykassert.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

namespace
{

// The library is loaded with the program, before main, on the thread that runs the GUI.
[[maybe_unused]] const bool mainThreadClaimed = (GetMainLoop().setMainThread(), true);

} // namespace

GUI& GUI::instance()
{
    static GUI* gui = new GUI;
    return *gui;
}

tresult GUI::addIdleTask(ITimerTask* task)
{
    // The tick's state is the main thread's; a task added or removed elsewhere races its tick.
    ZYK_ASSERT(GetMainLoop().isMainThread());
    if (!task)
        return kResultFailed;
    if (!tasks.add(task))
        return kResultOk;
    if (!ticking)
    {
        ticking = true;
        GetMainLoop().addTimerTask(this, period);
    }
    return kResultOk;
}

tresult GUI::removeIdleTask(ITimerTask* task)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    if (!tasks.remove(task))
        return kResultFalse;
    if (tasks.empty() && ticking)
    {
        ticking = false;
        GetMainLoop().removeTimerTask(this);
    }
    return kResultOk;
}

uint64 GUI::getTicks() const
{
    return GetMainLoop().getTicks();
}

void GUI::onTimer()
{
    // A task may add or remove tasks (itself included) while it runs.
    tasks.forEach([](ITimerTask* task) { task->onTimer(); });
    if (active || !slowWhenQuiet)
    {
        active = false;
        quietTicks = 0;
    }
    else if (++quietTicks == kQuietAfterTicks)
        setPeriod(kQuietTimerPeriodMilliseconds);
}

void GUI::setSlowWhenQuiet(bool state)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    slowWhenQuiet = state;
    quietTicks = 0;
    if (!state)
        setPeriod(kTimerPeriodMilliseconds);
}

void GUI::setPeriod(int32 milliseconds)
{
    if (period == milliseconds)
        return;
    period = milliseconds;
    // Registering again moves the next tick to one new period from now.
    if (ticking)
        GetMainLoop().addTimerTask(this, period);
}

} // namespace Zyk
