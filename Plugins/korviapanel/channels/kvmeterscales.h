// The two meter scales of the channel strips and the conversion of a mixer's level reading to a
// position on them. The channel scale (-72 .. 0 dB) serves the inputs, returns and sends; the
// output scale (-65 .. +20 dB) the subgroups and the main bus, whose meters read 20 dB hotter.
// Both curves are made once per process and only read afterwards, from any thread.
#pragma once

#include "platform/base/types.h"

namespace Core
{
class Interpolator;
}

namespace DSPKit
{
class MeterDisplayModel;
}

namespace Vantorin::Quillon
{

// The reading below which a level counts as silence (-144 dB).
constexpr float kSilentReading = 6.309573444802e-8f;
constexpr float kSilenceDb = -144.0f;
// What the output buses' meters add to the level the mixer reports.
constexpr float kOutputMeterOffsetDb = 20.0f;

// A linear reading (1 is full scale) in dB; -144 at and below silence, and for NaN.
float readingToDecibels(float reading);

const Core::Interpolator& channelMeterCurve();
const Core::Interpolator& outputMeterCurve();

// Tick marks of the two scales, in dB.
struct MeterTicks
{
    const float* values;
    Zyk::int32 count;
};
MeterTicks channelMeterTicks();
MeterTicks outputMeterTicks();

// Sets a meter model to the scale: its range, curve and ticks.
void applyChannelScale(DSPKit::MeterDisplayModel& model);
void applyOutputScale(DSPKit::MeterDisplayModel& model);

// The meter position (0..1) of a reading on the model's scale, offsetDb added to its level
// first: the meter law when the model reads by it, else the model's curve with the level held
// to the scale's range.
float meterPosition(const DSPKit::MeterDisplayModel& model, float reading, float offsetDb);

} // namespace Vantorin::Quillon
