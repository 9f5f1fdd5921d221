#include "platform/zykgui/views/graphicshelper.h"
#include "platform/zyktext/hexdigit.h"

#include <cstring>

namespace Zyk
{

namespace
{

constexpr uint32 kOpaqueAlpha = 0xFF000000u;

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
        if (count == 3) // "#RGB": each digit doubled
            value = (value << 4) | uint32(digit);
    }
    if (count == 8)
        color = (value >> 8) | (value << 24);
    else
        color = kOpaqueAlpha | value;
    return true;
}

} // namespace Zyk
