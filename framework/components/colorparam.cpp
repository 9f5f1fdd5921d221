/*
 * Keeps a 32-bit colour as a parameter and converts it to and from variants, normalized positions
 * and text. The setters, the text parser and the palette steps all end in setColor, which moves
 * the call to the main thread if needed, drops equal colours and then signals. The conversions to
 * and from normalized form work on the low 24 bits alone, so alpha does not survive them.
 */
#include "framework/components/colorparam.h"

#include "platform/zykgui/views/igraphicshelper.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <cmath>

namespace Zyk
{

ZYK_DEFINE_CLASS(ColorParam, Parameter)
ZYK_DEFINE_CLASS_UID(ColorParam, 0x8167AE15, 0x0651, 0x489A, 0x89, 0x84, 0xCB, 0x24, 0x2A, 0x1E, 0xA9, 0x8D)

namespace
{

constexpr uint32 kColorBits = 0xFFFFFF;
// Every 24-bit integer and this power of two are exact in a float, so the scaling itself loses no
// colour bits.
constexpr float kColorScale = 1.f / 16777216.f; // 2^-24

} // namespace

tresult ColorParam::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IColorParam, iid, object)
    ZYK_QUERY_INTERFACE(IPaletteProvider, iid, object)
    return Parameter::queryInterface(iid, object);
}

void ColorParam::getValue(Variant& result) const
{
    // The cast through int32 extends the sign: opaque black 0xFF000000 is reported as -16777216.
    // The cast back to uint32 in setValue restores the same bits.
    result = Variant(int64(int32(color)));
}

void ColorParam::setValue(const Variant& value, bool update)
{
    if (isNotANumber(value))
        return;
    setColor(uint32(value.asInt()), update);
}

void ColorParam::setColor(uint32 newColor, bool update)
{
    // When the call is posted, this thread must not touch the colour; the value travels in the
    // same signed form that getValue produces.
    if (postToMainThread("setValue", Variant(int64(int32(newColor))), update))
        return;
    if (newColor == color)
        return;
    // The colour is stored before signalling, so an observer that reads it back sees the new one.
    color = newColor;
    signalChanged();
    if (update)
        performUpdate();
}

bool ColorParam::canIncrement() const
{
    return bool(UnknownPtr<IColorPalette>(palette.get()));
}

void ColorParam::stepColor(bool forward)
{
    UnknownPtr<IColorPalette> colors{palette.get()};
    if (!colors)
        return;
    // Stepping is a user action, so it passes true and performs the update as well.
    setColor(forward ? colors->getNextColor(color, 0, 0) : colors->getPreviousColor(color, 0, 0), true);
}

void ColorParam::increment()
{
    stepColor(true);
}

void ColorParam::decrement()
{
    stepColor(false);
}

float ColorParam::toNormalized(const Variant& value) const
{
    // White, 0xFFFFFF, gives 16777215 / 16777216, so the result stays just below 1.
    return float(uint32(value.asInt()) & kColorBits) * kColorScale;
}

void ColorParam::fromNormalized(Variant& result, float normalized) const
{
    // Through a saturating conversion: a position outside 0..1 or an infinity must not reach an
    // undefined conversion. NaN stays a float NaN, which setValue refuses.
    const Variant scaled(std::trunc(double(normalized) * 16777215.0));
    // A position of 1.0 scales to 16777215, which is 0xFFFFFF, and 0.5 to 8388607.5, truncated to
    // 0x7FFFFF. The mask keeps the result within 24 bits even for positions outside 0..1.
    if (isNotANumber(scaled))
        result = scaled;
    else
        result = Variant(int64(scaled.asInt64() & kColorBits));
}

void ColorParam::toString(String& text, const Variant& value) const
{
    char buffer[kColorTextSize + 1] = {};
    text.empty();
    // The text was emptied beforehand, so a failed conversion yields an empty text and not the
    // caller's old one.
    if (GetGraphicsHelper().colorToCString(uint32(value.asInt()), buffer, sizeof(buffer)))
        text = String(buffer);
}

void ColorParam::getString(String& text) const
{
    Variant value;
    getValue(value);
    toString(text, value);
}

void ColorParam::fromString(const String& text, bool update)
{
    char buffer[kColorTextSize + 1] = {};
    // Text that does not convert to ASCII, or that the helper cannot parse, leaves the colour
    // unchanged.
    if (!text.toASCII(buffer, sizeof(buffer)))
        return;
    uint32 parsed = kOpaqueBlack;
    if (GetGraphicsHelper().colorFromCString(parsed, buffer))
        setColor(parsed, update);
}

} // namespace Zyk
