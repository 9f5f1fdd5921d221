/*
 * Holds a tree of views on one surface, collects what must be repainted, paints it and carries
 * input to the views. invalidate gathers dirty rectangles and notifies the back end through
 * onInvalidated; paint later takes the whole list. Pointer events start at the view under the
 * pointer and climb its parents until one accepts. An accepted press captures the following moves
 * and the release, unless a drag session takes over. Keys go to the focus view first and then to
 * the command table. The pointers to the focused, capturing, hovered and cursor-naming views must
 * be dropped through viewRemoved before a view leaves the tree.
 */
#include "platform/zykgui/windows/window.h"

#include "platform/base/sharedptr.h"
#include "platform/base/zykassert.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/cairoaccess.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/viewimage.h"
#include "platform/zykgui/windows/gui.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

namespace Zyk
{

namespace
{

// More rectangles than this are merged into their bounds: repainting a little more beats
// walking the tree for each of many small rectangles.
constexpr size_t kMaxDirtyRects = 16;

// Not counted: the window clears it as it goes.
Window* mainWindow = nullptr;

// A view counts as inside itself. A null view is inside nothing, so callers may pass an unset
// focus, capture or hover.
bool isInside(const View* view, const View* ancestor)
{
    for (const View* up = view; up; up = up->getParent())
        if (up == ancestor)
            return true;
    return false;
}

} // namespace

// Width and height are at least 1, so the surface is never empty. A scale that is zero, negative
// or not a number becomes 1.
Window::Window(int32 width, int32 height, float contentScale)
    : width(std::max(width, 1)), height(std::max(height, 1)),
      contentScale(contentScale > 0 ? contentScale : 1.f)
{
}

Window::~Window()
{
    if (mainWindow == this)
        mainWindow = nullptr;
    // The content may outlive the window when someone else holds a reference, so its link back is
    // cut here.
    if (content)
        content->setWindow(nullptr);
}

void Window::setContent(View* view)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    if (content)
    {
        // Runs while the old tree is still attached, so that focus, capture and hover are let go
        // before the content loses its window.
        viewRemoved(content.get());
        content->setWindow(nullptr);
    }
    content = SharedPtr<View>(view);
    if (content)
    {
        content->setWindow(this);
        // The content keeps its own size at the window's origin; only a later change of the
        // window's size fits it to the window.
        content->setRect({0, 0, content->getWidth(), content->getHeight()});
    }
    invalidateAll();
}

void Window::setSize(int32 newWidth, int32 newHeight)
{
    resizedTo(newWidth, newHeight);
}

void Window::resizedTo(int32 newWidth, int32 newHeight)
{
    const Point size = getSizeLimits().clamp({std::max(newWidth, 1), std::max(newHeight, 1)});
    if (size.x == width && size.y == height)
        return;
    // The limits come from the content and may allow 0, so the lower bound is applied again after
    // the clamp.
    width = std::max(size.x, 1);
    height = std::max(size.y, 1);
    // The old rectangles belong to the old size. The surface is renewed before the content is laid
    // out, and everything is repainted at the end.
    dirty.clear();
    onSurfaceChanged();
    if (content)
        content->setRect({0, 0, width, height});
    invalidateAll();
}

SizeLimits Window::getSizeLimits() const
{
    if (content && content->hasSizeLimits())
        return content->getSizeLimits();
    // Minimum and maximum are the same here: content without limits of its own fixes the window at
    // its current size, and resizedTo then finds nothing to change.
    return {{width, height}, {width, height}};
}

void Window::setPosition(Point where)
{
    position = where;
}

void Window::closedByUser()
{
    if (closeListener)
        closeListener->windowClosedByUser(*this);
}

void Window::setTitle(std::string text)
{
    if (text == title)
        return;
    title = std::move(text);
    onTitleChanged();
}

