/*
 * Runs the steps that the archive formats share around their own reading and writing. A load fills
 * a temporary list and then passes it to the object; a save goes the other way. Both give the
 * storage this archive along with the list. Class names become objects in createObject, after the
 * registry and filter checks.
 */
#include "framework/core/archives/archive.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/objects/debug.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/archives/storage.h"

#include <algorithm>

namespace Zyk
{

bool ArchiveClassList::allows(const MetaClass& metaClass) const
{
    return std::find(classes.begin(), classes.end(), &metaClass) != classes.end();
}

Archive::Archive(IStream& stream, Attributes* context, const CString& name)
    : stream(stream), context(context), name(name)
{
}

Archive::~Archive() = default;

void Archive::setContext(Attributes* newContext)
{
    context = SharedPtr<Attributes>(newContext);
}

bool Archive::loadObject(const CString& rootName, Object& object)
{
    SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
    // A failed read ends here, so a half-filled list never reaches the object.
    if (!loadAttributes(rootName, *list))
        return false;
    return object.load(Storage(*list, this));
}

bool Archive::saveObject(const CString& rootName, const Object& object)
{
    SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
    if (!object.save(Storage(*list, this)))
        return false;
    return saveAttributes(rootName, *list);
}

SharedPtr<Object> Archive::createObject(const char* className) const
{
    MetaClass* metaClass = Kernel::instance().getClassRegistry().findClass(className);
    if (!metaClass || metaClass->isAbstract())
    {
        debugWarning("Archive: no class \"%s\" to create; its data is skipped\n", className);
        return {};
    }
    // Asked after the null check above, because the filter takes the class by reference.
    if (classFilter && !classFilter->allows(*metaClass))
    {
        debugWarning("Archive: class \"%s\" may not be created here; its data is skipped\n", className);
        return {};
    }
    return SharedPtr<Object>::adopt(metaClass->createObject());
}

} // namespace Zyk
