// User controls: views whose drawing and input a module writes itself. The GUI library gives
// the host view (kHostViewClassID) that owns the control and hands it every GUI event as a
// GUIEvent of a category and a type; the control answers or gives the event back to the host's
// default handling. Mouse gestures are followed by mouse handlers that the control makes on a
// button press; the host keeps the handler until the gesture ends. Main thread only.
#pragma once

#include "platform/base/iviewfactory.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/views/view.h"

namespace Zyk
{

class Variant;

// A GUI event as the host hands it on: a category and a type, then the payload of the category.
struct GUIEvent
{
    enum Category : int32
    {
        kFocusEvent = 1,       // type 0 focus gained, 1 lost
        kMouseEvent = 2,       // GUIMouseEvent
        kWheelEvent = 3,       // GUIWheelEvent
        kKeyEvent = 4,         // type 0 key down, 1 key up
        kTouchEvent = 5,       // not handed to user controls
        kContextMenuEvent = 6, //
        kDragEvent = 7,        // type 0 enter, 1 over, 2 leave, 3 drop
        kDisplayEvent = 8,     // the display's properties changed
        kColorSchemeEvent = 9, // the colour scheme changed
        kViewEvent = 11,       // GUIViewEvent
        kTooltipEvent = 12,    //
        kGestureEvent = 13     //
    };
    int32 category = 0;
    int32 type = 0;
};

// A mouse event in the encoding of the view's own (view.h): the same types and the same key
// and button bits, so the host view hands a view's event on as it came.
struct GUIMouseEvent : GUIEvent
{
    using enum MouseEvent::Type;
    GUIMouseEvent() { category = kMouseEvent; }
    double time = 0; // seconds
    Point where;     // in the view's coordinates
    int32 keys = 0;  // KeyState bits
    int32 clickCount = 0;
    int32 pair[2] = {-1, -1};
    bool operator==(const GUIMouseEvent& other) const
    {
        return category == other.category && type == other.type && time == other.time &&
               where == other.where && keys == other.keys && clickCount == other.clickCount &&
               pair[0] == other.pair[0] && pair[1] == other.pair[1];
    }
};

// A wheel turn: the direction in type (0 up, 1 down, 2 left, 3 right); a set swapped turns the
// direction by two steps.
struct GUIWheelEvent : GUIMouseEvent
{
    GUIWheelEvent() { category = kWheelEvent; }
    int32 swapped() const { return pair[0] == 1; }
};

// A view event: 0 draw (payload the dirty rectangle), 4 attached, 6 size (payload the size),
// 9 a new content scale (payload the kind and the scale).
struct GUIViewEvent : GUIEvent
{
    enum Type : int32
    {
        kDraw = 0,
        kRemoved = 1,
        kActivate = 2,
        kDeactivate = 3,
        kAttached = 4,
        kDetached = 5,
        kSize = 6,
        kStyleChanged = 7,
        kPropertyChanged = 8,
        kScaleChanged = 9
    };
    // kScaleChanged kinds: the window's content scale (its monitor's, or set by the program).
    static constexpr int32 kWindowScale = 0;
    GUIViewEvent() { category = kViewEvent; }
    Rect rect;                    // kDraw: the dirty rectangle; kSize: (0, 0, width, height)
    Graphics* graphics = nullptr; // kDraw: where to draw
    int32 extra[2] = {0, 0};      // kPropertyChanged: the property; kScaleChanged: the kind
    float scale = 1.f;            // kScaleChanged: the new content scale
};

// Follows one mouse gesture.
// {046FE558-669C-4CF4-A385-2DB6D2A0B258}
struct IMouseHandler : IUnknown
{
    virtual int32 getFlags() = 0;
    virtual void begin(const GUIMouseEvent& event) = 0;
    virtual int32 trigger(const GUIMouseEvent& event, int32 argument) = 0;
    virtual int32 finish(const GUIMouseEvent& event, bool canceled) = 0;

    ZYK_DECLARE_IID(0x046FE558, 0x669C, 0x4CF4, 0xA3, 0x85, 0x2D, 0xB6, 0xD2, 0xA0, 0xB2, 0x58)
};

// The control side, called by the host view.
// {039CA430-93AD-45D1-9519-95A4810A66B5}
struct IUserControl : IUnknown
{
    virtual bool handleEvent(GUIEvent& event) = 0;
    // On a button press: a new handler (one reference for the host), or null.
    virtual IMouseHandler* createMouseHandler(const GUIMouseEvent& event) = 0;

    ZYK_DECLARE_IID(0x039CA430, 0x93AD, 0x45D1, 0x95, 0x19, 0x95, 0xA4, 0x81, 0x0A, 0x66, 0xB5)
};

// The host side, answered by the host view and by every view that wants to be read and set
// through the view attributes (numbers below).
// {4003F312-1C59-46F8-92C0-54ECCD45D4EF}
struct IUserControlHost : IUnknown
{
    enum Attribute : int32
    {
        kName = 0,
        kTitle = 1,
        kTooltip = 2,
        kStyle = 3, // 64-bit: low word the common style flags, high word the control's own
        kTheme = 4,
        kAttachedObject = 6,
        kSizeMode = 7,
        kMouseState = 10, // 0 normal, 2 mouse over
        kTooltipEnabled = 13,
        kCursor = 14 // the theme cursor's name shown over the view; empty: the default cursor
    };
    // The host takes a reference on the control; null drops it.
    virtual void setUserControl(IUserControl* control) = 0;
    virtual IUserControl* getUserControl() = 0;
    // The host's own handling of an event the control gives back.
    virtual bool handleDefault(GUIEvent& event) = 0;
    // The controller object of the view (not counted), or null.
    virtual IUnknown* getController() = 0;

    virtual bool setViewAttribute(int32 id, const Variant& value) = 0;
    virtual bool getViewAttribute(Variant& value, int32 id) = 0;
    // (0, 0, width, height) after the view's place, as left, top, right, bottom.
    virtual Rect getViewSize() = 0;
    virtual void setViewSize(const Rect& size, bool update) = 0;
    virtual void invalidateRect(const Rect& rect) = 0;
    // Redraws at once what rect covers.
    virtual void updateRect(const Rect& rect) = 0;
    // The parent view (not counted), or null.
    virtual IView* getParentView() = 0;
    // The drag test of a press the control is handling: true once the pointer has moved past
    // the platform's drag threshold with the button held. Asked at the press itself, it answers
    // false and the host follows the press; when the pointer passes the threshold, the host
    // hands the control the same press again, and the test answers true.
    virtual bool detectDrag(const GUIMouseEvent& press) = 0;

    ZYK_DECLARE_IID(0x4003F312, 0x1C59, 0x46F8, 0x92, 0xC0, 0x54, 0xEC, 0xCD, 0x45, 0xD4, 0xEF)
};

// The host view class that user controls are created in, through the plug-in manager.
// {6C6A508A-4629-4DCE-B4B4-1398DFB0D612}
constexpr UIDBytes kHostViewClassID{0x6C6A508A, 0x4629, 0x4DCE, 0xB4, 0xB4, 0x13,
                                    0x98,       0xDF,   0xB0,   0xD6, 0x12};

} // namespace Zyk
