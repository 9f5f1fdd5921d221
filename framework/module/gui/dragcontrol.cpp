/*
 * Turns pointer events over the view into cursor and tooltip changes and, after a press, into a
 * drag session. Moves and presses both go through updateCursor, which asks the subclass about the
 * grab area and acts on a change of the hovering flag. A press then passes onGrabPress, the host's
 * drag test and startDrag before the session runs. The view's own tooltip, saved on attaching, is
 * what gets restored when the pointer leaves.
 */
#include "framework/module/gui/dragcontrol.h"

#include "framework/components/gui/draghandler.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

// Abstract: only its subclasses know where the grab area is.
ZYK_DEFINE_CLASS_ABSTRACT(DragControl, UserControl)

DragControl::DragControl(const Rect& size, int32 commonStyle, int32 ownStyle, const String* title)
    : UserControl(size, commonStyle, ownStyle, title)
{
    // The parameter hides the member, hence this->. An empty title keeps updateCursor and
    // onMouseLeave away from the tooltip.
    if (title)
        this->title = *title;
}

bool DragControl::keysMatch(const GUIMouseEvent& event) const
{
    // Extra modifiers do no harm: with 0x08 required, 0x18 held gives 0x08 and matches, while 0x10
    // gives 0 and does not. Zero required keys match every event; a required bit outside the mask
    // can never match.
    return ((event.keys & kModifierMask) & requiredKeys) == requiredKeys;
}

bool DragControl::updateCursor(const GUIMouseEvent& event)
{
    const bool over = isOverGrabArea(event);
    // Without this exit the tooltip would be shown again on every move.
    if (over == hovering)
        return over;
    hovering = over;
    UnknownPtr<IUserControlHost> host(getView());
    ViewBox box(getView());
    if (host)
        host->setViewAttribute(IUserControlHost::kCursor,
                               Variant(over ? String(cursorName.str()) : String()));
    if (!title.isEmpty())
    {
        if (over)
        {
            box.setTooltip(title);
            ShowTooltip(getView());
        }
        else
        {
            box.setTooltip(savedTooltip);
            HideTooltips();
        }
    }
    return over;
}

bool DragControl::onMouseMove(GUIMouseEvent& event)
{
    ViewBox(getView()).setMouseState(kMouseOver);
    updateCursor(event);
    return true;
}

bool DragControl::onMouseLeave(GUIMouseEvent&)
{
    ViewBox box(getView());
    box.setMouseState(kMouseNormal);
    // Makes the next move onto the grab area count as a crossing, so the cursor and title are set
    // again.
    hovering = false;
    if (!title.isEmpty())
        box.setTooltip(savedTooltip);
    return true;
}

bool DragControl::onMouseDown(GUIMouseEvent& event)
{
    if (forward(event))
        return true;
    // Tests the press position afresh, since a press may come without a move before it.
    if (!updateCursor(event))
        return false;
    onGrabPress(event);
    UnknownPtr<IUserControlHost> host(getView());
    // A plain click ends here unhandled, although onGrabPress has already run for it.
    if (!host || !host->detectDrag(event))
        return false;
    SharedPtr<IDragSession> session = DragHandler::createDragSession();
    if (!session)
        return false;
    startDrag(*session);
    // The grab cursor goes while the drag shows its own; the next move over the area brings it
    // back.
    host->setViewAttribute(IUserControlHost::kCursor, Variant(String()));
    hovering = false;
    session->run();
    return true;
}

void DragControl::startDrag(IDragSession& session)
{
    if (source)
        session.setSource(source.get());
    if (item)
        session.addItem(item.get());
}

bool DragControl::draw(GUIViewEvent& event)
{
    const bool drawn = UserControl::draw(event);
    View* host = View::fromIView(getView());
    VisualStyle* style = host ? host->getStyle() : nullptr;
    SharedPtr<Image> image = style ? style->getImage(kBackgroundImage, getContentScale()) : nullptr;
    if (!image || !event.graphics)
        return drawn;
    const Rect client = getClientRect();
    const int32 width = image->getWidth();
    const int32 height = image->getFrameHeight();
    // Centres by halves: a client 100 wide at 0 and an image 20 wide give 50 - 10 = 40. The
    // vertical sum takes the height of one frame, not of the whole image.
    const int32 left = client.left + client.getWidth() / 2 - width / 2;
    const int32 top = client.top + client.getHeight() / 2 - height / 2;
    const bool over = ViewBox(getView()).getMouseState() == kMouseOver;
    const int32 frame = style->getImageFrame(kBackgroundImage, over ? kMouseOverFrame : kNormalFrame);
    event.graphics->drawImage(*image, Rect{left, top, left + width, top + height}, 1.f,
                              frame < 0 ? 0 : frame);
    return true;
}

void DragControl::onAttached(const GUIViewEvent& event)
{
    // Later changes to the view's tooltip are not seen here; with a title set, leaving the view
    // puts this saved text back.
    savedTooltip = ViewBox(getView()).getTooltip();
    UserControl::onAttached(event);
}

} // namespace Zyk
