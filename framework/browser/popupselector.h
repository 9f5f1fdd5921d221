// The client side of a popup selector: a list that opens in a popup to pick from and can be
// stepped with the wheel without opening it. The popup asks its client for the view it shows,
// tells it when it opens and closes and how it ended, hands it the keys pressed in it and the
// wheel turns over the selector, and asks whether anything is selected.
//
// PopupSelectorPart is that client as a part a component embeds (it shares the component's
// count and interfaces): it keeps whether the popup is open and handles the keys every popup
// knows; a component derives from it for what its list does. Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

struct IView;
struct KeyEvent;
struct Rect;
struct WheelEvent;

struct IPopupSelectorClient : IUnknown
{
    // What a key in the popup comes to.
    enum KeyResult : int32
    {
        kKeyIgnored = -1,   // the popup handles it as it would without a client
        kKeyConsumed = -2,  // done; the popup stays open
        kCloseCanceled = 0, // the popup closes with this result
        kCloseAccepted = 1, // likewise
    };

    // The view the popup shows (a new reference), or null: then the popup does not open.
    virtual IView* createPopupView(const Rect& bounds) = 0;
    virtual void onPopupOpened() = 0;
    virtual void onPopupClosed() = 0;
    virtual int32 onPopupKey(const KeyEvent& event) = 0;
    // How the popup ended: kCloseAccepted or kCloseCanceled.
    virtual void onPopupResult(int32 result) = 0;
    // A wheel turn over the closed selector; true when it was used.
    virtual bool onPopupWheel(const WheelEvent& event) = 0;
    virtual bool hasPopupSelection() = 0;

    // {9B608C73-A913-4599-B56F-EACBB4D2A3ED}
    ZYK_DECLARE_IID(0x9B608C73, 0xA913, 0x4599, 0xB5, 0x6F, 0xEA, 0xCB, 0xB4, 0xD2, 0xA3, 0xED)
};

class PopupSelectorPart : public EmbeddedPart<IPopupSelectorClient>
{
public:
    explicit PopupSelectorPart(IUnknown& outer) : EmbeddedPart<IPopupSelectorClient>(outer) {}
    virtual ~PopupSelectorPart() = default;

    bool isOpen() const { return open; }

    // No view of its own.
    IView* createPopupView(const Rect& bounds) override;
    void onPopupOpened() override { open = true; }
    void onPopupClosed() override { open = false; }
    // Return accepts, Escape cancels; every other key is the popup's.
    int32 onPopupKey(const KeyEvent& event) override;
    void onPopupResult(int32) override {}
    bool onPopupWheel(const WheelEvent&) override { return false; }
    bool hasPopupSelection() override { return false; }

protected:
    void setOpen(bool state) { open = state; }

private:
    bool open = false;
};

} // namespace Zyk
