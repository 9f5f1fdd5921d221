/*
 * Turns each drag step into one stored rectangle that the view paints later. findTarget settles
 * the place, setFrame stores it and repaints the view only on a change, and draw reads it. finish
 * ends the cycle by dropping both frame and finder.
 */
#include "platform/zykgui/itemviews/itemdrophelper.h"

#include "platform/zykgui/views/view.h"

#include <utility>

namespace Zyk
{

ItemDropHelper::ItemDropHelper(View& view, std::function<Rect(const ItemIndex&)> itemRect)
    : view(&view), itemRect(std::move(itemRect))
{
}

bool ItemDropHelper::findTarget(ItemIndex& position)
{
    int32 mode = ItemDropModes::kDropOnItem;
    if (!view || (finder && !finder->findDropTarget(position, mode)))
    {
        setFrame({});
        return false;
    }
    dropMode = mode;
    if (mode == ItemDropModes::kDropOnView && view)
        setFrame(view->getLocalRect());
    else
        setFrame(itemRect(position));
    // True even when itemRect gave an empty rectangle: the target counts, and draw merely paints
    // nothing.
    return true;
}

void ItemDropHelper::finish()
{
    finder = nullptr;
    dropMode = ItemDropModes::kDropOnItem;
    setFrame({});
}

void ItemDropHelper::forgetFinder(IDropTargetFinder* owned)
{
    // Compared first, so that the owner of an earlier finder cannot remove one set since.
    if (finder == owned)
        finder = nullptr;
}

void ItemDropHelper::setFrame(const Rect& rect)
{
    if (rect == frame)
        return;
    frame = rect;
    if (view)
        view->invalidate();
}

void ItemDropHelper::draw(Graphics& graphics, Color color) const
{
    if (frame.getWidth() <= 0 || frame.getHeight() <= 0)
        return;
    // Inside the edge: the view's own border is drawn over it, and the pen is centred on the line.
    graphics.drawRect({frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1}, Pen{color, 2.f});
}

} // namespace Zyk
