/*
 * Turns a level in dB into a colour by scaling it to a fraction of the range and blending the two
 * colours that bound its segment. The slopes are kept as reciprocals, so a changed level field
 * takes full effect only after applyStyle has computed them again.
 */
#include "dspkit/views/waterfallcolormap.h"

#include "platform/zykgui/themes/visualstyle.h"

#include <algorithm>
#include <cmath>

namespace DSPKit
{

namespace
{

Zyk::Color blend(const Zyk::Color& a, const Zyk::Color& b, float t)
{
    auto channel = [t](uint8_t from, uint8_t to)
    {
        const float v = float(from) + (float(to) - float(from)) * t;
        // The fraction is cut off, not rounded: 191.25 becomes 191.
        return uint8_t(std::clamp(v, 0.f, 255.f));
    };
    return Zyk::Color(channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue),
                      channel(a.alpha, b.alpha));
}

} // namespace

Zyk::Color WaterfallColorMap::colour(Zyk::Color& out, float levelDb)
{
    // With the defaults, -25 dB gives 0.75. That lies above midLevel, so (0.75 - 0.6) * 5 puts it
    // three quarters of the way from midCol to highCol.
    float x = (levelDb - minDb) * rangeInverse;
    // std::clamp would let NaN through, so it is turned into the bottom of the range first.
    x = std::isnan(x) ? 0.f : std::clamp(x, 0.f, 1.f);
    if (x > hotLevel)
        out = blend(hotCol, maxCol, (x - hotLevel) * maxInverse);
    else if (x > highLevel)
        out = blend(highCol, hotCol, (x - highLevel) * hotInverse);
    else if (x > midLevel)
        out = blend(midCol, highCol, (x - midLevel) * highInverse);
    else if (x > lowLevel)
        out = blend(lowCol, midCol, (x - lowLevel) * midInverse);
    else
        out = blend(minCol, lowCol, x * lowInverse);
    return out;
}

void WaterfallColorMap::setRange(float low, float high)
{
    minDb = low;
    maxDb = high;
    if (low < high)
        rangeInverse = 1.f / (high - low);
}

void WaterfallColorMap::applyStyle(const Zyk::VisualStyle* style)
{
    if (!style)
        return;
    // The current value serves as default, so a key absent from this style keeps what an earlier
    // style set.
    minCol = style->getColor("wf.minCol", minCol);
    lowCol = style->getColor("wf.lowCol", lowCol);
    midCol = style->getColor("wf.midCol", midCol);
    highCol = style->getColor("wf.highCol", highCol);
    hotCol = style->getColor("wf.hotCol", hotCol);
    maxCol = style->getColor("wf.maxCol", maxCol);
    lowLevel = style->getMetric("wf.lowLevel", lowLevel);
    midLevel = style->getMetric("wf.midLevel", midLevel);
    highLevel = style->getMetric("wf.highLevel", highLevel);
    hotLevel = style->getMetric("wf.hotLevel", hotLevel);
    // A segment whose levels are out of order keeps its old width, so nothing divides by zero.
    if (hotLevel < 1.f)
        maxInverse = 1.f / (1.f - hotLevel);
    if (highLevel < hotLevel)
        hotInverse = 1.f / (hotLevel - highLevel);
    if (midLevel < highLevel)
        highInverse = 1.f / (highLevel - midLevel);
    if (lowLevel < midLevel)
        midInverse = 1.f / (midLevel - lowLevel);
    if (lowLevel > 0.f)
        lowInverse = 1.f / lowLevel;
}

} // namespace DSPKit
