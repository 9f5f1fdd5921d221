// WaterfallColorMap: turns a level in dB into the colour of a waterfall or sonogram pixel, along
// six colours at five level fractions of the display range. Shared by the spectrum painters;
// main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zykgui/views/graphics.h"

namespace Zyk
{
class VisualStyle;
}

namespace DSPKit
{

struct IWaterfallColorMap : Zyk::IUnknown
{
    // Writes the level's colour into out and returns it.
    virtual Zyk::Color colour(Zyk::Color& out, float levelDb) = 0;
    // A range that is empty or reversed keeps the old scaling.
    virtual void setRange(float minDb, float maxDb) = 0;
    // "wf.minCol" .. "wf.maxCol" and "wf.lowLevel" .. "wf.hotLevel"; each defaults to the current.
    virtual void applyStyle(const Zyk::VisualStyle* style) = 0;

    // {078422F0-19DC-4E17-BB11-B8DD91770095}
    ZYK_DECLARE_IID(0x078422F0, 0x19DC, 0x4E17, 0xBB, 0x11, 0xB8, 0xDD, 0x91, 0x77, 0x00, 0x95)
};

class WaterfallColorMap : public Zyk::RefCounted<IWaterfallColorMap>
{
public:
    Zyk::Color colour(Zyk::Color& out, float levelDb) override;
    void setRange(float minDb, float maxDb) override;
    void applyStyle(const Zyk::VisualStyle* style) override;

    Zyk::Color minCol{0, 0, 0, 255};
    Zyk::Color lowCol{134, 134, 134, 255};
    Zyk::Color midCol{0, 0, 255, 255};
    Zyk::Color highCol{0, 255, 0, 255};
    Zyk::Color hotCol{255, 255, 0, 255};
    Zyk::Color maxCol{255, 0, 0, 255};
    // Fractions of the range where each segment starts.
    float lowLevel = 0.3f;
    float midLevel = 0.6f;
    float highLevel = 0.8f;
    float hotLevel = 0.9f;

private:
    // The reciprocal of each segment's width, kept only while the levels are in order.
    float lowInverse = 1.f / 0.3f;
    float midInverse = 1.f / 0.3f;
    float highInverse = 5.f;
    float hotInverse = 10.f;
    float maxInverse = 10.f;
    float minDb = -100.f;
    float rangeInverse = 0.01f;
    float maxDb = 0.f;
};

} // namespace DSPKit
