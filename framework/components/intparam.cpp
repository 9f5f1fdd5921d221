#include "framework/components/intparam.h"

#include "framework/core/string.h"
#include "framework/core/variant.h"

#include <cmath>

namespace Zyk
{

ZYK_DEFINE_CLASS(IntParam, Parameter)
ZYK_DEFINE_CLASS_UID(IntParam, 0x3EE3EB3D, 0x4A73, 0x4D7D, 0x90, 0x04, 0xFC, 0xFB, 0xE8, 0x19, 0x06, 0x9F)
ZYK_DEFINE_CLASS(ScrollParam, IntParam)
ZYK_DEFINE_CLASS_UID(ScrollParam, 0x9BA1808B, 0xF2B8, 0x4CB4, 0x85, 0x02, 0x2F, 0xD3, 0xDA, 0xB4, 0x1B, 0x14)

namespace
{

// A twelfth of a page, as the scroll bars step.
constexpr float kPageStepFraction = 0.083333336f;

} // namespace

IntParam::IntParam(int32 min, int32 max, const CString& name)
    : Parameter(name), min(min), max(max), value(min), defaultValue(min)
{
}

void IntParam::getValue(Variant& result) const
{
    result = Variant(int64(value));
}

void IntParam::getMin(Variant& result) const
{
    result = Variant(int64(min));
}

void IntParam::getMax(Variant& result) const
{
    result = Variant(int64(max));
}

void IntParam::setMin(const Variant& newMin)
{
    const int32 bound = newMin.asInt();
    if (bound == min)
        return;
    min = bound;
    if (value < min)
        setValue(Variant(int64(value)), false);
    else
        signalChanged();
}

void IntParam::setMax(const Variant& newMax)
{
    const int32 bound = newMax.asInt();
    if (bound == max)
        return;
    max = bound;
    if (value > max)
        setValue(Variant(int64(max)), false);
    else
        signalChanged();
}

void IntParam::getDefault(Variant& result) const
{
    result = Variant(int64(defaultValue));
}

void IntParam::setDefault(const Variant& newDefault)
{
    defaultValue = newDefault.asInt();
}

void IntParam::boundValue(Variant& result, const Variant& input) const
{
    int32 bounded = input.asInt();
    if (bounded > max)
        bounded = max;
    if (bounded < min)
        bounded = min;
    result = Variant(int64(bounded));
}

bool IntParam::isStoredValue(const Variant& bounded) const
{
    return bounded.asInt() == value;
}

void IntParam::storeValue(const Variant& bounded)
{
    value = bounded.asInt();
}

int32 IntParam::getStepCount() const
{
    const int64 count = int64(max) - int64(min);
    return count < 1 ? 1 : int32(count);
}

float IntParam::toNormalized(const Variant& input) const
{
    if (max == min)
        return 0.f;
    return float(int64(input.asInt()) - min) / float(int64(max) - min);
}

void IntParam::fromNormalized(Variant& result, float normalized) const
{
    const float span = float(int64(max) - min);
    result = Variant(int64(min) + int64(std::trunc(span * normalized + 0.5f)));
}

void IntParam::toString(String& text, const Variant& input) const
{
    text.empty();
    if (!formatValue(text, input))
        input.toString(text);
}

void IntParam::fromString(const String& text, bool update)
{
    if (scanWithFormatter(text, update))
        return;
    int64 number = 0;
    if (text.getIntValue(number))
        setValue(Variant(number), update);
}

ScrollParam::ScrollParam(int32 max, const CString& name) : IntParam(0, max, name) {}

tresult ScrollParam::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IScrollParam, iid, object)
    return IntParam::queryInterface(iid, object);
}

int32 ScrollParam::pageStep() const
{
    const float span = float(int64(max) - min);
    const int32 step = int32(std::trunc(span * pageSize * kPageStepFraction));
    return step < 1 ? 1 : step;
}

void ScrollParam::increment()
{
    setValue(Variant(int64(value) + pageStep()), true);
}

void ScrollParam::decrement()
{
    setValue(Variant(int64(value) - pageStep()), true);
}

bool ScrollParam::getProperty(Variant& result, const CString& name)
{
    if (name == "numPages")
    {
        result = Variant(pageSize == 0.f ? 1.0 : std::round(1.0 / double(pageSize)));
        return true;
    }
    if (name == "currentPage")
    {
        result = Variant(int64(pageSize == 0.f ? 0 : std::trunc(double(getNormalized()) / double(pageSize))));
        return true;
    }
    return IntParam::getProperty(result, name);
}

void ScrollParam::setPageSize(float size)
{
    if (size == pageSize)
        return;
    const bool bothAll = pageSize > 1.f && size > 1.f;
    pageSize = size;
    if (!bothAll)
        signalChanged();
}

void ScrollParam::setRange(int32 newMax, float size)
{
    if (newMax == max && size == pageSize)
        return;
    const bool maxChanged = newMax != max;
    const bool allVisibleChanged = (pageSize > 1.f) != (size > 1.f);
    min = 0;
    max = newMax;
    pageSize = size;
    if (value > max)
        value = max;
    if (maxChanged || allVisibleChanged)
        signalChanged();
}

} // namespace Zyk
