#include "app/audio/levelprocessor.h"

#include "dspkit/levelmeter.h"

namespace Vantorin::QX
{

ZYK_DEFINE_CLASS(LevelProcessor, PortProcessor)

LevelProcessor::LevelProcessor(Zyk::int32 direction, Zyk::int32 portIndex, Zyk::int32 priority,
                               DSPKit::LevelMeter* levelMeter)
    : PortProcessor(direction, portIndex, priority), levelMeter(levelMeter)
{
}

void LevelProcessor::prepare(Zyk::int32, double) {}

float LevelProcessor::peakLevel(const float* samples, Zyk::int32 frames)
{
    // Four running maxima over groups of four let the compiler keep them in one vector register;
    // a comparison that fails (NaN) leaves a maximum as it was.
    float m0 = 0.0f, m1 = 0.0f, m2 = 0.0f, m3 = 0.0f;
    Zyk::int32 i = 0;
    for (; i + 16 <= frames; i += 16)
    {
        for (Zyk::int32 g = 0; g < 16; g += 4)
        {
            const float* s = samples + i + g;
            m0 = s[0] > m0 ? s[0] : m0;
            m1 = s[1] > m1 ? s[1] : m1;
            m2 = s[2] > m2 ? s[2] : m2;
            m3 = s[3] > m3 ? s[3] : m3;
        }
    }
    for (; i < frames; i++)
        m0 = samples[i] > m0 ? samples[i] : m0;
    float peak = m0;
    peak = m1 > peak ? m1 : peak;
    peak = m2 > peak ? m2 : peak;
    peak = m3 > peak ? m3 : peak;
    return peak < kMaxLevel ? peak : kMaxLevel;
}

void LevelProcessor::process(float* buffer, Zyk::int32 frames, const Devices::ProcessTimeInfo&)
{
    if (levelMeter == nullptr || levelMeter->getFloatRingCount() == 0)
        return;
    levelMeter->getFloatValues(0).push(peakLevel(buffer, frames));
}

} // namespace Vantorin::QX
