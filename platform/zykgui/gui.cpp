#include "platform/zykgui/gui.h"

#include "platform/zyksystem/zyksystem.h"

#include <algorithm>

namespace Zyk
{

namespace
{

// The library is loaded with the program, before main, on the thread that runs the GUI.
[[maybe_unused]] const bool mainThreadClaimed = (GetMainLoop().setMainThread(), true);

} // namespace

GUI& GUI::instance()
{
    static GUI gui;
    return gui;
}

tresult GUI::queryInterface(const UIDBytes& iid, void** object)
{
    if (iid == IGUI::iid || iid == IUnknown::iid)
    {
        *object = static_cast<IGUI*>(this);
        return kResultOk;
    }
    if (iid == ITimerTask::iid)
    {
        *object = static_cast<ITimerTask*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult GUI::addIdleTask(ITimerTask* task)
{
    if (!task)
        return kResultFailed;
    if (std::find(tasks.begin(), tasks.end(), task) != tasks.end())
        return kResultOk;
    tasks.push_back(task);
    if (!ticking)
    {
        ticking = true;
        GetMainLoop().addTimerTask(this, kTimerPeriodMilliseconds);
    }
    return kResultOk;
}

tresult GUI::removeIdleTask(ITimerTask* task)
{
    auto found = std::find(tasks.begin(), tasks.end(), task);
    if (found == tasks.end())
        return kResultFalse;
    tasks.erase(found);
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
    // A task may add or remove tasks (itself included) while it runs: call a snapshot, and
    // skip those removed meanwhile.
    const std::vector<ITimerTask*> snapshot = tasks;
    for (ITimerTask* task : snapshot)
        if (std::find(tasks.begin(), tasks.end(), task) != tasks.end())
            task->onTimer();
}

} // namespace Zyk
