/*
 * Ties a control object to a view of the GUI library and routes the view's events to virtual
 * operations. The UserControl constructor makes the host view, installs itself there and gives up
 * its own creation reference. Events then arrive in handleEvent, which passes view events on to
 * handleViewEvent; forward goes the other way, to the host's default handling. Both directions
 * depend on the uncounted view pointer, which the kRemoved event clears. ViewBox looks up the host
 * interface whenever it needs it and falls back to empty values without one. MouseHandler expects
 * begin, then trigger for the moves, then finish.
 */
#include "framework/components/gui/usercontrol.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "platform/zykgui/views/contexthelp.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

// Not made by name: a control belongs to its host view from its construction on, so a creator
// that releases what the class registry handed it would destroy a control that its view still
// holds.
ZYK_DEFINE_CLASS_ABSTRACT(UserControl, Object)
ZYK_DEFINE_CLASS(UserControl::MouseHandler, Object)

namespace
{

UnknownPtr<IUserControlHost> hostOf(IUnknown* view)
{
    return UnknownPtr<IUserControlHost>(view);
}

} // namespace

//------------------------------------------------------------------------------------------------
// ViewBox

ViewBox::ViewBox(IUnknown* object)
{
    // The answer's reference is dropped at once: the box only points at the view.
    view = UnknownPtr<IView>(object).get();
}

IUserControlHost* ViewBox::host() const
{
    // The host part of a view shares the view's count: no reference is kept.
    return hostOf(view).get();
}

void ViewBox::invalidate()
{
    if (IUserControlHost* h = host())
        h->invalidateRect(h->getViewSize());
}

void ViewBox::updateClient()
{
    if (IUserControlHost* h = host())
        h->updateRect(h->getViewSize());
}

// Moves the view's rectangle to the origin: a view at 10, 20, 110, 70 answers 0, 0, 100, 50.
// Without a host the rectangle is empty.
Rect ViewBox::getClientRect() const
{
    IUserControlHost* h = host();
    if (!h)
        return {};
    const Rect size = h->getViewSize();
    return {0, 0, size.getWidth(), size.getHeight()};
}

String ViewBox::getName() const
{
    Variant value;
    IUserControlHost* h = host();
    return h && h->getViewAttribute(value, IUserControlHost::kName) ? value.asString() : String();
}

String ViewBox::getTooltip() const
{
    Variant value;
    IUserControlHost* h = host();
    return h && h->getViewAttribute(value, IUserControlHost::kTooltip) ? value.asString() : String();
}

int32 ViewBox::getMouseState() const
{
    Variant value;
    IUserControlHost* h = host();
    return h && h->getViewAttribute(value, IUserControlHost::kMouseState) ? value.asInt() : 0;
}

// getMouseState answers 0 when the attribute can't be read, so setting 0 then counts as no change
// and nothing is redrawn.
void ViewBox::setMouseState(int32 state)
{
    IUserControlHost* h = host();
    if (!h || getMouseState() == state)
        return;
    h->setViewAttribute(IUserControlHost::kMouseState, Variant(state));
    updateClient();
}

void ViewBox::setSizeMode(int32 mode)
{
    if (IUserControlHost* h = host())
        h->setViewAttribute(IUserControlHost::kSizeMode, Variant(mode));
}

void ViewBox::setStyle(int32 commonFlags, int32 ownFlags)
{
    // The own flags take the upper 32 bits and the common flags the lower: common 5 and own 2 give
    // 0x0000000200000005. Going through uint32 first stops a negative common value from spreading
    // its sign bit over the own flags.
    if (IUserControlHost* h = host())
        h->setViewAttribute(IUserControlHost::kStyle,
                            Variant(int64((uint64(uint32(ownFlags)) << 32) | uint32(commonFlags))));
}

void ViewBox::setTitle(const String& title)
{
    if (IUserControlHost* h = host())
        h->setViewAttribute(IUserControlHost::kTitle, Variant(title));
}

void ViewBox::setTooltip(const String& text)
{
    if (IUserControlHost* h = host())
        h->setViewAttribute(IUserControlHost::kTooltip, Variant(text));
}

void ViewBox::setTooltipEnabled(bool state)
{
    Variant value;
    value.assignBool(state);
    if (IUserControlHost* h = host())
        h->setViewAttribute(IUserControlHost::kTooltipEnabled, value);
}

IUnknown* ViewBox::getAttachedObject() const
{
    Variant value;
    IUserControlHost* h = host();
    return h && h->getViewAttribute(value, IUserControlHost::kAttachedObject) ? value.getObject() : nullptr;
}

