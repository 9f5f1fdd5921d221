/*
 * Reduces each frame's powers to one row of dB levels, either summed into bands or mapped to
 * display points, and lets that row drive the displayed, held and averaged values. The band modes
 * rewrite one fixed row, while the other modes take the next row of the ring for each frame, so
 * earlier rows can be read back. setConfig fixes the mode and range, and resize turns them into
 * array lengths and axis scales that process and getData rely on.
 */
#include "dspkit/spectrumoutput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace DSPKit
{

namespace
{

constexpr uintptr_t kAlignment = 128;

float powerDb(float p)
{
    return fastPowerToDb(std::max(p, kPowerFloor));
}

} // namespace

// --- SpectrumHistory ---

SpectrumHistory::~SpectrumHistory()
{
    std::free(raw);
}

bool SpectrumHistory::resize(int32 length, int32 rowCount)
{
    if (length < 0 || rowCount < 0)
        return false;
    // The product is taken in 64 bits because two int32 factors can overflow. Capacity counts
    // floats, so going from 4 rows of 10 to 2 rows of 20 reuses the block.
    const Zyk::int64 wanted = Zyk::int64(length) * rowCount;
    if (wanted != capacity)
    {
        if (wanted > (INT32_MAX - Zyk::int64(kAlignment)) / 4)
            return false;
        // The extra 128 bytes leave room to move the start up to a 128-byte boundary. A failed
        // realloc leaves the old block intact, so no member changes before success is known.
        void* block = std::realloc(raw, size_t(wanted) * 4 + kAlignment);
        if (!block)
            return false;
        raw = block;
        aligned =
            reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(raw) + kAlignment - 1) & ~(kAlignment - 1));
        capacity = wanted;
    }
    rowLength = length;
    rows = rowCount;
    index = 0;
    clear();
    return true;
}

float* SpectrumHistory::advance()
{
    if (rows <= 0)
        return nullptr;
    // The index wraps, so the row handed out may still hold an old frame and the caller has to
    // overwrite all of it.
    index = (index + 1) % rows;
    return row(index);
}

float* SpectrumHistory::rowBack(int32 k) const
{
    if (rows <= 0)
        return nullptr;
    // Adding rows keeps the dividend from going negative for k up to rows: with 4 rows and index
    // 1, k = 3 gives (1 + 4 - 3) % 4 = 2.
    return row(int32((Zyk::int64(index) + rows - k) % rows));
}

void SpectrumHistory::clear()
{
    if (aligned && capacity > 0)
        std::memset(aligned, 0, size_t(capacity) * 4);
    index = 0;
}

// --- SpectrumOutput ---

int32 SpectrumOutput::bandCount() const
{
    if (mode == SpectrumConfig::kModeOctave)
        return kOctaveBandCount;
    if (mode == SpectrumConfig::kModeThirdOctave)
        return kThirdOctaveBandCount;
    return pointCount;
}

bool SpectrumOutput::buffersReady() const
{
    // The loops index all four buffers by the band count, so callers skip their work unless every
    // length matches.
    const int32 n = bandCount();
    return display.count() == n && hold.count() == n && holdCount.count() == n && average.count() == n;
}

void SpectrumOutput::resize(int32 points, int32 rows)
{
    pointCount = points < 2 ? 1 : points;
    const int32 n = bandCount();
    history.resize(n, std::max(rows, 1));
    if (n != display.count())
    {
        for (AlignedFloatBuffer* buffer : {&display, &hold, &holdCount, &average})
            if (buffer->count() != n)
                buffer->resize(n);
        if (buffersReady())
        {
            display.fill(floorLevel);
            hold.fill(floorLevel);
            average.fill(floorLevel);
            std::memset(holdCount.data(), 0, size_t(n) * 4);
        }
    }
    // For 800 points from 20 to 20000 Hz the range is about 9.97 octaves, so logScale is about
    // 80.3 points per octave.
    if (maxFreq > minFreq)
    {
        linearScale = float(points) / (maxFreq - minFreq);
        const float octaves = std::log2(maxFreq) - log2MinFreq;
        if (octaves > 0.0f)
            logScale = float(points) / octaves;
    }
    // The ring's block may have moved and its index has restarted, so the row pointer must be
    // taken anew. The band modes then keep this row until the next resize.
    currentRow = history.advance();
    floorBandRow();
}

void SpectrumOutput::resizeForView(int32 width, int32 height, int32 rows)
{
    // From the sonogram mode upward the points lie along the height. The choice depends on the
    // mode, so the mode must be set before the view's size is applied.
    resize(mode < SpectrumConfig::kModeSonogram ? width : height, rows);
}

