// View: one node of the GUI's view tree. A view has a rectangle in its parent's coordinates,
// an optional visual style, visibility and an enabled state, and its children in drawing
// order (the last drawn on top). It draws itself through Graphics and answers the events that
// the window dispatches to it by hit testing.
//
// A parent holds one reference on each child; a child knows its parent without counting it.
// The window at the top holds the root. Main thread only.
#pragma once

#include "platform/base/iviewfactory.h"
#include "platform/zykgui/views/graphics.h"

#include <span>
#include <string>
#include <vector>

namespace Zyk
{

struct GUIDragEvent;
class ThemeTables;
class VisualStyle;
class Window;

// The key and button state of input events: the view events below and the GUI events that user
// controls, item models and drag handlers receive (iusercontrol.h) carry the same bits, so an
// event passes from one to the other unchanged. The fine-adjust modifier makes drags finer.
enum KeyState : int32
{
    kLButton = 0x1, // the button is down: presses, releases and moves while it is held
    kRButton = 0x2, // the secondary button, likewise
    kShiftKey = 0x10,
    kCommandKey = 0x20,
    kOptionKey = 0x40,
    kFineAdjustModifier = kShiftKey
};

// The types are those of the user controls' mouse events as well.
struct MouseEvent
{
    enum Type : int32
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseEnter = 2,
        kMouseMove = 3,
        kMouseLeave = 4
    };
    int32 type = kMouseDown;
    Point where;          // in the receiving view's coordinates
    int32 modifiers = 0;  // KeyState bits
    int32 clickCount = 1; // 2 for a double click
};

struct WheelEvent
{
    Point where;
    float delta = 0;     // steps; positive away from the user
    int32 modifiers = 0; // KeyState bits
};

struct KeyEvent
{
    enum Type : int32
    {
        kKeyDown,
        kKeyUp
    };
    // Keys that are not characters.
    enum Key : int32
    {
        kKeyNone = 0,
        kKeyReturn,
        kKeyEscape,
        kKeyBackspace,
        kKeyTab,
        kKeyArrowUp,
        kKeyArrowDown,
        kKeyArrowLeft,
        kKeyArrowRight,
        kKeyHome,
        kKeyEnd,
        kKeyDelete
    };
    int32 type = kKeyDown;
    int32 key = kKeyNone;
    uint32 character = 0; // a Unicode character, or 0
    int32 modifiers = 0;  // KeyState bits
};

// How a view follows its parent's edges when the parent changes size (the framework's size
// mode uses the same bits). An edge attached on both sides stretches the view; attached only
// right (bottom), the view moves with that edge; otherwise it keeps its place.
enum Attachment : int32
{
    kAttachNone = 0,
    kAttachLeft = 1,
    kAttachTop = 2,
    kAttachRight = 4,
    kAttachBottom = 8,
    kAttachAll = kAttachLeft | kAttachTop | kAttachRight | kAttachBottom
};

// The smallest and largest size a view (a window's root: its form) may take.
struct SizeLimits
{
    static constexpr int32 kUnlimited = 0x7FFF;
    Point minimum{0, 0};
    Point maximum{kUnlimited, kUnlimited};

    bool operator==(const SizeLimits&) const = default;
    // Whether a window of these limits can change its size at all.
    bool isSizable() const { return minimum.x < maximum.x || minimum.y < maximum.y; }
    Point clamp(Point size) const;
};

// The ID that every view of this library answers, so that a view a view factory made through
// the library is found again behind its IView. Not an interface of its own: it answers the view.
struct ViewClassID
{
    // {3C8E51F2-77A4-4D0B-9B6E-5E2A9D04C1A7}
    ZYK_DECLARE_IID(0x3C8E51F2, 0x77A4, 0x4D0B, 0x9B, 0x6E, 0x5E, 0x2A, 0x9D, 0x04, 0xC1, 0xA7)
};

class ZYKGUI_API View : public RefCounted<IView>
{
public:
    // This library's view behind an IView; null for anything else.
    static View* fromIView(IView* view);

    View();
    ~View() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;

    const std::string& getName() const { return name; }
    void setName(std::string text) { name = std::move(text); }
    const std::string& getKind() const { return kind; }
    void setKind(std::string text) { kind = std::move(text); }
    // The tooltip as set; controls without one show their parameter's text.
    const std::string& getTooltip() const { return tooltip; }
    virtual std::string getTooltipText() const { return tooltip; }
    void setTooltip(std::string text) { tooltip = std::move(text); }

    // In the parent's coordinates. Changing it repaints the old and the new place; a new size
    // places the children by their attachments and then calls sizeChanged.
    const Rect& getRect() const { return rect; }
    void setRect(const Rect& newRect);
    int32 getWidth() const { return rect.getWidth(); }
    int32 getHeight() const { return rect.getHeight(); }
    Rect getLocalRect() const { return {0, 0, rect.getWidth(), rect.getHeight()}; }

