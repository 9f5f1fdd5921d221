// A lock made by CreateSyncPrimitive. Recursive: the thread that holds it may enter again and
// leaves as often as it entered.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct ISyncPrimitive : IUnknown
{
    virtual void enter() = 0;
    virtual void leave() = 0;

    // {D50316C0-6C0A-455B-9B0C-5A22490FB18E}
    ZYK_DECLARE_IID(0xD50316C0, 0x6C0A, 0x455B, 0x9B, 0x0C, 0x5A, 0x22, 0x49, 0x0F, 0xB1, 0x8E)
};

} // namespace Zyk
