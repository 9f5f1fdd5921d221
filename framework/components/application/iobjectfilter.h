// IObjectFilter: decides whether an object belongs to a selection (the devices a list shows,
// the classes a browser offers). Main thread.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IObjectFilter : IUnknown
{
    virtual bool accept(IUnknown* object) = 0;

    // {AEE50837-403D-44BF-A5E7-4672432C5B08}
    ZYK_DECLARE_IID(0xAEE50837, 0x403D, 0x44BF, 0xA5, 0xE7, 0x46, 0x72, 0x43, 0x2C, 0x5B, 0x08)
};

} // namespace Zyk
