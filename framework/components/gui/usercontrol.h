// User controls: views whose drawing and input the program writes itself (meters, spectra,
// parameter displays, drag sources). A UserControl lives in a host view of the GUI library
// (iusercontrol.h): the host holds the only counted reference on it, so the control lives as
// long as its view, and hands it every GUI event; handleEvent dispatches the event by category
// and type to the virtual operations below, whose defaults either answer or give the event
// back to the host ("forward"). Mouse gestures are followed by mouse handlers that
// createMouseHandler makes on a press. ViewBox reads and sets the attributes of any view.
// Main thread only.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zykgui/views/iusercontrol.h"

namespace Zyk
{

class Attributes;
class String;

// A plain view pointer (not counted) with the view attributes framework code uses.
class ViewBox
{
public:
    // Asks the object for its view; the box keeps no reference.
    explicit ViewBox(IUnknown* object);

    IView* getView() const { return view; }
    explicit operator bool() const { return view != nullptr; }

    void invalidate();
    // Redraws the whole view at once.
    void updateClient();
    Rect getClientRect() const;
    String getName() const;
    String getTooltip() const;
    int32 getMouseState() const;
    // Updates the view only when the state changes.
    void setMouseState(int32 state);
    void setSizeMode(int32 mode);
    void setStyle(int32 commonFlags, int32 ownFlags);
    void setTitle(const String& title);
    void setTooltip(const String& text);
    void setTooltipEnabled(bool state);
    IUnknown* getAttachedObject() const;
    // From the view up through its parents: the first view, or controller of a host view,
    // that answers iid; a new reference, or null.
    static IUnknown* queryViewHierarchy(const UIDBytes& iid, IView* view);

private:
    IView* view = nullptr;

    IUserControlHost* host() const;
};

class UserControl : public Object, public IUserControl
{
    ZYK_DECLARE_CLASS(UserControl, Object)

    // Makes the host view and hands itself to it: from then on the view holds the control, and
    // the creator owns the view's creation reference (adopt getView, or hand it to a parent
    // and release it). When no host view can be made the creator keeps the control's creation
    // reference instead and getView answers null. A size with only a width (or only a height)
    // sets just that side.
    explicit UserControl(const Rect& size = {}, int32 commonStyle = 0, int32 ownStyle = 0,
                         const String* title = nullptr);
    // The copy has no view.
    UserControl(const UserControl& other);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    IView* getView() const { return view; }
    // Hands a new control's host view to the caller with its creation reference, as a view
    // factory answers; when no host view could be made the control is released and the answer
    // is null.
    static IView* handOverView(UserControl* control);
    Rect getClientRect() const;
    // The content scale of the window the view is in (2 on a double-density monitor); 1 without
    // a window. Bitmaps drawn ahead are made at it so they stay sharp.
    float getContentScale() const;

    // IUserControl
    bool handleEvent(GUIEvent& event) override;
    IMouseHandler* createMouseHandler(const GUIMouseEvent& event) override;

    class MouseHandler;

protected:
    // The host's own handling of the event.
    bool forward(GUIEvent& event);

    // View events (category 11).
    virtual void onRemoved() {}
    virtual void onAttached(const GUIViewEvent&) {}
    virtual void onDetached(const GUIViewEvent&) {}
    virtual void onActivate(bool) {}
    virtual void onSize(Point size);
    // The content scale changed (kind GUIViewEvent::kWindowScale: the window's): bitmaps drawn
    // ahead at the old scale are to be made again.
    virtual void onScaleChanged(int32 kind, float scale)
    {
        (void)kind;
        (void)scale;
    }
    virtual void onStyleChanged(const GUIViewEvent&) {}
    virtual void onPropertyChanged(int32, const GUIViewEvent&) {}
    virtual void onTooltipEvent(GUIEvent&) {}
    virtual void onGestureEvent(GUIEvent&) {}
    virtual bool draw(GUIViewEvent& event) { return forward(event); }
    // Mouse events (category 2, types 0 to 4) and the wheel.
    virtual bool onMouseDown(GUIMouseEvent& event) { return forward(event); }
    virtual bool onMouseUp(GUIMouseEvent&) { return false; }
    virtual bool onMouseEnter(GUIMouseEvent&) { return false; }
    virtual bool onMouseMove(GUIMouseEvent&) { return true; }
    virtual bool onMouseLeave(GUIMouseEvent&) { return true; }
    virtual bool onMouseWheel(GUIMouseEvent& event) { return forward(event); }
    virtual bool onDisplayChanged(GUIEvent&) { return false; }
    virtual bool onColorSchemeChanged(GUIEvent&) { return false; }
    virtual bool onKeyEvent(GUIEvent& event) { return forward(event); }
    virtual bool onContextMenu(GUIEvent&) { return true; }
    virtual bool onFocusGained(GUIEvent&) { return false; }
    virtual bool onFocusLost(GUIEvent&) { return false; }
    virtual bool onDragEnter(GUIEvent&) { return false; }
    virtual bool onDragOver(GUIEvent&) { return true; }
    virtual bool onDragLeave(GUIEvent&) { return true; }
    virtual bool onDrop(GUIEvent&) { return false; }

private:
    IView* view = nullptr; // the host; not counted (the host counts the control)

    bool handleViewEvent(GUIViewEvent& event);
};

// Follows one gesture: the first, previous and current event of it. With help active, begin
// hands context help what fillHelpInfo describes.
class UserControl::MouseHandler : public Object, public IMouseHandler
{
    ZYK_DECLARE_CLASS(MouseHandler, Object)

    explicit MouseHandler(UserControl* control = nullptr, int32 flags = 0);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new MouseHandler(*this); }

    const GUIMouseEvent& getFirstEvent() const { return firstEvent; }
    const GUIMouseEvent& getPreviousEvent() const { return previousEvent; }
    const GUIMouseEvent& getCurrentEvent() const { return currentEvent; }
    UserControl* getControl() const { return control; }

    // IMouseHandler
    int32 getFlags() override { return flags; }
    void begin(const GUIMouseEvent& event) override;
    int32 trigger(const GUIMouseEvent& event, int32 argument) override;
    int32 finish(const GUIMouseEvent& event, bool canceled) override;

protected:
    virtual void onBegin() {}
    virtual bool onMove(int32) { return true; }
    virtual void onRelease(bool) {}
    // Describes the gesture for the help page; false when there is nothing to show.
    virtual bool fillHelpInfo(Attributes&) { return false; }

    int32 flags = 0;
    GUIMouseEvent firstEvent;
    GUIMouseEvent previousEvent;
    GUIMouseEvent currentEvent;
    UserControl* control = nullptr; // not counted
};

} // namespace Zyk
