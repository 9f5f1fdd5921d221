// FloatParam: a continuous value in a range (a fader, a gain, a frequency), type 2. Values are
// bounded in single precision; stepping moves along the display positions, so a step follows
// the curve. Main thread only, like every parameter.
#pragma once

#include "framework/components/parameter.h"

namespace Zyk
{

class FloatParam : public Parameter
{
    ZYK_DECLARE_CLASS(FloatParam, Parameter)

    static constexpr int32 kDefaultStepCount = 100;

    FloatParam(double min = 0.0, double max = 100.0, const CString& name = CString());
    FloatParam(const FloatParam& other) = default;

    Object* clone() const override { return new FloatParam(*this); }

    int32 getType() const override { return kFloat; }
    void getValue(Variant& result) const override;
    void getMin(Variant& result) const override;
    void getMax(Variant& result) const override;
    // Lowers the value to the new bound when it is outside (signalled through setValue,
    // without an update), else signals "changed"; neither tells the controller. A NaN is
    // refused (also by setDefault).
    void setMin(const Variant& value) override;
    void setMax(const Variant& value) override;
    void getDefault(Variant& result) const override;
    void setDefault(const Variant& value) override;
    void boundValue(Variant& result, const Variant& value) const override;
    int32 getStepCount() const override { return stepCount; }
    bool setStepCount(int32 count) override;
    void increment() override { step(1); }
    void decrement() override { step(-1); }
    float toNormalized(const Variant& value) const override;
    void fromNormalized(Variant& result, float normalized) const override;
    void toString(String& text, const Variant& value) const override;
    void fromString(const String& text, bool update) override;

protected:
    bool isStoredValue(const Variant& bounded) const override;
    void storeValue(const Variant& bounded) override;

private:
    double min;
    double max;
    double value;
    double defaultValue;
    int32 stepCount = kDefaultStepCount;

    void step(int32 direction);
};

} // namespace Zyk
