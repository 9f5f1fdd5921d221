// The "Media." formatter objects for MIDI: data values, volume, pan, channels, status bytes and
// controllers by name and number. Each is registered by name and made anew for every request.
// Their number texts never depend on the C locale. The word "Off" is translated in the scope
// "Media".
#pragma once

#include "framework/core/formatters/mediaformatterclass.h"

namespace Zyk
{

namespace Media::Format
{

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

} // namespace Media::Format

} // namespace Zyk
