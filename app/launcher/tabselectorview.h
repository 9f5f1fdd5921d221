// TabSelectorView: the tab bar of a device family inside a panel window. One tab per device of
// the family, side by side, each titled by its device; the tab of the device whose panel the
// window shows is drawn selected. A click on a tab chooses it through the selector's list
// parameter "tabs", which brings that device's panel into the frame.
//
// Made by a family's view factory (view name "TabSelector"); holds its TabSelector, which it
// serves as its controller. The first paint in a window marks that window's device. Main
// thread only.
#pragma once

#include "framework/components/gui/usercontrol.h"
#include "platform/base/sharedptr.h"

namespace Vantorin::QX
{

class TabSelector;

class TabSelectorView : public Zyk::UserControl
{
    ZYK_DECLARE_CLASS(TabSelectorView, Zyk::UserControl)

    // The look: tabs of this width at most, the frame and the selected tab's colours.
    static constexpr Zyk::int32 kMaxTabWidth = 160;

    TabSelectorView(TabSelector* selector = nullptr, const Zyk::Rect& size = {});
    ~TabSelectorView() override;

    TabSelector* getSelector() const { return selector.get(); }
    // The rectangle of the tab at the index, in the view's coordinates.
    Zyk::Rect tabRect(Zyk::int32 index) const;
    Zyk::int32 countTabs() const;

protected:
    bool draw(Zyk::GUIViewEvent& event) override;
    bool onMouseDown(Zyk::GUIMouseEvent& event) override;

private:
    Zyk::SharedPtr<TabSelector> selector;
    bool marked = false; // the window's device is selected

    void markWindowDevice();
};

} // namespace Vantorin::QX
