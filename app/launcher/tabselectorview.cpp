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

ZYK_DEFINE_CLASS_HIDDEN(TabSelectorView, UserControl)

TabSelectorView::TabSelectorView(TabSelector* selector, const Rect& size)
    : UserControl(size), selector(selector)
{
    View* host = View::fromIView(getView());
    SharedPtr<Control> row = createControl("TabView");
    if (!host || !row)
        return;
    row->setRect(host->getLocalRect());
    row->setAttachment(kAttachAll);
    if (selector)
        row->getBinding().bind(selector->findParameter(CString("tabs")));
    host->addChild(row.get());
    tabView = static_cast<TabView*>(row.get());
}

TabSelectorView::~TabSelectorView() = default;

void TabSelectorView::onRemoved()
{
    // The tab row outlives this control by a moment as the host view goes: it lets go of the
    // selector's parameter first.
    if (tabView)
        tabView->getBinding().unbind();
    tabView = nullptr;
}

void TabSelectorView::markWindowDevice()
{
    View* host = View::fromIView(getView());
    Window* window = host ? host->getWindow() : nullptr;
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

bool TabSelectorView::draw(GUIViewEvent&)
{
    // The tab row draws itself.
    markWindowDevice();
    return true;
}

} // namespace Vantorin::QX
