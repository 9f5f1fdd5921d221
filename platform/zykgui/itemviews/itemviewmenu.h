// What the item views (the list view, the tree view) share besides their model contract: the
// context menu that a view opens for one item of its model, and the message a view signals to
// its model's observers.
//
// The model fills the menu (appendItemMenu) and gets its commands back (interpretCommand) for
// the item and the view's selection. The menu never holds the model: the view closes the menu
// when its model goes (setModel, the view's end), and a model that the view dropped while it was
// filling the menu gets no menu shown. Owned by its view; main thread only.
#pragma once

#include "platform/base/observer.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

class View;

class ItemViewMenu
{
public:
    ItemViewMenu();
    ItemViewMenu(const ItemViewMenu&) = delete;
    ItemViewMenu& operator=(const ItemViewMenu&) = delete;
    ~ItemViewMenu();

    // Closes the menu open before, asks the model to fill a new one for index and pops it up at
    // where in view; false when the model added nothing or was dropped while it filled the menu.
    bool open(View& view, IItemModel& model, IItemView& itemView, const ItemIndex& index, Point where);
    // Closes the open menu; its commands reach no model any more.
    void close();
    // The menu opened last until it is closed; null otherwise.
    IMenu* getMenu() const { return menu.get(); }

private:
    class Handler;
    SharedPtr<IMenu> menu;
    SharedPtr<Handler> handler;
    bool filling = false;
    bool closedWhileFilling = false;
};

// A message that lives on the stack for one signal, with up to two arguments.
class ItemViewMessage final : public Uncounted<IMessage>
{
public:
    explicit ItemViewMessage(const char* id) : id(id) {}
    ItemViewMessage(const char* id, const Variant& first, const Variant& second) : id(id), count(2)
    {
        args[0] = first;
        args[1] = second;
    }
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return count; }
    const Variant& getArg(int32 index) const override
    {
        static const Variant none{};
        return index >= 0 && index < count ? args[index] : none;
    }

private:
    CString id;
    Variant args[2];
    int32 count = 0;
};

} // namespace Zyk
