/*
 * Holds a menu as a plain list of command items and separators and turns the choice of an item
 * into a command message for a handler. The accessors go through itemAt, which gives null for an
 * index out of range, so they answer with -1 or an empty string there. invokeItem prefers the
 * item's own handler and falls back to the menu's.
 */
#include "platform/zykgui/menu.h"

#include "platform/zykgui/commandmsg.h"
#include "platform/zykgui/guiclassfactory.h"

namespace Zyk
{

tresult Menu::addCommandItem(const uchar16* title, const char* category, const char* name,
                             ICommandHandler* handler)
{
    if (!title || !title[0] || !name || !name[0])
        return kResultFailed;
    Item item;
    item.title = title;
    item.category = category ? category : "";
    item.name = name;
    item.handler = SharedPtr<ICommandHandler>(handler);
    items.push_back(std::move(item));
    return kResultOk;
}

void Menu::addSeparator()
{
    Item item;
    item.kind = kSeparatorItem;
    items.push_back(std::move(item));
}

int32 Menu::countItems() const
{
    return int32(items.size());
}

const Menu::Item* Menu::itemAt(int32 index) const
{
    return index >= 0 && index < countItems() ? &items[size_t(index)] : nullptr;
}

int32 Menu::getItemKind(int32 index) const
{
    const Item* item = itemAt(index);
    return item ? item->kind : -1;
}

const uchar16* Menu::getItemTitle(int32 index) const
{
    // The text belongs to the item, so the pointer is good only until the items change.
    const Item* item = itemAt(index);
    return item ? item->title.c_str() : u"";
}

const char* Menu::getItemCategory(int32 index) const
{
    const Item* item = itemAt(index);
    return item ? item->category.c_str() : "";
}

const char* Menu::getItemName(int32 index) const
{
    const Item* item = itemAt(index);
    return item ? item->name.c_str() : "";
}

bool Menu::invokeItem(int32 index, bool checkOnly)
{
    const Item* item = itemAt(index);
    if (!item || item->kind != kCommandItem)
        return false;
    // The handler stays alive while it runs, even when the command clears this menu.
    SharedPtr<ICommandHandler> handler = item->handler ? item->handler : commandHandler;
    if (!handler)
        return false;
    // Copies, because the handler may call removeAll and destroy the item while the command runs.
    const std::string category = item->category;
    const std::string name = item->name;
    CommandMsg message;
    message.category = CString(category.c_str());
    message.name = CString(name.c_str());
    message.invoker = static_cast<IMenu*>(this);
    message.flags = checkOnly ? uint32(CommandMsg::kCheckOnly) : 0u;
    // The command is interpreted only when the handler accepts its category; checkOnly travels in
    // the flags, so the same path serves both uses.
    return handler->checkCommandCategory(message) && handler->interpretCommand(message);
}

void Menu::removeAll()
{
    items.clear();
    // The menu's own command handler is kept for items added later.
    contextId.clear();
}

IUnknown* createMenu()
{
    return static_cast<IMenu*>(new Menu);
}

} // namespace Zyk
