// A decoded image of the graphics library as other modules hold it: theme images, device icons,
// image files. Implemented only by the graphics library's Image, which relies on that when it
// is handed one back (to write it, to draw it).
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IImage : IUnknown
{
    // Logical size of the whole image.
    virtual int32 getWidth() const = 0;
    virtual int32 getHeight() const = 0;

    // {184C6791-8392-4569-A15D-883EA95A6DC5}
    ZYK_DECLARE_IID(0x184C6791, 0x8392, 0x4569, 0xA1, 0x5D, 0x88, 0x3E, 0xA9, 0x5A, 0x6D, 0xC5)
};

} // namespace Zyk
