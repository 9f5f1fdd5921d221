#include "Plugins/korviapanel/presets/icondeletehandler.h"

#include "framework/components/application/alert.h"
#include "framework/components/gui/listviewmodel.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/window.h"

#include <algorithm>

namespace Vantorin::Quillon
{

using namespace Zyk;

void IconDeleteHandler::readIconRect(const IVisualStyle& style)
{
    const int32 left = style.getIntMetric("delete.left", 0);
    const int32 top = style.getIntMetric("delete.top", 0);
    iconRect = Rect{left, top, left + style.getIntMetric("delete.width", 0),
                    top + style.getIntMetric("delete.height", 0)};
}

void IconDeleteHandler::cellDrawn(int32 row, const ItemDrawInfo& info)
{
    if (info.style)
        readIconRect(*info.style);
    noteCell(row, info.rect);
}

bool IconDeleteHandler::hasIcon() const
{
    return iconRect.getWidth() > 0 && iconRect.getHeight() > 0;
}

void IconDeleteHandler::drawIcon(const ItemDrawInfo& info) const
{
    if (!info.graphics || !info.style || !hasIcon())
        return;
    const Window* window = info.view ? info.view->getWindow() : nullptr;
    SharedPtr<Image> image = info.style->getImage("delete.image", window ? window->getContentScale() : 1.f);
    if (!image)
        return;
    const Rect place{info.rect.left + iconRect.left, info.rect.top + iconRect.top,
                     info.rect.left + iconRect.right, info.rect.top + iconRect.bottom};
    info.graphics->drawImage(*image, place);
}

Rect IconDeleteHandler::titleRect(const Rect& cell) const
{
    Rect title = cell;
    if (hasIcon() && iconRect.left > 0)
        title.right = std::min(title.right, cell.left + iconRect.left);
    return title;
}

void IconDeleteHandler::viewFocusChanged(IItemView* view)
{
    ItemIndex focus;
    if (view && view->getFocusItem(focus))
        focusChanged(focus.getRow());
}

bool IconDeleteHandler::onColumnClick(const ItemIndex& index, const ColumnClick& click)
{
    const auto* mouse = click.event && click.event->category == GUIEvent::kMouseEvent
                            ? static_cast<const GUIMouseEvent*>(click.event)
                            : nullptr;
    return mouse && onClick(index.getRow(), mouse->where);
}

void IconDeleteHandler::focusChanged(int32 row)
{
    if (row == countedRow)
        return;
    countedRow = row;
    clickCount = 0;
}

bool IconDeleteHandler::onClick(int32 row, Point where)
{
    if (!hasIcon())
        return false;
    focusChanged(row);
    const bool armed = clickCount == kMaxClicks;
    if (clickCount < kMaxClicks)
        ++clickCount;
    const auto cell = cells.find(row);
    if (!armed || cell == cells.end())
        return false;
    const int32 x = where.x - cell->second.left;
    const int32 y = where.y - cell->second.top;
    if (x < iconRect.left || x >= iconRect.right || y < iconRect.top || y >= iconRect.bottom)
        return false;
    ListViewItem* item = list.getItemAt(row);
    if (!item)
        return false;
    if (askFirst && Alert::ask(deleteQuestion(item->getTitle()), 0) != Alert::kConfirm)
        return false;
    clickCount = 0;
    return list.interpretCommand("Edit", "Delete", false, ItemIndex::fromRow(row));
}

String IconDeleteHandler::deleteQuestion(const String& title)
{
    String text("Delete \"");
    text.append(title);
    text.append(String("\"?"));
    return text;
}

} // namespace Vantorin::Quillon