void SpectrumOutput::reset()
{
    if (buffersReady())
    {
        display.fill(floorLevel);
        average.fill(floorLevel);
        hold.fill(floorLevel);
        std::memset(holdCount.data(), 0, size_t(holdCount.count()) * 4);
    }
    history.clear();
    // Clearing the ring zeroes the band row too, so the floor has to be written afterwards.
    floorBandRow();
}

void SpectrumOutput::floorBandRow()
{
    // The band modes write into one fixed row; a band that never receives a bin would otherwise
    // read the zeroed row, 0 dB, the top of the scale.
    if (currentRow && (mode == SpectrumConfig::kModeOctave || mode == SpectrumConfig::kModeThirdOctave))
        for (int32 i = 0; i < bandCount(); ++i)
            currentRow[i] = floorLevel;
}

void SpectrumOutput::setSampleRate(float rate)
{
    if (rate == sampleRate || !(rate > 0.0f) || !std::isfinite(rate))
        return;
    sampleRate = rate;
    if (fftSize > 0)
        binWidth = rate / float(fftSize);
}

void SpectrumOutput::setConfig(const SpectrumConfig& config)
{
    bool rebuild = false;
    if (config.mode != mode || config.fftSize != fftSize)
    {
        mode = config.mode;
        fftSize = config.fftSize;
        if (fftSize > 0)
            binWidth = sampleRate / float(fftSize);
        rebuild = true;
    }
    // Set before resize and reset run below, because both fill the buffers with it.
    floorLevel = config.minLevel;
    if (config.maxFreq != maxFreq || config.minFreq != minFreq)
    {
        maxFreq = config.maxFreq;
        minFreq = config.minFreq;
        // The factor is 1 / ln 2 and turns the natural logarithm into base 2.
        if (minFreq > 0.0f)
            log2MinFreq = std::log(minFreq) * 1.442695f;
        rebuild = true;
    }
    const bool heldBefore = holdFrames > 0;
    holdFrames = config.holdFrames;
    holdDecay = config.holdDecay;
    const bool averagedBefore = averageOn;
    averageOn = config.averaging > 0.0f;
    const bool averagingAsked = averageOn;
    // The setting acts as a time constant in frames: 10 gives exp(-0.628), about 0.53, the share
    // of the old average kept at each frame.
    if (averageOn)
        averageCoefficient = float(std::exp(-6.283185307179586 / double(config.averaging)));
    if (config.mode == SpectrumConfig::kModeFFTCurve)
    {
        // The curve mode averages whatever the setting says, with a fixed coefficient of about
        // 0.605.
        averageCoefficient = std::exp(-0.5026548f);
        averageOn = true;
    }
    if (config.releaseStep != releaseStep || rebuild)
    {
        releaseStep = config.releaseStep;
        releaseOn = mode < SpectrumConfig::kModeWaterfall && releaseStep > 0.0f && fftSize < 16384;
        resize(pointCount, history.rowCount());
        // resize leaves the value buffers alone when their length is unchanged, so levels made
        // under the old settings are dropped here.
        reset();
        return;
    }
    if (!buffersReady())
        return;
    // Only switching the hold on or off clears the peaks; going from 10 to 20 frames keeps them.
    if (heldBefore != (holdFrames > 0))
    {
        hold.fill(floorLevel);
        std::memset(holdCount.data(), 0, size_t(holdCount.count()) * 4);
    }
    if (averagedBefore != averagingAsked)
        average.fill(floorLevel);
}

void SpectrumOutput::integrateBands(const float* power, int32 count, const float* edges, int32 bands)
{
    int32 band = 0;
    int32 start = 0;
    float sum = 0.0f;
    for (int32 j = 0; j < count && band < bands; ++j)
    {
        // Compares the bin's upper edge with the band's. With 43.07 Hz bins and octave bands, bin
        // 3 ends at 150.7 Hz and joins bin 2 in the band up to 180 Hz; bin 4 ends at 193.8 Hz,
        // closes that band and starts the next sum.
        if (edges[band] > (float(j) + 0.5f) * binWidth && j < count - 1)
        {
            sum += power[j];
            continue;
        }
        // A band that received no bin keeps the value it had.
        if (j - start > 0)
            currentRow[band] = powerDb(sum);
        start = j;
        sum = power[j];
        ++band;
    }
}

