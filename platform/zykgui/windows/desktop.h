// The headless desktop (idesktop.h). Internal; reached through GetDesktop. Main thread.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zykgui/windows/desktoploop.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zyksystem/scriptedservice.h"

namespace Zyk
{

class HeadlessDesktop final : public ScriptedService<Uncounted<IDesktop, IScriptedService>, 1>
{
public:
    // Never destroyed: modules may still ask it while the process ends.
    static HeadlessDesktop& instance();

    // IDesktop
    bool offerCommand(const CommandMsg& message, ICommandHandler* handler) override;
    bool closeCheck() override;
    int32 runLoop() override;
    void exitLoop(int32 code) override;
    bool isQuitting(int32) override { return loop.isQuitting(); }
    int32 findMonitor(Point where) override;
    bool getMonitorSize(Rect& size, int32 monitor, int32 mode) override;
    float getMonitorScale(int32 monitor) override;

    void setMonitors(std::vector<HeadlessMonitor> list);

private:
    HeadlessDesktop() = default;

    DesktopLoopState loop;
    std::vector<HeadlessMonitor> monitors{HeadlessMonitor{}};
};

} // namespace Zyk
