// TabsDropTarget: where data dropped onto a browser's tab row goes. A drop that the target
// accepts opens a new root tab and, when the target makes a node for the data, shows that node
// as the new tab's root. The base accepts nothing; a specialised browser adds a subclass as its
// child (the file browser makes a tab of a dropped folder), which the browser hands out as its
// object "tabsDropTarget". Owned by its browser as a child component; main thread only.
#pragma once

#include "framework/components/component.h"
#include "platform/zykgui/views/idatatarget.h"

namespace Zyk
{

class Browser;
class BrowserNode;

class TabsDropTarget : public Component, public IDataTarget
{
    ZYK_DECLARE_CLASS(TabsDropTarget, Component)

    static constexpr const char* kName = "TabsDropTarget";
    // What a drag over the tabs would do: the drag-and-drop service's "new place" result.
    static constexpr int32 kDropResultNewTab = 2;

    // The browser is not counted: it owns the target.
    explicit TabsDropTarget(Browser* browser = nullptr);

    Browser* getBrowser() const { return browser; }
    virtual bool acceptsData(Browser& owner, IUnknown* data)
    {
        (void)owner;
        (void)data;
        return false;
    }
    // A new node (one reference for the caller) to show as the new tab's root; null: the top.
    virtual BrowserNode* createNodeForData(Browser& owner, IUnknown* data)
    {
        (void)owner;
        (void)data;
        return nullptr;
    }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Component)
    Object* clone() const override { return nullptr; }

    // IDataTarget. With a drag over a view, a handler that shows "New Tab" at the pointer and
    // drops through insertData goes onto the drag.
    bool canInsertData(IUnknown* data, IUnknown* session, IView* view, const DataTargetIndex& index) override;
    bool insertData(IUnknown* data, IUnknown* session, const DataTargetIndex& index) override;

private:
    Browser* browser;
};

} // namespace Zyk
