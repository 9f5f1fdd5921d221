/*
 * Pairs an image with the file type that decides how it is coded. The constructor looks the type
 * up by MIME type, and loading and saving both hand that type's MIME type to the graphics helper.
 * Loading replaces the image but leaves the file type as it was.
 */
#include "framework/components/gui/imagefile.h"

#include "platform/zykgui/views/igraphicshelper.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(ImageFile, StorableObject)

ImageFile::ImageFile(const char* mimeType, IImage* image) : image(image)
{
    // Null is looked up as an empty MIME type; without a match fileType stays default-constructed.
    if (const FileTypeInfo* known = GetFileTypeRegistry().findByMimeType(mimeType ? mimeType : ""))
        fileType = FileType(*known);
}

ImageFile::ImageFile(const ImageFile& other)
    : StorableObject(other), image(other.image), fileType(other.fileType)
{
}

tresult ImageFile::queryInterface(const UIDBytes& iid, void** object)
{
    if (iid == IImage::iid && image)
        return image->queryInterface(iid, object);
    return StorableObject::queryInterface(iid, object);
}

bool ImageFile::getFormat(FileType& format) const
{
    format = fileType;
    return bool(image);
}

bool ImageFile::saveToStream(IStream& stream) const
{
    if (!image)
        return false;
    const MutableCString mimeType(fileType.getMimeType(), kEncodingUTF8);
    return GetGraphicsHelper().saveImage(stream, *image, mimeType.str());
}

bool ImageFile::loadFromStream(IStream& stream)
{
    const MutableCString mimeType(fileType.getMimeType(), kEncodingUTF8);
    // A failed read also drops the image held before.
    image = SharedPtr<IImage>::adopt(GetGraphicsHelper().loadImage(stream, mimeType.str()));
    return bool(image);
}

} // namespace Zyk
