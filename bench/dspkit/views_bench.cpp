// The views' repaint beside plain Cairo drawing the same pixels in the same program (goal:
// within 2x): 32 stereo level meters whose levels move every frame, each display repainting what
// changed in a headless window, beside copying the same background and lit rectangles from the
// same images; and a waterfall of 512 bins taking one new frame, beside scrolling a bare image
// surface by one row, writing the same row of colours and drawing the image.
// The counter "coreAt30fps" is the share of one core a frame rate of 30 per second would take
// (a fraction: the library prints it with an "s" because it is an inverted rate).
#include "dspkit/views/levelmeterdisplay.h"
#include "dspkit/views/sonogrampainter.h"

#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyktext/variant.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace DSPKit;

namespace
{

constexpr int32 kMeters = 32;
constexpr int32 kMeterWidth = 40;
constexpr int32 kMeterHeight = 300;
constexpr int32 kBins = 512;
constexpr int32 kWaterfallHeight = 300;

void reportCoreShare(benchmark::State& state)
{
    // seconds per frame times 30 frames
    state.counters["coreAt30fps"] = benchmark::Counter(
        1.0 / 30.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The position of channel c of meter m in frame f: levels that move by varying amounts.
double positionOf(int32 meter, int32 channel, int64_t frame)
{
    return 0.5 + 0.45 * std::sin(0.07 * double(frame) + 0.3 * meter + 1.1 * channel);
}

// One stereo meter in its own headless window, attached and painted once.
struct MeterWindow
{
    Zyk::SharedPtr<MeterDisplayModel> model = Zyk::SharedPtr<MeterDisplayModel>::adopt(new MeterDisplayModel);
    Zyk::SharedPtr<Zyk::HeadlessWindow> window;
    Zyk::SharedPtr<Zyk::IView> view;
    LevelMeterDisplay* display = nullptr;

    MeterWindow()
    {
        model->setFlags(MeterDisplayModel::kLevelBar | MeterDisplayModel::kPeakLine);
        model->setChannelCount(2);
        model->resizeRows(2);
        for (int32 c = 0; c < 2; c++)
        {
            model->addDefaultParameter(0, c);
            model->addDefaultParameter(1, c);
        }
        display = new LevelMeterDisplay(model.get(), {0, 0, kMeterWidth, kMeterHeight}, false);
        view = Zyk::SharedPtr<Zyk::IView>::adopt(display->getView());
        window = Zyk::makeShared<Zyk::HeadlessWindow>(kMeterWidth, kMeterHeight);
        window->setContent(Zyk::View::fromIView(view.get()));
        Zyk::GUIViewEvent attach;
        attach.type = Zyk::GUIViewEvent::kAttached;
        display->handleEvent(attach);
        window->render();
    }
    ~MeterWindow()
    {
        Zyk::GUIViewEvent removed;
        removed.type = Zyk::GUIViewEvent::kRemoved;
        Zyk::SharedPtr<LevelMeterDisplay> keep(display);
        display->handleEvent(removed);
    }

    void set(int32 meter, int64_t frame)
    {
        const double low = model->getMinLevel();
        const double span = model->getMaxLevel() - low;
        for (int32 c = 0; c < 2; c++)
        {
            const double p = positionOf(meter, c, frame);
            model->getParameter(0, c)->setValue(Zyk::Variant(low + p * span), false);
            model->getParameter(1, c)->setValue(Zyk::Variant(low + std::min(1.0, p + 0.1) * span), false);
        }
        model->update();
    }
};

void LevelMetersOurs(benchmark::State& state)
{
    std::vector<std::unique_ptr<MeterWindow>> meters;
    for (int32 m = 0; m < kMeters; m++)
        meters.push_back(std::make_unique<MeterWindow>());
    int64_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int32 m = 0; m < kMeters; m++)
        {
            meters[size_t(m)]->set(m, frame);
            meters[size_t(m)]->window->render();
        }
    }
    reportCoreShare(state);
}
BENCHMARK(LevelMetersOurs)->Name("LevelMeters32Stereo/ours")->Unit(benchmark::kMicrosecond);

// The same frames drawn by hand: each channel strip gets its background, then the lit level and
// the hold line from the bar image, the images being the ones the display built.
void LevelMetersPeer(benchmark::State& state)
{
    MeterWindow source;
    // The display's images, seen by Cairo through their pixels (nothing draws into them here).
    Zyk::Bitmap::PixelAccess barPixels(*source.display->getBarImage());
    Zyk::Bitmap::PixelAccess backgroundPixels(*source.display->getBackgroundImage());
    auto surfaceOf = [](const Zyk::Bitmap::PixelAccess& pixels)
    {
        return cairo_image_surface_create_for_data(pixels.getData(), CAIRO_FORMAT_ARGB32,
                                                   pixels.getPixelWidth(), pixels.getPixelHeight(),
                                                   pixels.getStride());
    };
    cairo_surface_t* bar = surfaceOf(barPixels);
    cairo_surface_t* background = surfaceOf(backgroundPixels);
    std::vector<cairo_surface_t*> targets;
    for (int32 m = 0; m < kMeters; m++)
        targets.push_back(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kMeterWidth, kMeterHeight));
    const int32 strip = kMeterWidth / 2;
    auto copy = [](cairo_t* cr, cairo_surface_t* from, double x, double y, double w, double h)
    {
        cairo_set_source_surface(cr, from, 0, 0);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
    };
    int64_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int32 m = 0; m < kMeters; m++)
        {
            cairo_t* cr = cairo_create(targets[size_t(m)]);
            for (int32 c = 0; c < 2; c++)
            {
                const double p = positionOf(m, c, frame);
                const int32 top = int32(std::lround((1.0 - p) * kMeterHeight));
                const int32 hold = int32(std::lround((1.0 - std::min(1.0, p + 0.1)) * kMeterHeight));
                copy(cr, background, c * strip, 0, strip, top);
                copy(cr, bar, c * strip, top, strip, kMeterHeight - top);
                copy(cr, bar, c * strip, hold, strip, 1);
            }
            cairo_destroy(cr);
            cairo_surface_flush(targets[size_t(m)]);
        }
    }
    for (cairo_surface_t* target : targets)
        cairo_surface_destroy(target);
    cairo_surface_destroy(background);
    cairo_surface_destroy(bar);
    reportCoreShare(state);
}
BENCHMARK(LevelMetersPeer)->Name("LevelMeters32Stereo/peer")->Unit(benchmark::kMicrosecond);

