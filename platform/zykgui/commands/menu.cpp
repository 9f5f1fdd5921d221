/*
 * Keeps a menu as a list of commands, separators and sub-menus, and runs or queries the commands
 * behind them. An item's command goes to the item's own handler, else to the nearest handler up
 * the chain of parent menus, else to the global command table. The same path serves for execution
 * and for check-only queries, where a MenuItemReport collects the check mark the handler sets
 * through SetMenuItemChecked. removeAll and close raise the revision, by which a presenter notices
 * that the items it shows are no longer current.
 */
#include "platform/zykgui/commands/menu.h"

#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/menupresenter.h"
#include "platform/zykgui/windows/guiclassfactory.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

tresult MenuItemReport::setItemProperty(int32 property, const Variant& value)
{
    // Other properties are refused and leave checked at -1, which updateItemState reads as no
    // report from the handler.
    if (property != kChecked)
        return kResultFailed;
    checked = value.asInt() != 0 ? 1 : 0;
    return kResultOk;
}

// A handler can call this whatever started the command: a null invoker, or one that is not a menu
// item, is ignored. The reference gained by queryInterface is given back at the end.
void SetMenuItemChecked(IUnknown* invoker, bool checked)
{
    IMenuItem* item = nullptr;
    if (!invoker || invoker->queryInterface(IMenuItem::iid, reinterpret_cast<void**>(&item)) != kResultOk ||
        !item)
        return;
    item->setItemProperty(IMenuItem::kChecked, Variant(int32(checked ? 1 : 0)));
    item->release();
}

Menu::~Menu()
{
    // A sub-menu can outlive this menu when someone else holds it, and fallbackHandler would then
    // follow a dangling parent.
    for (Item& item : items)
        if (item.subMenu)
            item.subMenu->parent = nullptr;
}

// Title and name are required, while a null category is stored as empty. Without a handler the
// item stays valid; the handler is looked up when the command runs.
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
    // With no enabled flag a separator cannot be selected or invoked.
    item.state = 0;
    items.push_back(std::move(item));
}

IContextMenu* Menu::addSubMenu(const uchar16* title)
{
    if (!title || !title[0])
        return nullptr;
    Item item;
    item.kind = kSubMenuItem;
    item.title = title;
    item.subMenu = SharedPtr<Menu>::adopt(new Menu);
    item.subMenu->parent = this;
    items.push_back(std::move(item));
    // The pointer is not counted for the caller: the item owns the sub-menu. Adding more items
    // does not move the sub-menu itself.
    return items.back().subMenu.get();
}

int32 Menu::countItems() const
{
    return int32(items.size());
}

Menu::Item* Menu::itemAt(int32 index)
{
    return index >= 0 && index < countItems() ? &items[size_t(index)] : nullptr;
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

// An index out of range gives an empty text rather than null. The pointer leads into the item and
// may end when items are added or removed.
const uchar16* Menu::getItemTitle(int32 index) const
{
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

IMenu* Menu::getSubMenu(int32 index)
{
    Item* item = itemAt(index);
    // Items of the other kinds have no sub-menu, so they give null just like an index out of
    // range.
    return item ? static_cast<IMenu*>(item->subMenu.get()) : nullptr;
}

SharedPtr<ICommandHandler> Menu::fallbackHandler() const
{
    // The nearest menu wins: a handler set on a sub-menu hides that of its parent.
    for (const Menu* menu = this; menu; menu = menu->parent)
        if (menu->commandHandler)
            return menu->commandHandler;
    return nullptr;
}

bool Menu::runItem(const Item& item, bool checkOnly, int32* checked)
{
    // What the item names is copied: the command may clear this menu while it runs, and the
    // handler is held for the same reason.
    SharedPtr<ICommandHandler> handler = item.handler ? item.handler : fallbackHandler();
    const std::string category = item.category;
    const std::string name = item.name;
    MenuItemReport asked;
    CommandMsg message;
    message.category = CString(category.c_str());
    message.name = CString(name.c_str());
    // The report lives on this stack frame, so the invoker is valid only during the call.
    message.invoker = static_cast<IMenuItem*>(&asked);
    message.flags = checkOnly ? uint32(CommandMsg::kCheckOnly) : 0u;
    bool handled = false;
    if (handler)
        handled = handler->checkCommandCategory(message) && handler->interpretCommand(message);
    else
        // Menus filled with commands of the application (a launcher's menu) reach their
        // handlers where keys do.
        handled = GetCommandTable().interpretCommand(message, checkOnly ? ICommandTable::kCheck
                                                                        : ICommandTable::kExecute);
    if (checked)
        *checked = asked.checked;
    return handled;
}

bool Menu::invokeItem(int32 index, bool checkOnly)
{
    const Item* item = itemAt(index);
    // Looks at the stored enabled flag alone; whether the handler accepts the command at this
    // moment is what updateItemState finds out.
    if (closed || !item || item->kind != kCommandItem || !(item->state & kItemEnabled))
        return false;
    return runItem(*item, checkOnly, nullptr);
}

int32 Menu::getItemState(int32 index) const
{
    const Item* item = itemAt(index);
    return item ? item->state : 0;
}

void Menu::setItemState(int32 index, int32 state)
{
    if (Item* item = itemAt(index); item && item->kind != kSeparatorItem)
        item->state = state & (kItemEnabled | kItemChecked);
}

int32 Menu::updateItemState(int32 index)
{
    const Item* item = itemAt(index);
    if (!item || item->kind == kSeparatorItem)
        return 0;
    if (item->kind == kSubMenuItem)
        return item->state & kItemEnabled;
    if (closed)
        return item->state & kItemChecked ? kItemChecked | kItemCheckable : 0;
    // Copied before the handler is asked: it may clear this menu, and item would then point to
    // nothing.
    const int32 given = item->state;
    int32 checked = -1;
    const bool enabled = (given & kItemEnabled) && runItem(*item, true, &checked);
    // A report from the handler overrides the stored mark. If the item is stored as enabled and
    // checked and the handler accepts but reports 0, the result is enabled and checkable without a
    // mark; with no report, the stored mark stays.
    const bool shownChecked = checked >= 0 ? checked != 0 : (given & kItemChecked) != 0;
    const bool checkable = checked >= 0 || (given & kItemChecked);
    return (enabled ? kItemEnabled : 0) | (shownChecked ? kItemChecked : 0) |
           (checkable ? kItemCheckable : 0);
}

// Makes the menu ready to be filled again, which includes reopening a closed one. The command
// handler and the parent stay.
void Menu::removeAll()
{
    for (Item& item : items)
        if (item.subMenu)
            item.subMenu->parent = nullptr;
    items.clear();
    contextId.clear();
    closed = false;
    ++revision;
}

// The items stay readable, but commands no longer run. Sub-menus close first, so their notices
// reach the presenter before this menu's own.
void Menu::close()
{
    closed = true;
    ++revision;
    for (Item& item : items)
        if (item.subMenu)
            item.subMenu->close();
    NotifyMenuClosed(*this);
}

IUnknown* createMenu()
{
    return static_cast<IMenu*>(new Menu);
}

} // namespace Zyk
