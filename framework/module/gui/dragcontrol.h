// DragControl: a user control that starts a drag (of a preset, a file, a channel) when it is
// clicked. It shows its style's "background" image centred, the image's "mouseover" frame while
// the pointer is over it and its "normal" frame otherwise. While the pointer is over the part of it that can
// be grabbed it shows the theme's grab cursor and, when it has a title, that title as its tooltip, shown at
// once; moving off gives the view back its own tooltip. A press on the grab area that the pointer carries
// past the drag threshold runs a drag session carrying the control's source and item (or what a subclass's
// startDrag puts in); the view shows itself as the drag's image. Which part can be grabbed, and
// which modifier keys a drag needs, are the subclass's choice. Main thread only.
#pragma once

#include "framework/components/gui/usercontrol.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

struct IDragSession;

class DragControl : public UserControl
{
    ZYK_DECLARE_CLASS(DragControl, UserControl)

    static constexpr const char* kGrabCursor = "GrabCursor";
    // The modifier keys keysMatch looks at.
    static constexpr int32 kModifierMask = 0x78;
    // The view's mouse state while the pointer is over it, and otherwise.
    static constexpr int32 kMouseOver = 2;
    static constexpr int32 kMouseNormal = 0;
    // The style's image and its frames.
    static constexpr const char* kBackgroundImage = "background";
    static constexpr const char* kMouseOverFrame = "mouseover";
    static constexpr const char* kNormalFrame = "normal";

    explicit DragControl(const Rect& size = {}, int32 commonStyle = 0, int32 ownStyle = 0,
                         const String* title = nullptr);

    const String& getTitle() const { return title; }
    void setTitle(const String& text) { title = text; }
    const CString& getCursorName() const { return cursorName; }
    void setCursorName(const CString& name) { cursorName = name; }
    int32 getRequiredKeys() const { return requiredKeys; }
    void setRequiredKeys(int32 keys) { requiredKeys = keys; }
    bool isHovering() const { return hovering; }
    // Where the drag comes from and what it carries (counted; null for none).
    void setDragSource(IUnknown* object) { source = SharedPtr<IUnknown>(object); }
    void setDragItem(IUnknown* object) { item = SharedPtr<IUnknown>(object); }

    // Every required key is held in the event.
    bool keysMatch(const GUIMouseEvent& event) const;
    // Follows the pointer on and off the grab area, changing the cursor and the tooltip only
    // when it crosses; answers whether it is over the area.
    bool updateCursor(const GUIMouseEvent& event);

protected:
    virtual bool isOverGrabArea(const GUIMouseEvent& event) = 0;
    // Called with a press on the grab area before it is tested for a drag.
    virtual void onGrabPress(const GUIMouseEvent&) {}
    // Fills the session of a drag about to run: the source, and the item itself (not a copy).
    virtual void startDrag(IDragSession& session);

    // The pointer over the view: the mouse-over state, the cursor and the tooltip follow it.
    bool onMouseEnter(GUIMouseEvent& event) override { return onMouseMove(event); }
    bool onMouseMove(GUIMouseEvent& event) override;
    bool onMouseLeave(GUIMouseEvent& event) override;
    // A press on the grab area that becomes a drag runs the drag; true when handled.
    bool onMouseDown(GUIMouseEvent& event) override;

    // Keeps the view's own tooltip to give back when the pointer leaves the grab area.
    void onAttached(const GUIViewEvent& event) override;
    // What the view draws by default, then the style's "background" image centred in the client
    // rectangle.
    bool draw(GUIViewEvent& event) override;

private:
    String title;
    MutableCString cursorName{kGrabCursor};
    int32 requiredKeys = 0;
    bool hovering = false;
    String savedTooltip;
    SharedPtr<IUnknown> source;
    SharedPtr<IUnknown> item;
};

} // namespace Zyk
