// Drawing on Cairo with Pango text: colours, text measures against Pango's own layout, PNG
// header checks before decoding, bitmaps at a content scale, images with opacity and frames,
// bitmap blits, the antialiasing mode and direct pixel access.
#include "guitestsupport.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Zyk;
using namespace GuiTest;

namespace
{

// The sizes are logical, so the encoded PNG measures them times the scale: at the default scale a
// 4 by 3 request gives a header that says 4 by 3.
std::vector<uint8> pngOf(int32 width, int32 height, Color color, float scale = 1.f)
{
    Bitmap bitmap(width, height, scale);
    Graphics graphics(bitmap);
    graphics.fillRect({0, 0, width, height}, SolidBrush{color});
    std::vector<uint8> bytes;
    bitmap.encodePng(bytes);
    return bytes;
}

// PNG stores its integers most significant byte first: 16385 is 0x4001 and goes in as 00 00 40 01.
// Four bytes must exist from the given offset on, as nothing here grows the vector.
void putBigEndian(std::vector<uint8>& bytes, size_t at, uint32 value)
{
    bytes[at] = uint8(value >> 24);
    bytes[at + 1] = uint8(value >> 16);
    bytes[at + 2] = uint8(value >> 8);
    bytes[at + 3] = uint8(value);
}

} // namespace

TEST(ColorTest, SetAlphaFRoundsAndClamps)
{
    struct Case
    {
        float alpha;
        uint8 expected;
    };
    // Half of 255 is 127.5 and must round up to 128, while 0.2 gives 51. The inputs -1 and 2 lie
    // outside the range and must stop at its ends instead of wrapping round in a uint8.
    const Case cases[] = {{0.f, 0}, {1.f, 255}, {0.5f, 128}, {-1.f, 0}, {2.f, 255}, {0.2f, 51}};
    for (const Case& c : cases)
    {
        Color color(10, 20, 30);
        color.setAlphaF(c.alpha);
        EXPECT_EQ(color.alpha, c.expected) << c.alpha;
        // Setting the alpha must leave the colour channels as they were; red stands for them here.
        EXPECT_EQ(color.red, 10);
    }
    Color nan(1, 2, 3);
    // NaN compares false with everything, so a clamp made of plain comparisons can let it through
    // to an undefined integer conversion. The rule is that it becomes 0.
    nan.setAlphaF(std::nanf(""));
    EXPECT_EQ(nan.alpha, 0);
}

TEST(TextMeasureTest, WidthEqualsPangoLayoutExtentsInTheTestFont)
{
    const Font font{"DejaVu Sans", 13.f, Font::kNormal};
    // The last text has letters of two and three bytes in UTF-8, so a measure that counted bytes
    // as characters would differ from Pango's.
    const char* texts[] = {"Fader", "Channel 12 Mute", "Wij", "\xc3\x84rger \xe2\x82\xac"};
    for (const char* text : texts)
    {
        // Pango's own answer, with the same fixed options.
        PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        // Hinting fits glyphs and their advances to the pixel grid, so with it on, widths would
        // follow the machine's font settings and not the font alone.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        // The context keeps its own copy of the options. They are set before the layout is made,
        // as a layout that already exists has to be told when its context changes.
        pango_cairo_context_set_font_options(context, options);
        PangoLayout* layout = pango_layout_new(context);
        PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
        // An absolute size is in device units, here 13 * 1024 Pango units for 13 pixels. A plain
        // size would be in points and depend on the resolution.
        pango_font_description_set_absolute_size(description, 13 * PANGO_SCALE);
        pango_layout_set_font_description(layout, description);
        pango_layout_set_text(layout, text, -1);
        PangoRectangle logical;
        // The logical rectangle covers the advances, with the space around the glyphs, where the
        // ink rectangle would cover just the marks. The measure has to agree with the logical one.
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        pango_font_description_free(description);
        // The layout holds its own reference to the context, so both references taken here must be
        // dropped. The font map is Pango's default one and is not ours to release.
        g_object_unref(layout);
        g_object_unref(context);
        cairo_font_options_destroy(options);

        EXPECT_EQ(measureTextWidth(text, font), logical.width) << text;
        EXPECT_GT(logical.width, 0);
    }
    EXPECT_EQ(measureTextWidth("", font), 0);
    EXPECT_EQ(Font::getDefaultFont().face, "DejaVu Sans");
}

