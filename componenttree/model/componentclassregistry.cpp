/*
 * Maps class names to create functions and makes components by name, walking the registrations in
 * order. The shared registry is made on the first request and handed to the kernel; its destructor
 * clears the shared pointer, so a later request makes a new one.
 */
#include "componenttree/model/componentclassregistry.h"

#include "framework/core/objects/kernel.h"

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS_HIDDEN(ComponentClassRegistry, Object)

namespace
{

ComponentClassRegistry* theRegistry = nullptr;

} // namespace

ComponentClassRegistry& ComponentClassRegistry::instance()
{
    // The module's kernel releases it when the module stops, so that a module unloaded and
    // loaded again leaves nothing behind.
    if (!theRegistry)
    {
        theRegistry = new ComponentClassRegistry;
        Kernel::instance().addObject(theRegistry);
    }
    return *theRegistry;
}

ComponentClassRegistry::~ComponentClassRegistry()
{
    // Another object of this class going away must not clear the pointer to the shared one.
    if (theRegistry == this)
        theRegistry = nullptr;
}

void ComponentClassRegistry::registerClass(const CString& className, CreateFunction create)
{
    // Dropping null here lets createComponent call the entry it finds without a check.
    if (create)
        entries.push_back({MutableCString(className), create});
}

Object* ComponentClassRegistry::createComponent(const CString& className, ConsoloComponent* parent,
                                                int32 flags) const
{
    if (className.isEmpty())
        return nullptr;
    for (const Entry& entry : entries)
        if (entry.className == className)
            return entry.create(className, parent, flags);
    return nullptr;
}

} // namespace Vantorin::QX
