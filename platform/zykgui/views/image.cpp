// Image: PNG decoding through Cairo, after the header has been checked here.
#include "platform/zykgui/views/graphics.h"

#include "platform/zykgui/views/cairoaccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zyk
{

namespace
{

constexpr uint8 kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Signature, IHDR length and type, width, height.
constexpr int64 kPngHeaderBytes = 8 + 8 + 8;
constexpr uint32 kIhdrDataBytes = 13;

// The bytes 00 00 01 00 give 256. Each byte is widened before its shift, since 0x80 shifted by 24
// would not fit a signed int.
uint32 readBigEndian32(const uint8* p)
{
    return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | uint32(p[3]);
}

struct MemoryReader
{
    const uint8* data;
    int64 size;
    int64 position = 0;
};

cairo_status_t readFromMemory(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<MemoryReader*>(closure);
    // A request past the end fails as a whole instead of copying a part, so a truncated file ends
    // as a decoding error.
    if (reader->size - reader->position < int64(length))
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

// Takes over the decoded surface, which the destructor releases. The device scale makes drawing
// use logical units: 200 pixels at scale 2 cover 100.
Image::Image(void* decoded, float scale) : surface(decoded), scale(scale)
{
    cairo_surface_t* image = CairoAccess::getSurface(*this);
    pixelWidth = cairo_image_surface_get_width(image);
    pixelHeight = cairo_image_surface_get_height(image);
    cairo_surface_set_device_scale(image, scale, scale);
}

Image::~Image()
{
    cairo_surface_destroy(CairoAccess::getSurface(*this));
}

int32 Image::getWidth() const
{
    // Halves round away from zero: 101 pixels at scale 2 give 51.
    return int32(std::lround(pixelWidth / scale));
}

int32 Image::getHeight() const
{
    return int32(std::lround(pixelHeight / scale));
}

SharedPtr<Image> Image::loadPng(const void* data, int64 size, float scale, std::string& error)
{
    const auto* bytes = static_cast<const uint8*>(data);
    // The minimum of 24 bytes also covers the header reads below, which end at offset 23.
    if (!data || size < kPngHeaderBytes || std::memcmp(bytes, kPngSignature, sizeof(kPngSignature)) != 0)
    {
        error = "not a PNG file";
        return nullptr;
    }
    if (size > kPngMaxFileBytes)
    {
        error = "PNG file larger than " + std::to_string(kPngMaxFileBytes) + " bytes";
        return nullptr;
    }
    if (readBigEndian32(bytes + 8) != kIhdrDataBytes || std::memcmp(bytes + 12, "IHDR", 4) != 0)
    {
        error = "PNG file without its header chunk";
        return nullptr;
    }
    const uint32 width = readBigEndian32(bytes + 16);
    const uint32 height = readBigEndian32(bytes + 20);
    // Compared unsigned, so 0xFFFFFFFF counts as too large instead of turning negative.
    if (width == 0 || height == 0 || width > uint32(kPngMaxSidePixels) || height > uint32(kPngMaxSidePixels))
    {
        error = "PNG size " + std::to_string(width) + "x" + std::to_string(height) + " outside 1.." +
                std::to_string(kPngMaxSidePixels);
        return nullptr;
    }
    // Four bytes per pixel, multiplied in 64 bits: 40000 x 40000 needs 6.4 billion bytes, more
    // than 32 bits hold. Checked before Cairo allocates the pixels.
    if (int64(width) * int64(height) * 4 > kPngMaxPixelBytes)
    {
        error = "PNG pixels larger than " + std::to_string(kPngMaxPixelBytes) + " bytes";
        return nullptr;
    }
    MemoryReader reader{bytes, size};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readFromMemory, &reader);
    // Cairo reports failure through the status of the surface it returns, not through null.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        error =
            std::string("PNG cannot be decoded: ") + cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return nullptr;
    }
    error.clear();
    // The Image now owns the surface. A scale of zero or less becomes 1, because getWidth and
    // getHeight divide by it.
    return SharedPtr<Image>::adopt(new Image(surface, scale > 0 ? scale : 1.f));
}

} // namespace Zyk
