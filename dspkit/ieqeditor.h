// IEqEditor: what the EQ views read and change of an EQ's bands. A band index outside
// 0 .. countBands() - 1 behaves like a band without parameters.
#pragma once

#include "platform/base/unknown.h"

namespace DSPKit
{

using Zyk::int32;

struct EqDisplayRange
{
    float minFreq = 0.0f;
    float maxFreq = 0.0f;
    float minLevel = 0.0f;
    float maxLevel = 0.0f;
};

struct IEqEditor : Zyk::IUnknown
{
    virtual int32 getBandType(int32 band) = 0;
    virtual float getBandFreq(int32 band) = 0;
    virtual float getBandQ(int32 band) = 0;
    virtual float getBandGain(int32 band) = 0;
    virtual bool isBandActive(int32 band) = 0;
    virtual int32 getCurrentBand() = 0;
    virtual int32 getSelectedBand() = 0;
    // count dB values of the band's curve over the display range; false for no such band.
    virtual bool calcBandCurve(float* out, int32 band, int32 count) = 0;
    virtual void setBandType(int32 band, int32 type) = 0;
    virtual void setBandFreq(int32 band, float value) = 0;
    virtual void setBandQ(int32 band, float value) = 0;
    virtual void setBandGain(int32 band, float value) = 0;
    virtual void setBandActive(int32 band, bool on) = 0;
    virtual void editBand(int32 band, bool begin) = 0;
    virtual void bandEdited(int32 band, bool flag) = 0;
    virtual void setCurrentBand(int32 band) = 0;
    virtual int32 countBands() = 0;
    virtual const EqDisplayRange& getDisplayRange() = 0;
    virtual int32 keepsCurrentBand() = 0;
    virtual bool isBypassed() = 0;

    // {9C2C107B-CBE8-4CEE-9201-F228F40C39CC}
    ZYK_DECLARE_IID(0x9C2C107B, 0xCBE8, 0x4CEE, 0x92, 0x01, 0xF2, 0x28, 0xF4, 0x0C, 0x39, 0xCC)
};

} // namespace DSPKit
