/*
 * Holds a parameter's text and its default; a new text goes through fromString, which hands it to
 * the main thread or stores and signals it.
 */
#include "framework/components/stringparam.h"

#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(StringParam, Parameter)
ZYK_DEFINE_CLASS_UID(StringParam, 0xAF7656DC, 0xDD3E, 0x47B7, 0xA7, 0x63, 0x74, 0x6E, 0x1B, 0xC2, 0xC7, 0xB3)

void StringParam::getValue(Variant& result) const
{
    result = Variant::held(text);
}

void StringParam::setValue(const Variant& value, bool update)
{
    if (value.getType() == Variant::kString)
        fromString(value.asString(), update);
}

void StringParam::getMin(Variant& result) const
{
    result = Variant(int64(0));
}

void StringParam::getMax(Variant& result) const
{
    result = Variant(int64(0));
}

void StringParam::getDefault(Variant& result) const
{
    result = Variant::held(defaultText);
}

void StringParam::setDefault(const Variant& value)
{
    value.toString(defaultText);
}

void StringParam::toString(String& result, const Variant&) const
{
    result = text;
}

void StringParam::fromString(const String& newText, bool update)
{
    // Wrapped as a Variant so that postToMainThread can carry it; when that returns true, the call
    // ends before text is touched.
    Variant argument(newText);
    if (postToMainThread("fromString", argument, update))
        return;
    if (newText.compare(text, true) != 0)
    {
        // Here text still holds the old value, so with kNotifyBefore and update, "a" to "b" runs
        // performUpdate twice: before and after.
        if ((state & kNotifyBefore) && update)
            performUpdate();
        text = newText;
    }
    else if (!(state & kSignalAlways))
        return;
    signalChanged();
    if (update)
        performUpdate();
}

} // namespace Zyk
