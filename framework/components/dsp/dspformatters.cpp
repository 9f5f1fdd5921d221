/*
 * Turns frequencies, times, gains, ratios and pan positions into display text, and reads text back
 * for the first four. Each print picks a format from the single-precision value and writes it
 * through printText. Each scan parses a double, applies a unit factor where there is one and hands
 * the result to storeScanned, so a failed scan leaves data.value alone. Registration passes on the
 * address of one static object per class.
 */
#include "framework/components/dsp/dspformatters.h"

#include "framework/core/portable/numbertext.h"

#include <cmath>
#include <cstring>

namespace Vantorin::Dsp
{

namespace
{

using Core::NumberText::scanDouble;

// The match is case-sensitive and may lie anywhere in the text, so "2 K" contains no "k".
bool contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

// Stores a number read in double precision, scaled, as the single-precision value.
bool storeScanned(Core::Formatter::Data& data, double number)
{
    const float value = float(number);
    // A finite double can still overflow float: 1e60 becomes infinity here and is refused before
    // data.value changes.
    if (!std::isfinite(value))
        return false;
    data.value = value;
    return true;
}

} // namespace

bool FreqFormatter::print(Data& data) const
{
    const float hertz = data.value;
    // The thresholds test the unrounded value, so 999.99 stays in hertz and prints "1000.0 Hz".
    if (hertz >= 1000.f)
        printText(data, "%.02f kHz", double(hertz / 1000.f));
    else if (hertz >= 100.f)
        printText(data, "%.01f Hz", double(hertz));
    else
        printText(data, "%.02f Hz", double(hertz));
    return true;
}

bool FreqFormatter::scan(Data& data) const
{
    double number = 0;
    if (!scanDouble(data.text, number))
        return false;
    if (contains(data.text, "k"))
        number *= 1000.0;
    return storeScanned(data, number);
}

bool TimeFormatter::print(Data& data) const
{
    const float seconds = data.value;
    const float milliseconds = seconds * 1000.f;
    if (seconds < 0.01f)
        printText(data, "%1.2f ms", double(milliseconds));
    else if (seconds < 0.1f)
        printText(data, "%2.1f ms", double(milliseconds));
    else if (seconds < 1.f)
        printText(data, "%3.0f ms", double(milliseconds));
    else
        printText(data, "%1.2f s", double(seconds));
    return true;
}

bool TimeFormatter::scan(Data& data) const
{
    double number = 0;
    if (!scanDouble(data.text, number))
        return false;
    // A bare number below 10 is seconds; from 10 on it is milliseconds unless the text says "s".
    const bool milliseconds = contains(data.text, "ms") || (number >= 10.0 && !contains(data.text, "s"));
    // "ms" needs its own test because it also contains "s": "250ms" gives 0.25, "20 s" stays 20
    // and a bare "20" gives 0.02.
    if (milliseconds)
        number *= 0.001;
    return storeScanned(data, number);
}

bool GainFormatter::print(Data& data) const
{
    printText(data, "%.02f dB", double(data.value));
    return true;
}

bool GainFormatter::scan(Data& data) const
{
    double number = 0;
    return scanDouble(data.text, number) && storeScanned(data, number);
}

bool RatioFormatter::print(Data& data) const
{
    printText(data, "%2.1f:1", double(data.value));
    return true;
}

bool RatioFormatter::scan(Data& data) const
{
    double number = 0;
    return scanDouble(data.text, number) && storeScanned(data, number);
}

bool PanFormatter::print(Data& data) const
{
    // The distance from the centre is truncated to whole percent, so 0.499 prints "L 0"; the
    // centre text needs exactly 0.5.
    const float position = data.value;
    if (position == 0.5f)
        printText(data, "< C >");
    else if (position < 0.5f)
        printText(data, "L %d", int(Core::NumberText::truncateToInt32((0.5f - position) * 100.f)));
    else
        printText(data, "R %d", int(Core::NumberText::truncateToInt32((position - 0.5f) * 100.f)));
    return true;
}

namespace
{

// Each registered formatter is a static created on first use.
template <class F>
F& instance()
{
    // Built on the first call, so it is ready even when registration runs during static
    // initialisation.
    static F formatter;
    return formatter;
}

} // namespace

void registerDspFormatters()
{
    Core::Formatter::registerFormatter(&instance<FreqFormatter>());
    Core::Formatter::registerFormatter(&instance<TimeFormatter>());
    Core::Formatter::registerFormatter(&instance<GainFormatter>());
    Core::Formatter::registerFormatter(&instance<RatioFormatter>());
    Core::Formatter::registerFormatter(&instance<PanFormatter>());
}

} // namespace Vantorin::Dsp