void fillFrame(std::vector<float>& values, int64_t frame)
{
    for (int32 i = 0; i < kBins; i++)
        values[size_t(i)] = float(-50.0 + 45.0 * std::sin(0.05 * i + 0.2 * double(frame)));
}

void WaterfallOurs(benchmark::State& state)
{
    SonogramPainter painter({0, 0, kBins, kWaterfallHeight});
    SpectrumConfig config;
    config.mode = SpectrumConfig::kModeWaterfall;
    config.minLevel = -100;
    config.maxLevel = 0;
    config.flags = 0;
    painter.applyConfig(config);
    painter.setSize({0, 0, kBins, kWaterfallHeight});
    auto target = Zyk::makeShared<Zyk::Bitmap>(kBins, kWaterfallHeight);
    Zyk::Graphics port(*target);
    std::vector<float> values(kBins);
    int64_t frame = 0;
    for (auto _ : state)
    {
        fillFrame(values, ++frame);
        painter.paint(port, {values.data(), nullptr, nullptr, kBins});
        benchmark::DoNotOptimize(target->getPixel(0, 0));
    }
    reportCoreShare(state);
}
BENCHMARK(WaterfallOurs)->Name("Waterfall512/ours")->Unit(benchmark::kMicrosecond);

// The same by hand: scroll the image up a row, write the new row from a colour ramp between the
// range's ends (the display maps through its colour map) and draw the image.
void WaterfallPeer(benchmark::State& state)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBins, kWaterfallHeight);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBins, kWaterfallHeight);
    std::vector<float> values(kBins);
    int64_t frame = 0;
    for (auto _ : state)
    {
        fillFrame(values, ++frame);
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        const int32 stride = cairo_image_surface_get_stride(image);
        std::memmove(data, data + stride, size_t(kWaterfallHeight - 1) * size_t(stride));
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(kWaterfallHeight - 1) * size_t(stride));
        for (int32 x = 0; x < kBins; x++)
        {
            const float t = std::clamp((values[size_t(x)] + 100.f) / 100.f, 0.f, 1.f);
            const auto r = uint32_t(t * 255.f + 0.5f);
            const auto b = uint32_t((1.f - t) * 255.f + 0.5f);
            row[x] = 0xFF000000u | (r << 16) | b;
        }
        cairo_surface_mark_dirty(image);
        cairo_t* cr = cairo_create(target);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_rectangle(cr, 0, 0, kBins, kWaterfallHeight);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
    }
    cairo_surface_destroy(target);
    cairo_surface_destroy(image);
    reportCoreShare(state);
}
BENCHMARK(WaterfallPeer)->Name("Waterfall512/peer")->Unit(benchmark::kMicrosecond);

} // namespace
