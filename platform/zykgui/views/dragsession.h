// The drag session: what a drag carries from its source to the views it passes. A view starts one
// from a press once the pointer passed the drag threshold (View::onDragDetected, run); the
// window then walks it along the pointer (follow, finish): the headless window with the moves
// it is given, showing the drag image as a sprite image; a desktop back end maps the system's
// drag and drop onto the same steps. Tests may also walk a session themselves (dragTo, dropAt).
//
// The handler the views ask: the one set before the drag, or one that a view sets while the
// drag enters it (a drop target's), which then answers until the drag leaves that view. Made
// through the plug-in manager as kDragSessionClassID. Main thread only.
#pragma once

#include "platform/zykgui/views/idraghandler.h"

#include <vector>

namespace Zyk
{

class View;
class Window;

class ZYKGUI_API DragSession final : public RefCounted<IDragSession>
{
public:
    DragSession() = default;
    ~DragSession() override;

    void setInputKind(int32 kind) { inputKind = kind; }
    // The modifier keys held (view.h's key bits), as the back end last saw them; every step of
    // the drag carries them to views and handlers.
    void setKeyState(int32 keys) { keyState = keys; }

    // Moves the drag to where (in window coordinates of the view's window) over view: the view
    // it left hears a leave, the new one an enter, then every step an over.
    void dragTo(View* view, Point where);
    // Drops at where over view: the handler hears drop, then afterDrop; the session ends.
    void dropAt(View* view, Point where);
    // The view the drag is over now, or null.
    View* getCurrentView() const { return current.get(); }

    // The step of a pointer at where (window coordinates) over window: the view there hears
    // the drag, and the drag image follows. True when a drop there would be accepted (a view
    // is there and the handler left a result other than kDropNone).
    bool follow(Window& window, Point where);
    // The pointer let go at where: the view there gets the drop when it accepts it, else the
    // drag leaves; the drag ends either way. True when dropped.
    bool finish(Window& window, Point where);
    // Shows the drag image beside the pointer as a sprite image (the headless window's way),
    // from source's view, the pointer at where (window coordinates).
    void showImage(View* source, Point where);
    Rect getDragImageSize() const { return imageSize; }
    Point getDragImageHotspot() const { return imageHotspot; }

    // IDragSession
    int32 getResult() override { return result; }
    void setResult(int32 value) override { result = value; }
    int32 getInputKind() override { return inputKind; }
    void setDragHandler(IDragHandler* handler) override { dragHandler = SharedPtr<IDragHandler>(handler); }
    IDragHandler* getDragHandler() override { return dragHandler.get(); }
    void addItem(IUnknown* item) override;
    int32 countItems() override { return int32(items.size()); }
    IUnknown* getItem(int32 index) override;
    void setSource(IUnknown* object) override { source = SharedPtr<IUnknown>(object); }
    IUnknown* getSource() override { return source.get(); }
    void setDragImage(IDrawable* image, const Rect& size, Point hotspot) override;
    IDrawable* getDragImage() override { return image.get(); }
    tresult run() override;

private:
    SharedPtr<IDragHandler> dragHandler;
    // The handler before the current view set its own, while that view's holds.
    SharedPtr<IDragHandler> outerHandler;
    bool viewHandler = false;
    SharedPtr<View> current;
    std::vector<SharedPtr<IUnknown>> items;
    SharedPtr<IUnknown> source;
    SharedPtr<IDrawable> image;
    Rect imageSize;
    Point imageHotspot;
    SharedPtr<IUnknown> sprite; // the sprite image showing image, while it shows
    SharedPtr<View> spriteView; // the view the sprite's place is reckoned from
    int32 result = kDropCopy;
    int32 inputKind = kMouseInput;
    int32 keyState = 0;

    GUIDragEvent makeEvent(int32 type, View* view, Point where);
    bool step(int32 type, View* view, Point where);
    void moveImage(Point where);
    void hideImage();
};

// While a window asks a view whether a press becomes a drag, the session that the view runs
// (IDragSession::run) waits here for the window to begin it. Main thread only.
class ZYKGUI_API DragGesture
{
public:
    DragGesture();
    ~DragGesture();
    DragGesture(const DragGesture&) = delete;
    DragGesture& operator=(const DragGesture&) = delete;

    // The session run during the gesture, or null.
    SharedPtr<DragSession> takeSession() { return std::move(session); }

private:
    friend class DragSession;
    DragGesture* previous;
    SharedPtr<DragSession> session;
};

} // namespace Zyk
