// The drag session of the headless back end: what a drag carries from its source to the views it
// passes. Tests inject the drag: they make a session, give it a handler and walk it over views
// with the steps a pointer would make (dragTo, dropAt). A desktop back end maps the system's
// drag and drop onto the same session. Made through the plug-in manager as kDragSessionClassID.
// Main thread only.
#pragma once

#include "platform/zykgui/idraghandler.h"

#include <vector>

namespace Zyk
{

class View;

class ZYKGUI_API DragSession final : public RefCounted<IDragSession>
{
public:
    DragSession() = default;
    ~DragSession() override;

    void setInputKind(int32 kind) { inputKind = kind; }

    // Moves the drag to where (in window coordinates of the view's window) over view: the view
    // it left hears a leave, the new one an enter, then every step an over.
    void dragTo(View* view, Point where);
    // Drops at where over view: the handler hears drop, then afterDrop; the session ends.
    void dropAt(View* view, Point where);
    // The view the drag is over now, or null.
    View* getCurrentView() const { return current.get(); }

    // IDragSession
    int32 getResult() override { return result; }
    void setResult(int32 value) override { result = value; }
    int32 getInputKind() override { return inputKind; }
    void setDragHandler(IDragHandler* handler) override { dragHandler = SharedPtr<IDragHandler>(handler); }
    IDragHandler* getDragHandler() override { return dragHandler.get(); }
    void addItem(IUnknown* item) override;
    int32 countItems() override { return int32(items.size()); }
    IUnknown* getItem(int32 index) override;

private:
    SharedPtr<IDragHandler> dragHandler;
    SharedPtr<View> current;
    std::vector<SharedPtr<IUnknown>> items;
    int32 result = kDropCopy;
    int32 inputKind = kMouseInput;

    GUIDragEvent makeEvent(int32 type, View* view, Point where);
    bool step(int32 type, View* view, Point where);
};

} // namespace Zyk
