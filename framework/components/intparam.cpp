/*
 * Implements an integer held between two bounds, and a scroll position built on it. Incoming
 * variants are first reduced to 32 bits, then boundValue fits them to the range, and isStoredValue
 * and storeValue compare and keep the result. Differences of bounds are taken in 64 bits, because
 * a wide range does not fit in 32. The scroll parameter adds a page size, a fraction of the range,
 * from which it derives its step and its page numbers.
 */
#include "framework/components/intparam.h"

#include "platform/base/truncate.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

constexpr int32 kLowest = std::numeric_limits<int32>::min();
constexpr int32 kHighest = std::numeric_limits<int32>::max();

// The value as a 32-bit integer: a kInt's low 32 bits, a kFloat truncated toward zero (held
// within the 32-bit range), anything else 0.
int32 int32Of(const Variant& value)
{
    return value.getType() == Variant::kFloat ? truncateToInt32(value.asDouble()) : value.asInt();
}

} // namespace

// The bounds are not checked against each other: ListParam passes 0 and -1 for an empty list. The
// value and the default both start at min.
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
    if (isNotANumber(newMin))
        return;
    const int32 bound = int32Of(newMin);
    if (bound == min)
        return;
    min = bound;
    // The new bound is already in place, so setting the old value again is enough to raise it:
    // with value 3 and a new min of 10, boundValue turns 3 into 10.
    if (value < min)
        setValue(Variant(int64(value)), false);
    else
        signalChanged();
}

void IntParam::setMax(const Variant& newMax)
{
    if (isNotANumber(newMax))
        return;
    const int32 bound = int32Of(newMax);
    if (bound == max)
        return;
    max = bound;
    // If the new max lies below min, the value ends at min, not at max: with min 0 and a new max
    // of -1, a value of 2 becomes 0.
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
    if (isNotANumber(newDefault))
        return;
    // Stored without bounding to min..max and without a signal.
    defaultValue = int32Of(newDefault);
}

void IntParam::boundValue(Variant& result, const Variant& input) const
{
    int32 bounded = int32Of(input);
    // The order decides an inverted range: min is tested last and wins. In 0..-1 an input of 5
    // becomes -1 and then 0.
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
    // A range of one value would divide by zero below.
    if (max == min)
        return 0.f;
    // The input is not bounded first, so 150 in 0..100 gives 1.5.
    return float(int64(int32Of(input)) - min) / float(int64(max) - min);
}

void IntParam::fromNormalized(Variant& result, float normalized) const
{
    // No integer stands for NaN: it stays a float NaN, which every setter refuses.
    if (std::isnan(normalized))
    {
        result = Variant(double(normalized));
        return;
    }
    // For 10..20 and 0.26 the span is 10, 2.6 + 0.5 truncates to 3, and the result is 13. A
    // position outside 0..1 gives a number outside the range, which is left for boundValue to
    // correct.
    const float span = float(int64(max) - min);
    // An empty range has one value; its span times an infinity would be NaN.
    const double offset = span == 0.f ? 0.0 : std::trunc(double(span * normalized + 0.5f));
    // Held within the 32-bit range, so bounding (which reads the low 32 bits) finds the end
    // that the position lies beyond.
    result = Variant(int64(truncateToInt32(double(min) + offset)));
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
    // Text that does not read as an integer leaves the value as it is.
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
    // With 0..1200 and a page size of 0.25 a page is 300 and the step 25. A page size of 0 gives a
    // step of 0, raised to 1 so that stepping still moves.
    const float span = float(int64(max) - min);
    const int32 step = truncateToInt32(double(span * pageSize * kPageStepFraction));
    return step < 1 ? 1 : step;
}

void ScrollParam::scrollBy(int64 delta)
{
    // Held within the 32-bit range: bounding reads the low 32 bits of an integer.
    setValue(Variant(std::clamp(int64(value) + delta, int64(kLowest), int64(kHighest))), true);
}

void ScrollParam::increment()
{
    scrollBy(pageStep());
}

void ScrollParam::decrement()
{
    scrollBy(-int64(pageStep()));
}

bool ScrollParam::getProperty(Variant& result, const CString& name)
{
    if (name == "numPages")
    {
        // A page size of 0.25 gives 4 pages and 0.3 gives 3, as 3.33 is rounded. Zero counts as
        // one page instead of dividing by it.
        result = Variant(pageSize == 0.f ? 1.0 : std::round(1.0 / double(pageSize)));
        return true;
    }
    if (name == "currentPage")
    {
        // Pages count from 0: halfway through the range with a page size of 0.25 is page 2.
        result =
            Variant(int64(pageSize == 0.f ? 0 : truncateToInt32(double(getNormalized()) / double(pageSize))));
        return true;
    }
    return IntParam::getProperty(result, name);
}

void ScrollParam::setPageSize(float size)
{
    if (std::isnan(size) || size == pageSize)
        return;
    // Above 1 the whole range is visible, so going from 1.5 to 2 changes nothing to be seen and is
    // not signalled.
    const bool bothAll = pageSize > 1.f && size > 1.f;
    pageSize = size;
    if (!bothAll)
        signalChanged();
}

void ScrollParam::setRange(int32 newMax, float size)
{
    if (std::isnan(size))
        size = pageSize; // refused: the page stays as it was
    if (newMax == max && size == pageSize)
        return;
    const bool maxChanged = newMax != max;
    const bool allVisibleChanged = (pageSize > 1.f) != (size > 1.f);
    // The fields are written directly, not through setMax and setValue, so observers get one
    // signal and find range, page and value already in agreement.
    min = 0;
    max = newMax;
    pageSize = size;
    if (value > max)
        value = max;
    // With an unchanged max, a new page size is signalled only when it crosses 1; going from 0.25
    // to 0.5 is stored silently.
    if (maxChanged || allVisibleChanged)
        signalChanged();
}

} // namespace Zyk
