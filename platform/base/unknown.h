// IUnknown: the root of every interface. Its first three operations are query interface by
// 16-byte ID, add reference and release; every object of the system is reached through it.
#pragma once

#include "platform/base/uidbytes.h"

namespace Zyk
{

// Declares the interface ID of an interface class, used as Interface::iid.
#define ZYK_DECLARE_IID(d1, d2, d3, a, b, c, d, e, f, g, h)                                                  \
    static constexpr ::Zyk::UIDBytes iid{d1, d2, d3, a, b, c, d, e, f, g, h};

struct IUnknown
{
    virtual tresult queryInterface(const UIDBytes& iid, void** object) = 0;
    virtual int32 retain() = 0;
    virtual int32 release() = 0;

    // {00000000-0000-0000-C000-000000000046}
    ZYK_DECLARE_IID(0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

protected:
    ~IUnknown() = default;
};

} // namespace Zyk
