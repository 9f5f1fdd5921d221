// A counted, growable 8-bit text buffer: the storage of the framework's `MutableCString`.
// Holders copy on write by the same count test as the text object (see istring.h).
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IMutableCString : IUnknown
{
    // Makes room for length bytes plus the terminator and terminates there; text before it is
    // kept. False when memory ran out, with the buffer unchanged.
    virtual bool resize(int32 length) = 0;
    virtual char* getText() = 0;
    // A new, unshared buffer with the same text (count 1).
    virtual IMutableCString* clone() = 0;

    // {845C799C-C8D0-479E-92A1-6BD61A0A2456}
    ZYK_DECLARE_IID(0x845C799C, 0xC8D0, 0x479E, 0x92, 0xA1, 0x6B, 0xD6, 0x1A, 0x0A, 0x24, 0x56)
};

} // namespace Zyk
