// Window: the top of a view tree as the core sees it. It holds the root view, collects the
// dirty region that views invalidate, and dispatches input by hit testing: a mouse press goes
// to the deepest visible, enabled view under the pointer (and up through its parents until one
// handles it), which then captures the mouse until the button is released, so a drag follows
// the pointer outside the view; a press also moves the keyboard focus to the nearest view that
// takes it. Keys go to the focused view and up; a key none of them takes runs the command the
// command table binds to it, so a text box keeps the editing keys it uses (Command+C copies its
// text) and every other key reaches the program's commands.
//
// The window's size follows its root view's size limits (the form's): a back end makes the
// window sizable where they allow it, and a new size places the views by their attachments.
// The window knows its place on the desktop and the content scale it draws at; a back end
// reports both as they change (moving to a monitor of another scale repaints everything at the
// new scale).
//
// A press that the pointer carries past the drag threshold (with the button held) asks the view
// that took it whether it starts a drag (View::onDragDetected); released before, it stays a
// click. The drag follows the pointer to the release, where the view under it gets the drop
// when its handler accepts it (DragSession). The window shows the theme cursor that the
// nearest view under the pointer names (View::getCursorName), the default where none does.
//
// Back ends derive from it: the headless one paints onto an image surface. Main thread only.
#pragma once

#include "platform/zykgui/views/view.h"

#include <vector>

namespace Zyk
{

class DragSession;
class Image;
class Window;

// Hears that the user closed a window from the desktop (its frame's close button): the window
// is hidden by then, and may be let go during the call.
struct IWindowCloseListener
{
    virtual void windowClosedByUser(Window& window) = 0;

protected:
    ~IWindowCloseListener() = default;
};

class ZYKGUI_API Window : public RefCounted<IUnknown>
{
public:
    Window(int32 width, int32 height, float contentScale = 1.f);
    ~Window() override;

    int32 getWidth() const { return width; }
    int32 getHeight() const { return height; }
    // Resizes the window within its size limits; the root view takes the new size and places
    // its children by their attachments. A desktop back end also resizes its toolkit window.
    virtual void setSize(int32 newWidth, int32 newHeight);
    // The root view's limits; the present size where it has none.
    SizeLimits getSizeLimits() const;
    bool isSizable() const { return getSizeLimits().isSizable(); }

    // The top left corner of the window in desktop coordinates; a desktop back end also moves
    // its toolkit window.
    Point getPosition() const { return position; }
    virtual void setPosition(Point where);
    // The window's rectangle on the desktop.
    Rect getFrame() const { return {position.x, position.y, position.x + width, position.y + height}; }
    // Moves a window that lies partly outside the work area of its monitor (the one holding its
    // centre, else the first) into it, its top left corner first.
    void moveIntoView();
    // Where a window without a place of its own opens: centred on the work area of the monitor
    // that holds the main window's centre (the first monitor without one), shrunk within its
    // size limits so that it fits with its decoration; where it cannot shrink enough, its top
    // left corner stays on the work area.
    void placeCentred();
    // What the desktop draws around the window (title bar and borders), as the width and the
    // height it adds; none where nothing is drawn around it (headless).
    virtual Point getDecorationSize() const { return {0, 0}; }

    // The program's main window (its launcher), which new windows open beside; not counted, and
    // a window that goes stops being it. Null: none.
    static void setMainWindow(Window* window);
    static Window* getMainWindow();

    float getContentScale() const { return contentScale; }
    // The window now draws at scale: the views drop their bitmaps drawn at the old one, and
    // everything is repainted.
    void setContentScale(float scale);
    const std::string& getTitle() const { return title; }
    // A desktop back end retitles its toolkit window too (onTitleChanged), so a title set after
    // the window opened (an editor reused for another channel) shows on the desktop.
    void setTitle(std::string text);

    // The root view is placed at (0,0) and counted by the window.
    void setContent(View* view);
    View* getContent() const { return content.get(); }

    // The dirty region: a few rectangles in window coordinates.
    void invalidate(const Rect& rect);
    void invalidateAll() { invalidate({0, 0, width, height}); }
    const std::vector<Rect>& getDirtyRegion() const { return dirty; }
    bool isDirty() const { return !dirty.empty(); }
    // Paints each dirty rectangle (the window background, then the tree clipped to it) and
    // empties the region. What was painted stays readable until the next paint.
    void paint(Graphics& graphics);
    const std::vector<Rect>& getLastPainted() const { return lastPainted; }

