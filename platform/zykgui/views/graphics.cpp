#include "platform/zykgui/views/graphics.h"

#include "platform/zykgui/views/cairoaccess.h"

#include <pango/pangocairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

namespace Zyk
{

namespace
{

// Fixed glyph rendering: renders depend on the fonts alone, not on the desktop's settings.
void applyFontOptions(PangoContext* context)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
}

// Descriptions are made once per font and kept: a form draws with a handful of fonts.
PangoFontDescription* getDescription(const Font& font)
{
    using Key = std::tuple<std::string, float, int32>;
    static std::map<Key, PangoFontDescription*>* cache = new std::map<Key, PangoFontDescription*>;
    Key key{font.face, font.size, font.style};
    auto found = cache->find(key);
    if (found != cache->end())
        return found->second;
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.face.c_str());
    pango_font_description_set_absolute_size(description, std::max(1.f, font.size) * PANGO_SCALE);
    pango_font_description_set_weight(description,
                                      (font.style & Font::kBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description,
                                     (font.style & Font::kItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    cache->emplace(std::move(key), description);
    return description;
}

// The layout that measures: on a context of its own, with the options every drawing uses.
PangoLayout* getMeasuringLayout()
{
    static PangoLayout* layout = []
    {
        PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        applyFontOptions(context);
        PangoLayout* made = pango_layout_new(context);
        g_object_unref(context);
        return made;
    }();
    return layout;
}

void setLayoutText(PangoLayout* layout, std::string_view text, const Font& font)
{
    pango_layout_set_font_description(layout, getDescription(font));
    pango_layout_set_width(layout, -1);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_text(layout, text.data(), int(text.size()));
}

// A text in a font, and the width an ellipsis shortens it to (-1: the whole text).
struct TextKey
{
    std::string text;
    Font font;
    int32 ellipsizeWidth;
    bool operator==(const TextKey&) const = default;
};

struct TextKeyHash
{
    size_t operator()(const TextKey& key) const
    {
        size_t hash = std::hash<std::string>()(key.text);
        for (size_t part : {std::hash<std::string>()(key.font.face), std::hash<float>()(key.font.size),
                            size_t(key.font.style), size_t(key.ellipsizeWidth)})
            hash = hash * 31 + part;
        return hash;
    }
};

// The laid-out texts that drawText shows, kept from frame to frame: a panel redraws the same
// labels many times a second, and laying a text out again costs more than drawing it. Keyed by
// text, font and the width an ellipsis shortens to (-1: the whole text). Layouts live on one
// context per thread, brought to each Cairo context's transformation and font options before
// use, so a layout redone only when those change. Two generations bound the memory: once the
// recent one is full it becomes the older one, and a text found there moves back.
class TextLayoutCache
{
public:
    TextLayoutCache() : context(pango_font_map_create_context(pango_cairo_font_map_get_default()))
    {
        applyFontOptions(context);
    }
    ~TextLayoutCache()
    {
        if (options)
            cairo_font_options_destroy(options);
        g_object_unref(context);
    }
    TextLayoutCache(const TextLayoutCache&) = delete;
    TextLayoutCache& operator=(const TextLayoutCache&) = delete;

    static TextLayoutCache& forThisThread()
    {
        thread_local TextLayoutCache cache;
        return cache;
    }

    // Call before the layouts of a drawing on cr. Pango is told of cr only when its transform
    // (translation aside), its surface's device scale or the font options (the surface's and
    // cr's) differ from the last ones told: updating the context marks it changed, and every
    // layout made on it then lays its text out again, which made each label's text shaped anew
    // on every frame.
    void prepare(cairo_t* cr)
    {
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        cairo_surface_t* target = cairo_get_target(cr);
        double scaleX = 1.0, scaleY = 1.0;
        cairo_surface_get_device_scale(target, &scaleX, &scaleY);
        cairo_font_options_t* current = cairo_font_options_create();
        cairo_surface_get_font_options(target, current);
        cairo_font_options_t* own = cairo_font_options_create();
        cairo_get_font_options(cr, own);
        cairo_font_options_merge(current, own);
        cairo_font_options_destroy(own);
        const double seen[kSeen] = {matrix.xx, matrix.yx, matrix.xy, matrix.yy, scaleX, scaleY};
        if (options && std::equal(seen, seen + kSeen, told) && cairo_font_options_equal(current, options))
        {
            cairo_font_options_destroy(current);
            return;
        }
        pango_cairo_update_context(cr, context);
        if (options)
            cairo_font_options_destroy(options);
        options = current;
        std::copy(seen, seen + kSeen, told);
    }

    PangoLayout* find(std::string_view text, const Font& font, int32 ellipsizeWidth)
    {
        TextKey key{std::string(text), font, ellipsizeWidth};
        if (auto found = recent.find(key); found != recent.end())
            return found->second.get();
        Layout layout;
        if (auto found = older.find(key); found != older.end())
            layout = std::move(found->second);
        else
            layout = make(text, font, ellipsizeWidth);
        if (recent.size() >= kGeneration)
        {
            older = std::move(recent);
            recent.clear();
        }
        return recent.emplace(std::move(key), std::move(layout)).first->second.get();
    }

private:
    static constexpr size_t kGeneration = 2048;

    struct Unref
    {
        void operator()(PangoLayout* layout) const { g_object_unref(layout); }
    };
    using Layout = std::unique_ptr<PangoLayout, Unref>;

    Layout make(std::string_view text, const Font& font, int32 ellipsizeWidth) const
    {
        Layout layout{pango_layout_new(context)};
        pango_layout_set_font_description(layout.get(), getDescription(font));
        pango_layout_set_text(layout.get(), text.data(), int(text.size()));
        if (ellipsizeWidth >= 0)
        {
            pango_layout_set_width(layout.get(), ellipsizeWidth * PANGO_SCALE);
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
        }
        return layout;
    }

    PangoContext* context;
    // What the context was last told of: the font options, the linear part of the transform
    // and the device scale.
    static constexpr int kSeen = 6;
    cairo_font_options_t* options = nullptr;
    double told[kSeen] = {};
    std::unordered_map<TextKey, Layout, TextKeyHash> recent, older;
};

cairo_t* cairoOf(const Graphics& graphics)
{
    return CairoAccess::getContext(graphics);
}

void setSource(cairo_t* cr, const Color& color)
{
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                          color.alpha / 255.0);
}

void setSource(cairo_t* cr, const LinearGradient& gradient)
{
    cairo_pattern_t* pattern =
        cairo_pattern_create_linear(gradient.x0, gradient.y0, gradient.x1, gradient.y1);
    for (const LinearGradient::Stop& stop : gradient.stops)
        cairo_pattern_add_color_stop_rgba(pattern, stop.offset, stop.color.red / 255.0,
                                          stop.color.green / 255.0, stop.color.blue / 255.0,
                                          stop.color.alpha / 255.0);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
}

// Cairo's X back end sends a client-side image to the X server each time it is drawn, and a
// window's frame draws the same theme images and offscreen bitmaps again and again. A copy kept
// on the server rides on the image as Cairo mime data, which Cairo itself drops as soon as
// anything draws into the image or flushes it for direct pixel access: a changed bitmap is sent
// again once, an unchanged one never. Only for drawings that move pixels one to one, so that
// what the server's filters make of a scaled image never differs from Cairo's own.
constexpr const char* kServerCopyMime = "application/x-zyk-server-copy";

struct ServerCopy
{
    cairo_surface_t* surface;
    cairo_device_t* device; // the display it lives on (its surface holds a reference)
};

void destroyServerCopy(void* data)
{
    auto* copy = static_cast<ServerCopy*>(data);
    cairo_surface_destroy(copy->surface);
    delete copy;
}

bool movesPixelsOneToOne(cairo_t* cr, cairo_surface_t* image)
{
    double imageX = 1, imageY = 1, targetX = 1, targetY = 1;
    cairo_surface_get_device_scale(image, &imageX, &imageY);
    cairo_surface_get_device_scale(cairo_get_target(cr), &targetX, &targetY);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    return imageX == 1 && imageY == 1 && targetX == 1 && targetY == 1 && matrix.xx == 1 && matrix.yy == 1 &&
           matrix.xy == 0 && matrix.yx == 0;
}

// The surface to draw image from onto cr's target: the image itself, or its copy on the X
// server the target lives on.
cairo_surface_t* sourceFor(cairo_t* cr, cairo_surface_t* image)
{
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB ||
        cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE || !movesPixelsOneToOne(cr, image))
        return image;
    cairo_device_t* device = cairo_surface_get_device(target);
    const unsigned char* data = nullptr;
    unsigned long length = 0;
    cairo_surface_get_mime_data(image, kServerCopyMime, &data, &length);
    if (data && length == sizeof(ServerCopy))
    {
        const auto* kept = reinterpret_cast<const ServerCopy*>(data);
        if (kept->device == device)
            return kept->surface;
    }
    cairo_surface_t* made = cairo_surface_create_similar(target, cairo_surface_get_content(image),
                                                         cairo_image_surface_get_width(image),
                                                         cairo_image_surface_get_height(image));
    if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(made);
        return image;
    }
    cairo_t* filling = cairo_create(made);
    cairo_set_operator(filling, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(filling, image, 0, 0);
    cairo_paint(filling);
    cairo_destroy(filling);
    auto* copy = new ServerCopy{made, device};
    if (cairo_surface_set_mime_data(image, kServerCopyMime, reinterpret_cast<const unsigned char*>(copy),
                                    sizeof(ServerCopy), destroyServerCopy, copy) != CAIRO_STATUS_SUCCESS)
    {
        destroyServerCopy(copy);
        return image;
    }
    return made;
}

} // namespace

