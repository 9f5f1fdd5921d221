// PlugInMetaInfo: the presentation of a plug-in class (its image and description text), read
// from the class attributes "Class:ImageResource" and "Class:TextResource" that the plug-in
// manager reports. The image stays empty until the GUI library offers theme images. Main thread.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class PlugInMetaInfo : public Object
{
    ZYK_DECLARE_CLASS(PlugInMetaInfo, Object)

public:
    PlugInMetaInfo() = default;
    explicit PlugInMetaInfo(const UIDBytes& classID) { load(classID); }
    // Shares the image and copies the description.
    PlugInMetaInfo(const PlugInMetaInfo& other)
        : Object(other), image(other.image), description(other.description)
    {
    }

    // False, with nothing kept, for a class the plug-in manager does not know; true otherwise,
    // with each piece the class's attributes provide and the others empty.
    bool load(const UIDBytes& classID);

    // An image object of the graphics library, or null.
    IUnknown* getImage() const { return image.get(); }
    // The description file's lines, each followed by "\r\n".
    const String& getDescription() const { return description; }

private:
    SharedPtr<IUnknown> image;
    String description;
};

} // namespace Zyk
