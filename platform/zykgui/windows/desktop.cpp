/*
 * Answers a desktop's questions without a screen. Command offers and close checks go into the
 * scripted record, monitors come from a list that can be replaced, and the run loop pumps the main
 * loop until an exit is requested. runLoop and exitLoop meet in the shared loop state, so exitLoop
 * has to come from work the pump runs.
 */
#include "platform/zykgui/windows/desktop.h"

#include "platform/base/zykassert.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <string>

namespace Zyk
{

HeadlessDesktop& HeadlessDesktop::instance()
{
    static HeadlessDesktop* desktop = new HeadlessDesktop;
    return *desktop;
}

bool HeadlessDesktop::offerCommand(const CommandMsg& message, ICommandHandler*)
{
    // Either part may have no text: category "File" with name "Open" is recorded as "File/Open", a
    // missing category as "/Open".
    std::string text = message.category.str() ? message.category.str() : "";
    text += "/";
    text += message.name.str() ? message.name.str() : "";
    // No window or dialog that could take it.
    record.record(kOfferRequest, std::move(text));
    return false;
}

bool HeadlessDesktop::closeCheck()
{
    return record.recordAndAnswer(kCloseCheckRequest, std::string()) != 0;
}

int32 HeadlessDesktop::runLoop()
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    if (!loop.enter())
        return -1;
    // Waits for work without a limit: whatever ends the loop arrives as work (a posted or
    // deferred message, a timer).
    while (!loop.isQuitting())
        GetMainLoop().pump(-1);
    return loop.leave();
}

void HeadlessDesktop::exitLoop(int32 code)
{
    loop.requestExit(code);
}

int32 HeadlessDesktop::findMonitor(Point where)
{
    for (size_t i = 0; i < monitors.size(); ++i)
        if (rectContains(monitors[i].area, where))
            return int32(i);
    return -1;
}

bool HeadlessDesktop::getMonitorSize(Rect& size, int32 monitor, int32 mode)
{
    if (monitor < 0 || size_t(monitor) >= monitors.size())
        return false;
    size = mode == kWorkArea ? monitors[size_t(monitor)].workArea : monitors[size_t(monitor)].area;
    return true;
}

float HeadlessDesktop::getMonitorScale(int32 monitor)
{
    return monitor >= 0 && size_t(monitor) < monitors.size() ? monitors[size_t(monitor)].scale : 1.f;
}

void HeadlessDesktop::setMonitors(std::vector<HeadlessMonitor> list)
{
    // The list is never left empty, so monitor 0 always exists: an empty one becomes a single
    // default monitor.
    monitors = list.empty() ? std::vector<HeadlessMonitor>{HeadlessMonitor{}} : std::move(list);
}

void SetHeadlessMonitors(std::vector<HeadlessMonitor> monitors)
{
    HeadlessDesktop::instance().setMonitors(std::move(monitors));
}

} // namespace Zyk
