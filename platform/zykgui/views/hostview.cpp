/*
 * Turns the callbacks of a View into GUIEvents for one user control and carries the control's
 * requests back to the view. Callbacks fill an event and pass it to send, which falls back to
 * handleDefault when no control is set. A press may instead yield a mouse handler, which then
 * receives the moves until onMouseUp takes it out and finishes it. Without a handler, dragTested
 * and dragDetected link onMouseDown, detectDrag and onDragDetected: a control asks about a drag
 * during the press and gets its answer when the press is sent again.
 */
#include "platform/zykgui/views/hostview.h"

#include "platform/zykgui/itemviews/itemviewclasses.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <string>

namespace Zyk
{

HostView::HostView()
{
    setKind("HostView");
}

HostView::~HostView()
{
    // The handler may reach the control: it goes first. Then the control hears that its view
    // goes, so that nothing of it reaches the view again.
    mouseHandler = nullptr;
    // The member is emptied before the event, so a control that calls back during kRemoved finds
    // no user control here, while last keeps it alive until the call returns.
    if (SharedPtr<IUserControl> last = std::move(control))
    {
        GUIViewEvent removed;
        removed.type = GUIViewEvent::kRemoved;
        last->handleEvent(removed);
    }
}

tresult HostView::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IUserControlHost, iid, object)
    return View::queryInterface(iid, object);
}

void HostView::setUserControl(IUserControl* newControl)
{
    // The handler was made by the control set until now, so it goes first, even when the same
    // control is set again.
    mouseHandler = nullptr;
    if (newControl == control.get())
        return;
    control = SharedPtr<IUserControl>(newControl);
    invalidate();
}

bool HostView::send(GUIEvent& event)
{
    // An empty view answers as if a control had handed the event back: true for view events, false
    // for input.
    if (!control)
        return handleDefault(event);
    // The control may drop itself from the view while it handles the event.
    SharedPtr<IUserControl> keep = control;
    return keep->handleEvent(event);
}

bool HostView::handleDefault(GUIEvent& event)
{
    // Drawing and view events are done; input that the control leaves goes to the parent.
    return event.category == GUIEvent::kViewEvent;
}

GUIMouseEvent HostView::mouseEvent(const MouseEvent& event)
{
    GUIMouseEvent result;
    result.type = event.type;
    result.where = event.where;
    result.keys = event.modifiers;
    result.clickCount = event.clickCount;
    result.pair[0] = result.pair[1] = 0;
    return result;
}

bool HostView::onMouseDown(const MouseEvent& event)
{
    dragTested = false;
    GUIMouseEvent down = mouseEvent(event);
    // A disabled view asks for no handler, but its press still reaches the control through send
    // below.
    if (control && isEnabled())
    {
        SharedPtr<IUserControl> keep = control;
        if (auto handler = SharedPtr<IMouseHandler>::adopt(keep->createMouseHandler(down)))
        {
            // Stored before begin, so getMouseHandler already answers with it while begin runs.
            // The local pointer keeps it alive if begin leads to setUserControl, which clears the
            // member.
            mouseHandler = handler;
            handler->begin(down);
            return true;
        }
    }
    // A press the control keeps watching for a drag stays with the view.
    const bool taken = send(down);
    return taken || dragTested;
}

// Answers in two rounds. During the press it notes the question and returns false; once the press
// has become a drag, onDragDetected sends it again and the same question gets true.
bool HostView::detectDrag(const GUIMouseEvent&)
{
    if (dragDetected)
        return true;
    dragTested = true;
    return false;
}

bool HostView::onDragDetected(const MouseEvent& press)
{
    if (!control || !dragTested || !isEnabled())
        return false;
    // The question is closed before the press is sent again, and detectDrag does not reopen it
    // while dragDetected is true.
    dragTested = false;
    dragDetected = true;
    GUIMouseEvent down = mouseEvent(press);
    const bool handled = send(down);
    dragDetected = false;
    return handled;
}

ThemeTables* HostView::getThemeTables() const
{
    // The theme attribute holds an ITheme, which only this library's Theme implements.
    if (UnknownPtr<ITheme> held{theme.getObject()})
        return &static_cast<Theme*>(held.get())->getTables();
    return View::getThemeTables();
}

bool HostView::onMouseMove(const MouseEvent& event)
{
    // Entering and leaving reach the control as they are; moves go to the gesture's handler.
    GUIMouseEvent move = mouseEvent(event);
    // The local copy keeps the handler alive if trigger leads to the member being cleared.
    if (SharedPtr<IMouseHandler> handler = mouseHandler; handler && event.type == MouseEvent::kMouseMove)
    {
        handler->trigger(move, 0);
        return true;
    }
    return send(move);
}

bool HostView::onMouseUp(const MouseEvent& event)
{
    dragTested = false;
    GUIMouseEvent up = mouseEvent(event);
    // Moved out before finish, so for the view the gesture is already over while the handler
    // finishes.
    if (SharedPtr<IMouseHandler> handler = std::move(mouseHandler))
    {
        handler->finish(up, false);
        return true;
    }
    return send(up);
}

