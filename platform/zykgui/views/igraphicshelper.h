// The GUI library's graphics helper, as far as the framework uses it now: colours to and from
// text, and images read from and written to streams. A colour is 0xAARRGGBB; its text is
// "#RRGGBB" when it is opaque, else "#RRGGBBAA". Images are coded as PNG, the one format the
// library decodes and writes.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IImage;
struct IStream;

struct IGraphicsHelper : IUnknown
{
    // Writes the terminated text into buffer; false when size is too small (nothing written).
    virtual bool colorToCString(uint32 color, char* buffer, int32 size) = 0;
    // Reads "#RGB", "#RRGGBB" or "#RRGGBBAA" (hex digits in either case; "#RGB" and "#RRGGBB"
    // are opaque). False, and color unchanged, for anything else.
    virtual bool colorFromCString(uint32& color, const char* text) = 0;
    // Decodes the image the stream holds from its position on (one reference for the caller);
    // null for a MIME type other than "image/png" or none, or bytes that are no PNG within the
    // library's limits.
    virtual IImage* loadImage(IStream& stream, const char* mimeType) = 0;
    // Writes the image as PNG; false for another MIME type or when the stream refuses it.
    virtual bool saveImage(IStream& stream, IImage& image, const char* mimeType) = 0;

    // {6F2B9D14-A3C8-4E57-B1D6-0E9C4A7F2B38}
    ZYK_DECLARE_IID(0x6F2B9D14, 0xA3C8, 0x4E57, 0xB1, 0xD6, 0x0E, 0x9C, 0x4A, 0x7F, 0x2B, 0x38)
};

} // namespace Zyk
