// The tab row of a list parameter: one tab per entry, titled with the entry's text, the
// selected entry (the parameter's value) drawn raised; a click on a tab selects its entry. A
// browser shows its tabs ("browserStates") with it. Each tab is as wide as its title plus the
// "tabpadding" on both sides, at least "tabminwidth".
//
// The secondary button opens the context menu of the tab under the pointer: its context id is
// "TabView:" followed by the parameter's name, ":" and the tab's index (nothing after the colon
// outside the tabs); the parameter's controller fills it through IMenuExtension and runs its
// commands as the menu's command handler. A tab dragged onto another one tells the controller
// (its IObserver) "GUI.TabView.Reorder" with the parameter's name, the dragged tab's index and
// the index it was dropped on. Main thread only.
#pragma once

#include "platform/zykgui/views/controls.h"

#include <string>

namespace Zyk
{

class ZYKGUI_API TabView final : public Control
{
public:
    int32 countTabs() const;
    // The tab's rectangle in the view; empty outside 0..count-1.
    Rect getTabRect(int32 index) const;
    // The tab under the point, -1 when none.
    int32 getTabAt(Point where) const;
    std::string getTabTitle(int32 index) const;

    bool onMouseDown(const MouseEvent& event) override;
    bool onMouseUp(const MouseEvent& event) override;
    bool onContextMenu(Point where) override;

protected:
    void draw(Graphics& graphics) override;

private:
    int32 pressedTab = -1;

    int32 tabWidth(int32 index) const;
};

} // namespace Zyk
