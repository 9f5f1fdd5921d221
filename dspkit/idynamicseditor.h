// IDynamicsEditor: what the dynamics view reads and changes of a dynamics processor. Index 0-2
// selects the base, low or high ratio, and the root, low-mid or mid-high threshold.
#pragma once

#include "platform/base/unknown.h"

namespace DSPKit
{

using Zyk::int32;

struct IDynamicsEditor : Zyk::IUnknown
{
    enum Type : int32
    {
        kCompressor = 0,
        kExpander = 1,
        kCompLimiter = 2,
        kExpanderComp = 3,
        kInnerRange = 4
    };

    virtual void editGain(bool begin) = 0;
    virtual void editRatio(bool begin, int32 index) = 0;
    virtual void editThreshold(bool begin, int32 index) = 0;
    virtual void editKnee(bool begin) = 0;
    virtual void setGain(float value) = 0;
    virtual void setRatio(float value, int32 index) = 0;
    virtual void setThreshold(float value, int32 index) = 0;
    virtual void setKnee(float value) = 0;
    virtual float getGain() = 0;
    virtual float getRatio(int32 index) = 0;
    virtual float getThreshold(int32 index) = 0;
    virtual float getKnee() = 0;
    virtual bool isActive() = 0;
    virtual int32 getDynamicsType() = 0;
    virtual float getInputLevel() = 0;
    virtual bool hasLinkedHandle() = 0;
    virtual bool hasGainHandle() = 0;
    // The mid-high threshold's range; both outputs untouched when there is none.
    virtual void getThresholdRange(float& min, float& max) = 0;

    // {FECE4FB3-6FB7-4ACC-A63E-649EE9D1AAB3}
    ZYK_DECLARE_IID(0xFECE4FB3, 0x6FB7, 0x4ACC, 0xA6, 0x3E, 0x64, 0x9E, 0xE9, 0xD1, 0xAA, 0xB3)
};

} // namespace DSPKit