Rect rectIntersect(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return rectIsEmpty(r) ? Rect{} : r;
}

Rect rectUnion(const Rect& a, const Rect& b)
{
    if (rectIsEmpty(a))
        return b;
    if (rectIsEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

Color& Color::setAlphaF(float value)
{
    const float clamped = std::isnan(value) ? 0.f : std::clamp(value, 0.f, 1.f);
    alpha = uint8(std::lround(clamped * 255.f));
    return *this;
}

const Font& Font::getDefaultFont()
{
    static const Font* font = new Font;
    return *font;
}

//------------------------------------------------------------------------------------------------
// Bitmap

Bitmap::Bitmap(int32 width, int32 height, float scale)
    : width(std::max(width, 1)), height(std::max(height, 1)), scale(scale > 0 ? scale : 1.f)
{
    cairo_surface_t* made =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(this->width * this->scale)),
                                   int(std::ceil(this->height * this->scale)));
    cairo_surface_set_device_scale(made, this->scale, this->scale);
    surface = made;
}

Bitmap::~Bitmap()
{
    cairo_surface_destroy(CairoAccess::getSurface(*this));
}

int32 Bitmap::getPixelWidth() const
{
    return cairo_image_surface_get_width(CairoAccess::getSurface(*this));
}

int32 Bitmap::getPixelHeight() const
{
    return cairo_image_surface_get_height(CairoAccess::getSurface(*this));
}