// Shifts the window by the least that brings it into the work area of the monitor under its
// centre. With a work area from 0 to 1920 and a width of 400, x 1800 becomes 1520; with a width of
// 2000 the right edge would ask for -80, and the left edge raises it to 0.
void Window::moveIntoView()
{
    IDesktop& desktop = GetDesktop();
    const Rect frame = getFrame();
    int32 monitor = desktop.findMonitor({(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
    Rect workArea;
    // A window whose centre lies on no monitor is brought back to the first one.
    if (monitor < 0)
        monitor = 0;
    if (!desktop.getMonitorSize(workArea, monitor, IDesktop::kWorkArea))
        return;
    // The top left corner wins where the window is larger than the work area: the title and
    // the menu bar stay reachable.
    Point where = position;
    where.x = std::max(std::min(where.x, workArea.right - width), workArea.left);
    where.y = std::max(std::min(where.y, workArea.bottom - height), workArea.top);
    if (!(where == position))
        setPosition(where);
}

void Window::placeCentred()
{
    IDesktop& desktop = GetDesktop();
    int32 monitor = -1;
    Point decoration = getDecorationSize();
    // Without another main window to go by, the monitor stays -1 and the first monitor is taken
    // below.
    if (mainWindow && mainWindow != this)
    {
        const Rect home = mainWindow->getFrame();
        monitor = desktop.findMonitor({(home.left + home.right) / 2, (home.top + home.bottom) / 2});
        // A window not yet shown has no decoration of its own to measure; the main window's is
        // what the window manager will put around it too.
        const Point around = mainWindow->getDecorationSize();
        decoration = {std::max(decoration.x, around.x), std::max(decoration.y, around.y)};
    }
    Rect workArea;
    if (!desktop.getMonitorSize(workArea, std::max(monitor, 0), IDesktop::kWorkArea))
        return;
    const int32 roomX = workArea.getWidth() - decoration.x;
    const int32 roomY = workArea.getHeight() - decoration.y;
    // Shrinks before centring, because the place is worked out from the final size. With a room of
    // 1910x1050, a window of 800x600 lands 555 right of and 225 below the work area's corner. If
    // the size limits keep it larger than the room, the offset stops at 0.
    if (width > roomX || height > roomY)
        setSize(std::min(width, roomX), std::min(height, roomY));
    // The top left corner of the decoration is the window's place on the desktop.
    const Point where{workArea.left + std::max((roomX - width) / 2, 0),
                      workArea.top + std::max((roomY - height) / 2, 0)};
    if (!(where == position))
        setPosition(where);
}

void Window::setMainWindow(Window* window)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    mainWindow = window;
}

Window* Window::getMainWindow()
{
    return mainWindow;
}

void Window::setContentScale(float scale)
{
    // Written as a negation so that a scale that is not a number is refused too.
    if (!(scale > 0) || scale == contentScale)
        return;
    contentScale = scale;
    dirty.clear();
    // The new scale is already set, because the back end reads it when it makes the new surface.
    // The size in logical pixels stays the same.
    onSurfaceChanged();
    if (content)
        content->contentScaleChanged(scale);
    invalidateAll();
}

void Window::invalidate(const Rect& rect)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    const Rect clipped = rectIntersect(rect, {0, 0, width, height});
    if (rectIsEmpty(clipped))
        return;
    // An area that is already waiting needs neither a faster tick nor another call to the back
    // end.
    if (!addDirty(clipped))
        return;
    // Something is to be drawn: the GUI ticks at its full rate again.
    GUI::instance().noteActivity();
    onInvalidated(clipped);
}

// Answers whether the list changed. The rectangle must already be clipped to the window and not
// empty.
bool Window::addDirty(const Rect& clipped)
{
    for (Rect& held : dirty)
    {
        if (rectIntersect(held, clipped) == clipped)
            return false; // already covered
        // The new rectangle takes the place of the smaller one. Later entries that it covers as
        // well stay in the list, so entries may overlap.
        if (rectIntersect(held, clipped) == held)
        {
            held = clipped;
            return true;
        }
    }
    dirty.push_back(clipped);
    // The 17th rectangle collapses the list to a single one that bounds them all.
    if (dirty.size() > kMaxDirtyRects)
    {
        Rect all;
        for (const Rect& r : dirty)
            all = rectUnion(all, r);
        dirty.assign(1, all);
    }
    return true;
}

namespace
{

// Input may come without a button, as a headless click does by default; it then counts as the left
// one. Modifiers that already name a button pass unchanged.
int32 withButton(int32 modifiers)
{
    return (modifiers & (kLButton | kRButton)) ? modifiers : modifiers | kLButton;
}

// The keys a drag's handlers read (a move becomes a copy while one is held): the buttons left out.
int32 heldKeys(int32 modifiers)
{
    return modifiers & ~(kLButton | kRButton);
}

bool isWhole(double v)
{
    return v == std::floor(v);
}

// True when every rectangle's corners fall on device pixels: then a clip to their union covers
// exactly the pixels the rectangles cover one by one, and painting the union once gives what
// painting each in turn would.
bool onDevicePixels(cairo_t* context, const std::vector<Rect>& rects)
{
    // The surface's own scale (a content scale) and offset come after the context's transform.
    cairo_surface_t* target = cairo_get_target(context);
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    for (const Rect& rect : rects)
    {
        double corners[2][2] = {{double(rect.left), double(rect.top)},
                                {double(rect.right), double(rect.bottom)}};
        for (auto& corner : corners)
        {
            cairo_user_to_device(context, &corner[0], &corner[1]);
            // At a scale of 1.5 an edge at 4 falls on pixel 6 and passes, while one at 3 falls on
            // 4.5 and sends paint to its pass per rectangle.
            if (!isWhole(corner[0] * scaleX + offsetX) || !isWhole(corner[1] * scaleY + offsetY))
                return false;
        }
    }
    return true;
}

} // namespace

void Window::paint(Graphics& graphics)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    // The list is taken before drawing, so an invalidate made by a view while it paints goes into
    // a fresh list for the next paint and does not disturb the one being walked.
    lastPainted = std::move(dirty);
    // A moved-from vector has no specified contents, so it is emptied explicitly.
    dirty.clear();
    cairo_t* context = CairoAccess::getContext(graphics);
    if (lastPainted.size() > 1 && onDevicePixels(context, lastPainted))
    {
        // One pass over the union instead of one per rectangle: a repaint of many small changes
        // (level meters) would otherwise draw the whole tree again for each of them. The pass
        // leaves out the views between the rectangles, which the clip would hide anyway.
        Rect bounds;
        for (const Rect& rect : lastPainted)
            bounds = rectUnion(bounds, rect);
        graphics.save();
        cairo_new_path(context);
        // Entries may overlap. The winding rule keeps the overlap inside the clip, where the
        // even-odd rule would cut it out.
        cairo_set_fill_rule(context, CAIRO_FILL_RULE_WINDING);
        for (const Rect& rect : lastPainted)
            graphics.addRect(rect);
        cairo_clip(context);
        graphics.clear(bounds);
        graphics.fillRect(bounds, SolidBrush{background});
        if (content && content->isVisible())
            content->drawTree(graphics, bounds, lastPainted);
        graphics.restore();
        return;
    }
    // For a single rectangle, or for edges between device pixels: each rectangle gets its own
    // clip, background and walk of the tree.
    for (const Rect& rect : lastPainted)
    {
        graphics.save();
        graphics.clipRect(rect);
        graphics.clear(rect);
        graphics.fillRect(rect, SolidBrush{background});
        if (content && content->isVisible())
            content->drawTree(graphics, rect);
        graphics.restore();
    }
}

