/*
 * Converts linear level readings to decibels and places them on one of two meter scales, each a
 * fixed table of position and dB points with its tick marks. A meter model is given the addresses
 * of a shared curve and tick table, so both have to outlive it. Positions are then read through
 * whatever scale the model holds.
 */
#include "Plugins/korviapanel/channels/kvmeterscales.h"

#include "dspkit/meterdisplaymodel.h"
#include "framework/core/portable/interpolator.h"

#include <cmath>
#include <iterator>

namespace Vantorin::Quillon
{

namespace
{

// Half the travel shows the top 12 dB: -12 dB sits at 0.5, and the 60 dB below it share the other
// half.
constexpr Core::SegmentInterpolator::Point kChannelPoints[] = {
    {0.0f, -72.0f}, {0.25f, -30.0f}, {0.5f, -12.0f}, {0.75f, -6.0f}, {1.0f, 0.0f}};
constexpr Core::SegmentInterpolator::Point kOutputPoints[] = {
    {0.0f, -65.0f},   {0.143f, -50.0f}, {0.285f, -35.0f}, {0.428f, -20.0f},
    {0.571f, -10.0f}, {0.714f, 0.0f},   {0.857f, 10.0f},  {1.0f, 20.0f}};
constexpr float kChannelTicks[] = {-50.0f, -30.0f, -20.0f, -12.0f, -9.0f, -6.0f, -3.0f};
constexpr float kOutputTicks[] = {-60.0f, -50.0f, -40.0f, -30.0f, -20.0f, -10.0f, 0.0f, 10.0f};

void applyScale(DSPKit::MeterDisplayModel& model, const Core::Interpolator& curve, MeterTicks ticks)
{
    model.setCurve(&curve);
    model.setTickMarks(ticks.values, ticks.count);
}

} // namespace

float readingToDecibels(float reading)
{
    // The comparison is negated so that NaN also lands here; zero and negative readings never
    // reach the logarithm.
    if (!(reading >= kSilentReading))
        return kSilenceDb;
    return 20.0f * std::log10(reading);
}

const Core::Interpolator& channelMeterCurve()
{
    // Made on first use and never destroyed: meter models keep pointing at it until the end.
    static const auto* curve =
        new Core::SegmentInterpolator(int32_t(std::size(kChannelPoints)), kChannelPoints);
    return *curve;
}

const Core::Interpolator& outputMeterCurve()
{
    static const auto* curve =
        new Core::SegmentInterpolator(int32_t(std::size(kOutputPoints)), kOutputPoints);
    return *curve;
}

MeterTicks channelMeterTicks()
{
    return {kChannelTicks, Zyk::int32(std::size(kChannelTicks))};
}

MeterTicks outputMeterTicks()
{
    return {kOutputTicks, Zyk::int32(std::size(kOutputTicks))};
}

void applyChannelScale(DSPKit::MeterDisplayModel& model)
{
    applyScale(model, channelMeterCurve(), channelMeterTicks());
}

void applyOutputScale(DSPKit::MeterDisplayModel& model)
{
    applyScale(model, outputMeterCurve(), outputMeterTicks());
}

float meterPosition(const DSPKit::MeterDisplayModel& model, float reading, float offsetDb)
{
    // The offset is added in decibels, after the conversion: silence with +20 becomes -124, still
    // below the bottom of either scale.
    return float(model.levelPosition(double(readingToDecibels(reading) + offsetDb)));
}

} // namespace Vantorin::Quillon
