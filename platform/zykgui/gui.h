// The GUI's tick: one timer task on the main loop that calls the idle tasks in the order they
// were added. Main thread only.
#pragma once

#include "platform/zykgui/igui.h"
#include "platform/zyksystem/imainloop.h"

#include <vector>

namespace Zyk
{

class GUI final : public IGUI, public ITimerTask
{
public:
    static constexpr int32 kTimerPeriodMilliseconds = 10;

    static GUI& instance();

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    int32 retain() override { return 1; }
    int32 release() override { return 1; }

    // IGUI
    tresult addIdleTask(ITimerTask* task) override;
    tresult removeIdleTask(ITimerTask* task) override;
    int32 getTimerPeriod() const override { return kTimerPeriodMilliseconds; }
    uint64 getTicks() const override;

    // ITimerTask: one GUI tick.
    void onTimer() override;

private:
    std::vector<ITimerTask*> tasks;
    bool ticking = false;
};

} // namespace Zyk
