/*
 * Shows a parameter as a row of tabs, where a tab's index is the parameter value it selects and
 * its title is the parameter's text for that value. No tab list is kept: count, titles and widths
 * are asked for again on each draw and hit test, so they follow the parameter. A press selects a
 * tab at once; releasing over another one sends the parameter's controller a reorder message, and
 * the view itself moves nothing. The controller also fills the context menu.
 */
#include "platform/zykgui/views/tabview.h"

#include "platform/base/icontroller.h"
#include "platform/base/iparameter.h"
#include "platform/base/iparamtypes.h"
#include "platform/base/observer.h"
#include "platform/zykgui/commands/menu.h"
#include "platform/zykgui/commands/menupresenter.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <utility>

namespace Zyk
{

namespace
{

constexpr Color kTabBack{46, 52, 58};
constexpr Color kSelectedTabBack{78, 88, 98};
constexpr Color kTabFrame{110, 118, 126};
constexpr Color kTabHilite{64, 160, 255};
constexpr float kDefaultPadding = 12.f;
constexpr float kDefaultMinWidth = 48.f;

// "GUI.TabView.Reorder" for one call: the parameter's name, from, to.
class ReorderMessage final : public Uncounted<IMessage>
{
public:
    ReorderMessage(const CString& name, int32 from, int32 to)
        : args{Variant::held(String(name.str() ? name.str() : "")), Variant(from), Variant(to)}
    {
    }
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 3; }
    // Returns a reference, so an index out of range needs the static empty value, which outlives
    // the call.
    const Variant& getArg(int32 index) const override
    {
        static const Variant none{};
        return index >= 0 && index < 3 ? args[index] : none;
    }

private:
    CString id{"GUI.TabView.Reorder"};
    Variant args[3];
};

} // namespace

// The maximum is the last index: 3 gives four tabs, while -1 or less gives none.
int32 TabView::countTabs() const
{
    IParameter* parameter = getParameter();
    if (!parameter)
        return 0;
    Variant max;
    parameter->getMax(max);
    return std::max(0, max.asInt() + 1);
}

std::string TabView::getTabTitle(int32 index) const
{
    IParameter* parameter = getParameter();
    if (!parameter || index < 0 || index >= countTabs())
        return {};
    String text;
    parameter->toString(text, Variant(index));
    MutableCString utf8(text, kEncodingUTF8);
    return utf8.str() ? utf8.str() : "";
}

// With the defaults, a text 40 pixels wide gives 40 + 2 * 12 = 64, and one of 10 gives 34, raised
// to the minimum of 48.
int32 TabView::tabWidth(int32 index) const
{
    const int32 text = measureTextWidth(getTabTitle(index), styleFont());
    const int32 padding = int32(styleMetric("tabpadding", kDefaultPadding));
    return std::max(int32(styleMetric("tabminwidth", kDefaultMinWidth)), text + 2 * padding);
}

// Tabs differ in width, so the left edge is the sum of the widths before it. getTabAt adds up the
// same widths; the two must stay in step or clicks would miss the drawn tabs.
Rect TabView::getTabRect(int32 index) const
{
    if (index < 0 || index >= countTabs())
        return {};
    int32 left = 0;
    for (int32 i = 0; i < index; ++i)
        left += tabWidth(i);
    return {left, 0, left + tabWidth(index), getHeight()};
}

int32 TabView::getTabAt(Point where) const
{
    if (where.y < 0 || where.y >= getHeight())
        return -1;
    int32 left = 0;
    for (int32 i = 0; i < countTabs(); ++i)
    {
        const int32 right = left + tabWidth(i);
        // The right edge belongs to the next tab: with widths 64 and 48, x 64 hits tab 1, and x
        // 112 hits none.
        if (where.x >= left && where.x < right)
            return i;
        left = right;
    }
    return -1;
}

bool TabView::onMouseDown(const MouseEvent& event)
{
    const int32 tab = getTabAt(event.where);
    if (tab < 0 || !canEdit())
        return false;
    // Remembered for onMouseUp, which takes it as the tab being dragged.
    pressedTab = tab;
    beginEdit();
    setValue(Variant(tab));
    endEdit();
    return true;
}

bool TabView::onMouseUp(const MouseEvent& event)
{
    // Cleared before anything else, so one press leads to at most one reorder and no member is
    // written after the controller has run.
    const int32 from = std::exchange(pressedTab, -1);
    // Only x decides the target: in a row 24 high, a release at y 40 counts as y 23. The inner max
    // keeps the clamp bounds in order when the height is 0.
    const int32 to = getTabAt({event.where.x, std::clamp(event.where.y, 0, std::max(0, getHeight() - 1))});
    IParameter* parameter = getParameter();
    if (from < 0 || to < 0 || from == to || !parameter)
        return from >= 0;
    if (UnknownPtr<IObserver> controller{parameter->getController()})
    {
        // The message lives on the stack, so it is valid only until notify returns.
        ReorderMessage reorder(parameter->getName(), from, to);
        SharedPtr<View> self(this); // the controller may rebuild the row
        controller->notify(nullptr, reorder);
    }
    return true;
}

bool TabView::onContextMenu(Point where)
{
    IParameter* parameter = getParameter();
    IParamObserver* controller = parameter ? parameter->getController() : nullptr;
    UnknownPtr<IMenuExtension> extension{controller};
    if (!extension)
        return false;
    // The id names the place that was hit: tab 2 of a parameter called "page" gives
    // "TabView:page:2", and a point beside the tabs gives "TabView:page:" with no index.
    std::string id = "TabView:";
    id += parameter->getName().str() ? parameter->getName().str() : "";
    id += ":";
    if (const int32 tab = getTabAt(where); tab >= 0)
        id += std::to_string(tab);
    auto menu = SharedPtr<Menu>::adopt(new Menu);
    // The id and the command handler are in place before the controller adds its items.
    menu->setContextId(id.c_str());
    if (UnknownPtr<ICommandHandler> handler{controller})
        menu->setCommandHandler(handler.get());
    extension->extendMenu(static_cast<IMenu*>(menu.get()), nullptr);
    // A controller that adds nothing for this place leaves the event unhandled, and no empty menu
    // opens.
    if (menu->countItems() == 0)
        return false;
    SharedPtr<View> self(this); // a command may take the row out of its window
    PopupMenu(*menu, *this, {where.x, where.y, where.x, where.y});
    return true;
}

void TabView::draw(Graphics& graphics)
{
    drawBackground(graphics);
    // A value outside the tab range matches no index, so no tab is drawn as selected.
    const int32 selected = intValue();
    const Pen frame{styleColor("framecolor", kTabFrame), 1.f};
    for (int32 i = 0; i < countTabs(); ++i)
    {
        const Rect tab = getTabRect(i);
        const bool on = i == selected;
        graphics.fillRect(
            tab, SolidBrush{styleColor(on ? "selectcolor" : "tabcolor", on ? kSelectedTabBack : kTabBack)});
        // Drawn before the selected tab's two pixel strip, which would otherwise have the frame's
        // top edge across it.
        graphics.drawRect(tab, frame);
        if (on)
            graphics.fillRect({tab.left, tab.top, tab.right, tab.top + 2},
                              SolidBrush{styleColor("hilitecolor", kTabHilite)});
        drawLabel(graphics, tab, getTabTitle(i));
    }
}

} // namespace Zyk
