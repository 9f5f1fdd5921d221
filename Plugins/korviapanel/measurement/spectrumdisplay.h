// The rules the panel's spectrum displays share (the channel EQ's overlay and the graphic EQ's
// spectrum): the analysis each of the mixer's display modes asks for, the level range shown,
// the 3 dB the range's bounds keep apart, and moving a block's spectrum from one measurement
// client to another with the mode following whether a client serves.
//
// Main thread, called by the blocks that own the spectra.
#pragma once

#include "platform/base/unknown.h"

namespace DSPKit
{
class SpectrumComponent;
}

namespace Zyk
{
struct IParameter;
class ParamList;
} // namespace Zyk

namespace Vantorin::Quillon
{

class SonalyxClientComponent;
class SonalyxSpectrumComponent;

namespace SpectrumDisplay
{

// The mixer's display modes: off, spectrograph (a waterfall), real-time analyser (bands).
constexpr Zyk::int32 kModeOff = 0;
constexpr Zyk::int32 kModeSpectrograph = 1;
// The smallest distance the two range bounds keep, in dB.
constexpr float kRangeGap = 3.f;

// Adds the storable range bounds "spectrumRangeLo" (-100 to -3 dB, -66) and "spectrumRangeHi"
// (-97 to 0 dB, -30) with the tags given; either may come back null.
void addRangeParameters(Zyk::ParamList& params, Zyk::int32 loTag, Zyk::int32 hiTag, Zyk::IParameter*& lo,
                        Zyk::IParameter*& hi);
// The analysis of a mode other than off: a tilted waterfall or third-octave bands.
void applyMode(DSPKit::SpectrumComponent& analysis, Zyk::int32 mode);
// The spectrograph shows [lo, hi]; the analyser its fixed -96 to 0 dB.
void applyLevelRange(DSPKit::SpectrumComponent& analysis, Zyk::IParameter& lo, Zyk::IParameter& hi,
                     Zyk::int32 mode);
// When the bounds came closer than the gap, the one that did not move follows (not told).
void keepRangeGap(Zyk::IParameter& lo, Zyk::IParameter& hi, bool loMoved);
// Leaves client (its subscription ended), attaches the spectrum to newClient and stores it;
// mode can be chosen only with a client, and falls to off without one.
void switchClient(SonalyxClientComponent*& client, SonalyxSpectrumComponent& spectrum,
                  SonalyxClientComponent* newClient, Zyk::IParameter* mode);

} // namespace SpectrumDisplay

} // namespace Vantorin::Quillon