bool HostView::onWheel(const WheelEvent& event)
{
    GUIWheelEvent wheel;
    // The type carries the direction: 0 for a delta of zero or more, 1 for a negative one.
    wheel.type = event.delta >= 0 ? 0 : 1;
    wheel.where = event.where;
    wheel.keys = event.modifiers;
    wheel.pair[0] = 0;
    return send(wheel);
}

bool HostView::onKey(const KeyEvent& event)
{
    GUIEvent key;
    key.category = GUIEvent::kKeyEvent;
    key.type = event.type;
    return send(key);
}

void HostView::onFocus(bool gained)
{
    GUIEvent focus;
    focus.category = GUIEvent::kFocusEvent;
    focus.type = gained ? 0 : 1;
    send(focus);
}

bool HostView::onDrag(GUIDragEvent& event)
{
    return send(event);
}

void HostView::draw(Graphics& graphics)
{
    GUIViewEvent update;
    update.type = GUIViewEvent::kDraw;
    update.rect = getLocalRect();
    update.graphics = &graphics;
    send(update);
}

void HostView::setViewSize(const Rect& size, bool update)
{
    const Rect& place = getRect();
    const Point before{getWidth(), getHeight()};
    // size is relative to the view's present corner: with the view at left 10, a size from 0 to
    // 100 places it from 10 to 110. A left or top other than 0 therefore moves the view.
    setRect({place.left + size.left, place.top + size.top, place.left + size.right, place.top + size.bottom});
    // A new size told the control already (sizeChanged); the same size is told here.
    if (before == Point{getWidth(), getHeight()})
        sendSize();
    if (update)
        updateRect(getLocalRect());
}

// Reached from sizeChanged for a new size and from setViewSize for an unchanged one.
void HostView::sendSize()
{
    GUIViewEvent sized;
    sized.type = GUIViewEvent::kSize;
    sized.rect = getLocalRect();
    if (control)
        send(sized);
}

void HostView::scaleChanged(float scale)
{
    GUIViewEvent scaled;
    scaled.type = GUIViewEvent::kScaleChanged;
    scaled.extra[0] = GUIViewEvent::kWindowScale;
    scaled.scale = scale;
    if (control)
        send(scaled);
}

void HostView::updateRect(const Rect& rect)
{
    ++updateCount;
    invalidate(rect);
}

bool HostView::setViewAttribute(int32 id, const Variant& value)
{
    switch (id)
    {
    case kName:
        setName(value.asString().toUtf8());
        return true;
    case kTitle:
        title = value.asString();
        invalidate();
        return true;
    case kTooltip:
        setTooltip(value.asString().toUtf8());
        return true;
    case kStyle:
        styleFlags = value.asInt64();
        return true;
    case kTheme:
        theme = Variant::heldObject(value.getObject());
        return true;
    case kAttachedObject:
        attachedObject = Variant::heldObject(value.getObject());
        return true;
    case kSizeMode:
        sizeMode = value.asInt();
        setAttachment(sizeMode); // the size mode's edge bits are the attachment's
        return true;
    case kMouseState:
        mouseState = value.asInt();
        return true;
    case kTooltipEnabled:
        tooltipEnabled = value.asInt() != 0;
        return true;
    case kCursor:
        // Naming the same cursor again succeeds, but neither counts as a change nor sets the
        // cursor anew.
        if (value.asString().compare(cursorName) != 0)
        {
            cursorName = value.asString();
            ++cursorChanges;
            setCursorName(cursorName.toUtf8());
        }
        return true;
    default:
        return false;
    }
}

// Name and tooltip are kept by View as UTF-8, so they are converted here and in setViewAttribute.
// An unknown id returns false and leaves value as it was.
bool HostView::getViewAttribute(Variant& value, int32 id)
{
    switch (id)
    {
    case kName:
        value = Variant::held(String::fromUTF8(getName().c_str()));
        return true;
    case kTitle:
        value = Variant::held(title);
        return true;
    case kTooltip:
        value = Variant::held(String::fromUTF8(getTooltip().c_str()));
        return true;
    case kStyle:
        value = Variant(styleFlags);
        return true;
    case kTheme:
        value = theme;
        return true;
    case kAttachedObject:
        value = attachedObject;
        return true;
    case kSizeMode:
        value = Variant(sizeMode);
        return true;
    case kMouseState:
        value = Variant(mouseState);
        return true;
    case kTooltipEnabled:
        value.assignBool(tooltipEnabled);
        return true;
    case kCursor:
        value = Variant::held(cursorName);
        return true;
    default:
        return false;
    }
}

SharedPtr<IUnknown> createHostView()
{
    // The cast selects the IView side of the object, which also inherits IUserControlHost; adopt
    // takes over the reference the new object starts with.
    return SharedPtr<IUnknown>::adopt(static_cast<IView*>(new HostView));
}

// Walks the tree from the top, so a control hears kAttached before those in the views below it.
// The child count is read anew at each step, so children appended during the walk are visited too.
// Nothing records who was told: a second call tells the controls again.
void AttachUserControls(View& view)
{
    if (auto* host = dynamic_cast<HostView*>(&view); host && host->getUserControl())
    {
        GUIViewEvent attached;
        attached.type = GUIViewEvent::kAttached;
        host->getUserControl()->handleEvent(attached);
    }
    for (int32 i = 0; i < view.countChildren(); i++)
        AttachUserControls(*view.getChild(i));
}

} // namespace Zyk
