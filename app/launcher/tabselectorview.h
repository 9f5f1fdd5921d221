// TabSelectorView: the tab bar of a device family inside a panel window. The GUI library's tab
// view shows and chooses the tabs, bound to the selector's list parameter "tabs": one tab per
// device of the family, titled by its device, the tab of the device whose panel the window
// shows drawn selected; a click on a tab brings that device's panel into the frame.
//
// Made by a family's view factory (view name "TabSelector"); holds its TabSelector and the tab
// view as its one child. The first paint in a window marks that window's device. Main thread
// only.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/view.h"

namespace Zyk
{
class TabView;
}

namespace Vantorin::QX
{

class TabSelector;

class TabSelectorView : public Zyk::View
{
public:
    TabSelectorView(TabSelector* selector = nullptr, const Zyk::Rect& size = {});
    ~TabSelectorView() override;

    TabSelector* getSelector() const { return selector.get(); }
    // The tab row filling the view; null where the GUI library makes none.
    Zyk::TabView* getTabView() const { return tabView; }

    void draw(Zyk::Graphics& graphics) override;

private:
    Zyk::SharedPtr<TabSelector> selector;
    Zyk::TabView* tabView = nullptr; // the one child
    bool marked = false;             // the window's device is selected

    void markWindowDevice();
};

} // namespace Vantorin::QX
