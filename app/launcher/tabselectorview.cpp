#include "app/launcher/tabselectorview.h"

#include "app/launcher/controlpanelitem.h"
#include "app/launcher/devicetabs.h"
#include "app/windows/programwindows.h"
#include "framework/core/objects/object.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS_HIDDEN(TabSelectorView, UserControl)

namespace
{

constexpr Color kBarColor{34, 38, 44};
constexpr Color kTabColor{52, 58, 66};
constexpr Color kSelectedColor{96, 128, 168};
constexpr Color kTextColor{230, 230, 230};
constexpr int32 kTabGap = 2;

const VisualStyle* styleOf(IView* view)
{
    View* host = View::fromIView(view);
    return host ? host->getStyle() : nullptr;
}

Color styleColor(IView* view, const char* name, Color fallback)
{
    const VisualStyle* style = styleOf(view);
    return style ? style->getColor(name, fallback) : fallback;
}

} // namespace

TabSelectorView::TabSelectorView(TabSelector* selector, const Rect& size)
    : UserControl(size), selector(selector)
{
}

TabSelectorView::~TabSelectorView() = default;

int32 TabSelectorView::countTabs() const
{
    DeviceTabsManager::Family* family = selector ? selector->getFamily() : nullptr;
    return family ? family->countTabs() : 0;
}

Rect TabSelectorView::tabRect(int32 index) const
{
    const Rect client = getClientRect();
    const int32 count = std::max(1, countTabs());
    const int32 width = std::min(kMaxTabWidth, (client.getWidth() - (count - 1) * kTabGap) / count);
    const int32 left = index * (width + kTabGap);
    return {left, 0, left + width, client.getHeight()};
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

bool TabSelectorView::draw(GUIViewEvent& event)
{
    if (!event.graphics)
        return true;
    markWindowDevice();
    Graphics& port = *event.graphics;
    port.fillRect(getClientRect(), SolidBrush{styleColor(getView(), "backcolor", kBarColor)});
    DeviceTabsManager::Family* family = selector ? selector->getFamily() : nullptr;
    DeviceTab* selected = selector ? selector->getSelected() : nullptr;
    const Color textColor = styleColor(getView(), "textcolor", kTextColor);
    for (int32 i = 0; family && i < family->countTabs(); ++i)
    {
        DeviceTab* tab = family->getTab(i);
        const Rect place = tabRect(i);
        port.fillRect(place,
                      SolidBrush{tab && tab == selected ? styleColor(getView(), "hilitecolor", kSelectedColor)
                                                        : styleColor(getView(), "tabcolor", kTabColor)});
        Variant title;
        if (tab && tab->getProperty(title, CString("title")))
            port.drawText({place.left + 4, place.top, place.right - 4, place.bottom},
                          MutableCString(title.asString(), kEncodingUTF8).str(), Font::getDefaultFont(),
                          SolidBrush{textColor}, kAlignCenter, true);
    }
    return true;
}

bool TabSelectorView::onMouseDown(GUIMouseEvent& event)
{
    IParameter* tabs = selector ? selector->findParameter(CString("tabs")) : nullptr;
    for (int32 i = 0; tabs && i < countTabs(); ++i)
        if (rectContains(tabRect(i), event.where))
        {
            tabs->setValue(Variant(i), true);
            return true;
        }
    return UserControl::onMouseDown(event);
}

} // namespace Vantorin::QX
