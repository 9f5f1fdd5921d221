// Drag and drop between views. A drag session carries what is dragged from the view where the
// drag began to the views it passes; each view asks the drag handler the session holds what to
// do on enter, over, leave and drop. The framework's handlers show a drag image (a sprite) that
// follows the pointer. Main thread only.
#pragma once

#include "platform/zykgui/views/isprite.h"
#include "platform/zykgui/views/iusercontrol.h"

namespace Zyk
{

struct IDragSession;

// A drag step (category kDragEvent, type 0 enter, 1 over, 2 leave, 3 drop).
struct GUIDragEvent : GUIEvent
{
    enum Type : int32
    {
        kDragEnter = 0,
        kDragOver = 1,
        kDragLeave = 2,
        kDrop = 3
    };
    GUIDragEvent() { category = kDragEvent; }
    double time = 0;
    Point where; // in the view's coordinates
    int32 keys = 0;
    int32 value = 0;
    IDragSession* session = nullptr; // not counted
};

// The image that follows the pointer while something is dragged.
struct IDragSprite : IUnknown
{
    virtual void moveTo(Point where, bool update) = 0;
    virtual void show(bool update) = 0;
    virtual void hide(bool update) = 0;

    // {BC6CFFD9-DA75-4508-A4F8-FF106BA42C3D}
    ZYK_DECLARE_IID(0xBC6CFFD9, 0xDA75, 0x4508, 0xA4, 0xF8, 0xFF, 0x10, 0x6B, 0xA4, 0x2C, 0x3D)
};

// {DB4F071B-FA35-4226-B5D4-2CF0EDC4C57D}
struct IDragHandler : IUnknown
{
    virtual bool dragEnter(const GUIDragEvent& event) = 0;
    virtual bool dragOver(const GUIDragEvent& event) = 0;
    virtual bool dragLeave(const GUIDragEvent& event) = 0;
    virtual bool drop(const GUIDragEvent& event) = 0;
    virtual bool afterDrop(const GUIDragEvent& event) = 0;
    virtual bool hasSprite() = 0;
    virtual bool isNullHandler() = 0;

    ZYK_DECLARE_IID(0xDB4F071B, 0xFA35, 0x4226, 0xB5, 0xD4, 0x2C, 0xF0, 0xED, 0xC4, 0xC5, 0x7D)
};

// {243933EE-B13A-4053-9864-332F5861B082}
struct IDragSession : IUnknown
{
    // What a drop would do: 0 nothing (refused), others as the source offers them.
    enum Result : int32
    {
        kDropNone = 0,
        kDropCopy = 1,
        kDropMove = 2
    };
    // How the drag is made: 0 mouse, 1 touch.
    enum InputKind : int32
    {
        kMouseInput = 0,
        kTouchInput = 1
    };
    virtual int32 getResult() = 0;
    virtual void setResult(int32 result) = 0;
    virtual int32 getInputKind() = 0;
    // The handler the views of the drag ask (counted by the session); null drops it.
    virtual void setDragHandler(IDragHandler* handler) = 0;
    virtual IDragHandler* getDragHandler() = 0;
    // The dragged objects, in order (counted by the session).
    virtual void addItem(IUnknown* item) = 0;
    virtual int32 countItems() = 0;
    virtual IUnknown* getItem(int32 index) = 0;
    // Where the drag comes from, as its source tells the targets (counted); null when none.
    virtual void setSource(IUnknown* source) = 0;
    virtual IUnknown* getSource() = 0;
    // The picture that follows the pointer for the whole drag (counted), size its rectangle
    // and hotspot the point of it under the pointer. Without one a drag a view runs shows
    // that view.
    virtual void setDragImage(IDrawable* image, const Rect& size, Point hotspot) = 0;
    virtual IDrawable* getDragImage() = 0;
    // Starts the drag from the press that the window is following: called while a view
    // hears that the pointer passed the drag threshold (View::onDragDetected). From then on
    // the drag follows the pointer to the drop or the end of the gesture, and the session lives
    // until then. kResultFalse, and nothing started, outside that moment.
    virtual tresult run() = 0;

    ZYK_DECLARE_IID(0x243933EE, 0xB13A, 0x4053, 0x98, 0x64, 0x33, 0x2F, 0x58, 0x61, 0xB0, 0x82)
};

// The plain drag session class, created through the plug-in manager.
// {7B80F02A-5FA5-41E4-A573-D83A987CEF96}
constexpr UIDBytes kDragSessionClassID{0x7B80F02A, 0x5FA5, 0x41E4, 0xA5, 0x73, 0xD8,
                                       0x3A,       0x98,   0x7C,   0xEF, 0x96};

} // namespace Zyk