void SpectrumOutput::mapPoints(const float* power, int32 count)
{
    const int32 last = bandCount() - 1;
    // Bounded before the conversion: a range far outside the spectrum must not overflow it.
    const int32 firstBin = binWidth <= 0.0f ? 1 : int32(std::clamp(minFreq / binWidth, 0.0f, float(count)));
    // The ramp starts from the level of the bin just below the range, held within the array.
    const int32 k0 = std::min(std::max(firstBin - 1, 0), count - 1);
    float g = powerDb(power[k0]);
    int32 j = 0;
    float sum = 0.0f;
    int32 lastBin = k0;
    int32 highest = 0;
    for (int32 i = std::max(firstBin, 0); i < count; ++i)
    {
        const float f = std::min(float(i) * binWidth, maxFreq);
        float r;
        if (mode == SpectrumConfig::kModeSonogram)
            r = (f - minFreq) * linearScale;
        else
            r = (f > 0.0f ? std::log2(f) - log2MinFreq : -1.0f) * logScale;
        // Converting NaN or an oversized float to int is undefined, so NaN becomes 0 and the rest
        // is clamped to what an int32 can hold.
        const int32 t = int32(std::trunc(std::isnan(r) ? 0.0f : std::clamp(r + 0.5f, 0.0f, 1e9f)));
        sum += power[i];
        // Bins that land on the same point only add to the sum. At high frequencies many bins
        // share a point, and their mean is taken once the point moves on.
        if (t <= j)
            continue;
        const int32 u = std::min(t, last);
        const float level = powerDb(sum / float(std::max(i - lastBin, 1)));
        if (mode == SpectrumConfig::kModeFFT)
        {
            for (int32 p = j; p < u; ++p)
                currentRow[p] = level;
        }
        else
        {
            // The slope uses the unclamped t, so a segment running past the view's end keeps its
            // true steepness.
            const float slope = (level - g) / float(t - j);
            for (int32 p = j; p < u; ++p)
            {
                g = g + slope;
                currentRow[p] = g;
            }
        }
        highest = std::max(highest, u - 1);
        if (t >= last)
            break;
        lastBin = i;
        j = t;
        sum = 0.0f;
    }
    // A ring row can hold an older frame, so points that no bin reached are overwritten.
    for (int32 p = highest + 1; p <= last; ++p)
        currentRow[p] = floorLevel;
}

void SpectrumOutput::process(const float* power, int32 count)
{
    if (!power || count < 1)
        return;
    if (mode == SpectrumConfig::kModeOctave || mode == SpectrumConfig::kModeThirdOctave)
    {
        if (!currentRow)
            return;
    }
    else
    {
        currentRow = history.advance();
        if (!currentRow)
            return;
    }
    if (!buffersReady())
        return;
    if (mode == SpectrumConfig::kModeOctave)
        integrateBands(power, count, kOctaveBandEdges, kOctaveBandCount);
    else if (mode == SpectrumConfig::kModeThirdOctave)
        integrateBands(power, count, kThirdOctaveBandEdges, kThirdOctaveBandCount);
    else
        mapPoints(power, count);

    const int32 n = bandCount();
    int32* counts = holdCounts();
    for (int32 i = 0; i < n; ++i)
    {
        const float b = currentRow[i];
        // The display falls by at most releaseStep per frame but rises at once: with a step of 2,
        // -20 goes to -22 when the new level is -60, and straight to -21 when it is -21.
        if (releaseOn && display[i] - releaseStep >= b)
            display[i] -= releaseStep;
        else
            display[i] = b;
        if (holdFrames > 0)
        {
            counts[i] += 1;
            // With holdFrames 3 a peak stays for three frames and starts to sink on the fourth.
            // The comparison comes after the decay, so a level above the lowered peak takes over
            // in the same frame.
            if (counts[i] > holdFrames)
                hold[i] -= holdDecay;
            if (b > hold[i])
            {
                hold[i] = b;
                counts[i] = 0;
            }
        }
        if (averageOn)
            average[i] = (average[i] - b) * averageCoefficient + b;
    }
}

bool SpectrumOutput::getData(SpectrumData& out, int32 framesBack) const
{
    // Zero selects the smoothed display with its hold and average; larger values select a ring row
    // of unsmoothed levels. The pointers refer to this object's own memory, so a later frame or
    // resize can change what they show.
    framesBack = std::clamp(framesBack, 0, history.rowCount());
    if (framesBack > 0)
    {
        out.values = history.rowBack(framesBack);
        out.hold = nullptr;
        out.average = nullptr;
    }
    else
    {
        out.values = display.data();
        out.hold = holdFrames >= 1 ? hold.data() : nullptr;
        out.average = averageOn ? average.data() : nullptr;
    }
    out.count = bandCount();
    return true;
}

} // namespace DSPKit
