// IDisplayComponent: what a curve view attaches to. A component signals its changes only while
// at least one view is attached.
#pragma once

#include "platform/base/unknown.h"

namespace DSPKit
{

struct IDisplayComponent : Zyk::IUnknown
{
    virtual void addDisplay() = 0;
    virtual void removeDisplay() = 0;

    // {283F91A0-B2EB-4F33-997E-BCAAA4112348}
    ZYK_DECLARE_IID(0x283F91A0, 0xB2EB, 0x4F33, 0x99, 0x7E, 0xBC, 0xAA, 0xA4, 0x11, 0x23, 0x48)
};

} // namespace DSPKit
