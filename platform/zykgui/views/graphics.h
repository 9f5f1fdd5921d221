// The GUI library's drawing interface: colours, fonts, pens, brushes and gradients as values,
// images and offscreen bitmaps as counted objects, and Graphics, one drawing port over a Cairo
// context with Pango text. Every view draws through it, and nothing of Cairo shows here: only
// the library's own sources and its back ends reach the Cairo objects (cairoaccess.h).
//
// Coordinates are logical pixels. A bitmap or window at content scale 2 has twice the device
// pixels in each direction; drawing code does not see the difference, and images with an
// "@2x" variant draw from the finer file there.
//
// Text is UTF-8. Glyph antialiasing and hinting are fixed (grey antialiasing, no hinting, no
// metric hinting), so text renders and measures the same on every machine with the same
// fonts. Main thread only: Pango's default font map is per thread.
#pragma once

#include "platform/base/export.h"
#include "platform/base/iviewfactory.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/iimage.h"

#include <string>
#include <string_view>
#include <vector>

namespace Zyk
{

struct CairoAccess;

struct Point
{
    int32 x = 0;
    int32 y = 0;
    constexpr bool operator==(const Point&) const = default;
};

// Helpers for the integer rectangle of iviewfactory.h.
constexpr bool rectIsEmpty(const Rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}
constexpr bool rectContains(const Rect& r, Point p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
constexpr Rect rectOffset(const Rect& r, int32 dx, int32 dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
ZYKGUI_API Rect rectIntersect(const Rect& a, const Rect& b);
ZYKGUI_API Rect rectUnion(const Rect& a, const Rect& b);

// An 8-bit RGBA colour.
struct ZYKGUI_API Color
{
    uint8 red = 0;
    uint8 green = 0;
    uint8 blue = 0;
    uint8 alpha = 255;

    constexpr Color() = default;
    constexpr Color(uint8 r, uint8 g, uint8 b, uint8 a = 255) : red(r), green(g), blue(b), alpha(a) {}
    // From the graphics helper's 0xAARRGGBB.
    static constexpr Color fromArgb(uint32 argb)
    {
        return Color(uint8(argb >> 16), uint8(argb >> 8), uint8(argb), uint8(argb >> 24));
    }
    constexpr uint32 toArgb() const
    {
        return (uint32(alpha) << 24) | (uint32(red) << 16) | (uint32(green) << 8) | uint32(blue);
    }
    // alpha from 0..1 (clamped), rounded to the nearest step.
    Color& setAlphaF(float value);
    float getAlphaF() const { return alpha / 255.f; }
    constexpr bool operator==(const Color&) const = default;
};

struct ZYKGUI_API Font
{
    enum Style : int32
    {
        kNormal = 0,
        kBold = 1,
        kItalic = 2
    };

    std::string face = "DejaVu Sans";
    float size = 12.f; // logical pixels
    int32 style = kNormal;

    // The process-wide default font ("DejaVu Sans", 12 px), made on first use.
    static const Font& getDefaultFont();
    bool operator==(const Font&) const = default;
};

struct Pen
{
    Color color;
    float width = 1.f;
};

struct SolidBrush
{
    Color color;
};

// A linear gradient between two points, in the coordinates of the shape it fills.
struct LinearGradient
{
    struct Stop
    {
        float offset; // 0..1
        Color color;
    };
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<Stop> stops;
};

// Text placement inside a rectangle: one horizontal and one vertical choice.
enum TextAlignment : int32
{
    kAlignLeft = 0x1,
    kAlignHCenter = 0x2,
    kAlignRight = 0x4,
    kAlignTop = 0x10,
    kAlignVCenter = 0x20,
    kAlignBottom = 0x40,
    kAlignCenter = kAlignHCenter | kAlignVCenter
};

// A decoded image: premultiplied ARGB pixels, a content scale (2 for an "@2x" file) and a
// number of frames stacked from top to bottom, each a logical width by height/frames. Shared
// between the theme and every view that draws it.
class ZYKGUI_API Image final : public RefCounted<IImage>
{
public:
    // PNG limits checked from the header before anything is decoded.
    static constexpr int32 kPngMaxSidePixels = 16384;
    static constexpr int64 kPngMaxFileBytes = 32 * 1024 * 1024;
    static constexpr int64 kPngMaxPixelBytes = 256 * 1024 * 1024;

    // Decodes a PNG held in memory; null, with a one-line reason in error, for anything that is
    // not a PNG within the limits above or that Cairo cannot decode.
    static SharedPtr<Image> loadPng(const void* data, int64 size, float scale, std::string& error);

    int32 getPixelWidth() const { return pixelWidth; }
    int32 getPixelHeight() const { return pixelHeight; }
    float getScale() const { return scale; }
    // Logical size of the whole image and of one frame.
    int32 getWidth() const override;
    int32 getHeight() const override;
    int32 getFrameCount() const { return frames; }
    void setFrameCount(int32 count) { frames = count < 1 ? 1 : count; }
    int32 getFrameHeight() const { return getHeight() / frames; }

    ~Image() override;

private:
    friend struct CairoAccess;
    Image(void* decoded, float scale);
    void* surface; // the Cairo image surface
    int32 pixelWidth;
    int32 pixelHeight;
    float scale;
    int32 frames = 1;
};

// An offscreen image surface at a content scale; Graphics(bitmap) draws into it.
class ZYKGUI_API Bitmap final : public RefCounted<IUnknown>
{
public:
    // Logical size; the pixels are size times scale, rounded up. Starts transparent.
    Bitmap(int32 width, int32 height, float scale = 1.f);
    ~Bitmap() override;

    int32 getWidth() const { return width; }
    int32 getHeight() const { return height; }
    float getScale() const { return scale; }
    int32 getPixelWidth() const;
    int32 getPixelHeight() const;
    // A pixel as 0xAARRGGBB, unpremultiplied; 0 outside.
    uint32 getPixel(int32 px, int32 py) const;
    // PNG bytes of the pixels; false when Cairo fails.
    bool encodePng(std::vector<uint8>& bytes) const;
    // Writes the PNG to a native path.
    bool writePng(const char* path) const;

    // Direct access to the pixels, for painters that scroll or write them row by row:
    // premultiplied ARGB words in the machine's byte order, getStride() bytes from one row to
    // the next. Nothing may draw into the bitmap while an access lives; its end tells the
    // bitmap that the pixels changed.
    class ZYKGUI_API PixelAccess
    {
    public:
        explicit PixelAccess(Bitmap& bitmap);
        PixelAccess(const PixelAccess&) = delete;
        PixelAccess& operator=(const PixelAccess&) = delete;
        ~PixelAccess();

        // Null when the bitmap has no pixels.
        uint8* getData() const { return data; }
        int32 getStride() const { return stride; }
        int32 getPixelWidth() const { return pixelWidth; }
        int32 getPixelHeight() const { return pixelHeight; }

    private:
        Bitmap& bitmap;
        uint8* data;
        int32 stride;
        int32 pixelWidth;
        int32 pixelHeight;
    };

private:
    friend struct CairoAccess;
    int32 width;
    int32 height;
    float scale;
    void* surface; // the Cairo image surface
};

// One drawing port. Holds its Cairo context for its lifetime; the target outlives it.
class ZYKGUI_API Graphics
{
public:
    // Bits of the port's mode word.
    enum Mode : int32
    {
        kAntialias = 0x1 // smooth edges; off, lines and fills snap to whole device pixels
    };

    explicit Graphics(Bitmap& bitmap);
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    ~Graphics();

    void save();
    void restore();
    void translate(float dx, float dy);
    void scale(float sx, float sy);
    void rotate(float radians);
    // Intersects the clip with the rectangle.
    void clipRect(const Rect& rect);
    // The mode word (Mode bits): a new port has kAntialias. save and restore keep it.
    int32 getMode() const;
    void setMode(int32 mode);

    // The current path.
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void curveTo(float x1, float y1, float x2, float y2, float x3, float y3);
    void arc(float cx, float cy, float radius, float angle1, float angle2);
    void addRect(const Rect& rect);
    void closePath();
    // Both consume the path.
    void fillPath(const SolidBrush& brush);
    void fillPath(const LinearGradient& gradient);
    void strokePath(const Pen& pen);

    void fillRect(const Rect& rect, const SolidBrush& brush);
    void fillRect(const Rect& rect, const LinearGradient& gradient);
    // A frame drawn inside the rectangle.
    void drawRect(const Rect& rect, const Pen& pen);
    void drawLine(float x0, float y0, float x1, float y1, const Pen& pen);
    // Clears to transparent.
    void clear(const Rect& rect);

    // One frame of the image scaled into dest, with opacity 0..1.
    void drawImage(const Image& image, const Rect& dest, float opacity = 1.f, int32 frame = 0);
    // The bitmap's part of dest's size from source on, unscaled, over what dest holds: the blit
    // of painters that draw into an offscreen bitmap once and show it many times.
    void drawBitmap(const Bitmap& bitmap, const Rect& dest, Point source = {});

    // Text inside rect with the alignment flags; with truncate a text wider than the rectangle
    // ends in an ellipsis.
    void drawText(const Rect& rect, std::string_view text, const Font& font, const SolidBrush& brush,
                  int32 alignment = kAlignLeft | kAlignVCenter, bool truncate = true);

private:
    friend struct CairoAccess;
    // Draws into a back end's Cairo context, referenced while the port lives.
    explicit Graphics(void* backEndContext);

    void* context; // the Cairo context
};

// The logical extents of a text in a font, from (0,0); empty for an empty text.
ZYKGUI_API void measureText(Rect& rect, std::string_view text, const Font& font);
// measureText's right minus its left.
ZYKGUI_API int32 measureTextWidth(std::string_view text, const Font& font);
// Shortens text (UTF-8) with a final ellipsis until it fits width; unchanged when it fits.
ZYKGUI_API void truncateText(std::string& text, int32 width, const Font& font);

} // namespace Zyk
