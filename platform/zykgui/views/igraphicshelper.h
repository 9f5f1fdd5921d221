// The GUI library's graphics helper, as far as the framework uses it now: colours to and from
// text. A colour is 0xAARRGGBB; its text is "#RRGGBB" when it is opaque, else "#RRGGBBAA".
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IGraphicsHelper : IUnknown
{
    // Writes the terminated text into buffer; false when size is too small (nothing written).
    virtual bool colorToCString(uint32 color, char* buffer, int32 size) = 0;
    // Reads "#RGB", "#RRGGBB" or "#RRGGBBAA" (hex digits in either case; "#RGB" and "#RRGGBB"
    // are opaque). False, and color unchanged, for anything else.
    virtual bool colorFromCString(uint32& color, const char* text) = 0;

    // {6F2B9D14-A3C8-4E57-B1D6-0E9C4A7F2B38}
    ZYK_DECLARE_IID(0x6F2B9D14, 0xA3C8, 0x4E57, 0xB1, 0xD6, 0x0E, 0x9C, 0x4A, 0x7F, 0x2B, 0x38)
};

} // namespace Zyk
