// The menu object of the GUI library (kMenuClassID, IMenu and IContextMenu): the items as
// plain state, the same in every back end; the desktop back end shows it. Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/icommandtable.h"
#include "platform/zykgui/imenu.h"

#include <string>
#include <vector>

namespace Zyk
{

class Menu final : public RefCounted<IMenu, IContextMenu>
{
public:
    // IContextMenu
    const char* getContextId() const override { return contextId.c_str(); }
    void setContextId(const char* id) override { contextId = id ? id : ""; }
    tresult addCommandItem(const uchar16* title, const char* category, const char* name,
                           ICommandHandler* handler) override;
    void addSeparator() override;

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
    bool invokeItem(int32 index, bool checkOnly) override;
    void removeAll() override;

private:
    struct Item
    {
        int32 kind = kCommandItem;
        std::u16string title;
        std::string category;
        std::string name;
        SharedPtr<ICommandHandler> handler;
    };
    const Item* itemAt(int32 index) const;

    std::string contextId;
    std::vector<Item> items;
    SharedPtr<ICommandHandler> commandHandler;
};

} // namespace Zyk
