// The axes of the EQ, dynamics and spectrum views as IScale: LevelScale (dB up the graph) and
// FrequencyScale (Hz across, logarithmic or linear, also the views' parameter curve). Both list
// kind 0 for the main marks and kind 1 for the finer ones, from fixed tables clipped to the
// range. A range of zero width (or, logarithmic, not above 0 Hz) is refused, so no position
// divides by zero or takes log(0). Main thread only.
#pragma once

#include "dspkit/iscale.h"

#include "platform/base/iparameter.h"
#include "platform/base/refcounted.h"

namespace DSPKit
{

class LevelScale : public Zyk::RefCounted<IScale>
{
public:
    // False, and the old range kept, for an empty, reversed or not finite range.
    bool setRange(float minDb, float maxDb);
    float getMinLevel() const { return minLevel; }
    float getMaxLevel() const { return maxLevel; }

    int32 countMarks(int32 kind) override;
    bool getMark(double& position, char* label, int32 labelSize, int32 kind, int32 index) override;

private:
    float minLevel = -24.f;
    float maxLevel = 24.f;
    float rangeInverse = 1.f / 48.f;
};

class FrequencyScale : public Zyk::RefCounted<Zyk::IParamCurve, IScale>
{
public:
    FrequencyScale();

    // False, and the old range kept, unless 0 < min < max (both finite).
    bool setRange(double minHz, double maxHz);
    double getMinFreq() const { return minFreq; }
    double getMaxFreq() const { return maxFreq; }
    void setLogarithmic(bool state) { logarithmic = state; }
    bool isLogarithmic() const { return logarithmic; }
    // The position of a frequency, clamped to the range.
    double frequencyPosition(double hz) const;

    // IParamCurve
    double positionToNormalized(double position) override;
    double normalizedToPosition(double normalized) override;
    double applyOffset(double from, double to, double position) override;
    const char* getName() override { return nullptr; }
    // IScale
    int32 countMarks(int32 kind) override;
    bool getMark(double& position, char* label, int32 labelSize, int32 kind, int32 index) override;

private:
    bool logarithmic = true;
    double minFreq = 20;
    double maxFreq = 20000;
    double rangeInverse = 0;
    double log2Min = 0;
    double log2Max = 0;
    double logRangeInverse = 0;
};

} // namespace DSPKit
