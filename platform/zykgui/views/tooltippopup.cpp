/*
 * Keeps the tooltip state of the process in one shared record and draws nothing itself. The
 * popups, ShowTooltip and HideTooltips write to the record, and GetTooltipState hands it out for
 * reading. OpenTooltipPopup asks the plug-in manager for a popup and gives it up when another one
 * is already open.
 */
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/itemviews/itemviewclasses.h"
#include "platform/zykgui/views/view.h"

#include "platform/base/iviewfactory.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

namespace
{

// Allocated once and never deleted, so that a popup released while the process shuts down can
// still close itself against it.
TooltipState& state()
{
    static TooltipState* tooltips = new TooltipState;
    return *tooltips;
}

class HeadlessTooltipPopup final : public RefCounted<ITooltipPopup>
{
public:
    // A popup released while shown would otherwise leave openPopups raised, and no new one could
    // open.
    ~HeadlessTooltipPopup() override { close(0); }

    // A shown popup does not count itself: with one open, it answers false and the others answer
    // true.
    bool isActive() override { return state().openPopups > 0 && !shown; }
    void setOwner(IView* view) override { owner = view; }
    void moveTo(Point where) override
    {
        state().popupPosition = where;
        state().popupAtDefault = false;
    }
    void moveToDefault() override { state().popupAtDefault = true; }
    void setText(const String& text) override
    {
        MutableCString utf8(text, kEncodingUTF8);
        state().popupText = utf8.str() ? utf8.str() : "";
    }
    void show() override
    {
        // Repeated calls must not count the popup twice, since close takes it off once.
        if (shown)
            return;
        shown = true;
        ++state().openPopups;
        state().popupVisible = true;
    }
    void close(int32) override
    {
        if (!shown)
            return;
        shown = false;
        // The flag falls with the last popup: of two open ones, closing the first leaves the count
        // at 1 and the flag set.
        if (--state().openPopups == 0)
            state().popupVisible = false;
    }
    void afterClose() override { owner = nullptr; }

private:
    IView* owner = nullptr; // not counted: the owner closes the popup before it goes
    bool shown = false;
};

} // namespace

const TooltipState& GetTooltipState()
{
    return state();
}

std::string TooltipAt(View& content, Point where, Rect* viewRect)
{
    // Starts at the deepest view and climbs until a text is found; without one, viewRect is left
    // as it was.
    for (View* view = content.findViewAt(where); view; view = view->getParent())
        if (std::string text = view->getTooltipText(); !text.empty())
        {
            if (viewRect)
                *viewRect = view->getWindowRect();
            return text;
        }
    return {};
}

void HideTooltips()
{
    ++state().hideCount;
}

void ShowTooltip(IView* view)
{
    // Null, or a view that is not this library's, changes nothing.
    View* shown = view ? View::fromIView(view) : nullptr;
    if (!shown)
        return;
    state().shownTooltip = shown->getTooltipText();
    ++state().showCount;
}

SharedPtr<ITooltipPopup> OpenTooltipPopup(IView* owner)
{
    void* object = nullptr;
    if (GetPlugInManager().createInstance(kTooltipPopupClassID, ITooltipPopup::iid, &object) != kResultOk ||
        !object)
        return nullptr;
    // The created object already carries a reference, which adopt takes over. If the popup is then
    // refused, leaving the function releases it; as it was never shown, its destructor leaves the
    // count alone.
    auto popup = SharedPtr<ITooltipPopup>::adopt(static_cast<ITooltipPopup*>(object));
    if (popup->isActive())
        return nullptr;
    popup->setOwner(owner);
    return popup;
}

// Offered through the plug-in manager by the factory in itemviewclasses.cpp.
SharedPtr<IUnknown> createTooltipPopup()
{
    return SharedPtr<IUnknown>::adopt(static_cast<ITooltipPopup*>(new HeadlessTooltipPopup));
}

} // namespace Zyk
