// Value curves as a peer configures them (a PR packet names the curve and sends min, max and
// mid), the wire-value mapping through a parameter's curve and state flags, and the named
// formatters that show and read the values. Every result is finite (a value, when the range is
// finite); every position lies within 0..1 ("fadercurve" gives an amplitude, which its fader law
// bounds); a formatter writes within the buffer it is given and leaves the value alone when it
// reads no number.
//
// Input: curve, flags, formatter and buffer size (one byte each), the number of values (one
// byte), min, max and mid, the values (32-bit floats, little-endian), then a text to read. The
// same entry replays the corpus in componenttree_tests.
#include "framework/components/paramcurve.h"
#include "platform/zyktext/cstring.h"
#include "framework/core/portable/formatter.h"
#include "framework/core/portable/interpolator.h"
#include "platform/qxnet/remotevalue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzCurves
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;
using namespace Vantorin::QX;

const char* const kCurves[] = {"linear", "log",        "zoom",      "skew",  "exp",
                               "fader",  "fadercurve", "gaterange", "ratio", "bilinear"};

// The registered names, and composite names with limit texts in their odd forms. A fixed list:
// every new composite name stays registered to the end.
const char* const kFormatters[] = {
    "int",       "float",      "percent",       "percent.1",
    "percent.2", "freq",       "time",          "gain",
    "ratio",     "pan",        "onoff",         "yesno",
    "lowhigh",   "fahrenheit", "celsius",       "ms",
    "ch_name",   "freq/off",   "ratio/~/limit", "gain//max",
    "pan/a/b/c", "time/",      "yesno/~/~",     "ch_name/0123456789012345678901234567890123456789"};

constexpr int kMaxValues = 16;
// "fadercurve" maps a position to an amplitude from about 2.0e-8 (silence) to about 1.00002
// (+10 dB), and the wire mapping carries that slight excess past the ends.
constexpr float kLowestAmplitude = 1.99e-8f;
constexpr float kHighestAmplitude = 1.00003f;
constexpr double kAmplitudeExcess = 3e-5;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

class Input
{
public:
    Input(const uint8_t* data, std::size_t size) : data(data), size(size) {}

    uint8_t byte() { return position < size ? data[position++] : 0; }
    float number()
    {
        uint8_t bytes[4] = {byte(), byte(), byte(), byte()};
        float value;
        std::memcpy(&value, bytes, sizeof(value));
        return value;
    }
    std::string rest()
    {
        std::string text(reinterpret_cast<const char*>(data) + std::min(position, size),
                         size - std::min(position, size));
        position = size;
        return text;
    }

private:
    const uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

bool isAmplitudeCurve(const char* name)
{
    return std::strcmp(name, "fadercurve") == 0;
}

void checkPosition(double position, bool amplitude)
{
    check(std::isfinite(position));
    if (amplitude)
        check(position >= kLowestAmplitude && position <= kHighestAmplitude);
    else
        check(position >= 0.0 && position <= 1.0);
}

double toCurve(void* context, double x)
{
    return static_cast<IParamCurve*>(context)->normalizedToPosition(x);
}

double fromCurve(void* context, double x)
{
    return static_cast<IParamCurve*>(context)->positionToNormalized(x);
}

void checkCurve(const char* name, float min, float max, float mid, const std::vector<float>& values)
{
    std::unique_ptr<Core::Interpolator> curve = Core::Interpolator::createInterpolator(name);
    check(curve != nullptr);
    curve->setRange(min, max, mid);
    const bool amplitude = isAmplitudeCurve(name);
    // An infinite bound may come back as the value at that end ("ratio" keeps its maximum).
    const bool finiteRange = std::isfinite(min) && std::isfinite(max) && std::isfinite(mid);
    for (float value : values)
    {
        check(!finiteRange || std::isfinite(curve->toValue(value)));
        checkPosition(curve->toNormalized(value), amplitude);
    }
}

// The mapping of RemoteParamValue over the parameter curve that the component model makes.
void checkWireMapping(const char* name, float min, float max, float mid, uint32 flags,
                      const std::vector<float>& values)
{
    auto* created = static_cast<InterpolatorCurve*>(ParamCurveFactory::instance().createCurve(CString(name)));
    check(created != nullptr);
    SharedPtr<InterpolatorCurve> curve = SharedPtr<InterpolatorCurve>::adopt(created);
    curve->setRange(min, max, mid);
    const RemoteValueCurve binding{toCurve, fromCurve, static_cast<IParamCurve*>(curve.get())};
    const double excess = isAmplitudeCurve(name) ? kAmplitudeExcess : 0.0;

    std::vector<double> normalized = {0.0, 0.25, 0.5, 0.75, 1.0};
    for (float value : values)
        if (value >= 0.f && value <= 1.f)
            normalized.push_back(value);
    for (double n : normalized)
    {
        const double wire = toRemoteValue(n, flags, &binding);
        check(std::isfinite(wire) && wire >= -excess && wire <= 1.0 + excess);
        const double back = fromRemoteValue(std::clamp(wire, 0.0, 1.0), flags, &binding);
        check(std::isfinite(back) && back >= 0.0 && back <= 1.0);
        const double moved = curve->applyOffset(n, normalized.front(), normalized.back());
        checkPosition(moved, isAmplitudeCurve(name));
    }
}

void checkPrint(const Core::Formatter& formatter, float value, const float* range, int capacity)
{
    // Exactly the given size, so that a write past it is caught.
    std::unique_ptr<char[]> buffer(new char[std::size_t(std::max(capacity, 1))]);
    Core::Formatter::Data data;
    data.text = buffer.get();
    data.textSize = capacity;
    data.value = value;
    data.range = range;
    if (formatter.print(data) && capacity > 0)
        check(std::memchr(buffer.get(), 0, std::size_t(capacity)) != nullptr);
}

void checkFormatter(const char* name, float min, float max, int capacity, const std::vector<float>& values,
                    const std::string& text)
{
    Core::Formatter* formatter = Core::Formatter::findFormatter(name);
    check(formatter != nullptr);
    const float range[2] = {min, max};
    for (float value : values)
    {
        checkPrint(*formatter, value, range, capacity);
        checkPrint(*formatter, value, nullptr, capacity);
    }

    std::string readable(text.c_str()); // up to the first NUL, as a C text
    constexpr float kUntouched = 0.25f;
    Core::Formatter::Data data;
    data.text = readable.data();
    data.value = kUntouched;
    if (formatter->scan(data))
    {
        check(std::isfinite(data.value));
        checkPrint(*formatter, data.value, range, capacity);
    }
    else // "float" starts its reading from 0
        check(data.value == (std::strcmp(name, "float") == 0 ? 0.f : kUntouched));
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    Input input(data, size);
    const char* curve = kCurves[input.byte() % std::size(kCurves)];
    const uint8_t flagBits = input.byte();
    const uint32 flags =
        ((flagBits & 1) ? kRemoteFlagBipolar : 0) | ((flagBits & 2) ? kRemoteFlagReversed : 0);
    const char* formatter = kFormatters[input.byte() % std::size(kFormatters)];
    const int capacity = int(input.byte() % 72);
    const int count = input.byte() % (kMaxValues + 1);
    const float min = input.number();
    const float max = input.number();
    const float mid = input.number();
    std::vector<float> values;
    for (int i = 0; i < count; i++)
        values.push_back(input.number());
    const std::string text = input.rest();

    checkCurve(curve, min, max, mid, values);
    checkWireMapping(curve, min, max, mid, flags, values);
    checkFormatter(formatter, min, max, capacity, values, text);
    return 0;
}
