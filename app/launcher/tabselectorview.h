// TabSelectorView: the tab bar of a device family inside a panel window. The GUI library's tab
// view shows and chooses the tabs, bound to the selector's list parameter "tabs": one tab per
// device of the family, titled by its device, the tab of the device whose panel the window
// shows drawn selected; a click on a tab brings that device's panel into the frame.
//
// Made by a family's view factory (view name "TabSelector"); holds its TabSelector, which it
// serves as its controller, and puts the tab view into its host view. The first paint in a
// window marks that window's device. Main thread only.
#pragma once

#include "framework/components/gui/usercontrol.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{
class TabView;
}

namespace Vantorin::QX
{

class TabSelector;

class TabSelectorView : public Zyk::UserControl
{
    ZYK_DECLARE_CLASS(TabSelectorView, Zyk::UserControl)

    TabSelectorView(TabSelector* selector = nullptr, const Zyk::Rect& size = {});
    ~TabSelectorView() override;

    TabSelector* getSelector() const { return selector.get(); }
    // The tab row filling the view; null without a host view or after the view went.
    Zyk::TabView* getTabView() const { return tabView; }

protected:
    bool draw(Zyk::GUIViewEvent& event) override;
    void onRemoved() override;

private:
    Zyk::SharedPtr<TabSelector> selector;
    Zyk::TabView* tabView = nullptr; // a child of the host view, which holds it
    bool marked = false;             // the window's device is selected

    void markWindowDevice();
};

} // namespace Vantorin::QX
