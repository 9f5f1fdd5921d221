/*
 * Reads and builds the nested attribute lists of a "Synchronize" message. applyChildren and
 * buildChildren each handle a single level; the callback they are given deals with the child's own
 * content and can call the same function again to go deeper. Both pair a child with its list by
 * name.
 */
#include "componenttree/wire/synclevel.h"

#include "componenttree/model/consolocomponent.h"
#include "framework/core/archives/attribute.h"
#include "framework/core/archives/attributes.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::QX
{

using namespace Zyk;

Attributes* SyncLevel::part(const Attributes& level, const char* key)
{
    return dynamic_cast<Attributes*>(level.getObject(CString(key)));
}

void SyncLevel::forEachEntry(const Attributes* list,
                             const std::function<void(const CString&, const Variant&)>& each)
{
    // The entries as they stand: a whole tree passes here, and a copy of each name and value
    // cost more than applying it.
    for (int32 i = 0, count = list ? list->countAttributes() : 0; i < count; ++i)
    {
        // The count was taken before the loop, so each must not add or remove entries of this
        // list.
        const AttributeEntry* entry = list->getAttributeAt(i);
        each(entry->getID(), entry->getValue());
    }
}

void SyncLevel::applyChildren(const Attributes& level, ConsoloComponent& component, const MetaClass& kind,
                              const std::function<void(ConsoloComponent&, const Attributes&)>& apply)
{
    forEachEntry(part(level, "children"),
                 [&](const CString& name, const Variant& value)
                 {
                     ObjectNode* child = component.findChild(String(name.str()));
                     auto* childLevel = unknown_cast<Attributes>(value.getObject());
                     // An entry with an unknown name, a child of another class or a value that is
                     // no list is skipped, and the rest still apply. The cast relies on kind being
                     // ConsoloComponent or a class derived from it.
                     if (child && child->isKindOf(kind) && childLevel)
                         apply(*static_cast<ConsoloComponent*>(child), *childLevel);
                 });
}

bool SyncLevel::buildChildren(Attributes& level, ConsoloComponent& component, const MetaClass& kind,
                              const std::function<bool(ConsoloComponent&, Attributes&)>& build)
{
    auto children = makeShared<Attributes>();
    for (int32 i = 0; i < component.countChildren(); ++i)
    {
        ObjectNode* child = component.getChild(i);
        if (!child || !child->isKindOf(kind))
            continue;
        auto childLevel = makeShared<Attributes>();
        if (build(*static_cast<ConsoloComponent*>(child), *childLevel))
            children->setObject(MutableCString(child->getName()), childLevel.get(), IAttributes::kShare);
    }
    // With no child kept, the level gets no "children" entry. The false lets a calling build
    // function drop its own level in turn, so empty branches disappear from the bottom up.
    if (children->isEmpty())
        return false;
    level.setObject("children", children.get(), IAttributes::kShare);
    return true;
}

} // namespace Vantorin::QX
