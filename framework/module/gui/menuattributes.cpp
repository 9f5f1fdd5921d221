/*
 * Converts a menu to nested attribute lists and back, with one set of key names for both
 * directions. Each direction walks one menu level in order and calls itself for sub-menus, with
 * the depth counted from 0 at the top. Loading appends an item first and then sets its state
 * through the menu's IMenu interface; saving writes the check and disabled marks just where they
 * apply, so a missing mark reads back as off.
 */
#include "framework/module/gui/menuattributes.h"

#include "framework/core/archives/attributes.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <string>

namespace Zyk
{

namespace
{

constexpr const char* kContextId = "contextId";
constexpr const char* kItems = "items";
constexpr const char* kTitle = "title";
constexpr const char* kCategory = "category";
constexpr const char* kName = "name";
constexpr const char* kSeparator = "separator";

// Gives an entry as UTF-8 for menu calls that take char pointers. Callers use str() on the
// temporary, which lasts until the end of the full expression and so must not be stored.
MutableCString ascii(const Attributes& item, const char* id)
{
    String text;
    item.getString(CString(id), text);
    return MutableCString(text, kEncodingUTF8);
}

} // namespace

namespace
{

constexpr const char* kChecked = "checked";
constexpr const char* kDisabled = "disabled";

// A missing attribute and one with the value 0 both count as off.
bool isSet(const Attributes& item, const char* id)
{
    Variant value;
    return item.getAttribute(value, CString(id)) && value.asInt() != 0;
}

void loadItems(IContextMenu& menu, const Attributes& items, ICommandHandler* handler, int32 depth)
{
    // May be null; the commands are then still added, but without their checked and disabled
    // states.
    UnknownPtr<IMenu> entries{&menu};
    for (int32 i = 0; i < items.countAttributes(); ++i)
    {
        Variant value;
        items.getAttributeValue(value, i);
        auto* item = unknown_cast<Attributes>(value.getObject());
        if (!item)
            continue;
        // The separator mark wins over whatever else the item holds.
        if (isSet(*item, kSeparator))
        {
            menu.addSeparator();
            continue;
        }
        String title;
        item->getString(CString(kTitle), title);
        // The presence of a nested list makes this a sub-menu, even when that list is empty;
        // category and name are then ignored.
        if (auto* subItems = dynamic_cast<Attributes*>(item->getObject(CString(kItems))))
        {
            // The top level is depth 0, so a list at depth 7 can still open a sub-menu at depth 8,
            // whose own sub-menus are dropped. The continue below also covers a dropped one, which
            // would otherwise be added as a command.
            if (depth < MenuAttributes::kMaxDepth)
                if (IContextMenu* sub = menu.addSubMenu(title.getChars()))
                    loadItems(*sub, *subItems, handler, depth + 1);
            continue;
        }
        if (menu.addCommandItem(title.getChars(), ascii(*item, kCategory).str(), ascii(*item, kName).str(),
                                handler) != kResultOk ||
            !entries)
            continue;
        // The two marks act on separate bits: an item both disabled and checked ends with just
        // kItemChecked.
        int32 state = IMenu::kItemEnabled;
        if (isSet(*item, kDisabled))
            state &= ~IMenu::kItemEnabled;
        if (isSet(*item, kChecked))
            state |= IMenu::kItemChecked;
        // The command just added is the last item. A refused one must have been skipped above, or
        // its state would land on the item before it.
        entries->setItemState(entries->countItems() - 1, state);
    }
}

SharedPtr<Attributes> saveItems(IMenu& menu, int32 depth)
{
    auto items = makeShared<Attributes>();
    for (int32 i = 0; i < menu.countItems(); ++i)
    {
        auto item = makeShared<Attributes>();
        const int32 kind = menu.getItemKind(i);
        if (kind == IMenu::kSeparatorItem)
            item->setAttribute(CString(kSeparator), Variant(1), 0);
        else if (kind == IMenu::kSubMenuItem)
        {
            IMenu* sub = menu.getSubMenu(i);
            // Left out before it gets a position, so the saved names have no gap.
            if (!sub || depth >= MenuAttributes::kMaxDepth)
                continue;
            item->setAttribute(CString(kTitle), Variant(String(menu.getItemTitle(i))), 0);
            item->setObject(CString(kItems), saveItems(*sub, depth + 1).get(), IAttributes::kShare);
        }
        else
        {
            item->setAttribute(CString(kTitle), Variant(String(menu.getItemTitle(i))), 0);
            item->setAttribute(CString(kCategory), Variant(String::fromUTF8(menu.getItemCategory(i))), 0);
            item->setAttribute(CString(kName), Variant(String::fromUTF8(menu.getItemName(i))), 0);
            const int32 state = menu.updateItemState(i);
            if (state & IMenu::kItemChecked)
                item->setAttribute(CString(kChecked), Variant(1), 0);
            if (!(state & IMenu::kItemEnabled))
                item->setAttribute(CString(kDisabled), Variant(1), 0);
        }
        // Named by the count saved so far, not by i: if item 1 of three is left out, item 2 is
        // saved as "1".
        const std::string position = std::to_string(items->countAttributes());
        items->setObject(CString(position.c_str()), item.get(), IAttributes::kShare);
    }
    return items;
}

} // namespace

bool MenuAttributes::loadMenu(IContextMenu& menu, const Attributes& attributes, ICommandHandler* handler)
{
    auto* items = dynamic_cast<Attributes*>(attributes.getObject(CString(kItems)));
    // Checked before anything is changed, so a list without items leaves the menu and its context
    // id as they were.
    if (!items)
        return false;
    menu.setContextId(ascii(attributes, kContextId).str());
    loadItems(menu, *items, handler, 0);
    return true;
}

void MenuAttributes::saveMenu(Attributes& attributes, IMenu& menu)
{
    IContextMenu* context = nullptr;
    // A menu without this interface is saved without a context id. The release below balances the
    // reference from the query.
    if (menu.queryInterface(IContextMenu::iid, reinterpret_cast<void**>(&context)) == kResultOk)
    {
        attributes.setAttribute(CString(kContextId), Variant(String::fromUTF8(context->getContextId())), 0);
        context->release();
    }
    // Written for an empty menu too, so that loadMenu accepts the list.
    attributes.setObject(CString(kItems), saveItems(menu, 0).get(), IAttributes::kShare);
}

} // namespace Zyk
