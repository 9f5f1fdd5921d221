// When a progress window is open: begun work nests, and the window is open while the outermost
// work runs and the window is to show. Every progress window keeps one and opens or closes its
// window as each call answers. Main thread only.
#pragma once

#include "platform/base/types.h"

namespace Zyk
{

class ProgressNesting
{
public:
    enum class Change
    {
        kNone,
        kOpen,
        kClose,
    };

    Change begin() { return depth++ == 0 && visible ? Change::kOpen : Change::kNone; }
    Change end() { return depth > 0 && --depth == 0 ? Change::kClose : Change::kNone; }
    // Hidden, the window closes and the work goes on; shown again, it opens while work runs.
    Change show(bool state)
    {
        visible = state;
        return !state ? Change::kClose : depth > 0 ? Change::kOpen : Change::kNone;
    }

private:
    int32 depth = 0;
    bool visible = true;
};

} // namespace Zyk
