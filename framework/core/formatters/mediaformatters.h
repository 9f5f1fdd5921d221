// The "Media." formatter objects for audio and MIDI quantities: sample rates, times, latencies,
// tempo, bit depth, channel counts, gains, ratios, stereo pan, notes, keys, lengths and MIDI
// values, channels, status bytes and controllers. Each is registered by name and made anew for
// every request; the audio settings construct SampleRate directly (then without factory name).
// Their number texts never depend on the C locale. The words "Mono", "Stereo" and "Off" are
// translated in the scope "Media".
#pragma once

#include "framework/core/formatters/formatter.h"

namespace Zyk
{

// Turns a MIDI datum into the value a note, key or velocity formatter shows.
struct IMidiValueFormatter : IUnknown
{
    virtual bool makeValue(Variant& value, int32 data, float normalized) = 0;

    // {3864E721-C554-4722-9827-22579644A4A3}
    ZYK_DECLARE_IID(0x3864E721, 0xC554, 0x4722, 0x98, 0x27, 0x22, 0x57, 0x96, 0x44, 0xA4, 0xA3)
};

namespace Media::Format
{

// Declares a formatter class that prints and reads.
#define ZYK_MEDIA_FORMATTER(Name)                                                                            \
    class Name : public Formatter                                                                            \
    {                                                                                                        \
    public:                                                                                                  \
        using Formatter::Formatter;                                                                          \
        bool printString(String& text, const Variant& value) override;                                       \
        bool scanString(Variant& value, const String& text) override;                                        \
    };
// Declares a formatter class that only prints.
#define ZYK_MEDIA_PRINT_FORMATTER(Name)                                                                      \
    class Name : public Formatter                                                                            \
    {                                                                                                        \
    public:                                                                                                  \
        using Formatter::Formatter;                                                                          \
        bool printString(String& text, const Variant& value) override;                                       \
    };

// "#" and the integer in hexadecimal; reads "#1F" or a decimal integer.
ZYK_MEDIA_FORMATTER(HexValue)
// "44.1 kHz", "48.0 kHz", "22.05 kHz", "44.101 kHz"; reads "44.1k" as 44100.
ZYK_MEDIA_FORMATTER(SampleRate)
// Seconds: "0 s", "13 ms", "2.500 s", "25.00 s", "250.0 s"; reads "20 ms" as 0.02.
ZYK_MEDIA_FORMATTER(Seconds)
// Seconds shown in milliseconds: "5.0 ms"; reads nothing.
ZYK_MEDIA_PRINT_FORMATTER(Latency)
// Beats per minute: "120.00 BPM".
ZYK_MEDIA_FORMATTER(BPM)
// As BPM without the unit.
ZYK_MEDIA_FORMATTER(BPMValue)
// Seconds per beat shown as beats per minute: 0.5 gives "120.00 BPM".
ZYK_MEDIA_FORMATTER(Tempo)
// As Tempo without the unit.
ZYK_MEDIA_FORMATTER(TempoValue)
// "24 bit"; reads nothing.
ZYK_MEDIA_PRINT_FORMATTER(BitDepth)
// "Mono", "Stereo", "6ch"; reads them back as integers.
ZYK_MEDIA_FORMATTER(Channels)
// A linear gain in dB without unit: "0dB", "+6.0", "-6.0", "-oo"; reads dB.
ZYK_MEDIA_FORMATTER(Gain)
// As Gain with " dB": "+6.0 dB", "-oo dB".
ZYK_MEDIA_FORMATTER(GainDB)
// A value in dB: "+3.0 dB", "0.0 dB", "-oo dB".
ZYK_MEDIA_FORMATTER(DB)
// "4.0 : 1", "1 : 1", "1 : 2.0"; reads "4:1" as 4.
ZYK_MEDIA_FORMATTER(Ratio)
// 0 is full right, 1 full left: "<R>", "R50", "<C>", "L50", "<L>".
ZYK_MEDIA_FORMATTER(StereoPan)
// A MIDI note number: "C 3" for 60, " - " for none; reads "c3", "C#3", "h2", "-", "64".
class MusicNote : public Formatter, public IMidiValueFormatter
{
public:
    using Formatter::Formatter;
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
    bool makeValue(Variant& value, int32 data, float normalized) override;
};
// The note name without octave: "C#".
class MusicKey : public MusicNote
{
public:
    using MusicNote::MusicNote;
    bool printString(String& text, const Variant& value) override;
};
// A velocity from 0 to 1 as a percentage: "50%".
class MusicVelocity : public Formatter, public IMidiValueFormatter
{
public:
    using Formatter::Formatter;
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
    bool makeValue(Variant& value, int32 data, float normalized) override;
};
// A length in whole units as bars.quarters.ticks: 1.5 gives "1.02.000".
ZYK_MEDIA_FORMATTER(MusicLength)
// A value from 0 to 1 as 0 to 127.
ZYK_MEDIA_FORMATTER(MidiValue)
// "Off" for 128, else the number; reads nothing.
ZYK_MEDIA_PRINT_FORMATTER(MidiVolume)
// "C" for 0, else the number; reads nothing.
ZYK_MEDIA_PRINT_FORMATTER(MidiPan)
// A zero-based channel: "CH 1" for 0, "Off" when negative.
ZYK_MEDIA_FORMATTER(MidiChannel)
// A status byte by name: "NoteOn", "Clock", else "#F4".
ZYK_MEDIA_FORMATTER(MidiStatus)
// A controller by name: "Volume", else "Control 3".
ZYK_MEDIA_FORMATTER(MidiControllerName)
// "CC 7"; empty from 128 on; reads nothing.
ZYK_MEDIA_PRINT_FORMATTER(MidiControllerNumber)
// "Control/5"; reads "control/12" as 12.
ZYK_MEDIA_FORMATTER(ControllerClass)

#undef ZYK_MEDIA_FORMATTER
#undef ZYK_MEDIA_PRINT_FORMATTER

} // namespace Media::Format

} // namespace Zyk
