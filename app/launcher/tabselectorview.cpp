/*
 * Fills the view with one tab control bound to the selector's list and selects the device of the
 * window the view sits in. The constructor makes and binds the control, while the selection waits
 * for drawing, since it needs the window. The destructor undoes the binding.
 */
#include "app/launcher/tabselectorview.h"

#include "app/launcher/controlpanelitem.h"
#include "app/launcher/devicetabs.h"
#include "app/windows/programwindows.h"
#include "framework/core/objects/object.h"
#include "platform/zykgui/views/tabview.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyktext/cstring.h"

namespace Vantorin::QX
{

using namespace Zyk;

TabSelectorView::TabSelectorView(TabSelector* selector, const Rect& size) : selector(selector)
{
    setRect(size);
    SharedPtr<Control> row = createControl("TabView");
    // Without a control the view stays empty and tabView stays null.
    if (!row)
        return;
    row->setRect(getLocalRect());
    row->setAttachment(kAttachAll);
    if (selector)
        row->getBinding().bind(selector->findParameter(CString("tabs")));
    addChild(row.get());
    tabView = static_cast<TabView*>(row.get());
}

TabSelectorView::~TabSelectorView()
{
    // The tab row, a child, goes with the view's base after the selector: it lets go of the
    // selector's parameter first.
    if (tabView)
        tabView->getBinding().unbind();
}

// Called at every paint. Until the window's record has a ControlPanelItem as handler, marked stays
// false and the next paint tries again; after that, paints leave the selection alone.
void TabSelectorView::markWindowDevice()
{
    Window* window = getWindow();
    if (marked || !window || !selector)
        return;
    for (const SharedPtr<ProgramWindow>& record : ProgramWindows::instance().getWindows())
        if (record->window.get() == window)
            if (auto* item = unknown_cast<ControlPanelItem>(record->handler))
            {
                selector->selectItem(item);
                marked = true;
            }
}

void TabSelectorView::draw(Graphics&)
{
    // The tab row draws itself.
    markWindowDevice();
}

} // namespace Vantorin::QX
