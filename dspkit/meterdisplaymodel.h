// MeterDisplayModel: the data behind a level meter: per meter channel up to four bound
// parameters (level, peak hold, a marker, a fourth value), a dB range with two colour
// thresholds, the meter scale, a dB formatter for the bound parameters, and the views that
// listen. It computes nothing on its own: the owner feeds the parameters (through the meter
// ballistics) and calls update on its idle tick; the model then tells its views.
//
// Created by its owner (a channel strip, the measurement client); main thread only.
#pragma once

#include "dspkit/meterscalecurve.h"

#include "framework/core/formatters/formatter.h"
#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/variant.h"

#include <vector>

namespace DSPKit
{

// What the model tells a view: 0 changed values, 1 a changed channel count, 2 changed thresholds.
struct IMeterListener
{
    virtual ~IMeterListener() = default;
    virtual void meterChanged(int32 code) = 0;
};

// The dB text of a meter value: "-" and the infinity sign at or below the floor, else 2, 1 or 0
// decimals as the value falls below -10 and -100 dB. Displays only.
class MeterLevelFormatter : public Zyk::Formatter
{
public:
    explicit MeterLevelFormatter(float floorDb = -100.0f) : floor(floorDb) {}
    void setFloor(float floorDb) { floor = floorDb; }
    bool printString(Zyk::String& text, const Zyk::Variant& value) override;

private:
    float floor;
};

class MeterDisplayModel : public Zyk::Object
{
    ZYK_DECLARE_CLASS(MeterDisplayModel, Zyk::Object)

    enum Flags : uint32
    {
        kDbLaw = 0x01,
        kLevelBar = 0x02,
        kPeakLine = 0x04,
        kMarker = 0x08,
        kKSystemColours = 0x10,
        kMarkAtMaximum = 0x20,
        kNoLevels = 0x40
    };
    static constexpr int32 kRows = 4;
    // A meter shows at most this many channels; more are refused.
    static constexpr int32 kMaxChannels = 1024;

    MeterDisplayModel();
    ~MeterDisplayModel() override;

    void setFlags(uint32 value);
    uint32 getFlags() const { return flags; }
    // A range of zero width is refused (false, nothing changes).
    bool setRange(float min, float max);
    // Takes the range from the value curve and positions through it; null, or a curve whose
    // range has no width, is ignored (false). The caller keeps the curve alive.
    bool setCurve(const Core::Interpolator* curve);
    float getMinLevel() const { return scale->getMinLevel(); }
    float getMaxLevel() const { return scale->getMaxLevel(); }
    void setThresholds(float warn, float clip);
    float getWarnThreshold() const { return warnThreshold; }
    float getClipThreshold() const { return clipThreshold; }
    void setTickMarks(const float* values, int32 n) { scale->setTickMarks(values, n); }
    // Negative counts and counts above kMaxChannels are refused (false, nothing changes).
    bool setChannelCount(int32 n);
    int32 getChannelCount() const { return channelCount; }
    bool resizeRows(int32 n);
    int32 rowLength() const { return int32(parameterRows[0].size()); }

    // False for a row or column outside the rows. A null parameter clears the slot.
    bool setParameter(int32 row, int32 column, Zyk::IParameter* parameter);
    // A float parameter made and bound here; null when the slot is taken or outside the rows.
    Zyk::IParameter* addDefaultParameter(int32 row, int32 column);
    Zyk::IParameter* getParameter(int32 row, int32 column) const;
    // The bound parameter's display position; -1 outside the rows or when nothing is bound.
    double getPosition(int32 row, int32 column) const;

    void addListener(IMeterListener* listener);
    void removeListener(IMeterListener* listener);
    void notify(int32 code);
    // Polls the bound parameters and tells the listeners once when any value changed.
    void update();

    IScale* getScale() { return scale.get(); }
    MeterScaleCurve& getScaleCurve() { return *scale; }
    double levelPosition(double levelDb) const { return scale->levelPosition(levelDb); }
    double positionLevel(double position) const { return scale->positionLevel(position); }
    Zyk::IUnknown* getController() const { return controller; }
    void setController(Zyk::IUnknown* object) { controller = object; }

private:
    Zyk::IUnknown* controller = nullptr; // not retained
    uint32 flags = kLevelBar;
    float warnThreshold = -6.0f;
    float clipThreshold = 0.0f;
    int32 channelCount = 0;
    std::vector<Zyk::SharedPtr<Zyk::IParameter>> parameterRows[kRows];
    std::vector<Zyk::Variant> valueRows[kRows];
    std::vector<IMeterListener*> listeners;
    Zyk::SharedPtr<MeterScaleCurve> scale;
    Zyk::SharedPtr<MeterLevelFormatter> levelFormatter;

    bool validSlot(int32 row, int32 column) const;
};

} // namespace DSPKit
