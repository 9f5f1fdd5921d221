// MeterScaleCurve: the scale of one level meter. As a parameter curve it maps a bound
// parameter's normalized value (0 at the meter's minimum level, 1 at its maximum) to a position
// along the meter and back; as an IScale it lists the marks the meter painter draws: kind 1
// every whole dB, kind 2 ticks, kind 3 labels.
//
// Owned by its meter model (which sets its range and flags); main thread only.
#pragma once

#include "dspkit/iscale.h"

#include "platform/base/iparameter.h"
#include "platform/base/refcounted.h"

#include <vector>

namespace Core
{
class Interpolator;
}

namespace DSPKit
{

using Zyk::uint32;

class MeterScaleCurve : public Zyk::RefCounted<Zyk::IParamCurve, IScale>
{
public:
    enum Flags : uint32
    {
        kDbLaw = 0x01,        // positions follow the meter law and its mark table
        kMarkAtMaximum = 0x20 // the tick and label lists end with a mark at exactly maxLevel
    };

    // A range of zero width (or not finite) is refused: false, the old range stays.
    bool setRange(float minLevel, float maxLevel);
    void setFlags(uint32 value) { flags = value; }
    uint32 getFlags() const { return flags; }
    float getMinLevel() const { return minLevel; }
    float getMaxLevel() const { return maxLevel; }
    // Positions of the linear form through a value curve (not owned: the caller keeps it alive
    // for the scale's lifetime); null goes back to positions linear in dB.
    void setInterpolator(const Core::Interpolator* curve) { interpolator = curve; }
    const Core::Interpolator* getInterpolator() const { return interpolator; }
    // Replaces the built-in tables of mark kinds 2 and 3; an empty list brings them back.
    void setTickMarks(const float* values, int32 n);

    // Level in dB to a position, and the inverse (the mouse read-out).
    double levelPosition(double levelDb) const;
    double positionLevel(double position) const;

    // IParamCurve
    double positionToNormalized(double position) override;
    double normalizedToPosition(double normalized) override;
    // Moves the position by the difference of the two, like the other shape curves.
    double applyOffset(double from, double to, double position) override;
    const char* getName() override { return nullptr; }
    // IScale
    int32 countMarks(int32 kind) override;
    bool getMark(double& position, char* label, int32 labelSize, int32 kind, int32 index) override;

private:
    uint32 flags = 0;
    float minLevel = -60.0f;
    float maxLevel = 6.0f;
    float levelRange = 66.0f;
    float levelRangeInverse = 1.0f / 66.0f;
    std::vector<float> ticks;
    const Core::Interpolator* interpolator = nullptr;

    bool dbLaw() const { return (flags & kDbLaw) != 0; }
    // The values of kind 2 or 3, or none.
    bool markTable(int32 kind, const float*& values, int32& count) const;
    // The index-th visible value of kind 2 or 3; false past the last.
    bool visibleMark(int32 kind, int32 index, float& value) const;
};

} // namespace DSPKit
