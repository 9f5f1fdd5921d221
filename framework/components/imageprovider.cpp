/*
 * Keeps an image and a palette by counted reference and presents the image as an object value.
 * setValue extracts the image part of an object and passes it to setImage, which replaces the
 * reference, signals the change and then performs the update if one was asked for.
 */
#include "framework/components/imageprovider.h"

#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(ImageProvider, Parameter)
ZYK_DEFINE_CLASS_UID(ImageProvider, 0xA0B92148, 0xA412, 0x4449, 0x9C, 0x80, 0x3E, 0x6E, 0x63, 0xA3, 0x46,
                     0x94)

tresult ImageProvider::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IImageProvider, iid, object)
    ZYK_QUERY_INTERFACE(IPaletteProvider, iid, object)
    return Parameter::queryInterface(iid, object);
}

void ImageProvider::getValue(Variant& result) const
{
    result = Variant();
    result.setObject(image.get());
}

void ImageProvider::setValue(const Variant& value, bool update)
{
    SharedPtr<IUnknown> found;
    if (IUnknown* object = value.getObject())
    {
        void* part = nullptr;
        // The query hands over a reference of its own, so it is adopted rather than counted again;
        // setImage takes another for the member.
        if (object->queryInterface(kImageIID, &part) == kResultOk && part)
            found = SharedPtr<IUnknown>::adopt(static_cast<IUnknown*>(part));
    }
    setImage(found.get(), update);
}

void ImageProvider::setImage(IUnknown* newImage, bool update)
{
    Variant argument;
    argument.setObject(newImage);
    if (postToMainThread("setImage", argument, update))
        return;
    // Compared by pointer: setting the same object again gives neither a signal nor an update,
    // even when update is true.
    if (newImage == image.get())
        return;
    image = SharedPtr<IUnknown>(newImage);
    signalChanged();
    if (update)
        performUpdate();
}

void ImageProvider::toString(String& text, const Variant&) const
{
    text.empty();
}

void ImageProvider::getString(String& text) const
{
    text.empty();
}

} // namespace Zyk
