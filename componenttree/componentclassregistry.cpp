#include "componenttree/componentclassregistry.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS_HIDDEN(ComponentClassRegistry, Object)

ComponentClassRegistry& ComponentClassRegistry::instance()
{
    // Never destroyed: registrations run from static initialisers of other files, and lookups
    // may come until the module unloads.
    static ComponentClassRegistry* registry = []
    {
        auto* made = new ComponentClassRegistry;
#if defined(__SANITIZE_ADDRESS__)
        // Kept past the module's unloading on purpose: no leak to report.
        __lsan_ignore_object(made);
#endif
        return made;
    }();
    return *registry;
}

void ComponentClassRegistry::registerClass(const CString& className, CreateFunction create)
{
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
