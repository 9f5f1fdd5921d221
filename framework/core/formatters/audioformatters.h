// The "Media." formatter objects for the numbers of the audio settings and the transport:
// hexadecimal values, sample rates, times, latencies, tempo, bit depth and channel counts. Each
// is registered by name and made anew for every request; the audio settings construct
// SampleRate directly (then without factory name). Their number texts never depend on the C
// locale. The words "Mono" and "Stereo" are translated in the scope "Media".
#pragma once

#include "framework/core/formatters/mediaformatterclass.h"

namespace Zyk
{

namespace Media::Format
{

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

} // namespace Media::Format

} // namespace Zyk
