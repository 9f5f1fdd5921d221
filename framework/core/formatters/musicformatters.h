// The "Media." formatter objects for music: note names, keys, velocities and lengths in bars,
// quarters and ticks, and the interface through which the note and velocity formatters turn a
// MIDI datum into the value they show. Each is registered by name and made anew for every
// request. Their number texts never depend on the C locale.
#pragma once

#include "framework/core/formatters/mediaformatterclass.h"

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

} // namespace Media::Format

} // namespace Zyk
