#include "framework/core/archives/storage.h"

#include "framework/core/archives/archive.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/objects/metaclass.h"

namespace Zyk
{

// Made only by the code that saves or loads, never by name.
ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(Storage, Object)

Object* Storage::getContextObject(const CString& id) const
{
    Attributes* context = archive ? archive->getContext() : nullptr;
    return context ? context->getObject(id) : nullptr;
}

} // namespace Zyk
