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
        GetMainLoop().addTimerTask(this, kTimerPeriodMilliseconds);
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
}

} // namespace Zyk
