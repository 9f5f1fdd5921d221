/*
 * Turns levels and frequencies into positions from 0 to 1 and finds the labelled marks that fall
 * on each axis. A caller counts the marks of a kind, then asks for them by index; both steps
 * filter the same table with the same inclusive limits, so every index below the count succeeds
 * while the range stays put. The setRange methods also store the inverses and logarithms that the
 * position methods reuse, so a limit must not change without them.
 */
#include "dspkit/views/axisscales.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace DSPKit
{

namespace
{

constexpr float kLevelMain[] = {-96, -48, -24, -12, 0, 12, 24, 48, 96};
constexpr float kLevelFine[] = {-96, -72, -48, -36, -24, -18, -12, -6, 0, 6, 12, 18, 24, 36, 48, 72, 96};
constexpr float kFreqMain[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
constexpr float kFreqFine[] = {20,   30,   40,   50,   60,   70,   80,    90,    100,  200,
                               300,  400,  500,  600,  700,  800,  900,   1000,  2000, 3000,
                               4000, 5000, 6000, 7000, 8000, 9000, 10000, 15000, 20000};

struct Table
{
    const float* values = nullptr;
    int32 count = 0;
};

template <size_t N>
Table tableOf(const float (&values)[N])
{
    return {values, int32(N)};
}

// An unknown kind gives an empty table, so the count is 0 and no mark is found.
Table levelTable(int32 kind)
{
    return kind == 0 ? tableOf(kLevelMain) : kind == 1 ? tableOf(kLevelFine) : Table{};
}

Table frequencyTable(int32 kind)
{
    return kind == 0 ? tableOf(kFreqMain) : kind == 1 ? tableOf(kFreqFine) : Table{};
}

// Both limits are included: -24..24 dB with kind 0 holds -24, -12, 0, 12 and 24, so 5.
int32 countWithin(const Table& table, double low, double high)
{
    return int32(std::count_if(table.values, table.values + table.count,
                               [&](float v) { return v >= low && v <= high; }));
}

// The index-th table value within low..high; false past the last.
bool valueWithin(const Table& table, double low, double high, int32 index, float& value)
{
    if (index < 0)
        return false;
    for (int32 i = 0; i < table.count; i++)
    {
        const float v = table.values[i];
        // The index drops on values inside the range alone, since && stops early: for -24..24 dB
        // and index 1, -24 takes it to 0 and -12 is the match.
        if (v >= low && v <= high && index-- == 0)
        {
            value = v;
            return true;
        }
    }
    return false;
}

void writeLabel(char* label, int32 labelSize, const char* text)
{
    // snprintf cuts a text that is too long and still terminates it.
    if (label && labelSize > 0)
        std::snprintf(label, size_t(labelSize), "%s", text);
}

} // namespace

// LevelScale

bool LevelScale::setRange(float low, float high)
{
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low))
        return false;
    minLevel = low;
    maxLevel = high;
    rangeInverse = 1.f / (high - low);
    return true;
}

int32 LevelScale::countMarks(int32 kind)
{
    return countWithin(levelTable(kind), minLevel, maxLevel);
}

bool LevelScale::getMark(double& position, char* label, int32 labelSize, int32 kind, int32 index)
{
    float v = 0;
    if (!valueWithin(levelTable(kind), minLevel, maxLevel, index, v))
        return false;
    // In the default range 12 dB gives 36 / 48 = 0.75.
    position = double(v - minLevel) * rangeInverse;
    if (label)
    {
        // Labels line up in a column: a blank for the sign of positive values, one more for a
        // single digit.
        const int whole = v >= 0 ? int(v + 0.5f) : int(v - 0.5f);
        char text[32];
        // 6 gets two blanks before it, 12 and -6 get one, -12 none.
        std::snprintf(text, sizeof(text), "%s%s%d dB", v >= 0 ? " " : "", std::fabs(v) < 10 ? " " : "",
                      whole);
        writeLabel(label, labelSize, text);
    }
    return true;
}

// FrequencyScale

FrequencyScale::FrequencyScale()
{
    // The member defaults leave the inverses and logarithms at 0, so they are worked out before
    // the first query.
    setRange(20, 20000);
}

bool FrequencyScale::setRange(double low, double high)
{
    if (!std::isfinite(low) || !std::isfinite(high) || !(low > 0) || !(high > low))
        return false;
    minFreq = low;
    maxFreq = high;
    rangeInverse = 1.0 / (high - low);
    log2Min = std::log2(low);
    log2Max = std::log2(high);
    logRangeInverse = 1.0 / (log2Max - log2Min);
    return true;
}

double FrequencyScale::frequencyPosition(double hz) const
{
    // clamp would let NaN through, so NaN is sent to the low end.
    const double v = std::isnan(hz) ? minFreq : std::clamp(hz, minFreq, maxFreq);
    if (!logarithmic)
        return (v - minFreq) * rangeInverse;
    return (std::log2(v) - log2Min) * logRangeInverse;
}

double FrequencyScale::positionToNormalized(double position)
{
    if (!logarithmic)
        return position;
    // Goes through Hz: in 20..20000 Hz, position 0.5 is about 632 Hz, which is about 0.031 of the
    // linear range.
    const double f = std::exp2(log2Min + position * (log2Max - log2Min));
    return (f - minFreq) * rangeInverse;
}

double FrequencyScale::normalizedToPosition(double normalized)
{
    return frequencyPosition(minFreq + (maxFreq - minFreq) * normalized);
}

double FrequencyScale::applyOffset(double from, double to, double position)
{
    // Stops at the ends: a move from 0.2 to 0.5 at position 0.9 gives 1.0, not 1.2.
    return std::clamp(position + (to - from), 0.0, 1.0);
}

int32 FrequencyScale::countMarks(int32 kind)
{
    return countWithin(frequencyTable(kind), minFreq, maxFreq);
}

bool FrequencyScale::getMark(double& position, char* label, int32 labelSize, int32 kind, int32 index)
{
    float v = 0;
    if (!valueWithin(frequencyTable(kind), minFreq, maxFreq, index, v))
        return false;
    position = frequencyPosition(v);
    if (label)
    {
        char text[32];
        if (v > 999)
            std::snprintf(text, sizeof(text), "%d kHz", int(v / 1000 + 0.5f));
        else
            std::snprintf(text, sizeof(text), "%d Hz", int(v + 0.5f));
        writeLabel(label, labelSize, text);
    }
    return true;
}

} // namespace DSPKit