    // Input from the back end, in window coordinates; modifiers are KeyState bits. A press, its
    // release and the moves between them carry a button: the primary one when none is given.
    void dispatchMouseDown(Point where, int32 modifiers = 0, int32 clickCount = 1);
    void dispatchMouseMove(Point where, int32 modifiers = 0);
    void dispatchMouseUp(Point where, int32 modifiers = 0);
    void dispatchWheel(Point where, float delta, int32 modifiers = 0);
    // A key: the focused view and its parents first; a key-down none of them takes runs the
    // command that the command table binds to keyText (the table's spelling, "Command+C"; made
    // from the event when null). True when a view or a command took the key.
    bool dispatchKey(const KeyEvent& event, const char* keyText = nullptr);
    // The command table's spelling of a key-down: the modifiers ("Command+", "Option+",
    // "Shift+", in this order; Shift only with a letter or a named key) and the key's name
    // ("Return", "Tab", "Up", "Home", ...) or its character, a letter in upper case. Empty for
    // a key without a name.
    static std::string keyTextOf(const KeyEvent& event);
    // A context menu asked for at where: the deepest enabled view there first, then its parents.
    // True when a view opened one.
    bool dispatchContextMenu(Point where);

    // How far the pointer must move from a press, in pixels along either axis, before the
    // press becomes a drag: the platform's threshold (GTK's default where none is set).
    static constexpr int32 kDefaultDragThreshold = 8;
    virtual int32 getDragThreshold() const { return kDefaultDragThreshold; }
    // The drag this window walks with its own moves (the headless window's), or null.
    DragSession* getDrag() const { return drag.get(); }

    // The theme cursor shown now (empty: the default) and how often it changed.
    const std::string& getCursorName() const { return cursorName; }
    int32 getCursorChangeCount() const { return cursorChanges; }
    // Looks again at the cursor the views under the pointer name (one of them changed it).
    void updateCursor();
    // The image of the cursor shown now, at the window's content scale, and its hotspot; null
    // for the default cursor or a name that no theme of the views resolves.
    SharedPtr<Image> getCursorImage(Point& hotspot) const;

    View* getFocusView() const { return focus; }
    void setFocusView(View* view);
    View* getMouseCapture() const { return capture; }
    // A view that goes away leaves the focus and the capture.
    void viewRemoved(View* view);

    // Keeps the window in front of the desktop's other windows ("Always On Top"); a desktop
    // back end tells its window manager, the headless window only remembers it.
    virtual void setKeepAbove(bool state) { keepAbove = state; }
    bool isKeepAbove() const { return keepAbove; }

    Color getBackground() const { return background; }
    void setBackground(Color color) { background = color; }

    // Who hears that the user closed the window (the manager of its window class); not owned,
    // null for none.
    void setCloseListener(IWindowCloseListener* listener) { closeListener = listener; }
    // The user closed the window from the desktop: a back end calls it once it hid its window
    // (the headless window stands for the desktop in tests). The window's listener may let it
    // go during the call.
    void closedByUser();

protected:
    // A back end's hook: the rectangle (window coordinates, inside the window) became dirty.
    // A windowed back end asks its toolkit to repaint it; the headless one paints on demand.
    virtual void onInvalidated(const Rect& rect) { (void)rect; }
    // A back end's hook: the size or the content scale changed (an offscreen surface is made
    // anew).
    virtual void onSurfaceChanged() {}
    // For a back end whose toolkit moved or resized the window: records the new state without
    // asking the toolkit again.
    void movedTo(Point where) { position = where; }
    void resizedTo(int32 newWidth, int32 newHeight);
    // A back end's hook: the cursor to show changed (getCursorName, getCursorImage).
    virtual void onCursorChanged() {}
    // A back end's hook: the title changed (getTitle).
    virtual void onTitleChanged() {}
    // A view started session from its press (source took the press; where is the pointer,
    // window coordinates). The window's own way walks the session with the next moves and
    // drops it at the release, showing its drag image; a desktop back end hands it to its
    // toolkit's drag and drop instead.
    virtual void beginDrag(DragSession& session, View& source, Point where);

private:
    // Adds to the dirty region; false when the region already covered the rectangle.
    bool addDirty(const Rect& clipped);

    int32 width;
    int32 height;
    float contentScale;
    Point position;
    std::string title;
    Color background{0, 0, 0, 255};
    bool keepAbove = false;
    IWindowCloseListener* closeListener = nullptr;
    SharedPtr<View> content;
    std::vector<Rect> dirty;
    std::vector<Rect> lastPainted;
    View* focus = nullptr;      // not counted: cleared by viewRemoved
    View* capture = nullptr;    // not counted: cleared by viewRemoved
    View* hover = nullptr;      // not counted: cleared by viewRemoved
    View* cursorView = nullptr; // not counted: the view naming the cursor; cleared by viewRemoved
    std::string cursorName;
    int32 cursorChanges = 0;
    Point pressPoint; // where the captured press was
    int32 pressModifiers = 0;
    bool dragPossible = false;   // the captured press may still become a drag
    SharedPtr<DragSession> drag; // walked by this window's moves

    // Asks the captured view whether the press becomes a drag, and begins the drag it runs with
    // the keys held now.
    bool detectDrag(Point where, int32 modifiers);
};

} // namespace Zyk
