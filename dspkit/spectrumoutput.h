// SpectrumOutput: turns one frame's linear power spectrum into what one view draws (octave or
// third-octave bands, or display points on a log or linear axis, in dB) with release, peak hold
// and averaging, and keeps a ring of past rows for the waterfall and sonogram. Each view owns
// one; the spectrum component feeds every frame to all of them. Main thread only.
#pragma once

#include "dspkit/alignedfloatbuffer.h"
#include "dspkit/spectrumconfig.h"

namespace DSPKit
{

// A ring of rows of equal length; zeroed when resized or cleared.
class SpectrumHistory
{
public:
    SpectrumHistory() = default;
    SpectrumHistory(const SpectrumHistory&) = delete;
    SpectrumHistory& operator=(const SpectrumHistory&) = delete;
    ~SpectrumHistory();

    // False (old buffer kept) when the memory cannot be had or the size overflows.
    bool resize(int32 rowLength, int32 rows);
    float* advance();
    float* rowBack(int32 k) const;
    void clear();
    int32 rowCount() const { return rows; }
    int32 getIndex() const { return index; }

private:
    void* raw = nullptr;
    float* aligned = nullptr;
    Zyk::int64 capacity = 0;
    int32 rows = 0;
    int32 rowLength = 0;
    int32 index = 0;

    float* row(int32 i) const { return aligned + Zyk::int64(i) * rowLength; }
};

struct SpectrumData
{
    const float* values = nullptr;
    const float* hold = nullptr;    // null when no peak is held
    const float* average = nullptr; // null when not averaging
    int32 count = 0;
};

class SpectrumOutput
{
public:
    SpectrumOutput() = default;
    SpectrumOutput(const SpectrumOutput&) = delete;
    SpectrumOutput& operator=(const SpectrumOutput&) = delete;

    int32 bandCount() const;
    void resize(int32 points, int32 rows);
    void resizeForView(int32 width, int32 height, int32 rows);
    void reset();
    void setSampleRate(float rate);
    void setConfig(const SpectrumConfig& config);
    // One frame of count linear power values (bins 0 .. count-1).
    void process(const float* power, int32 count);
    bool getData(SpectrumData& out, int32 framesBack) const;

    int32 getMode() const { return mode; }
    float getBinWidth() const { return binWidth; }
    float getAverageCoefficient() const { return averageCoefficient; }
    bool isAveraging() const { return averageOn; }
    bool isReleasing() const { return releaseOn; }
    int32 historyRows() const { return history.rowCount(); }

private:
    SpectrumHistory history;
    AlignedFloatBuffer display;
    AlignedFloatBuffer hold;
    AlignedFloatBuffer holdCount; // 32-bit ints
    AlignedFloatBuffer average;
    float* currentRow = nullptr;
    int32 mode = -1;
    int32 fftSize = 0;
    int32 pointCount = 1;
    float sampleRate = 44100.0f;
    float minFreq = 1.0f;
    float log2MinFreq = 1.0f;
    float maxFreq = 2.0f;
    float linearScale = 1.0f; // points per Hz (sonogram)
    float logScale = 1.0f;    // points per octave
    float binWidth = 1.0f;
    float floorLevel = 0.0f;
    float releaseStep = 0.0f;
    bool releaseOn = false;
    float averageCoefficient = 0.5f;
    bool averageOn = false;
    int32 holdFrames = 0;
    float holdDecay = 1.0f;

    int32* holdCounts() const { return reinterpret_cast<int32*>(holdCount.data()); }
    bool buffersReady() const;
    void floorBandRow();
    void integrateBands(const float* power, int32 count, const float* edges, int32 bands);
    void mapPoints(const float* power, int32 count);
};

} // namespace DSPKit