    // Attachment bits: how the view follows its parent's size; kAttachNone by default.
    int32 getAttachment() const { return attachment; }
    void setAttachment(int32 edges) { attachment = edges & kAttachAll; }
    // The limits a window holding this view as its root keeps its size within; without any
    // set, the window keeps its size.
    bool hasSizeLimits() const { return sizeLimitsSet; }
    const SizeLimits& getSizeLimits() const { return sizeLimits; }
    void setSizeLimits(const SizeLimits& limits)
    {
        sizeLimits = limits;
        sizeLimitsSet = true;
    }

    VisualStyle* getStyle() const;
    void setStyle(VisualStyle* style);
    // The tables of the theme the view draws from (its style's), which resolve the names it
    // uses; null when it has none.
    virtual ThemeTables* getThemeTables() const;

    // The theme cursor shown while the pointer is over the view: the one set, else its style's
    // "cursor"; empty for the parent's (the window's default at the top).
    std::string getCursorName() const;
    void setCursorName(std::string cursorName);

    bool isVisible() const { return visible; }
    void setVisible(bool state);
    bool isEnabled() const { return enabled; }
    void setEnabled(bool state);

    // Children, the parent holding a reference on each.
    void addChild(View* child);
    void removeChild(View* child);
    void removeAllChildren();
    int32 countChildren() const { return int32(children.size()); }
    View* getChild(int32 index) const;
    View* getParent() const { return parent; }
    View* findChild(const std::string& childName) const; // depth first
    Window* getWindow() const;

    // Marks the view's whole rectangle (or part of it, in its own coordinates) as needing a
    // repaint in its window; nothing without a window or while hidden.
    void invalidate();
    void invalidate(const Rect& local);
    // The view's rectangle in its window's coordinates, clipped by its parents.
    Rect getWindowRect() const;
    Point windowToLocal(Point where) const;

    // Draws the view and its visible children that meet clip (in the view's coordinates). With a
    // region (rectangles in the view's coordinates, clip their bounds), a child that meets none
    // of them is left out: a few small changes far apart then do not draw everything between.
    void drawTree(Graphics& graphics, const Rect& clip, std::span<const Rect> region = {});
    // The deepest visible view at where (in this view's coordinates), itself when no child is
    // there or where it covers its children (coversChildrenAt), null outside.
    View* findViewAt(Point where);

    // Events, in the view's coordinates. Mouse and wheel events that a view does not handle go
    // to its parent; keys go from the focused view up.
    virtual bool onMouseDown(const MouseEvent& event);
    virtual bool onMouseMove(const MouseEvent& event);
    virtual bool onMouseUp(const MouseEvent& event);
    virtual bool onWheel(const WheelEvent& event);
    virtual bool onKey(const KeyEvent& event);
    virtual void onFocus(bool gained);
    virtual bool wantsFocus() const { return false; }
    // A context menu asked for at where (the secondary button); true when the view opened one.
    // A request the view leaves goes to its parent.
    virtual bool onContextMenu(Point where);
    // The pointer moved past the drag threshold with the button still held since press (the
    // press the view took, in its coordinates): a view that drags runs a drag session
    // (IDragSession::run) and answers true; otherwise the gesture stays a click.
    virtual bool onDragDetected(const MouseEvent& press)
    {
        (void)press;
        return false;
    }
    // A drag step (idraghandler.h) over over, this view or one below it, that no item view
    // took, with where in this view's coordinates. A view that takes dropped data over its area
    // (a drop zone for a whole panel of controls) handles it and answers true; else the step
    // goes on to its parent.
    virtual bool onDataDrag(const GUIDragEvent& event, View& over)
    {
        (void)event;
        (void)over;
        return false;
    }

    // Called by the window that holds it as root.
    void setWindow(Window* owner) { window = owner; }
    // The window's content scale changed: each view of the tree drops what it drew ahead at
    // the old scale (scaleChanged); the window repaints everything after.
    void contentScaleChanged(float scale);

protected:
    // Draws the view's own content, below its children.
    virtual void draw(Graphics& graphics);
    // Draws what lies over the children (a scroll bar).
    virtual void drawOver(Graphics& graphics) { (void)graphics; }
    // Whether the view itself takes the input at where, over its children (its scroll bar).
    virtual bool coversChildrenAt(Point where) const
    {
        (void)where;
        return false;
    }
    // A child was added or removed, or the view was attached.
    virtual void childrenChanged() {}
    // The view's size changed (its children are placed already).
    virtual void sizeChanged() {}
    // Bitmaps drawn ahead at the window's content scale are stale: draw them again at scale.
    virtual void scaleChanged(float scale) { (void)scale; }

private:
    std::string name;
    std::string kind;
    std::string tooltip;
    std::string cursor;
    Rect rect;
    int32 attachment = kAttachNone;
    SizeLimits sizeLimits;
    bool sizeLimitsSet = false;
    SharedPtr<IUnknown> style; // a VisualStyle
    bool visible = true;
    bool enabled = true;
    View* parent = nullptr;
    Window* window = nullptr; // only on the root
    std::vector<SharedPtr<View>> children;

    // drawTree with the region in the coordinates where this view's top left is origin.
    void drawTreeIn(Graphics& graphics, const Rect& clip, std::span<const Rect> region, Point origin);
};

} // namespace Zyk
