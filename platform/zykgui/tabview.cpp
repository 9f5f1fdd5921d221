/*
 * Shows an integer parameter as a row of tabs and selects a tab by writing its index back to the
 * parameter. The tab count comes from the parameter's maximum and each title from its text for
 * that index, so this code keeps no tab list and reads both afresh on each call. Drawing and hit
 * testing both add up the same title-based widths from the left edge, so a press reaches the tab
 * that is painted there.
 */
#include "platform/zykgui/tabview.h"

#include "platform/base/iparameter.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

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

} // namespace

int32 TabView::countTabs() const
{
    IParameter* parameter = getParameter();
    if (!parameter)
        return 0;
    Variant max;
    parameter->getMax(max);
    // The maximum is the last tab's index, so a maximum of 3 gives 4 tabs, and a negative maximum
    // gives none.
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

int32 TabView::tabWidth(int32 index) const
{
    const int32 text = measureTextWidth(getTabTitle(index), styleFont());
    const int32 padding = int32(styleMetric("tabpadding", kDefaultPadding));
    // With the default metrics a text 30 wide gives 30 + 24 = 54, while one 10 wide gives 34 and
    // is raised to 48.
    return std::max(int32(styleMetric("tabminwidth", kDefaultMinWidth)), text + 2 * padding);
}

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
        // The right edge is exclusive, so a point on a shared edge belongs to the tab on its
        // right.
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
    // The value is set between beginEdit and endEdit so that a press counts as one complete edit
    // gesture.
    beginEdit();
    setValue(Variant(tab));
    endEdit();
    return true;
}

void TabView::draw(Graphics& graphics)
{
    drawBackground(graphics);
    const int32 selected = intValue();
    const Pen frame{styleColor("framecolor", kTabFrame), 1.f};
    for (int32 i = 0; i < countTabs(); ++i)
    {
        const Rect tab = getTabRect(i);
        const bool on = i == selected;
        graphics.fillRect(
            tab, SolidBrush{styleColor(on ? "selectcolor" : "tabcolor", on ? kSelectedTabBack : kTabBack)});
        graphics.drawRect(tab, frame);
        if (on)
            graphics.fillRect({tab.left, tab.top, tab.right, tab.top + 2},
                              SolidBrush{styleColor("hilitecolor", kTabHilite)});
        drawLabel(graphics, tab, getTabTitle(i));
    }
}

} // namespace Zyk