// At each level the view is asked before its controller, so a view that answers hides its
// controller and all parents. The reference that queryInterface hands out passes to the caller,
// who has to release it.
IUnknown* ViewBox::queryViewHierarchy(const UIDBytes& iid, IView* start)
{
    for (IView* current = start; current;)
    {
        void* object = nullptr;
        if (current->queryInterface(iid, &object) == kResultOk && object)
            return static_cast<IUnknown*>(object);
        // Only a host view can name its parent, so the walk ends at the first view without the
        // host interface.
        UnknownPtr<IUserControlHost> host = hostOf(current);
        if (!host)
            return nullptr;
        if (IUnknown* controller = host->getController())
            if (controller->queryInterface(iid, &object) == kResultOk && object)
                return static_cast<IUnknown*>(object);
        current = host->getParentView();
    }
    return nullptr;
}

//------------------------------------------------------------------------------------------------
// UserControl

UserControl::UserControl(const Rect& size, int32 commonStyle, int32 ownStyle, const String* title)
{
    void* object = nullptr;
    // An early return leaves view null and the creation reference untouched, which is how
    // handOverView recognises the failure.
    if (GetPlugInManager().createInstance(kHostViewClassID, IView::iid, &object) != kResultOk || !object)
        return;
    auto hostView = SharedPtr<IView>::adopt(static_cast<IView*>(object));
    UnknownPtr<IUserControlHost> host = hostOf(hostView.get());
    if (!host)
        return;
    // Set before setUserControl, so that an event sent from inside that call would already find
    // the view.
    view = hostView.get();
    host->setUserControl(this);
    // The view holds the control now; the creator holds the view.
    hostView.detach();
    // Drops the creation reference. It must follow setUserControl: without the host's reference
    // the count would reach zero and destroy the control inside its own constructor.
    release();

    // The control draws in the module's look.
    if (ITheme* theme = RuntimeEnvironment::instance().getTheme())
        host->setViewAttribute(IUserControlHost::kTheme, Variant::borrowedObject(theme));

    // An event that the calls below bring back runs UserControl's own operations, not overrides,
    // because the derived part isn't constructed yet.
    const int32 width = size.getWidth();
    const int32 height = size.getHeight();
    if (width > 0 && height > 0)
        host->setViewSize(size, true);
    else if (width > 0 || height > 0)
    {
        // The missing side keeps what the host view has: a size of 200 by 0 on a view of 50 by 30
        // gives 200 by 30, with left and top unchanged.
        Rect current = host->getViewSize();
        if (width > 0)
            current.right = current.left + width;
        else
            current.bottom = current.top + height;
        host->setViewSize(current, true);
    }
    if (commonStyle != 0 || ownStyle != 0)
        ViewBox(view).setStyle(commonStyle, ownStyle);
    if (title && !title->isEmpty())
        ViewBox(view).setTitle(*title);
}

UserControl::UserControl(const UserControl& other) : Object(other) {}

tresult UserControl::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IUserControl, iid, object)
    return Object::queryInterface(iid, object);
}

IView* UserControl::handOverView(UserControl* control)
{
    IView* view = control->getView();
    // Only the failure path releases. On success the constructor has already given up the creation
    // reference, and another release would take the one the host holds.
    if (!view)
        control->release();
    return view;
}

Rect UserControl::getClientRect() const
{
    return ViewBox(view).getClientRect();
}

float UserControl::getContentScale() const
{
    View* host = View::fromIView(view);
    Window* window = host ? host->getWindow() : nullptr;
    return window ? window->getContentScale() : 1.f;
}

IMouseHandler* UserControl::createMouseHandler(const GUIMouseEvent&)
{
    return nullptr;
}

// The local pointer keeps the host referenced until handleDefault returns. Once kRemoved has
// cleared view, the answer is false.
bool UserControl::forward(GUIEvent& event)
{
    UnknownPtr<IUserControlHost> host = hostOf(view);
    return host ? host->handleDefault(event) : false;
}

// Only the extent arrives here, so the event is rebuilt with its rectangle at the origin. An
// override that doesn't call this one keeps the host's default size handling from running.
void UserControl::onSize(Point size)
{
    GUIViewEvent sized;
    sized.type = GUIViewEvent::kSize;
    sized.rect = {0, 0, size.x, size.y};
    forward(sized);
}