TEST(TextMeasureTest, TruncatedTextFitsAndEndsInAnEllipsis)
{
    const Font& font = Font::getDefaultFont();
    std::string text = "A rather long channel name";
    // Half the full width makes sure that the text can't fit and has to be cut.
    const int32 width = measureTextWidth(text, font) / 2;
    truncateText(text, width, font);
    EXPECT_LE(measureTextWidth(text, font), width);
    // The ellipsis is the single character U+2026, three bytes in UTF-8, and not three dots. The
    // width check above is made with it in place, so room for it must be part of the cut.
    EXPECT_EQ(text.substr(text.size() - 3), "\xe2\x80\xa6");
    std::string shortText = "Mute";
    truncateText(shortText, 1000, font);
    EXPECT_EQ(shortText, "Mute");
}

TEST(PngTest, HeaderChecksRefuseBeforeDecoding)
{
    // This one sound file is the base for each case below, which changes a copy, so that a single
    // fault is the cause of each refusal.
    const std::vector<uint8> good = pngOf(4, 3, Color(255, 0, 0));
    std::string error;
    SharedPtr<Image> image = Image::loadPng(good.data(), int64(good.size()), 1.f, error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_EQ(image->getHeight(), 3);

    struct Case
    {
        const char* what;
        void (*change)(std::vector<uint8>&);
        const char* reason;
    };
    // A PNG opens with 8 signature bytes, then the IHDR chunk: its length at 8, its type at 12,
    // width at 16, height at 20. Cutting to 20 bytes thus loses the height. The patched headers
    // keep their old checksum, so the reasons expected here must come from the header checks,
    // before a decoder looks at that checksum.
    const Case cases[] = {
        {"signature", [](std::vector<uint8>& b) { b[1] = 'X'; }, "not a PNG"},
        {"truncated header", [](std::vector<uint8>& b) { b.resize(20); }, "not a PNG"},
        {"first chunk not IHDR", [](std::vector<uint8>& b) { std::memcpy(&b[12], "IDAT", 4); },
         "header chunk"},
        {"width above 16384", [](std::vector<uint8>& b) { putBigEndian(b, 16, 16385); }, "outside"},
        {"height zero", [](std::vector<uint8>& b) { putBigEndian(b, 20, 0); }, "outside"},
        {"16384 square is more pixel bytes than allowed",
         [](std::vector<uint8>& b)
         {
             // Each side is exactly at its limit and passes alone, but 16384 * 16384 pixels of 4
             // bytes come to 1 GiB, so the limit on the total has to refuse it.
             putBigEndian(b, 16, 16384);
             putBigEndian(b, 20, 16384);
         },
         "pixels larger"},
        {"corrupt data after a sound header", [](std::vector<uint8>& b) { b.resize(b.size() - 20); },
         "decoded"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8> bytes = good;
        c.change(bytes);
        EXPECT_FALSE(Image::loadPng(bytes.data(), int64(bytes.size()), 1.f, error)) << c.what;
        // The reason matters as much as the refusal: without it a case could pass because some
        // other check turned the file away.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // One byte above the limit. The first 24 bytes, signature to height, come from the sound file,
    // so its header still says 4 by 3 and the file size is what must be objected to.
    std::vector<uint8> huge(size_t(Image::kPngMaxFileBytes + 1), 0);
    std::memcpy(huge.data(), good.data(), 24);
    EXPECT_FALSE(Image::loadPng(huge.data(), int64(huge.size()), 1.f, error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

// What is written reads back pixel for pixel, whichever way it is written: an opaque bitmap as
// RGB (colour type 2), one with translucent or clear pixels as RGBA (type 6) with its colours
// un-premultiplied, a unit off at most from the rounding.
TEST(PngTest, WrittenBitmapsReadBackPixelForPixel)
{
    struct Case
    {
        const char* what;
        std::vector<uint32> pixels; // un-premultiplied ARGB, 3 by 2
        uint8 colourType;
    };
    // One pixel that isn't fully opaque is enough to need the alpha channel for the whole file, so
    // the second list mixes opaque, translucent, clear and nearly clear pixels.
    const Case cases[] = {
        {"opaque", {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF123456u, 0xFFFFFFFFu, 0xFF000000u}, 2},
        {"translucent and clear",
         {0x80FF0000u, 0xFF00FF00u, 0x00000000u, 0x40204080u, 0xC0FFFFFFu, 0x01FF00FFu},
         6},
    };
    for (const Case& c : cases)
    {
        Bitmap bitmap(3, 2);
        {
            // The block ends the direct access before the bitmap is encoded, so the encoder works
            // on finished pixels.
            Bitmap::PixelAccess access(bitmap);
            for (int32 i = 0; i < 6; ++i)
            {
                const uint32 argb = c.pixels[size_t(i)];
                const uint32 a = argb >> 24;
                // Cairo's ARGB pixels hold colours already multiplied by alpha. Adding 127 before
                // the division rounds to nearest: red 0x20 at alpha 0x40 gives (32 * 64 + 127) /
                // 255 = 8.
                auto premultiplied = [&](int shift) { return ((argb >> shift & 0xFF) * a + 127) / 255; };
                const uint32 stored =
                    a << 24 | premultiplied(16) << 16 | premultiplied(8) << 8 | premultiplied(0);
                // Rows start a stride apart, which may be more than 3 * 4 bytes, so the address is
                // built from row and column: pixel 4 is row 1, column 1, at stride + 4. The memcpy
                // needs no alignment of the byte pointer.
                std::memcpy(access.getData() + (i / 3) * access.getStride() + (i % 3) * 4, &stored, 4);
            }
        }
        std::vector<uint8> bytes;
        ASSERT_TRUE(bitmap.encodePng(bytes)) << c.what;
        ASSERT_GT(bytes.size(), 26u) << c.what;
        // The colour type is at byte 25: 8 of signature, 8 of chunk length and type, 8 of width
        // and height, 1 of bit depth. The size check above keeps this read inside the vector.
        EXPECT_EQ(bytes[25], c.colourType) << c.what;

        const std::string path = ::testing::TempDir() + "written.png";
        ASSERT_TRUE(bitmap.writePng(path.c_str())) << c.what;
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses round the first iterator keep this from being parsed as the
        // declaration of a function.
        const std::vector<uint8> written((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        EXPECT_EQ(written, bytes) << c.what;
        std::remove(path.c_str());

        std::string error;
        SharedPtr<Image> image = Image::loadPng(bytes.data(), int64(bytes.size()), 1.f, error);
        ASSERT_TRUE(image) << c.what << ": " << error;
        Bitmap read(3, 2);
        // The image is drawn at its own size on a clear bitmap, so there is nothing to scale or to
        // mix with and the pixels arrive as decoded.
        Graphics(read).drawImage(*image, {0, 0, 3, 2});
        for (int32 i = 0; i < 6; ++i)
        {
            const uint32 expected = c.pixels[size_t(i)];
            const uint32 actual = read.getPixel(i % 3, i / 3);
            EXPECT_EQ(actual >> 24, expected >> 24) << c.what << " pixel " << i;
            // A clear pixel has no colour to keep; one nearly clear keeps it only roughly.
            const int tolerance = (expected >> 24) < 0x10 ? 255 : 2;
            // Colours pass through two roundings, so they get a small tolerance: red 0x20 at alpha
            // 0x40 is stored as 8 and comes back as 8 * 255 / 64 = 31.9. At alpha 1 a stored
            // channel is 0 or 1, so it can come back only as 0 or 255.
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(int(actual >> shift & 0xFF), int(expected >> shift & 0xFF), tolerance)
                    << c.what << " pixel " << i << " shift " << shift;
        }
    }
    // A path that can't be opened must be reported through the return value.
    EXPECT_FALSE(Bitmap(2, 2).writePng("/nonexistent-folder/written.png"));
}

TEST(BitmapTest, ContentScaleDoublesThePixelsNotTheDrawing)
{
    Bitmap bitmap(10, 8, 2.f);
    EXPECT_EQ(bitmap.getPixelWidth(), 20);
    EXPECT_EQ(bitmap.getPixelHeight(), 16);
    Graphics graphics(bitmap);
    graphics.fillRect({0, 0, 5, 8}, SolidBrush{Color(0, 0, 255)});
    // Drawing takes logical units, getPixel takes device pixels. The rectangle ends at logical x
    // 5, device 10, so column 9 is the last one filled and column 10 is still clear.
    EXPECT_EQ(bitmap.getPixel(9, 15), 0xFF0000FFu);
    EXPECT_EQ(bitmap.getPixel(10, 0), 0u);
}

TEST(GraphicsTest, ImagesDrawWithOpacityAndTheirFrames)
{
    // Two frames stacked: red on top, green below.
    Bitmap source(4, 8);
    {
        Graphics graphics(source);
        graphics.fillRect({0, 0, 4, 4}, SolidBrush{Color(255, 0, 0)});
        // Rectangles are left, top, right, bottom, so this one runs from row 4 to row 8, not 8
        // rows down from 4.
        graphics.fillRect({0, 4, 4, 8}, SolidBrush{Color(0, 255, 0)});
    }
    std::vector<uint8> bytes;
    ASSERT_TRUE(source.encodePng(bytes));
    std::string error;
    SharedPtr<Image> image = Image::loadPng(bytes.data(), int64(bytes.size()), 1.f, error);
    ASSERT_TRUE(image);
    // The 4 by 8 image now counts as two frames of 4 by 4, numbered from 0 at the top.
    image->setFrameCount(2);

    Bitmap target(8, 8);
    Graphics graphics(target);
    graphics.fillRect({0, 0, 8, 8}, SolidBrush{Color(0, 0, 0)});
    graphics.drawImage(*image, {0, 0, 8, 8}, 1.f, 1);
    EXPECT_EQ(target.getPixel(4, 4), 0xFF00FF00u);
    // Half red over the opaque green drawn before leaves about 127.5 in both channels, hence the
    // tolerance.
    graphics.drawImage(*image, {0, 0, 8, 8}, 0.5f, 0);
    const uint32 mixed = target.getPixel(4, 4);
    EXPECT_NEAR(int((mixed >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(int((mixed >> 8) & 0xFF), 127, 2);
}

TEST(GraphicsTest, ClipTransformGradientAndPathsDrawWhereTheySay)
{
    Bitmap bitmap(20, 20);
    Graphics graphics(bitmap);
    graphics.save();
    // The clip is set before the translation, so it stays at x 0 to 10 while the rectangle moves
    // to x 5 to 15. What shows is the overlap, 5 to 10.
    graphics.clipRect({0, 0, 10, 20});
    graphics.translate(5, 0);
    graphics.fillRect({0, 0, 10, 10}, SolidBrush{Color(255, 255, 255)});
    // Restoring drops both the clip and the translation; the gradient below needs the full width
    // and the original origin.
    graphics.restore();
    EXPECT_EQ(bitmap.getPixel(7, 5), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap.getPixel(12, 5), 0u); // clipped
    EXPECT_EQ(bitmap.getPixel(2, 5), 0u);  // translated away

    LinearGradient gradient{0, 0, 20, 0, {{0.f, Color(0, 0, 0)}, {1.f, Color(255, 0, 0)}}};
    graphics.fillRect({0, 10, 20, 20}, gradient);
    // Red grows along x: the centre of column 1 is at 1.5 / 20, about 19, and that of column 18 at
    // 18.5 / 20, about 236.
    EXPECT_LT((bitmap.getPixel(1, 15) >> 16) & 0xFF, (bitmap.getPixel(18, 15) >> 16) & 0xFF);

    graphics.moveTo(0, 0);
    graphics.lineTo(4, 0);
    graphics.lineTo(4, 4);
    graphics.closePath();
    graphics.fillPath(SolidBrush{Color(0, 0, 255)});
    // Pixel (3, 1) lies wholly on the filled side of the diagonal, so antialiasing can't thin its
    // colour.
    EXPECT_EQ(bitmap.getPixel(3, 1), 0xFF0000FFu);
}

TEST(GraphicsTest, BitmapsDrawUnscaledFromTheirSourceOverWhatIsThere)
{
    // Four 2x2 quadrants: red, green / blue, half-transparent white.
    Bitmap source(4, 4);
    {
        Graphics graphics(source);
        graphics.fillRect({0, 0, 2, 2}, SolidBrush{Color(255, 0, 0)});
        graphics.fillRect({2, 0, 4, 2}, SolidBrush{Color(0, 255, 0)});
        graphics.fillRect({0, 2, 2, 4}, SolidBrush{Color(0, 0, 255)});
        graphics.fillRect({2, 2, 4, 4}, SolidBrush{Color(255, 255, 255, 128)});
    }
    Bitmap target(10, 10);
    Graphics graphics(target);
    graphics.fillRect({0, 0, 10, 10}, SolidBrush{Color(0, 0, 0)});
    // The right half of the source, at (5, 5): nothing of its left half, nothing beyond dest.
    graphics.drawBitmap(source, {5, 5, 7, 9}, {2, 0});
    // The source point lands on the corner of the destination, so target (x, y) shows source (x -
    // 5 + 2, y - 5): (5, 5) is the green (2, 0) and (5, 7) the half-transparent (2, 2).
    EXPECT_EQ(target.getPixel(5, 5), 0xFF00FF00u);
    EXPECT_EQ(target.getPixel(6, 6), 0xFF00FF00u);
    EXPECT_EQ(target.getPixel(4, 5), 0xFF000000u);
    EXPECT_EQ(target.getPixel(7, 5), 0xFF000000u);
    const uint32 over = target.getPixel(5, 7); // half white over black
    EXPECT_NEAR(int((over >> 16) & 0xFF), 128, 2);
    EXPECT_EQ(over >> 24, 0xFFu);
    // With no source point given, the copy starts at the source's top left corner, so (0, 3) comes
    // from the blue quadrant.
    graphics.drawBitmap(source, {0, 0, 4, 4});
    EXPECT_EQ(target.getPixel(0, 3), 0xFF0000FFu);

    // At content scale 2 each logical pixel stays two by two device pixels.
    Bitmap fine(2, 2, 2.f);
    Graphics(fine).fillRect({1, 0, 2, 1}, SolidBrush{Color(255, 0, 0)});
    Bitmap fineTarget(2, 2, 2.f);
    Graphics(fineTarget).drawBitmap(fine, {0, 0, 2, 2});
    // All 16 device pixels are compared: a copy that went through logical size and back would lose
    // or blur the edge at device column 2.
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 4; ++x)
            EXPECT_EQ(fineTarget.getPixel(x, y), fine.getPixel(x, y)) << x << "," << y;
}

TEST(GraphicsTest, WithoutAntialiasingEdgesFallOnWholePixelsUntilRestored)
{
    // Draws a triangle with slanting and off-grid edges and counts the pixels that are neither
    // clear nor opaque. Such pixels come from antialiasing, so the count tells whether it was on.
    auto partialPixels = [](Graphics& graphics, Bitmap& bitmap)
    {
        // Clearing first keeps the partly covered pixels of an earlier call out of this count.
        graphics.clear({0, 0, 10, 10});
        graphics.moveTo(1.5f, 1.5f);
        graphics.lineTo(8.5f, 1.5f);
        graphics.lineTo(8.5f, 8.2f);
        graphics.closePath();
        graphics.fillPath(SolidBrush{Color(255, 255, 255)});
        int32 partial = 0;
        for (int32 y = 0; y < 10; ++y)
            for (int32 x = 0; x < 10; ++x)
            {
                const uint32 alpha = bitmap.getPixel(x, y) >> 24;
                partial += alpha != 0 && alpha != 255;
            }
        return partial;
    };
    Bitmap bitmap(10, 10);
    Graphics graphics(bitmap);
    EXPECT_EQ(graphics.getMode(), Graphics::kAntialias);
    EXPECT_GT(partialPixels(graphics, bitmap), 0);
    graphics.save();
    // Antialiasing is the one bit set by default, so removing it leaves 0. The save before this
    // line lets the restore bring the mode back along with the rest of the state.
    graphics.setMode(graphics.getMode() & ~Graphics::kAntialias);
    EXPECT_EQ(graphics.getMode(), 0);
    EXPECT_EQ(partialPixels(graphics, bitmap), 0);
    graphics.restore();
    EXPECT_EQ(graphics.getMode(), Graphics::kAntialias);
    EXPECT_GT(partialPixels(graphics, bitmap), 0);
}

TEST(BitmapTest, PixelsWrittenDirectlyAreWhatTheNextDrawingSees)
{
    Bitmap bitmap(3, 2, 2.f);
    Graphics(bitmap).fillRect({0, 0, 3, 2}, SolidBrush{Color(0, 0, 255)});
    {
        Bitmap::PixelAccess pixels(bitmap);
        ASSERT_TRUE(pixels.getData());
        EXPECT_EQ(pixels.getPixelWidth(), 6);
        EXPECT_EQ(pixels.getPixelHeight(), 4);
        // The stride may include padding after the 6 pixels, so it has a lower bound here and not
        // an exact value.
        EXPECT_GE(pixels.getStride(), 6 * 4);
        // The drawing so far is there to read; the last device row becomes red.
        uint32 first;
        // Each pixel is a 32-bit ARGB value in the machine's byte order. The colours here are
        // opaque, so their premultiplied and plain forms are equal.
        std::memcpy(&first, pixels.getData(), 4);
        EXPECT_EQ(first, 0xFF0000FFu);
        const uint32 red = 0xFFFF0000u;
        for (int32 x = 0; x < pixels.getPixelWidth(); ++x)
            std::memcpy(pixels.getData() + 3 * pixels.getStride() + 4 * x, &red, 4);
    }
    // Row 3 is the last of the 4 device rows and must be red, while row 2 just above keeps the
    // earlier blue. The drawing into the copy must see the same.
    EXPECT_EQ(bitmap.getPixel(5, 3), 0xFFFF0000u);
    EXPECT_EQ(bitmap.getPixel(5, 2), 0xFF0000FFu);
    Bitmap copy(3, 2, 2.f);
    Graphics(copy).drawBitmap(bitmap, {0, 0, 3, 2});
    EXPECT_EQ(copy.getPixel(0, 3), 0xFFFF0000u);
    EXPECT_EQ(copy.getPixel(0, 1), 0xFF0000FFu);
}

TEST(GraphicsTest, TextAlignmentPlacesTheInkAtTheRightSide)
{
    auto inkColumns = [](int32 alignment)
    {
        Bitmap bitmap(100, 20);
        Graphics graphics(bitmap);
        graphics.drawText({0, 0, 100, 20}, "Mute", Font::getDefaultFont(), SolidBrush{Color(255, 255, 255)},
                          alignment);
        // These starting values hold when no ink is found, and then fail the left and right checks
        // below, so a text that wasn't drawn can't pass.
        int32 first = 100, last = -1;
        for (int32 x = 0; x < 100; ++x)
            for (int32 y = 0; y < 20; ++y)
                if (bitmap.getPixel(x, y) >> 24)
                {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::make_pair(first, last);
    };
    const auto left = inkColumns(kAlignLeft | kAlignVCenter);
    const auto right = inkColumns(kAlignRight | kAlignVCenter);
    const auto centre = inkColumns(kAlignCenter);
    EXPECT_LT(left.first, 3);
    EXPECT_GT(right.second, 96);
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 50.0, 3.0);
}

// Laid-out texts are kept from one drawing to the next: a text drawn again, in another font, to
// another width or at another scale must still show as that drawing asks, the same each time.
TEST(GraphicsTest, TextsDrawnAgainFollowTheirFontWidthAndScale)
{
    const std::string text = "Channel 12 Mute";
    const Font normal{"DejaVu Sans", 12.f, Font::kNormal};
    const Font bold{"DejaVu Sans", 12.f, Font::kBold};
    const Font large{"DejaVu Sans", 18.f, Font::kNormal};
    struct Case
    {
        const Font* font;
        int32 width; // of the text's rectangle
        float scale; // of the bitmap
    };
    // Against the first case, the next four change one thing each: style, size, width, scale. The
    // last takes a second narrow width, so that two shortened forms of the same text are needed.
    const Case cases[] = {{&normal, 200, 1.f}, {&bold, 200, 1.f},   {&large, 200, 1.f},
                          {&normal, 50, 1.f},  {&normal, 200, 2.f}, {&normal, 70, 1.f}};
    // The last column with ink, in pixels, and the whole picture.
    auto draw = [&](const Case& drawn)
    {
        // The bitmap is wider than the widest rectangle, so ink that ran past a rectangle's right
        // edge would be found.
        Bitmap bitmap(220, 30, drawn.scale);
        Graphics(bitmap).drawText({0, 0, drawn.width, 30}, text, *drawn.font,
                                  SolidBrush{Color(255, 255, 255)}, kAlignLeft | kAlignVCenter);
        int32 last = -1;
        for (int32 x = 0; x < bitmap.getPixelWidth(); ++x)
            for (int32 y = 0; y < bitmap.getPixelHeight(); ++y)
                if (bitmap.getPixel(x, y) >> 24)
                    last = std::max(last, x);
        std::vector<uint8> png;
        bitmap.encodePng(png);
        return std::make_pair(last, png);
    };
    std::vector<std::pair<int32, std::vector<uint8>>> first;
    // All cases are drawn once before any is repeated, so each repeat comes after drawings of the
    // same text with other settings, and a layout kept for one of those would show up.
    for (const Case& drawn : cases)
        first.push_back(draw(drawn));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& drawn = cases[i];
        const int32 measured = measureTextWidth(text, *drawn.font);
        SCOPED_TRACE(testing::Message() << "font " << drawn.font->size << "/" << drawn.font->style
                                        << ", width " << drawn.width << ", scale " << drawn.scale);
        // The measure is in logical units and the ink column in device pixels, so the measure is
        // scaled before they are compared; at scale 2 the tolerance grows to 6 pixels.
        if (measured <= drawn.width)
            EXPECT_NEAR(first[i].first, measured * drawn.scale, 3 * drawn.scale);
        else // shortened with an ellipsis inside the rectangle
            EXPECT_LT(first[i].first, drawn.width * drawn.scale);
        // An empty drawing gives -1 and would pass the upper bound, so the ink must also reach
        // past a quarter of the rectangle.
        EXPECT_GT(first[i].first, drawn.width * drawn.scale / 4);
        // Comparing the encoded files compares the whole picture, not just its last ink column.
        EXPECT_EQ(draw(drawn).second, first[i].second);
    }
    EXPECT_GT(first[1].first, first[0].first); // bold is wider
    EXPECT_NE(first[3].first, first[5].first); // each width its own ellipsis
}
