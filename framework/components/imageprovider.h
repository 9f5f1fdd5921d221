// ImageProvider: a parameter that carries an image (a device icon), type 7, with a palette for
// views that offer a choice of images. Main thread only.
#pragma once

#include "platform/base/iparamtypes.h"
#include "framework/components/parameter.h"

namespace Zyk
{

class ImageProvider : public Parameter, public IImageProvider, public IPaletteProvider
{
    ZYK_DECLARE_CLASS(ImageProvider, Parameter)

    // {184C6791-8392-4569-A15D-883EA95A6DC5}: what an image object answers.
    static constexpr UIDBytes kImageIID{0x184C6791, 0x8392, 0x4569, 0xA1, 0x5D, 0x88,
                                        0x3E,       0xA9,   0x5A,   0x6D, 0xC5};

    explicit ImageProvider(const CString& name = CString()) : Parameter(name) {}
    // Its own reference on the same image; the same palette.
    ImageProvider(const ImageProvider& other) = default;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new ImageProvider(*this); }

    int32 getType() const override { return kImage; }
    void getValue(Variant& result) const override;
    // The image part of an object value; anything else clears the image.
    void setValue(const Variant& value, bool update) override;
    void toString(String& text, const Variant& value) const override;
    void getString(String& text) const override;

    // IImageProvider
    IUnknown* getImage() const override { return image.get(); }
    void setImage(IUnknown* newImage, bool update) override;

    // IPaletteProvider
    IUnknown* getPalette() const override { return palette.get(); }
    void setPalette(IUnknown* newPalette) override { palette = SharedPtr<IUnknown>(newPalette); }

private:
    SharedPtr<IUnknown> image;
    SharedPtr<IUnknown> palette;
};

} // namespace Zyk
