// ColorParam: a colour (0xAARRGGBB, a channel's colour tag), type 6, with a palette for views
// that offer a choice of colours; stepping walks a colour palette. Text goes through the GUI
// library's colour text. Main thread only.
#pragma once

#include "platform/base/iparamtypes.h"
#include "framework/components/parameter.h"

namespace Zyk
{

class ColorParam : public Parameter, public IColorParam, public IPaletteProvider
{
    ZYK_DECLARE_CLASS(ColorParam, Parameter)

    static constexpr uint32 kOpaqueBlack = 0xFF000000u;
    // Longest colour text the GUI library is asked for or given.
    static constexpr int32 kColorTextSize = 255;

    explicit ColorParam(const CString& name = CString()) : Parameter(name) {}
    // Its own colour, the same palette.
    ColorParam(const ColorParam& other) = default;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new ColorParam(*this); }

    int32 getType() const override { return kColor; }
    // kInt of the colour, sign-extended.
    void getValue(Variant& result) const override;
    void setValue(const Variant& value, bool update) override;
    // True when the palette is a colour palette.
    bool canIncrement() const override;
    void increment() override;
    void decrement() override;
    // The colour bits (alpha dropped) over 2^24.
    float toNormalized(const Variant& value) const override;
    // A colour with alpha 0.
    void fromNormalized(Variant& result, float normalized) const override;
    void toString(String& text, const Variant& value) const override;
    void getString(String& text) const override;
    void fromString(const String& text, bool update) override;

    // IColorParam: an equal colour changes and signals nothing.
    void getColor(uint32& result) const override { result = color; }
    void setColor(uint32 newColor, bool update) override;

    // IPaletteProvider
    IUnknown* getPalette() const override { return palette.get(); }
    void setPalette(IUnknown* newPalette) override { palette = SharedPtr<IUnknown>(newPalette); }

private:
    uint32 color = kOpaqueBlack;
    SharedPtr<IUnknown> palette;

    void stepColor(bool forward);
};

} // namespace Zyk
