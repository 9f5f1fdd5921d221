// IntParam: an integer in a range (a channel number, a count), type 1; ScrollParam: an integer
// scroll position over 0..max with the visible page as a fraction of the range. Main thread only.
#pragma once

#include "platform/base/iparamtypes.h"
#include "framework/components/parameter.h"

namespace Zyk
{

class IntParam : public Parameter
{
    ZYK_DECLARE_CLASS(IntParam, Parameter)

    IntParam(int32 min = 0, int32 max = 100, const CString& name = CString());
    IntParam(const IntParam& other) = default;

    Object* clone() const override { return new IntParam(*this); }

    int32 getType() const override { return kInteger; }
    void getValue(Variant& result) const override;
    void getMin(Variant& result) const override;
    void getMax(Variant& result) const override;
    // Moves the value into the new range when it is outside (signalled through setValue,
    // without an update), else signals "changed"; neither tells the controller. A NaN is
    // refused (also by setDefault).
    void setMin(const Variant& value) override;
    void setMax(const Variant& value) override;
    void getDefault(Variant& result) const override;
    void setDefault(const Variant& value) override;
    // A kInt by its low 32 bits, a kFloat truncated toward zero (an infinity or a number
    // beyond 32 bits lands at the matching end). When min > max the result is min.
    void boundValue(Variant& result, const Variant& value) const override;
    // max - min, at least 1.
    int32 getStepCount() const override;
    float toNormalized(const Variant& value) const override;
    // Rounded half up; NaN gives a float NaN, which the setters refuse.
    void fromNormalized(Variant& result, float normalized) const override;
    void toString(String& text, const Variant& value) const override;
    void fromString(const String& text, bool update) override;

protected:
    bool isStoredValue(const Variant& bounded) const override;
    void storeValue(const Variant& bounded) override;

    int32 min;
    int32 max;
    int32 value;
    int32 defaultValue;
};

class ScrollParam : public IntParam, public IScrollParam
{
    ZYK_DECLARE_CLASS(ScrollParam, IntParam)

    explicit ScrollParam(int32 max = 100, const CString& name = CString());
    ScrollParam(const ScrollParam& other) = default;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new ScrollParam(*this); }

    // Steps by a twelfth of a page, at least 1.
    void increment() override;
    void decrement() override;

    // "numPages" and "currentPage", then the common parameter properties.
    bool getProperty(Variant& value, const CString& name) override;

    // IScrollParam; a NaN page size is refused and the old one kept.
    float getPageSize() const override { return pageSize; }
    void setPageSize(float size) override;
    void setRange(int32 max, float size) override;
    bool canScroll() const override { return pageSize > 0.f && pageSize < 1.f; }

private:
    float pageSize = 0.f;

    int32 pageStep() const;
    void scrollBy(int64 delta);
};

} // namespace Zyk
