// The "Media." formatter objects for levels, ratios and stereo pan: linear gains and values in
// dB, "4.0 : 1" ratios and pan positions. Each is registered by name and made anew for every
// request. Their number texts never depend on the C locale.
#pragma once

#include "framework/core/formatters/mediaformatterclass.h"

namespace Zyk
{

namespace Media::Format
{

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

} // namespace Media::Format

} // namespace Zyk
