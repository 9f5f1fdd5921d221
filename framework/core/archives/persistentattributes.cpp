/*
 * Turns the list into Attribute objects queued under the empty ID, and rebuilds it by taking them
 * out again one by one.
 */
#include "framework/core/archives/persistentattributes.h"

#include "framework/core/archives/attribute.h"
#include "framework/core/archives/storage.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(PersistentAttributes, Attributes)

bool PersistentAttributes::save(const Storage& storage) const
{
    Attributes& target = storage.getAttributes();
    for (int32 i = 0, count = countAttributes(); i < count; ++i)
    {
        auto entry = SharedPtr<Attribute>::adopt(new Attribute(*getAttributeAt(i)));
        target.queueObject("", entry.get(), kShare);
    }
    return true;
}

bool PersistentAttributes::load(const Storage& storage)
{
    // Cleared first, so a load replaces the old entries instead of merging with them.
    removeAll();
    Attributes& source = storage.getAttributes();
    // Asking for Attribute::kClass is what the static_cast below relies on.
    while (SharedPtr<Object> object = source.unqueueObject("", Attribute::kClass))
    {
        const auto* entry = static_cast<const Attribute*>(object.get());
        setAttribute(entry->getID(), entry->getValue(), kShare);
    }
    return true;
}

} // namespace Zyk
