// ImageFile: an image kept as an image file of one file type (a PNG by default), for example as
// a member of a package or a preset. It stands for its image: asked for the image interface it
// answers the image's. Coding goes through the graphics library, beside which it lives (the
// core carries no GUI library). One thread at a time.
#pragma once

#include "framework/core/archives/storableobject.h"
#include "framework/core/files/filetype.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/iimage.h"

namespace Zyk
{

class ImageFile : public StorableObject
{
    ZYK_DECLARE_CLASS(ImageFile, StorableObject)
public:
    static constexpr const char* kDefaultMimeType = "image/png";

    // The file type the registry knows for the MIME type (empty when it knows none); shares the
    // image (may be null).
    explicit ImageFile(const char* mimeType = kDefaultMimeType, IImage* image = nullptr);
    // Shares the image; copies the file type.
    ImageFile(const ImageFile& other);

    IImage* getImage() const { return image.get(); }
    void setImage(IImage* newImage) { image = SharedPtr<IImage>(newImage); }
    const FileType& getFileType() const { return fileType; }

    Object* clone() const override { return new ImageFile(*this); }
    // The image interface is the held image's; without one, and for every other ID, the
    // storable object's.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    // The file type; true when an image is held.
    bool getFormat(FileType& format) const override;
    // False without an image; else the graphics library writes it in the file type's format.
    bool saveToStream(IStream& stream) const override;
    // The image the graphics library reads replaces the held one (none when it reads none);
    // true when one was read.
    bool loadFromStream(IStream& stream) override;

private:
    SharedPtr<IImage> image;
    FileType fileType;
};

} // namespace Zyk
