/*
 * Keeps at most one popup per object, made by the first show; later calls reuse it, moving it and
 * changing its text. While it is open the object observes an atom, if one could be made, whose
 * HideTooltip message leads through notify to close. close gives up both popup and atom, so the
 * next show starts afresh.
 */
#include "framework/components/gui/tooltippopup.h"

#include "platform/zyksystem/iatomtable.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"

#include <string_view>

namespace Zyk
{

TooltipPopup::~TooltipPopup()
{
    close();
}

void TooltipPopup::show(const String& text, const Point* position)
{
    const bool created = !popup;
    if (created)
    {
        void* object = nullptr;
        if (GetPlugInManager().createInstance(kTooltipPopupClassID, ITooltipPopup::iid, &object) !=
                kResultOk ||
            !object)
            return;
        auto fresh = SharedPtr<ITooltipPopup>::adopt(static_cast<ITooltipPopup*>(object));
        // Leaving here keeps popup null, so isOpen stays false and the next show tries again.
        if (fresh->isActive())
            return;
        HideTooltips();
        fresh->setOwner(ownerView);
        popup = fresh;
        controlsAtom = SharedPtr<IAtom>::adopt(GetAtomTable().createAtom("GUI.Controls"));
        if (controlsAtom)
            controlsAtom->addObserver(this);
    }
    if (position)
        popup->moveTo(*position);
    else
        popup->moveToDefault();
    popup->setText(text);
    if (created)
        popup->show();
}

void TooltipPopup::close()
{
    // Emptying the member first makes a nested close, such as one through notify, return at the
    // null check.
    SharedPtr<ITooltipPopup> closing = std::move(popup);
    if (!closing)
        return;
    closing->close(0);
    closing->afterClose();
    if (SharedPtr<IAtom> atom = std::move(controlsAtom))
        atom->removeObserver(this);
}

void TooltipPopup::notify(ISubject* subject, IMessage& message)
{
    if (std::string_view(message.getID().str()) == "HideTooltip")
        close();
    else
        Object::notify(subject, message);
}

} // namespace Zyk
