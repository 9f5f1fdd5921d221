/*
 * Carries the dragged items and turns pointer positions into drag steps. dragTo compares the view
 * under the pointer with the current one and derives leave, enter and over from that; dropAt ends
 * the drag. Each step goes to the view first and then to the session's handler, if there is one.
 */
#include "platform/zykgui/dragsession.h"

#include "platform/zykgui/hostview.h"
#include "platform/zykgui/itemviewclasses.h"
#include "platform/zykgui/treeview.h"

namespace Zyk
{

DragSession::~DragSession() = default;

void DragSession::addItem(IUnknown* item)
{
    // Null items are dropped, so a null from getItem means an index out of range.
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
    // Positions arrive in window coordinates and are converted for the view that receives the
    // step; without a view they stay as they are.
    event.where = view ? view->windowToLocal(where) : where;
    event.session = this;
    return event;
}

// The view's own handling first (a host view hands the step to its control, a tree view asks
// its model), then the session's handler.
bool DragSession::step(int32 type, View* view, Point where)
{
    GUIDragEvent event = makeEvent(type, view, where);
    if (HostView* host = dynamic_cast<HostView*>(view))
        host->onDrag(event);
    else if (TreeView* tree = dynamic_cast<TreeView*>(view))
        tree->onDrag(event);
    // Read after the view has acted, so a handler set during that call already gets this step. The
    // local reference keeps it alive if the session's handler is replaced meanwhile.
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
        // afterDrop runs only when drop answered true.
        return handler->drop(event) && handler->afterDrop(event);
    }
}

void DragSession::dragTo(View* view, Point where)
{
    if (current.get() != view)
    {
        // Moving from view A to view B gives leave A, enter B, over B; staying on B gives only
        // over.
        if (SharedPtr<View> left = std::move(current))
            step(GUIDragEvent::kDragLeave, left.get(), where);
        current = SharedPtr<View>(view);
        if (view)
            step(GUIDragEvent::kDragEnter, view, where);
    }
    if (view)
        step(GUIDragEvent::kDragOver, view, where);
}

void DragSession::dropAt(View* view, Point where)
{
    // Moving there first means a view gets enter and over before its drop, even without an earlier
    // dragTo. With a null view the current one just gets its leave.
    dragTo(view, where);
    if (view)
        step(GUIDragEvent::kDrop, view, where);
    // Releases the view and the handler, so the next dragTo starts with an enter.
    current = nullptr;
    dragHandler = nullptr;
}

SharedPtr<IUnknown> createDragSession()
{
    return SharedPtr<IUnknown>::adopt(static_cast<IDragSession*>(new DragSession));
}

} // namespace Zyk