void Window::dispatchMouseDown(Point where, int32 modifiers, int32 clickCount)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    GUI::instance().noteActivity();
    modifiers = withButton(modifiers);
    View* target = content ? content->findViewAt(where) : nullptr;
    // Focus moves to the nearest view that takes it (or nowhere).
    View* focusTarget = target;
    while (focusTarget && !(focusTarget->wantsFocus() && focusTarget->isEnabled()))
        focusTarget = focusTarget->getParent();
    // Focus moves before the press is delivered, so the old focus view has already been told when
    // the new one handles it. A press where no view takes focus clears it.
    setFocusView(focusTarget);
    for (View* view = target; view; view = view->getParent())
    {
        // A disabled view does not block the press; its parents are still asked.
        if (!view->isEnabled())
            continue;
        MouseEvent event{MouseEvent::kMouseDown, view->windowToLocal(where), modifiers, clickCount};
        if (view->onMouseDown(event))
        {
            // Only a view that accepted the press captures the pointer. The press point stays in
            // window coordinates for the drag threshold.
            capture = view;
            pressPoint = where;
            pressModifiers = modifiers;
            dragPossible = true;
            return;
        }
    }
}

bool Window::detectDrag(Point where, int32 modifiers)
{
    SharedPtr<View> source(capture);
    // Must exist before the view is called: the session that the view starts in onDragDetected is
    // collected from it.
    DragGesture gesture;
    // The view is told where the press was, not where the pointer has moved since, so it drags
    // what was grabbed.
    const MouseEvent press{MouseEvent::kMouseDown, source->windowToLocal(pressPoint), pressModifiers, 1};
    source->onDragDetected(press);
    SharedPtr<DragSession> session = gesture.takeSession();
    if (!session)
        return false;
    // The drag takes the pointer over from the press.
    capture = nullptr;
    session->setKeyState(heldKeys(modifiers));
    // A session without a picture shows the source view itself, held at the point of the press.
    if (!session->getDragImage())
        session->setDragImage(makeShared<ViewImage>(source.get(), source->getLocalRect()).get(),
                              source->getLocalRect(), press.where);
    beginDrag(*session, *source, where);
    return true;
}

