// The 16-byte identifier of interfaces and classes, as plain data. The framework's `UID`
// value type derives from it and adds the text forms; the layers use only this layout.
#pragma once

#include "platform/base/types.h"

#include <cstring>

namespace Zyk
{

struct UIDBytes
{
    uint32 data1 = 0;
    uint16 data2 = 0;
    uint16 data3 = 0;
    uint8 data4[8] = {};

    constexpr UIDBytes() = default;
    constexpr UIDBytes(uint32 d1, uint16 d2, uint16 d3, uint8 a, uint8 b, uint8 c, uint8 d, uint8 e, uint8 f,
                       uint8 g, uint8 h)
        : data1(d1), data2(d2), data3(d3), data4{a, b, c, d, e, f, g, h}
    {
    }

    bool operator==(const UIDBytes& other) const { return std::memcmp(this, &other, sizeof(UIDBytes)) == 0; }
    bool operator!=(const UIDBytes& other) const { return !(*this == other); }
    bool isNull() const { return *this == UIDBytes(); }
};

static_assert(sizeof(UIDBytes) == 16, "a UID is 16 bytes");

} // namespace Zyk
