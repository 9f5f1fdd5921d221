#include "platform/zykgui/itemviews/itemviewmenu.h"

#include "platform/zykgui/commands/menu.h"
#include "platform/zykgui/commands/menupresenter.h"
#include "platform/zykgui/views/view.h"

namespace Zyk
{

// Runs the menu's commands through the model for the item and the view's selection. It holds
// neither counted: the menu forgets it (forget) before either goes.
class ItemViewMenu::Handler final : public RefCounted<ICommandHandler>
{
public:
    Handler(IItemModel& model, IItemView& view, const ItemIndex& index)
        : model(&model), view(&view), index(index)
    {
    }
    void forget()
    {
        model = nullptr;
        view = nullptr;
    }

    bool checkCommandCategory(const CommandMsg&) override { return model != nullptr; }
    bool interpretCommand(const CommandMsg& command) override
    {
        if (!model)
            return false;
        SharedPtr<IItemModel> held(model);
        return held->interpretCommand(command, index, view);
    }

private:
    IItemModel* model;
    IItemView* view;
    ItemIndex index;
};

ItemViewMenu::ItemViewMenu() = default;

ItemViewMenu::~ItemViewMenu()
{
    close();
}

bool ItemViewMenu::open(View& view, IItemModel& model, IItemView& itemView, const ItemIndex& index,
                        Point where)
{
    close();
    auto fresh = SharedPtr<Menu>::adopt(new Menu);
    fresh->setContextId(view.getName().c_str());
    {
        SharedPtr<IItemModel> held(&model); // only while it fills the menu
        filling = true;
        closedWhileFilling = false;
        const bool added = held->appendItemMenu(*fresh, index, &itemView);
        filling = false;
        if (!added || fresh->countItems() == 0 || closedWhileFilling)
            return false;
    }
    handler = SharedPtr<Handler>::adopt(new Handler(model, itemView, index));
    fresh->setCommandHandler(handler.get());
    menu = SharedPtr<IMenu>(static_cast<IMenu*>(fresh.get()));
    SharedPtr<View> self(&view); // a command may take the view out of its window
    PopupMenu(*fresh, view, {where.x, where.y, where.x, where.y});
    return true;
}

void ItemViewMenu::close()
{
    if (filling)
        closedWhileFilling = true;
    if (menu)
        menu->close();
    if (handler)
        handler->forget();
    menu = nullptr;
    handler = nullptr;
}

} // namespace Zyk