void Window::beginDrag(DragSession& session, View& source, Point where)
{
    drag = SharedPtr<DragSession>(&session);
    session.showImage(&source, where);
    session.follow(*this, where);
}

void Window::dispatchMouseMove(Point where, int32 modifiers)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    GUI::instance().noteActivity();
    // The local reference keeps the session alive even if a handler ends the drag during the call.
    if (SharedPtr<DragSession> walked = drag)
    {
        walked->setKeyState(heldKeys(modifiers));
        walked->follow(*this, where);
        return;
    }
    // The distance must exceed the threshold on one axis: with a threshold of 4, a move by 4 is
    // still a click and one by 5 asks for a drag.
    if (capture && dragPossible &&
        (std::abs(where.x - pressPoint.x) > getDragThreshold() ||
         std::abs(where.y - pressPoint.y) > getDragThreshold()))
    {
        // Cleared first, so the view is asked once per press; if it starts no drag, the moves go
        // on to it as captured moves.
        dragPossible = false;
        if (detectDrag(where, modifiers))
            return;
    }
    // The capturing view gets the moves wherever the pointer is, and hover and cursor stay as they
    // were until the release.
    if (capture)
    {
        capture->onMouseMove({MouseEvent::kMouseMove, capture->windowToLocal(where), withButton(modifiers)});
        return;
    }
    View* target = content ? content->findViewAt(where) : nullptr;
    if (target != hover)
    {
        // The old view hears the leave before the new one hears the enter.
        if (hover)
            hover->onMouseMove({MouseEvent::kMouseLeave, hover->windowToLocal(where), modifiers});
        hover = target;
        if (hover)
            hover->onMouseMove({MouseEvent::kMouseEnter, hover->windowToLocal(where), modifiers});
        updateCursor();
    }
    for (View* view = target; view; view = view->getParent())
        if (view->isEnabled() &&
            view->onMouseMove({MouseEvent::kMouseMove, view->windowToLocal(where), modifiers}))
            return;
}

void Window::dispatchMouseUp(Point where, int32 modifiers)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    GUI::instance().noteActivity();
    dragPossible = false;
    // Moving the session out empties the member first, so handlers that run during finish find no
    // drag in progress.
    if (SharedPtr<DragSession> walked = std::move(drag))
    {
        walked->setKeyState(heldKeys(modifiers));
        walked->finish(*this, where);
        return;
    }
    View* target = capture;
    // Let go before the handler runs, so input dispatched from within it is no longer sent to this
    // view. A release without an accepted press goes nowhere.
    capture = nullptr;
    if (target)
        target->onMouseUp({MouseEvent::kMouseUp, target->windowToLocal(where), withButton(modifiers)});
}

void Window::dispatchWheel(Point where, float delta, int32 modifiers)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    GUI::instance().noteActivity();
    // The wheel follows the pointer, regardless of capture and focus.
    View* target = content ? content->findViewAt(where) : nullptr;
    for (View* view = target; view; view = view->getParent())
        if (view->isEnabled() && view->onWheel({view->windowToLocal(where), delta, modifiers}))
            return;
}

bool Window::dispatchKey(const KeyEvent& event, const char* keyText)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    GUI::instance().noteActivity();
    for (View* view = focus; view; view = view->getParent())
        if (view->isEnabled() && view->onKey(event))
            return true;
    // Views see releases too, but only a key press may run a command.
    if (event.type != KeyEvent::kKeyDown)
        return false;
    // Text supplied by the caller wins over the text built from the event; an empty one means no
    // command.
    const std::string text = keyText ? std::string(keyText) : keyTextOf(event);
    if (text.empty())
        return false;
    char category[ICommandTable::kMaxCommandTextBytes + 1] = {};
    char name[ICommandTable::kMaxCommandTextBytes + 1] = {};
    if (GetCommandTable().findCommandForKey(text.c_str(), category, sizeof(category), name, sizeof(name)) !=
        kResultOk)
        return false;
    // A command may close this window.
    SharedPtr<Window> self(this);
    return GetCommandTable().interpretCommand(CommandMsg{CString(category), CString(name)},
                                              ICommandTable::kExecute);
}

