/*
 * Lets data be dropped on the tabs to open it in a new root tab. While dragging, canInsertData
 * checks the data, installs a TabDropHandler and sets the drop result; after the drop the handler
 * calls insertData, which opens the tab and sets the root node. Without a drag session
 * canInsertData only answers whether the data fits.
 */
#include "framework/browser/tabsdroptarget.h"

#include "framework/browser/browser.h"
#include "framework/components/gui/draghandler.h"
#include "framework/module/gui/spritebuilder.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/views/idraghandler.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(TabsDropTarget, Component)

namespace
{

// Shows "New Tab" at the pointer and, once the drop is done, hands the data to the target.
class TabDropHandler final : public DragHandler
{
public:
    TabDropHandler(IView* view, TabsDropTarget& target, IUnknown* data)
        : DragHandler(view), target(&target), data(data)
    {
        SpriteBuilder sprite;
        sprite.setView(view);
        sprite.addItem(nullptr, String("New Tab"), 0);
        sprite.createDragSprite(*this, 0);
    }
    bool afterDrop(const GUIDragEvent& event) override
    {
        // The base class finishes its own part before insertData changes the browser's tabs.
        DragHandler::afterDrop(event);
        target->insertData(data.get(), event.session, DataTargetIndex());
        return true;
    }
    Object* clone() const override { return nullptr; }

private:
    // Both references last as long as the handler, so target and data are still there in
    // afterDrop.
    SharedPtr<TabsDropTarget> target;
    SharedPtr<IUnknown> data;
};

} // namespace

TabsDropTarget::TabsDropTarget(Browser* browser) : Component(String(kName)), browser(browser) {}

tresult TabsDropTarget::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IDataTarget, iid, object)
    return Component::queryInterface(iid, object);
}

bool TabsDropTarget::canInsertData(IUnknown* data, IUnknown* session, IView* view, const DataTargetIndex&)
{
    if (!browser || !acceptsData(*browser, data))
        return false;
    UnknownPtr<IDragSession> drag{session};
    if (!drag)
        return true;
    if (view)
    {
        // The local reference ends with this block, so the session has to hold its own for the
        // handler to survive until the drop.
        auto handler = SharedPtr<TabDropHandler>::adopt(new TabDropHandler(view, *this, data));
        drag->setDragHandler(handler.get());
    }
    drag->setResult(kDropResultNewTab);
    return true;
}

bool TabsDropTarget::insertData(IUnknown* data, IUnknown*, const DataTargetIndex&)
{
    if (!browser || !acceptsData(*browser, data))
        return false;
    // Keeps the browser alive while the command and the root change run.
    SharedPtr<Browser> owner(browser);
    // The tab has to be opened first, so that setRootNode follows the command instead of replacing
    // the root before it.
    CommandMsg newTab{CString("Browser"), CString("New Root Tab"), nullptr, 0};
    owner->interpretCommand(newTab);
    auto node = SharedPtr<BrowserNode>::adopt(createNodeForData(*owner, data));
    if (node)
        owner->setRootNode(node.get(), false, true);
    return true;
}

} // namespace Zyk
