/*
 * Walks a dotted path once, in the constructor, down to the object that holds the last named
 * property. resolveFrom sets target only when it reaches the last piece, so getValue can take a
 * null target to mean that the path did not resolve.
 */
#include "framework/module/objects/propertypath.h"

#include "framework/core/objects/object.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <cstring>
#include <string>

namespace Zyk
{

PropertyPath::PropertyPath(IObject* object, const CString& path)
{
    const char* text = path.str();
    if (!object)
    {
        propertyName = path;
        return;
    }
    if (std::strstr(text, "://"))
    {
        // The URL ends at the first "." (which may not stand inside the URL itself).
        const char* dot = std::strchr(text, '.');
        if (!dot)
            return;
        const std::string url(text, std::size_t(dot - text));
        UnknownPtr<IObject> start(GetObjectTable().getObjectByUrl(url.c_str()));
        // The table's object stays its registrant's; the walk borrows it like every other step.
        resolveFrom(start.get(), dot + 1);
        return;
    }
    resolveFrom(object, text);
}

void PropertyPath::resolveFrom(IObject* object, const char* path)
{
    if (!object)
        return;
    // For "editor.selection.name" the loop steps into editor, then selection, and ends with "name"
    // still unread. A piece that is missing or holds no object leaves target null.
    for (;;)
    {
        const char* dot = std::strchr(path, '.');
        if (!dot)
        {
            target = object;
            propertyName = path;
            return;
        }
        const std::string piece(path, std::size_t(dot - path));
        Variant value;
        if (!object->getProperty(value, CString(piece.c_str())))
            return;
        UnknownPtr<IObject> next(value.getObject());
        if (!next)
            return;
        object = next.get();
        path = dot + 1;
    }
}

bool PropertyPath::getValue(Variant& value) const
{
    return target && target->getProperty(value, propertyName);
}

} // namespace Zyk
