/*
 * Takes a drag from the press that starts it to its drop. run leaves the session in the innermost
 * DragGesture for takeSession to hand on; follow then moves it and finish ends it, both looking up
 * the view under the pointer. dragTo turns a change of view into leave, enter and over steps, and
 * step offers each to the views first and the handler second. Acceptance is read from result, not
 * from what step returns.
 */
#include "platform/zykgui/views/dragsession.h"

#include "platform/zykgui/itemviews/itemviewclasses.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

namespace
{

// The innermost gesture alive. Each one remembers the gesture before it and puts it back when
// destroyed, so gestures must end in the reverse order of their creation.
DragGesture* activeGesture = nullptr;

View* viewAt(Window& window, Point where)
{
    View* content = window.getContent();
    return content ? content->findViewAt(where) : nullptr;
}

} // namespace

DragGesture::DragGesture() : previous(activeGesture)
{
    activeGesture = this;
}

DragGesture::~DragGesture()
{
    activeGesture = previous;
}

DragSession::~DragSession()
{
    hideImage();
}

tresult DragSession::run()
{
    // Refused outside a gesture, and for a second session in the same one: the first to run keeps
    // its place.
    if (!activeGesture || activeGesture->session)
        return kResultFalse;
    activeGesture->session = SharedPtr<DragSession>(this);
    return kResultOk;
}

void DragSession::setDragImage(IDrawable* newImage, const Rect& size, Point hotspot)
{
    image = SharedPtr<IDrawable>(newImage);
    imageSize = size;
    imageHotspot = hotspot;
}

void DragSession::showImage(View* from, Point where)
{
    hideImage();
    if (!image || !from)
        return;
    void* object = nullptr;
    if (GetPlugInManager().createInstance(kSpriteImageClassID, ISpriteImage::iid, &object) != kResultOk ||
        !object)
        return;
    auto made = SharedPtr<ISpriteImage>::adopt(static_cast<ISpriteImage*>(object));
    if (made->setup(from, imageSize, image.get(), ISpriteImage::kUpdateNow) != kResultOk)
        return;
    // Set only once setup has succeeded, and together with spriteView: moveImage tests the sprite
    // alone before it uses the view.
    sprite = SharedPtr<IUnknown>(made.get());
    spriteView = SharedPtr<View>(from);
    // Placed before it is shown, so that it does not appear elsewhere first.
    moveImage(where);
    if (UnknownPtr<IDragSprite> shown{sprite.get()})
        shown->show(true);
}

void DragSession::moveImage(Point where)
{
    UnknownPtr<IDragSprite> shown{sprite.get()};
    if (!shown)
        return;
    const Point local = spriteView->windowToLocal(where);
    // The hotspot lies under the pointer: at local (100, 50) with hotspot (8, 8), the sprite goes
    // to (92, 42).
    shown->moveTo({local.x - imageHotspot.x, local.y - imageHotspot.y}, true);
}

void DragSession::hideImage()
{
    if (UnknownPtr<IDragSprite> shown{sprite.get()})
        shown->hide(true);
    sprite = nullptr;
    spriteView = nullptr;
}

bool DragSession::follow(Window& window, Point where)
{
    SharedPtr<DragSession> keep(this); // a handler may end the drag
    dragTo(viewAt(window, where), where);
    moveImage(where);
    // current is read after the step because a handler that ended the drag has cleared it. result
    // keeps its last value, initially kDropCopy, until someone sets another.
    return current && result != kDropNone;
}

bool DragSession::finish(Window& window, Point where)
{
    SharedPtr<DragSession> keep(this);
    // A drop onto another view than the last step's is stepped onto it first, so that its
    // handler decides.
    View* target = viewAt(window, where);
    if (target != current.get())
        dragTo(target, where);
    const bool accepted = target && result != kDropNone;
    if (accepted)
        dropAt(target, where);
    else
        dragTo(nullptr, where);
    hideImage();
    return accepted;
}

void DragSession::addItem(IUnknown* item)
{
    if (item)
        items.emplace_back(item);
}

IUnknown* DragSession::getItem(int32 index)
{
    return index >= 0 && index < int32(items.size()) ? items[size_t(index)].get() : nullptr;
}

GUIDragEvent DragSession::makeEvent(int32 type, View* view, Point where)
{
    GUIDragEvent event;
    event.type = type;
    event.where = view ? view->windowToLocal(where) : where;
    event.session = this;
    event.keys = keyState;
    return event;
}

// The view's own handling first (a host view hands the step to its control, a tree or list view
// asks its model, any other view and a control that leaves it offer it to the drop zones
// around them), then the session's handler.
bool DragSession::step(int32 type, View* view, Point where)
{
    GUIDragEvent event = makeEvent(type, view, where);
    bool taken = true;
    // Only a host view can decline a step; a tree or list view counts as having taken it, so the
    // views around it are not asked.
    if (HostView* host = dynamic_cast<HostView*>(view))
        taken = host->onDrag(event);
    else if (TreeView* tree = dynamic_cast<TreeView*>(view))
        tree->onDrag(event);
    else if (ListView* list = dynamic_cast<ListView*>(view))
        list->onDrag(event);
    else
        taken = false;
    // Starts at the view itself and stops at the first to take the step. Each gets an event of its
    // own, since where is in local coordinates.
    for (View* up = taken ? nullptr : view; up; up = up->getParent())
        if (up->onDataDrag(makeEvent(type, up, where), *view))
            break;
    // Read after the views were asked, so a handler set during an enter already answers that
    // enter. The local reference keeps it alive if the call replaces it.
    SharedPtr<IDragHandler> handler = dragHandler;
    if (!handler)
        return false;
    switch (type)
    {
    case GUIDragEvent::kDragEnter:
        return handler->dragEnter(event);
    case GUIDragEvent::kDragOver:
        return handler->dragOver(event);
    case GUIDragEvent::kDragLeave:
        return handler->dragLeave(event);
    default:
        return handler->drop(event) && handler->afterDrop(event);
    }
}

void DragSession::dragTo(View* view, Point where)
{
    if (current.get() != view)
    {
        if (SharedPtr<View> left = std::move(current))
        {
            // The leave goes out before the handler is swapped back, so the one the view had set
            // still hears it.
            step(GUIDragEvent::kDragLeave, left.get(), where);
            if (viewHandler)
                dragHandler = std::move(outerHandler);
            viewHandler = false;
            outerHandler = nullptr;
        }
        current = SharedPtr<View>(view);
        if (view)
        {
            SharedPtr<IDragHandler> before = dragHandler;
            step(GUIDragEvent::kDragEnter, view, where);
            // A handler changed during the enter belongs to this view: if A was set and the view
            // sets B, B answers and A waits in outerHandler until the leave.
            if (dragHandler != before)
            {
                viewHandler = true;
                outerHandler = std::move(before);
            }
        }
    }
    if (view)
        step(GUIDragEvent::kDragOver, view, where);
}

void DragSession::dropAt(View* view, Point where)
{
    dragTo(view, where);
    if (view)
        step(GUIDragEvent::kDrop, view, where);
    // The view dropped on hears no leave; the state is simply cleared, while items and source stay
    // readable.
    current = nullptr;
    dragHandler = nullptr;
    outerHandler = nullptr;
    viewHandler = false;
}

SharedPtr<IUnknown> createDragSession()
{
    return SharedPtr<IUnknown>::adopt(static_cast<IDragSession*>(new DragSession));
}

} // namespace Zyk
