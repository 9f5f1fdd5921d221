/*
 * Turns packed 0xAARRGGBB colours into "#" texts and back, and moves PNG images between streams
 * and Image objects. The two colour calls mirror each other: the text puts alpha last, the packed
 * value puts it first. Loading gathers the stream in memory and leaves checks and decoding to
 * Image::loadPng; saving lets Cairo encode and push the bytes through a callback into the stream.
 * Both image calls turn away a foreign MIME type before they touch the stream.
 */
#include "platform/zykgui/views/graphicshelper.h"

#include "platform/base/istream.h"
#include "platform/zykgui/views/cairoaccess.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zyktext/hexdigit.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Zyk
{

namespace
{

constexpr uint32 kOpaqueAlpha = 0xFF000000u;
constexpr const char* kPngMimeType = "image/png";
constexpr int32 kReadChunkBytes = 64 * 1024;

bool isPng(const char* mimeType)
{
    // A null or empty type counts as PNG. The compare is case-sensitive, so "IMAGE/PNG" is
    // refused.
    return !mimeType || !*mimeType || std::strcmp(mimeType, kPngMimeType) == 0;
}

cairo_status_t writeToStream(void* closure, const unsigned char* data, unsigned int length)
{
    auto* stream = static_cast<IStream*>(closure);
    while (length > 0)
    {
        const int32 chunk = int32(std::min<unsigned int>(length, unsigned(kReadChunkBytes)));
        // A short write counts as a failure: the status ends Cairo's encoding, and saveImage
        // returns false.
        if (stream->write(data, chunk) != chunk)
            return CAIRO_STATUS_WRITE_ERROR;
        data += chunk;
        length -= unsigned(chunk);
    }
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

GraphicsHelper& GraphicsHelper::instance()
{
    static GraphicsHelper* helper = new GraphicsHelper;
    return *helper;
}

bool GraphicsHelper::colorToCString(uint32 color, char* buffer, int32 size)
{
    static const char digits[] = "0123456789ABCDEF";
    const bool opaque = (color & kOpaqueAlpha) == kOpaqueAlpha;
    const int32 needed = opaque ? 8 : 10; // "#" + digits + terminator
    if (!buffer || size < needed)
        return false;
    // RRGGBB, then AA when not opaque.
    const uint32 ordered = opaque ? (color & 0xFFFFFF) : ((color << 8) | (color >> 24));
    const int32 count = opaque ? 6 : 8;
    buffer[0] = '#';
    // Highest digit first: 0x80FF0000 was ordered to 0xFF000080, so the shifts 28, 24 down to 0
    // spell "#FF000080".
    for (int32 i = 0; i < count; ++i)
        buffer[1 + i] = digits[(ordered >> (4 * (count - 1 - i))) & 0xF];
    buffer[1 + count] = 0;
    return true;
}

bool GraphicsHelper::colorFromCString(uint32& color, const char* text)
{
    if (!text || text[0] != '#')
        return false;
    const size_t count = std::strlen(text + 1);
    if (count != 3 && count != 6 && count != 8)
        return false;
    uint32 value = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const int digit = hexDigit(text[1 + i]);
        if (digit < 0)
            return false;
        value = (value << 4) | uint32(digit);
        // For "#F80" value grows from 0xFF to 0xFF88 to 0xFF8800.
        if (count == 3) // "#RGB": each digit doubled
            value = (value << 4) | uint32(digit);
    }
    // Alpha moves from the last byte to the first: "#FF000080" becomes 0x80FF0000. color is
    // written only here, after every digit has passed.
    if (count == 8)
        color = (value >> 8) | (value << 24);
    else
        color = kOpaqueAlpha | value;
    return true;
}

IImage* GraphicsHelper::loadImage(IStream& stream, const char* mimeType)
{
    if (!isPng(mimeType))
        return nullptr;
    // Read up to one byte past the limit, so an oversized file is refused, not cut.
    std::vector<uint8> bytes;
    for (;;)
    {
        const size_t had = bytes.size();
        if (int64(had) > Image::kPngMaxFileBytes)
            break;
        bytes.resize(had + size_t(kReadChunkBytes));
        const int32 got = stream.read(bytes.data() + had, kReadChunkBytes);
        // Cuts the unused rest of the chunk, so the next read continues right behind the bytes
        // that arrived.
        bytes.resize(had + size_t(got > 0 ? got : 0));
        if (got <= 0)
            break;
    }
    std::string error;
    SharedPtr<Image> image = Image::loadPng(bytes.data(), int64(bytes.size()), 1.f, error);
    return image.detach();
}

bool GraphicsHelper::saveImage(IStream& stream, IImage& image, const char* mimeType)
{
    if (!isPng(mimeType))
        return false;
    // Every IImage is the library's own Image.
    cairo_surface_t* surface = CairoAccess::getSurface(static_cast<Image&>(image));
    return cairo_surface_write_to_png_stream(surface, writeToStream, &stream) == CAIRO_STATUS_SUCCESS;
}

} // namespace Zyk
