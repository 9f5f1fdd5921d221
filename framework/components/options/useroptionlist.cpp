/*
 * Presents child pages and outside pages as one numbered sequence, whose length countOptions gives
 * and whose entries getOption finds. Adding or removing a child therefore shifts the index of the
 * outside pages. Only the name of the page selected last goes to storage, not the pages.
 */
#include "framework/components/options/useroptionlist.h"

#include "framework/components/options/useroption.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

namespace Zyk
{

ZYK_DEFINE_CLASS(UserOptionList, Component)

UserOptionList::UserOptionList(const String& name, const String& title)
    : Component(name.isEmpty() ? String(kDefaultName) : name, title)
{
    extraOptions.reserve(5);
}

void UserOptionList::addExtraOption(IUserOption* option)
{
    // A page is listed once however often it is added, so a single removal is enough.
    if (option && std::find(extraOptions.begin(), extraOptions.end(), option) == extraOptions.end())
        extraOptions.push_back(option);
}

void UserOptionList::removeExtraOption(IUserOption* option)
{
    extraOptions.erase(std::remove(extraOptions.begin(), extraOptions.end(), option), extraOptions.end());
}

tresult UserOptionList::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IUserOptionList, iid, object)
    return Component::queryInterface(iid, object);
}

bool UserOptionList::load(const Storage& storage)
{
    // Cleared first, so that storage without the attribute does not leave the earlier selection in
    // place.
    lastSelected = String();
    storage.getAttributes().getString(CString(kLastSelectedAttribute), lastSelected);
    return true;
}

bool UserOptionList::save(const Storage& storage) const
{
    storage.getAttributes().setAttribute(CString(kLastSelectedAttribute), Variant::held(lastSelected), 0);
    return true;
}

int32 UserOptionList::countOptions()
{
    return countChildren() + int32(extraOptions.size());
}

IUserOption* UserOptionList::getOption(int32 index)
{
    // With 3 children and 2 extra pages, index 4 becomes 1 and gives the second extra page, while
    // 5 and -1 give null. A child that is not a UserOption also gives null but keeps its index, so
    // callers must check each result.
    const int32 children = countChildren();
    if (index >= 0 && index < children)
    {
        ObjectNode* child = getChild(index);
        return child && child->isKindOf(UserOption::kClass) ? static_cast<UserOption*>(child) : nullptr;
    }
    index -= children;
    return index >= 0 && size_t(index) < extraOptions.size() ? extraOptions[size_t(index)] : nullptr;
}

} // namespace Zyk