std::string Window::keyTextOf(const KeyEvent& event)
{
    static constexpr const char* kKeyNames[] = {"",     "Return", "Escape", "Backspace", "Tab", "Up",
                                                "Down", "Left",   "Right",  "Home",      "End", "Delete"};
    std::string name;
    bool named = false;
    // The table is indexed by the key code, so its order must match the key constants of KeyEvent.
    if (event.key > KeyEvent::kKeyNone && event.key < int32(std::size(kKeyNames)))
    {
        name = kKeyNames[event.key];
        named = true;
    }
    else if (event.character == ' ')
    {
        name = "Space";
        named = true;
    }
    else if (event.character > 0x20 && event.character != 0x7F && event.character <= 0x10FFFF &&
             !(event.character >= 0xD800 && event.character <= 0xDFFF))
    {
        // Control characters, surrogates and values above 0x10FFFF were kept out by the condition.
        // Small ASCII letters become capitals, so one binding serves both cases.
        uint32 c = event.character;
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        appendUtf8(name, char32_t(c));
    }
    if (name.empty())
        return {};
    const bool letter = name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z';
    std::string text;
    // The order of the prefixes is fixed, because the text is looked up as a whole: "a" with
    // command and shift gives "Command+Shift+A", while "?" typed with shift stays "?".
    if (event.modifiers & kCommandKey)
        text += "Command+";
    if (event.modifiers & kOptionKey)
        text += "Option+";
    // A shifted digit or sign is another character, not a modifier of it.
    if ((event.modifiers & kShiftKey) && (named || letter))
        text += "Shift+";
    return text + name;
}

bool Window::dispatchContextMenu(Point where)
{
    SharedPtr<Window> self(this); // a menu's command may close the window
    // Each view is held while its handler runs, because its parent is read from it afterwards.
    SharedPtr<View> view(content ? content->findViewAt(where) : nullptr);
    while (view)
    {
        if (view->isEnabled() && view->onContextMenu(view->windowToLocal(where)))
            return true;
        view = SharedPtr<View>(view->getParent());
    }
    return false;
}

void Window::setFocusView(View* view)
{
    if (view == focus)
        return;
    View* old = focus;
    // Set before either view is told, so both see the new state in their handlers.
    focus = view;
    if (old)
        old->onFocus(false);
    // Reads the member again instead of the argument: the old view's handler may have removed the
    // new one, and viewRemoved has then cleared it.
    if (focus)
        focus->onFocus(true);
}

// Must be called while the view's subtree is still linked, because the checks climb from each
// remembered view up to the removed one. A lost capture or hover sends no event; only the focus
// view is told.
void Window::viewRemoved(View* view)
{
    if (isInside(focus, view))
    {
        View* old = focus;
        focus = nullptr;
        old->onFocus(false);
    }
    if (isInside(capture, view))
        capture = nullptr;
    if (isInside(hover, view))
        hover = nullptr;
    // The naming view is the hovered one or a parent of it, so hover is already null here and the
    // cursor name falls back to empty until the pointer moves again.
    if (isInside(cursorView, view))
    {
        cursorView = nullptr;
        updateCursor();
    }
}

void Window::updateCursor()
{
    std::string name;
    View* naming = hover;
    for (; naming; naming = naming->getParent())
    {
        name = naming->getCursorName();
        if (!name.empty())
            break;
    }
    // Kept even when the name stays the same, because the theme lookup for the image starts at
    // this view.
    cursorView = naming;
    if (name == cursorName)
        return;
    cursorName = std::move(name);
    ++cursorChanges;
    onCursorChanged();
}

// Answers null, with the hotspot untouched, when no cursor is named or no theme above the naming
// view has it.
SharedPtr<Image> Window::getCursorImage(Point& hotspot) const
{
    // The theme nearest the view that names the cursor resolves it.
    for (const View* view = cursorView; view && !cursorName.empty(); view = view->getParent())
        if (ThemeTables* tables = view->getThemeTables(); tables && tables->cursors.count(cursorName))
            return tables->getCursorImage(cursorName, contentScale, hotspot);
    return nullptr;
}

} // namespace Zyk
