// The menu object of the GUI library (kMenuClassID, IMenu and IContextMenu): the items as
// plain state, the same in every back end; the menu presenter (menupresenter.h) shows it.
// Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/imenu.h"

#include <string>
#include <vector>

namespace Zyk
{

// The invoker of a check-only command asked for a menu item's state: takes the check mark the
// handler reports. Lives on the asking code's stack.
class ZYKGUI_API MenuItemReport final : public Uncounted<IMenuItem>
{
public:
    int32 checked = -1; // -1 while nothing was reported

    tresult setItemProperty(int32 property, const Variant& value) override;
};

class Menu final : public RefCounted<IMenu, IContextMenu>
{
public:
    Menu() = default;
    ~Menu() override;

    // IContextMenu
    const char* getContextId() const override { return contextId.c_str(); }
    void setContextId(const char* id) override { contextId = id ? id : ""; }
    tresult addCommandItem(const uchar16* title, const char* category, const char* name,
                           ICommandHandler* handler) override;
    void addSeparator() override;
    IContextMenu* addSubMenu(const uchar16* title) override;

    // IMenu
    void setCommandHandler(ICommandHandler* handler) override
    {
        commandHandler = SharedPtr<ICommandHandler>(handler);
    }
    int32 countItems() const override;
    int32 getItemKind(int32 index) const override;
    const uchar16* getItemTitle(int32 index) const override;
    const char* getItemCategory(int32 index) const override;
    const char* getItemName(int32 index) const override;
    IMenu* getSubMenu(int32 index) override;
    bool invokeItem(int32 index, bool checkOnly) override;
    int32 getItemState(int32 index) const override;
    void setItemState(int32 index, int32 state) override;
    int32 updateItemState(int32 index) override;
    void removeAll() override;
    void close() override;
    bool isClosed() const override { return closed; }
    int32 getRevision() const override { return revision; }

private:
    struct Item
    {
        int32 kind = kCommandItem;
        int32 state = kItemEnabled;
        std::u16string title;
        std::string category;
        std::string name;
        SharedPtr<ICommandHandler> handler;
        SharedPtr<Menu> subMenu;
    };
    Item* itemAt(int32 index);
    const Item* itemAt(int32 index) const;
    // The handler of items without their own: this menu's, else its parent's.
    SharedPtr<ICommandHandler> fallbackHandler() const;
    // Asks or runs the item's command; checked takes what the handler reports while asked.
    bool runItem(const Item& item, bool checkOnly, int32* checked);

    std::string contextId;
    std::vector<Item> items;
    SharedPtr<ICommandHandler> commandHandler;
    Menu* parent = nullptr; // not counted: a parent clears it when it goes
    bool closed = false;
    int32 revision = 0;
};

} // namespace Zyk