bool UserControl::handleViewEvent(GUIViewEvent& event)
{
    switch (event.type)
    {
    case GUIViewEvent::kDraw:
        // The result of draw is dropped: the event counts as handled even when forward answers
        // false.
        draw(event);
        return true;
    case GUIViewEvent::kRemoved:
        // The host goes: the control must not reach it any more.
        view = nullptr;
        // An override runs with getView already null and can't reach the host through forward, so
        // it should touch only the control's own state.
        onRemoved();
        return false;
    case GUIViewEvent::kActivate:
    case GUIViewEvent::kDeactivate:
        onActivate(event.type == GUIViewEvent::kActivate);
        return true;
    case GUIViewEvent::kAttached:
        onAttached(event);
        return true;
    case GUIViewEvent::kDetached:
        onDetached(event);
        return true;
    case GUIViewEvent::kSize:
        onSize({event.rect.getWidth(), event.rect.getHeight()});
        return true;
    case GUIViewEvent::kStyleChanged:
        onStyleChanged(event);
        return true;
    case GUIViewEvent::kPropertyChanged:
        onPropertyChanged(event.extra[0], event);
        return true;
    case GUIViewEvent::kScaleChanged:
        // The meaning of extra[0] depends on the event type: here it is the kind of scale, above
        // it is the first argument of onPropertyChanged.
        onScaleChanged(event.extra[0], event.scale);
        return true;
    default:
        return false;
    }
}

// The answer tells the host whether the event was handled; unknown categories and types answer
// false.
bool UserControl::handleEvent(GUIEvent& event)
{
    switch (event.category)
    {
    case GUIEvent::kFocusEvent:
        if (event.type == 0)
            return onFocusGained(event);
        return event.type == 1 ? onFocusLost(event) : false;
    case GUIEvent::kMouseEvent:
    {
        // The cast is unchecked: the category alone vouches for the event's real class, so a
        // sender must set both to match.
        auto& mouse = static_cast<GUIMouseEvent&>(event);
        switch (event.type)
        {
        case GUIMouseEvent::kMouseDown:
            return onMouseDown(mouse);
        case GUIMouseEvent::kMouseUp:
            return onMouseUp(mouse);
        case GUIMouseEvent::kMouseEnter:
            return onMouseEnter(mouse);
        case GUIMouseEvent::kMouseMove:
            return onMouseMove(mouse);
        case GUIMouseEvent::kMouseLeave:
            return onMouseLeave(mouse);
        default:
            return false;
        }
    }
    case GUIEvent::kWheelEvent:
        // Wheel events have a category of their own but must also be GUIMouseEvent objects.
        return onMouseWheel(static_cast<GUIMouseEvent&>(event));
    case GUIEvent::kKeyEvent:
        return onKeyEvent(event);
    case GUIEvent::kContextMenuEvent:
        return onContextMenu(event);
    case GUIEvent::kDragEvent:
        switch (event.type)
        {
        case 0:
            return onDragEnter(event);
        case 1:
            return onDragOver(event);
        case 2:
            return onDragLeave(event);
        case 3:
            return onDrop(event);
        default:
            return false;
        }
    case GUIEvent::kDisplayEvent:
        return onDisplayChanged(event);
    case GUIEvent::kColorSchemeEvent:
        return onColorSchemeChanged(event);
    case GUIEvent::kViewEvent:
        return handleViewEvent(static_cast<GUIViewEvent&>(event));
    case GUIEvent::kTooltipEvent:
        onTooltipEvent(event);
        return true;
    case GUIEvent::kGestureEvent:
        onGestureEvent(event);
        return true;
    default:
        return false;
    }
}

//------------------------------------------------------------------------------------------------
// UserControl::MouseHandler

UserControl::MouseHandler::MouseHandler(UserControl* control, int32 flags) : flags(flags), control(control) {}

tresult UserControl::MouseHandler::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IMouseHandler, iid, object)
    return Object::queryInterface(iid, object);
}

void UserControl::MouseHandler::begin(const GUIMouseEvent& event)
{
    // All three start equal, so a distance measured in onBegin is zero and the first move is
    // measured from the press.
    firstEvent = previousEvent = currentEvent = event;
    // Runs before the help lookup, so fillHelpInfo can use what onBegin has set up.
    onBegin();
    IContextHelp& help = GetContextHelp();
    if (!help.isHelpActive())
        return;
    auto info = SharedPtr<Attributes>::adopt(new Attributes);
    if (fillHelpInfo(*info))
        help.showHelp(static_cast<IObject*>(info.get()));
}

int32 UserControl::MouseHandler::trigger(const GUIMouseEvent& event, int32 argument)
{
    currentEvent = event;
    const bool result = onMove(argument);
    // Updated only after onMove, which therefore sees the last step and this one: with x at 10, 14
    // and 19, the second trigger finds previous 14 and current 19, a step of 5. Copying
    // currentEvent rather than the argument carries over changes onMove made to it.
    previousEvent = currentEvent;
    return result ? 1 : 0;
}

int32 UserControl::MouseHandler::finish(const GUIMouseEvent& event, bool canceled)
{
    // A canceled gesture keeps the last event it followed as the current one. Otherwise onRelease
    // sees the release as current and the last move as previous.
    if (!canceled)
        currentEvent = event;
    onRelease(canceled);
    return 1;
}

} // namespace Zyk
