/*
 * Prints audio settings and tempo values as display text and reads such text back into variants.
 * The tempo formatters share their helpers and differ in two ways: whether the unit is printed,
 * and whether the value holds beats per minute or seconds per beat, which must be inverted on the
 * way in and out. Scans that find no readable number return false before they assign, so the
 * caller's value stays as it was. Registrar objects make the formatters available by name.
 */
#include "framework/core/formatters/audioformatters.h"

#include "framework/core/formatters/formattertext.h"
#include "framework/core/text/localstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <cmath>
#include <string>

namespace Zyk::Media::Format
{

namespace
{

using namespace FormatterText;

ZYK_BEGIN_LOCAL_STRINGS("Media")
const LocalString kMono("Mono");
const LocalString kStereo("Stereo");
ZYK_END_LOCAL_STRINGS

constexpr double kSecondsPerMinute = 60.0;

// The tempo text of b beats per minute: four decimals, of which two trailing zeros are dropped.
String tempoText(double beatsPerMinute, bool withUnit)
{
    // Rounds to four decimals before formatting: 123.45678 is scaled to 1234567.8, becomes 1234568
    // after adding 0.5 and flooring, and prints as 123.4568.
    const double rounded = std::floor(beatsPerMinute * 10000.0 + 0.5 * signOf(beatsPerMinute)) * 0.0001;
    std::string text = toAscii(format("%.4lf", rounded));
    // At most two zeros go, so two decimals remain at least: "120.0000" becomes "120.00", while
    // "120.1250" becomes "120.125".
    for (int i = 0; i < 2 && !text.empty() && text.back() == '0'; i++)
        text.pop_back();
    if (withUnit)
        text += " BPM";
    return String(text.c_str());
}

bool scanTempo(Variant& value, const String& text)
{
    float beatsPerMinute = 0;
    double number = 0;
    if (!readDouble(text, number))
        return false;
    // Narrowed before the zero test, so a number too small for a float also takes the zero branch
    // instead of giving a huge quotient. "120" gives 60 / 120 = 0.5 seconds per beat.
    beatsPerMinute = float(number);
    // 0 BPM is how a zero tempo prints; reading it back must not divide by zero.
    value = Variant(beatsPerMinute == 0.f ? 0.f : float(kSecondsPerMinute / double(beatsPerMinute)));
    return true;
}

double beatsPerMinuteOf(const Variant& value)
{
    const double secondsPerBeat = value.asDouble();
    // A zero duration prints as 0 BPM instead of dividing by zero, the counterpart of the zero
    // case in scanTempo.
    return secondsPerBeat == 0 ? 0.0 : kSecondsPerMinute / secondsPerBeat;
}

} // namespace

//------------------------------------------------------------------------------------------------
// Registrations, in the order the program registers them.
//------------------------------------------------------------------------------------------------

namespace
{
// The registry keeps the addresses of these objects, so they need static lifetime. The names are
// what callers ask for; changing one makes lookups by the old name miss this registry.
FormatterRegistrarOf<HexValue> hexValueRegistrar("Media.HexValue");
FormatterRegistrarOf<SampleRate> sampleRateRegistrar("Media.SampleRate");
FormatterRegistrarOf<Seconds> secondsRegistrar("Media.Seconds");
FormatterRegistrarOf<Latency> latencyRegistrar("Media.Latency");
FormatterRegistrarOf<BPM> bpmRegistrar("Media.BPM");
FormatterRegistrarOf<BPMValue> bpmValueRegistrar("Media.BPMValue");
FormatterRegistrarOf<Tempo> tempoRegistrar("Media.Tempo");
FormatterRegistrarOf<TempoValue> tempoValueRegistrar("Media.TempoValue");
FormatterRegistrarOf<BitDepth> bitDepthRegistrar("Media.BitDepth");
FormatterRegistrarOf<Channels> channelsRegistrar("Media.Channels");
} // namespace

//------------------------------------------------------------------------------------------------
// Numbers, rates and times
//------------------------------------------------------------------------------------------------

bool HexValue::printString(String& text, const Variant& value)
{
    text = String("#");
    text.appendHexValue(value.asInt());
    return true;
}

bool HexValue::scanString(Variant& value, const String& text)
{
    return readHexValue(value, text);
}

bool SampleRate::printString(String& text, const Variant& value)
{
    const int32 hertz = value.asInt();
    const float kiloHertz = value.asFloat() * 0.001f;
    // Rounds to whole hertz and scales back in double precision, so the float error of the
    // multiplication by 0.001 does not show in the text.
    const float rounded = std::floor(kiloHertz * 1000.f + 0.5f * signOf(kiloHertz));
    // Uses as many decimals as the whole hertz need, but at least one: 44101 leaves a remainder by
    // 10 and gets three, 22050 only by 100 and gets two, 44100 gets one.
    const int decimals = hertz % 10 != 0 ? 3 : (hertz % 100 != 0 ? 2 : 1);
    text = format("%.*f kHz", decimals, double(rounded) * 0.001);
    return true;
}

bool SampleRate::scanString(Variant& value, const String& text)
{
    double number = 0;
    if (!readDouble(text, number))
        return false;
    // The unit only scales the number already read: "44.1 kHz" gives 44100, while "48000" stays
    // 48000.
    if (text.index(String("k")) >= 0)
        number *= 1000.0;
    value = Variant(float(number));
    return true;
}

bool Seconds::printString(String& text, const Variant& value)
{
    const float seconds = value.asFloat();
    // Zero is tested first, as the next branch would print it in milliseconds. From one second on,
    // the decimals shrink as the value grows, which keeps four significant digits: 2.500, 25.00,
    // 250.0.
    if (seconds == 0.f)
        text = String("0 s");
    else if (seconds < 1.f)
        text = format("%d ms", truncateToInt32(std::floor(seconds * 1000.f + 0.5f * signOf(seconds))));
    else if (seconds < 10.f)
        text = format("%1.3f s", double(seconds));
    else if (seconds < 100.f)
        text = format("%2.2f s", double(seconds));
    else
        text = format("%.1f s", double(seconds));
    return true;
}

bool Seconds::scanString(Variant& value, const String& text)
{
    double number = 0;
    if (!readDouble(text, number))
        return false;
    // The value is in seconds, so a number given in milliseconds is scaled down: "20 ms" gives
    // 0.02.
    if (text.index(String("ms"), false) >= 0)
        number *= 0.001;
    value = Variant(float(number));
    return true;
}

bool Latency::printString(String& text, const Variant& value)
{
    const float seconds = value.asFloat();
    if (seconds < 100.f)
        text = format("%.1f ms", double(seconds * 1000.f));
    else
        text = format("%d ms", truncateToInt32(seconds * 1000.f));
    return true;
}

bool BPM::printString(String& text, const Variant& value)
{
    // The value already is in beats per minute and is not inverted, unlike in Tempo.
    text = tempoText(value.asDouble(), true);
    return true;
}

bool BPM::scanString(Variant& value, const String& text)
{
    double number = 0;
    if (!readDouble(text, number))
        return false;
    // Stored as read, without a division, so zero needs no special case here.
    value = Variant(float(number));
    return true;
}

bool BPMValue::printString(String& text, const Variant& value)
{
    text = tempoText(value.asDouble(), false);
    return true;
}

bool BPMValue::scanString(Variant& value, const String& text)
{
    double number = 0;
    if (!readDouble(text, number))
        return false;
    value = Variant(float(number));
    return true;
}

bool Tempo::printString(String& text, const Variant& value)
{
    // The value is the length of a beat in seconds: 0.5 becomes 120 before it is printed.
    text = tempoText(beatsPerMinuteOf(value), true);
    return true;
}

bool Tempo::scanString(Variant& value, const String& text)
{
    return scanTempo(value, text);
}

bool TempoValue::printString(String& text, const Variant& value)
{
    text = tempoText(beatsPerMinuteOf(value), false);
    return true;
}

bool TempoValue::scanString(Variant& value, const String& text)
{
    return scanTempo(value, text);
}

bool BitDepth::printString(String& text, const Variant& value)
{
    text = format("%d bit", value.asInt());
    return true;
}

bool Channels::printString(String& text, const Variant& value)
{
    // Counts other than 1 and 2, zero included, print as a number: 0 gives "0ch".
    const int32 channels = value.asInt();
    if (channels == 1)
        text = kMono.getText();
    else if (channels == 2)
        text = kStereo.getText();
    else
        text = format("%dch", channels);
    return true;
}

bool Channels::scanString(Variant& value, const String& text)
{
    // The words are compared in their translated form, the same one printString writes, and before
    // the numeric reading, which could not turn them into a count.
    if (text == kMono.getText())
    {
        value = Variant(int64(1));
        return true;
    }
    if (text == kStereo.getText())
    {
        value = Variant(int64(2));
        return true;
    }
    int64 number = 0;
    if (!text.getIntValue(number))
        return false;
    value = Variant(number);
    return true;
}

} // namespace Zyk::Media::Format
