// PlugInMetaInfo: the presentation of a plug-in class (its image and description text), read
// from the class attributes "Class:ImageResource" and "Class:TextResource" that the plug-in
// manager reports. A class without its own image resource is presented by the image of its
// plug-in meta class (the class its attribute "Class:MetaClassID" names, or the class itself
// when it is one). Images come from themes ("theme://<theme>/<image>") or, named by any other
// URL, through the graphics library's image loader. Main thread.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class Attributes;
struct ClassDesc;
struct IPlugInManager;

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
    static SharedPtr<IUnknown> findImage(IPlugInManager& manager, const ClassDesc& known,
                                         const Attributes& attributes);

    SharedPtr<IUnknown> image;
    String description;
};

} // namespace Zyk
