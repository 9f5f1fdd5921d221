// TooltipPopup: the tooltip a display opens itself, at a place it chooses (a value shown while
// a fader is dragged), through the GUI library's popup class (tooltippopup.h of the GUI
// library). While open it follows the atom "GUI.Controls": "HideTooltip" closes it, and so
// does its destruction. Main thread only.
#pragma once

#include "framework/core/objects/object.h"
#include "platform/zykgui/views/tooltippopup.h"

namespace Zyk
{

struct IAtom;

class TooltipPopup : public Object
{
public:
    // The owner view is not counted: the owner closes the popup before it goes.
    explicit TooltipPopup(IView* ownerView = nullptr) : ownerView(ownerView) {}
    ~TooltipPopup() override;

    // Opens the popup (unless another one is open already), places it at the position relative
    // to the owner, or at its default place without one, and sets the text.
    void show(const String& text, const Point* position = nullptr);
    void close();
    bool isOpen() const { return popup != nullptr; }

    void notify(ISubject* subject, IMessage& message) override;

private:
    IView* ownerView = nullptr;
    SharedPtr<ITooltipPopup> popup;
    SharedPtr<IAtom> controlsAtom;
};

} // namespace Zyk
