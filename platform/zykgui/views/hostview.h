// The host view: the view of the GUI's tree that a user control (iusercontrol.h) lives in. It
// holds the only counted reference on its control and hands it every event as a GUIEvent (mouse
// events with the view's own types and key bits, untranslated): it draws through the control,
// sends presses to the mouse handler the control makes (kept until the button is released) or
// else to the control, and answers the view attributes that
// framework code reads and sets. What the control gives back (handleDefault) ends here: the
// view draws nothing of its own, and input goes on to the parent view.
//
// Made through the plug-in manager as kHostViewClassID. Main thread only.
#pragma once

#include "platform/zykgui/views/idraghandler.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

class ZYKGUI_API HostView final : public View, public IUserControlHost
{
public:
    HostView();
    ~HostView() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(View)

    // The controller of the view (not counted): the object behind the form the view is in.
    void setController(IUnknown* controller) { controllerObject = controller; }
    IMouseHandler* getMouseHandler() const { return mouseHandler.get(); }
    // How often the view was redrawn at once (updateRect).
    int32 getUpdateCount() const { return updateCount; }
    const String& getTitle() const { return title; }
    int64 getStyleFlags() const { return styleFlags; }
    // The theme cursor named for the view (empty: the default), and how often it changed.
    const String& getCursorName() const { return cursorName; }
    int32 getCursorChangeCount() const { return cursorChanges; }

    bool onMouseDown(const MouseEvent& event) override;
    bool onMouseMove(const MouseEvent& event) override;
    bool onMouseUp(const MouseEvent& event) override;
    bool onWheel(const WheelEvent& event) override;
    bool onKey(const KeyEvent& event) override;
    void onFocus(bool gained) override;
    // A drag step over the view, from the drag session that passes it.
    bool onDrag(GUIDragEvent& event);
    // The press the control asked the drag test about became a drag: the control hears it again.
    bool onDragDetected(const MouseEvent& press) override;
    // The tables of the theme the framework gave the view, else its style's.
    ThemeTables* getThemeTables() const override;

    // IUserControlHost
    void setUserControl(IUserControl* control) override;
    IUserControl* getUserControl() override { return control.get(); }
    bool handleDefault(GUIEvent& event) override;
    IUnknown* getController() override { return controllerObject; }
    bool setViewAttribute(int32 id, const Variant& value) override;
    bool getViewAttribute(Variant& value, int32 id) override;
    Rect getViewSize() override { return getLocalRect(); }
    void setViewSize(const Rect& size, bool update) override;
    void invalidateRect(const Rect& rect) override { invalidate(rect); }
    void updateRect(const Rect& rect) override;
    IView* getParentView() override { return getParent(); }
    bool detectDrag(const GUIMouseEvent& press) override;

protected:
    void draw(Graphics& graphics) override;
    // A new size (set by the framework, or by the parent through the attachment) is told to
    // the control as a size event.
    void sizeChanged() override { sendSize(); }
    // The window's content scale is told to the control, which draws its bitmaps anew.
    void scaleChanged(float scale) override;

private:
    SharedPtr<IUserControl> control;
    SharedPtr<IMouseHandler> mouseHandler;
    IUnknown* controllerObject = nullptr;
    String title;
    int64 styleFlags = 0;
    Variant theme;
    Variant attachedObject;
    int32 sizeMode = 0;
    int32 mouseState = 0;
    bool tooltipEnabled = true;
    int32 updateCount = 0;
    String cursorName;
    int32 cursorChanges = 0;
    bool dragTested = false;   // the control asked the drag test about the press it handles
    bool dragDetected = false; // the control hears the press again: the test answers true

    bool send(GUIEvent& event);
    void sendSize();
    static GUIMouseEvent mouseEvent(const MouseEvent& event);
};

// Tells every user control hosted in the tree below view (view included) that it is attached:
// a control builds its drawing and starts following its model only then, and a view tree does
// not tell it when it joins a window. Whoever places a tree holding user controls calls it once.
ZYKGUI_API void AttachUserControls(View& view);

} // namespace Zyk
