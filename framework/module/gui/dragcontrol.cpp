#include "framework/module/gui/dragcontrol.h"

#include "platform/base/sharedptr.h"
#include "platform/zykgui/tooltippopup.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

// Abstract: only its subclasses know where the grab area is.
ZYK_DEFINE_CLASS_ABSTRACT(DragControl, UserControl)

DragControl::DragControl(const Rect& size, int32 commonStyle, int32 ownStyle, const String* title)
    : UserControl(size, commonStyle, ownStyle, title)
{
    if (title)
        this->title = *title;
}

bool DragControl::keysMatch(const GUIMouseEvent& event) const
{
    return ((event.keys & kModifierMask) & requiredKeys) == requiredKeys;
}

bool DragControl::updateCursor(const GUIMouseEvent& event)
{
    const bool over = isOverGrabArea(event);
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

void DragControl::onAttached(const GUIViewEvent& event)
{
    savedTooltip = ViewBox(getView()).getTooltip();
    UserControl::onAttached(event);
}

} // namespace Zyk
