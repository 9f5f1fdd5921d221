// Walks a sequence of interfaces; what it returns is borrowed.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IUnknownIterator : IUnknown
{
    virtual bool done() const = 0;
    // The current element, then steps on; null at the end.
    virtual IUnknown* nextUnknown() = 0;

    // {CEC32585-7E3F-44A2-BD59-D1D8CCB2587D}
    ZYK_DECLARE_IID(0xCEC32585, 0x7E3F, 0x44A2, 0xBD, 0x59, 0xD1, 0xD8, 0xCC, 0xB2, 0x58, 0x7D)
};

} // namespace Zyk
