/*
 * Supplies the default popup client: it has no view, and only presses of Return and Escape, not
 * releases, end the popup.
 */
#include "framework/browser/popupselector.h"

#include "platform/zykgui/views/view.h"

namespace Zyk
{

IView* PopupSelectorPart::createPopupView(const Rect&)
{
    return nullptr;
}

int32 PopupSelectorPart::onPopupKey(const KeyEvent& event)
{
    if (event.type != KeyEvent::kKeyDown)
        return kKeyIgnored;
    if (event.key == KeyEvent::kKeyReturn)
        return kCloseAccepted;
    if (event.key == KeyEvent::kKeyEscape)
        return kCloseCanceled;
    return kKeyIgnored;
}

} // namespace Zyk
