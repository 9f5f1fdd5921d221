/*
 * Redraws the view's tree on each draw, shifted so that the part's top left corner lands on the
 * picture's (0,0); nothing is cached.
 */
#include "platform/zykgui/views/viewimage.h"

namespace Zyk
{

ViewImage::ViewImage(View* view, const Rect& part) : view(view), part(part) {}

void ViewImage::draw(Graphics& graphics, const Rect& update)
{
    if (!view)
        return;
    graphics.save();
    graphics.clipRect(update);
    graphics.translate(float(-part.left), float(-part.top));
    view->drawTree(graphics, rectOffset(update, part.left, part.top));
    graphics.restore();
}

} // namespace Zyk