uint32 Bitmap::getPixel(int32 px, int32 py) const
{
    if (px < 0 || py < 0 || px >= getPixelWidth() || py >= getPixelHeight())
        return 0;
    cairo_surface_t* image = CairoAccess::getSurface(*this);
    cairo_surface_flush(image);
    const unsigned char* row =
        cairo_image_surface_get_data(image) + py * cairo_image_surface_get_stride(image);
    uint32 value;
    std::memcpy(&value, row + px * 4, 4);
    const uint32 a = value >> 24;
    if (a == 0)
        return 0;
    auto channel = [&](int shift) { return ((value >> shift & 0xFF) * 255 + a / 2) / a; };
    return (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

namespace
{

// Bitmaps are written as PNG for a person to look at (snapshots of windows), once each, so the
// time to write them counts more than their size: zlib level 2 with the Up filter on every row
// takes about a third of the time of the usual level 6 with all five filters tried per row, for
// files about one and a half times as large (a 1280x800 panel: 46 KB instead of 31 KB); the
// image is the same, PNG being lossless at every level.
constexpr int kPngCompressionLevel = 2;

// The surface as PNG through write(): RGB when every pixel is opaque, else RGBA with the
// colours un-premultiplied, as Cairo's own writer does.
bool encodeSurfacePng(cairo_surface_t* image, png_rw_ptr write, void* closure)
{
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    if (!data || width <= 0 || height <= 0)
        return false;
    bool opaque = true;
    for (int y = 0; y < height && opaque; ++y)
    {
        const auto* row = reinterpret_cast<const uint32*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x)
            if (row[x] >> 24 != 0xFF)
            {
                opaque = false;
                break;
            }
    }
    const int channels = opaque ? 3 : 4;
    std::vector<png_byte> line(size_t(width) * size_t(channels));

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports its errors by jumping back here; no object of ours lives in between.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, closure, write, nullptr);
    png_set_compression_level(png, kPngCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
    {
        const auto* row = reinterpret_cast<const uint32*>(data + size_t(y) * size_t(stride));
        png_byte* out = line.data();
        if (opaque)
            // The common case (a window's snapshot) without the per-channel division, in a loop
            // the compiler can vectorise.
            for (int x = 0; x < width; ++x, out += 3)
            {
                const uint32 pixel = row[x];
                out[0] = png_byte(pixel >> 16);
                out[1] = png_byte(pixel >> 8);
                out[2] = png_byte(pixel);
            }
        else
            for (int x = 0; x < width; ++x, out += 4)
            {
                const uint32 pixel = row[x];
                const uint32 alpha = pixel >> 24;
                auto channel = [&](int shift) -> png_byte
                {
                    const uint32 value = pixel >> shift & 0xFF;
                    return png_byte(alpha == 0xFF ? value
                                    : alpha == 0  ? 0
                                                  : (value * 255 + alpha / 2) / alpha);
                };
                out[0] = channel(16);
                out[1] = channel(8);
                out[2] = channel(0);
                out[3] = png_byte(alpha);
            }
        png_write_row(png, line.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool Bitmap::encodePng(std::vector<uint8>& bytes) const
{
    bytes.clear();
    auto writer = [](png_structp png, png_bytep data, size_t length)
    {
        auto* out = static_cast<std::vector<uint8>*>(png_get_io_ptr(png));
        out->insert(out->end(), data, data + length);
    };
    return encodeSurfacePng(CairoAccess::getSurface(*this), writer, &bytes);
}

bool Bitmap::writePng(const char* path) const
{
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    auto writer = [](png_structp png, png_bytep data, size_t length)
    {
        if (std::fwrite(data, 1, length, static_cast<FILE*>(png_get_io_ptr(png))) != length)
            png_error(png, "write error");
    };
    const bool encoded = encodeSurfacePng(CairoAccess::getSurface(*this), writer, file);
    const bool closed = std::fclose(file) == 0;
    return encoded && closed;
}

Bitmap::PixelAccess::PixelAccess(Bitmap& bitmap) : bitmap(bitmap)
{
    cairo_surface_t* image = CairoAccess::getSurface(bitmap);
    cairo_surface_flush(image);
    data = cairo_image_surface_get_data(image);
    stride = cairo_image_surface_get_stride(image);
    pixelWidth = cairo_image_surface_get_width(image);
    pixelHeight = cairo_image_surface_get_height(image);
}

Bitmap::PixelAccess::~PixelAccess()
{
    cairo_surface_mark_dirty(CairoAccess::getSurface(bitmap));
}

//------------------------------------------------------------------------------------------------
// Graphics

Graphics::Graphics(Bitmap& bitmap) : context(cairo_create(CairoAccess::getSurface(bitmap))) {}

Graphics::Graphics(void* backEndContext) : context(cairo_reference(static_cast<cairo_t*>(backEndContext))) {}

Graphics::~Graphics()
{
    cairo_destroy(cairoOf(*this));
}

void Graphics::save()
{
    cairo_save(cairoOf(*this));
}

void Graphics::restore()
{
    cairo_restore(cairoOf(*this));
}

void Graphics::translate(float dx, float dy)
{
    cairo_translate(cairoOf(*this), dx, dy);
}

void Graphics::scale(float sx, float sy)
{
    cairo_scale(cairoOf(*this), sx, sy);
}

void Graphics::rotate(float radians)
{
    cairo_rotate(cairoOf(*this), radians);
}

void Graphics::clipRect(const Rect& rect)
{
    cairo_t* cr = cairoOf(*this);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr);
}

int32 Graphics::getMode() const
{
    return cairo_get_antialias(cairoOf(*this)) == CAIRO_ANTIALIAS_NONE ? 0 : kAntialias;
}

void Graphics::setMode(int32 mode)
{
    cairo_set_antialias(cairoOf(*this), (mode & kAntialias) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void Graphics::moveTo(float x, float y)
{
    cairo_move_to(cairoOf(*this), x, y);
}

void Graphics::lineTo(float x, float y)
{
    cairo_line_to(cairoOf(*this), x, y);
}

void Graphics::curveTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    cairo_curve_to(cairoOf(*this), x1, y1, x2, y2, x3, y3);
}

void Graphics::arc(float cx, float cy, float radius, float angle1, float angle2)
{
    cairo_arc(cairoOf(*this), cx, cy, radius, angle1, angle2);
}

void Graphics::addRect(const Rect& rect)
{
    cairo_rectangle(cairoOf(*this), rect.left, rect.top, rect.getWidth(), rect.getHeight());
}

void Graphics::closePath()
{
    cairo_close_path(cairoOf(*this));
}

void Graphics::fillPath(const SolidBrush& brush)
{
    cairo_t* cr = cairoOf(*this);
    setSource(cr, brush.color);
    cairo_fill(cr);
}

void Graphics::fillPath(const LinearGradient& gradient)
{
    cairo_t* cr = cairoOf(*this);
    setSource(cr, gradient);
    cairo_fill(cr);
}

void Graphics::strokePath(const Pen& pen)
{
    cairo_t* cr = cairoOf(*this);
    setSource(cr, pen.color);
    cairo_set_line_width(cr, pen.width);
    cairo_stroke(cr);
}

void Graphics::fillRect(const Rect& rect, const SolidBrush& brush)
{
    cairo_new_path(cairoOf(*this));
    addRect(rect);
    fillPath(brush);
}

void Graphics::fillRect(const Rect& rect, const LinearGradient& gradient)
{
    cairo_new_path(cairoOf(*this));
    addRect(rect);
    fillPath(gradient);
}

void Graphics::drawRect(const Rect& rect, const Pen& pen)
{
    cairo_t* cr = cairoOf(*this);
    // The stroke lies inside the rectangle, centred half a pen width in.
    const double inset = pen.width / 2.0;
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.left + inset, rect.top + inset,
                    std::max(0.0, double(rect.getWidth()) - pen.width),
                    std::max(0.0, double(rect.getHeight()) - pen.width));
    strokePath(pen);
}

void Graphics::drawLine(float x0, float y0, float x1, float y1, const Pen& pen)
{
    cairo_t* cr = cairoOf(*this);
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    strokePath(pen);
}

void Graphics::clear(const Rect& rect)
{
    cairo_t* cr = cairoOf(*this);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cr);
    addRect(rect);
    cairo_fill(cr);
    cairo_restore(cr);
}

void Graphics::drawImage(const Image& image, const Rect& dest, float opacity, int32 frame)
{
    cairo_t* cr = cairoOf(*this);
    const int32 frameHeight = image.getFrameHeight();
    if (rectIsEmpty(dest) || image.getWidth() <= 0 || frameHeight <= 0)
        return;
    frame = std::clamp(frame, 0, image.getFrameCount() - 1);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_clip(cr);
    cairo_translate(cr, dest.left, dest.top);
    cairo_scale(cr, double(dest.getWidth()) / image.getWidth(), double(dest.getHeight()) / frameHeight);
    // The image surface carries its own device scale, so its logical size is what counts here.
    cairo_set_source_surface(cr, sourceFor(cr, CairoAccess::getSurface(image)), 0,
                             -double(frame) * frameHeight);
    cairo_paint_with_alpha(cr, std::clamp(opacity, 0.f, 1.f));
    cairo_restore(cr);
}

void Graphics::drawBitmap(const Bitmap& bitmap, const Rect& dest, Point source)
{
    if (rectIsEmpty(dest))
        return;
    cairo_t* cr = cairoOf(*this);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_source_surface(cr, sourceFor(cr, CairoAccess::getSurface(bitmap)), double(dest.left - source.x),
                             double(dest.top - source.y));
    cairo_rectangle(cr, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_fill(cr);
    cairo_restore(cr);
}

void Graphics::drawText(const Rect& rect, std::string_view text, const Font& font, const SolidBrush& brush,
                        int32 alignment, bool truncate)
{
    cairo_t* cr = cairoOf(*this);
    if (text.empty() || rectIsEmpty(rect))
        return;
    TextLayoutCache& layouts = TextLayoutCache::forThisThread();
    layouts.prepare(cr);
    // Most texts fit: the ellipsis costs a second layout only when one does not.
    PangoLayout* pango = layouts.find(text, font, -1);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(pango, nullptr, &logical);
    if (truncate && logical.width > rect.getWidth())
    {
        pango = layouts.find(text, font, rect.getWidth());
        pango_layout_get_pixel_extents(pango, nullptr, &logical);
    }
    double x = rect.left;
    if (alignment & kAlignHCenter)
        x += (rect.getWidth() - logical.width) / 2.0;
    else if (alignment & kAlignRight)
        x += rect.getWidth() - logical.width;
    double y = rect.top;
    if (alignment & kAlignVCenter)
        y += (rect.getHeight() - logical.height) / 2.0;
    else if (alignment & kAlignBottom)
        y += rect.getHeight() - logical.height;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr);
    setSource(cr, brush.color);
    cairo_move_to(cr, std::round(x - logical.x), std::round(y - logical.y));
    pango_cairo_show_layout(cr, pango);
    cairo_restore(cr);
}

//------------------------------------------------------------------------------------------------
// Text measuring

void measureText(Rect& rect, std::string_view text, const Font& font)
{
    rect = Rect{};
    if (text.empty())
        return;
    // The same texts are measured again and again (each meter of a panel its widest label as
    // it is attached), and laying one out costs far more than finding it. The measuring
    // context never changes, so neither does a text's size; the bound keeps the memory small.
    static constexpr size_t kMeasuredKept = 1024;
    thread_local std::unordered_map<TextKey, Rect, TextKeyHash> measured;
    TextKey key{std::string(text), font, -1};
    if (auto found = measured.find(key); found != measured.end())
    {
        rect = found->second;
        return;
    }
    PangoLayout* layout = getMeasuringLayout();
    setLayoutText(layout, text, font);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    rect = Rect{0, 0, logical.width, logical.height};
    if (measured.size() >= kMeasuredKept)
        measured.clear();
    measured.emplace(std::move(key), rect);
}

int32 measureTextWidth(std::string_view text, const Font& font)
{
    Rect rect;
    measureText(rect, text, font);
    return rect.right - rect.left;
}

void truncateText(std::string& text, int32 width, const Font& font)
{
    if (measureTextWidth(text, font) <= width)
        return;
    // The longest prefix, cut at a character boundary, that fits with the ellipsis.
    static constexpr std::string_view kEllipsis = "\u2026";
    std::vector<size_t> cuts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((uint8(text[i]) & 0xC0) != 0x80)
            cuts.push_back(i);
    size_t low = 0, high = cuts.size();
    while (low < high)
    {
        const size_t middle = (low + high + 1) / 2;
        std::string candidate = text.substr(0, middle < cuts.size() ? cuts[middle] : text.size());
        candidate.append(kEllipsis);
        if (measureTextWidth(candidate, font) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    std::string result = text.substr(0, low < cuts.size() ? cuts[low] : text.size());
    result.append(kEllipsis);
    text = std::move(result);
}

} // namespace Zyk
