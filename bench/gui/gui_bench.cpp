// A full repaint of a form with 200 controls (100 labels on a background, 100 toggles with a
// frame, each with its text), offscreen at content scale 1: the form made from a theme by
// createView and painted by the headless window, beside the plain Cairo and Pango calls that
// draw the same rectangles and texts onto a surface of the same size. The goal is within 2
// times the peer.
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/ifilesystem.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace Zyk;

namespace
{

constexpr int32 kColumns = 10;
constexpr int32 kRows = 20;
constexpr int32 kCellWidth = 80;
constexpr int32 kCellHeight = 24;
// Ten columns of 80 and twenty rows of 24 give an 800 x 480 surface, used for both the window and
// the peer.
constexpr int32 kWidth = kColumns * kCellWidth;
constexpr int32 kHeight = kRows * kCellHeight;

// Numbers count from 1: index 0 gives "Channel 1" and index 199 "Channel 200". Both benchmarks
// take their texts from here, so they draw the same strings.
std::string cellText(int32 index)
{
    return "Channel " + std::to_string(index + 1);
}

// Even indices are labels, giving 100 of each kind. As the column count is even too, labels and
// toggles form alternating columns.
bool isLabel(int32 index)
{
    return index % 2 == 0;
}

// Cells run row by row, each inset by one pixel, which leaves two pixels between neighbours. Index
// 13 is column 3 of row 1: its cell starts at 240,24 and the result is 241,25,319,47.
Rect cellRect(int32 index)
{
    const int32 x = (index % kColumns) * kCellWidth, y = (index / kColumns) * kCellHeight;
    return {x + 1, y + 1, x + kCellWidth - 1, y + kCellHeight - 1};
}

// The form, written as a theme folder in the temporary folder.
SharedPtr<Theme> loadTheme()
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "zyk-gui-bench.theme";
    std::filesystem::create_directories(root / "forms");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the theme is loaded; the form file below relies on the same. These colours and
    // the font size are repeated by hand in the peer, so change both together.
    std::ofstream(root / "theme.xml") << R"(<Theme name="bench">
  <Styles>
    <Style name="Cell" textfont="DejaVu Sans,11" textcolor="#e0e0e0" framecolor="#808890"/>
    <Style name="LabelCell" inherit="Cell" backcolor="#303840"/>
  </Styles>
</Theme>)";
    // The name attribute, not the file name bench.xml, matches the "Bench" that the benchmark
    // passes to createFormView.
    std::string form =
        "<Form name=\"Bench\" size=\"" + std::to_string(kWidth) + "," + std::to_string(kHeight) + "\">\n";
    for (int32 i = 0; i < kColumns * kRows; ++i)
    {
        const Rect r = cellRect(i);
        // The rect attribute holds left, top, width and height, not the right and bottom edges.
        // Index 0 becomes a Label with rect "1,1,78,22" and title "Channel 1".
        form += std::string("<") + (isLabel(i) ? "Label style=\"LabelCell\"" : "Toggle style=\"Cell\"") +
                " rect=\"" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                std::to_string(r.getWidth()) + "," + std::to_string(r.getHeight()) + "\" title=\"" +
                cellText(i) + "\"/>\n";
    }
    form += "</Form>\n";
    std::ofstream(root / "forms" / "bench.xml") << form;
    // Drops the leading slash, so /tmp/x becomes tmp/x. The named string keeps the characters
    // behind url.path alive until the load is done.
    const std::string urlPath = root.string().substr(1);
    SystemUrl url;
    url.protocol = "file";
    url.path = urlPath.c_str();
    url.type = SystemUrl::kFolder;
    std::string error;
    return Theme::load(ThemeSource::openFolder(url).get(), "en", error);
}

void FullRepaint200ControlsOurs(benchmark::State& state)
{
    SharedPtr<Theme> theme = loadTheme();
    // A missing theme skips the form lookup, so one null check below covers both failures, and the
    // benchmark reports an error instead of timing an empty window.
    SharedPtr<View> form = theme ? theme->createFormView("Bench", nullptr) : nullptr;
    if (!form)
    {
        state.SkipWithError("the bench theme did not load");
        return;
    }
    HeadlessWindow window(kWidth, kHeight);
    window.setBackground(Color(20, 24, 28));
    window.setContent(form.get());
    for (auto _ : state)
    {
        // Nothing in the form changes between passes, so the whole window is marked dirty each
        // time to make render repaint all 200 controls.
        window.invalidateAll();
        window.render();
        benchmark::DoNotOptimize(window.getBitmap().getPixel(0, 0));
    }
}
BENCHMARK(FullRepaint200ControlsOurs)->Name("FullRepaint200Controls/ours")->Unit(benchmark::kMicrosecond);

void FullRepaint200ControlsPeer(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    // The options are set before any text is laid out; a layout caches its results and would have
    // to be told of a later change to its context.
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    // An absolute size is in device units, so this is 11 pixels whatever the resolution, not 11
    // points.
    pango_font_description_set_absolute_size(font, 11 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // Texts are built ahead of the loop to keep string formatting out of the measured time.
    std::vector<std::string> texts;
    for (int32 i = 0; i < kColumns * kRows; ++i)
        texts.push_back(cellText(i));
    for (auto _ : state)
    {
        cairo_set_source_rgb(cr, 20 / 255.0, 24 / 255.0, 28 / 255.0);
        // The surface is reused, so the background must cover the previous pass before the cells
        // are drawn.
        cairo_paint(cr);
        for (int32 i = 0; i < kColumns * kRows; ++i)
        {
            const Rect r = cellRect(i);
            if (isLabel(i))
            {
                cairo_set_source_rgb(cr, 0x30 / 255.0, 0x38 / 255.0, 0x40 / 255.0);
                cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
                cairo_fill(cr);
            }
            else
            {
                cairo_set_source_rgb(cr, 0x80 / 255.0, 0x88 / 255.0, 0x90 / 255.0);
                cairo_set_line_width(cr, 1);
                // A line of width 1 is centred on its path, so the half-pixel offset makes it fill
                // whole pixels. For index 13 the path runs from 241.5 to 318.5 and the ink from
                // 241 to 319, inside the cell.
                cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.getWidth() - 1, r.getHeight() - 1);
                cairo_stroke(cr);
            }
            pango_layout_set_text(layout, texts[size_t(i)].c_str(), -1);
            PangoRectangle logical;
            pango_layout_get_pixel_extents(layout, nullptr, &logical);
            cairo_set_source_rgb(cr, 0xe0 / 255.0, 0xe0 / 255.0, 0xe0 / 255.0);
            // Centres the text by its logical size; the point is the top left corner of the
            // layout, not the baseline. A text 60 wide in a cell 78 wide starts 9 pixels in, and
            // one wider than the cell would start left of it.
            cairo_move_to(cr, r.left + (r.getWidth() - logical.width) / 2,
                          r.top + (r.getHeight() - logical.height) / 2);
            pango_cairo_show_layout(cr, layout);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(surface);
    }
    pango_font_description_free(font);
    cairo_font_options_destroy(options);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(FullRepaint200ControlsPeer)->Name("FullRepaint200Controls/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
