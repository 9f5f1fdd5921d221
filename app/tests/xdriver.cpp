// A small X client that drives the program's real windows under Xvfb as a user would: it finds
// a window by its title, reads its state, position and size hints, moves it, clicks into it and
// types keys through the XTEST extension, and asks it to close as a window manager would
// (WM_DELETE_WINDOW). One command per run; exit status 0 when the command held.
//
//   xdriver wait-mapped TITLE      until a viewable window of that title exists (60 s at most)
//   xdriver wait-unmapped TITLE    until no viewable window of that title exists
//   xdriver wait-count TITLE N     until N viewable windows of that title exist (an alert is
//                                  titled like the program's launcher)
//   xdriver hints TITLE            prints "min WxH max WxH" of WM_NORMAL_HINTS
//   xdriver position TITLE         prints "x,y", the window's place on the screen
//   xdriver move TITLE X Y         moves the window
//   xdriver click TITLE X Y        a click of the first button at (X, Y) inside the window
//   xdriver key TITLE KEY...       focuses the window and types each key ("ctrl+t", "Down")
//   xdriver close TITLE            asks the window to close
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kWaitLimitMs = 60000;
constexpr int kPollMs = 50;

Display* display = nullptr;
XErrorHandler defaultErrorHandler = nullptr;

// A toplevel may go between listing the root's children and asking about one of them: such a
// window counts as gone (the call answers failure), not as the driver's fault, which Xlib's own
// handler would make it by ending the program.
int ignoreVanishedWindows(Display* errorDisplay, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    return defaultErrorHandler(errorDisplay, error);
}

std::string titleOf(Window window)
{
    XTextProperty property{};
    std::string title;
    if (XGetWMName(display, window, &property) && property.value)
    {
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

bool isViewable(Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The windows of that title below the root (toplevels are its children), in stacking order.
std::vector<Window> findAll(const std::string& title, bool viewableOnly)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i)
        if (titleOf(children[i]) == title && (!viewableOnly || isViewable(children[i])))
            found.push_back(children[i]);
    if (children)
        XFree(children);
    return found;
}

// The first window of that title.
Window find(const std::string& title, bool viewableOnly)
{
    const std::vector<Window> found = findAll(title, viewableOnly);
    return found.empty() ? 0 : found.front();
}

// Until `wanted` viewable windows of that title exist.
bool waitForCount(const std::string& title, size_t wanted)
{
    for (int waited = 0; waited < kWaitLimitMs; waited += kPollMs)
    {
        if (findAll(title, true).size() == wanted)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    std::fprintf(stderr, "xdriver: not %zu windows \"%s\"\n", wanted, title.c_str());
    return false;
}

bool waitFor(const std::string& title, bool mapped)
{
    for (int waited = 0; waited < kWaitLimitMs; waited += kPollMs)
    {
        if ((find(title, true) != 0) == mapped)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    std::fprintf(stderr, "xdriver: \"%s\" was not %s\n", title.c_str(), mapped ? "mapped" : "unmapped");
    return false;
}

bool position(Window window, int& x, int& y)
{
    Window child = 0;
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
}

// "ctrl+shift+t": the modifiers held while the last key is typed.
bool typeKey(const std::string& combo)
{
    std::vector<KeyCode> held;
    size_t start = 0;
    while (true)
    {
        const size_t plus = combo.find('+', start);
        std::string name = combo.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (name == "ctrl")
            name = "Control_L";
        else if (name == "shift")
            name = "Shift_L";
        else if (name == "alt")
            name = "Alt_L";
        const KeySym symbol = XStringToKeysym(name.c_str());
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
        if (!code)
        {
            std::fprintf(stderr, "xdriver: no key \"%s\"\n", name.c_str());
            return false;
        }
        held.push_back(code);
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    for (KeyCode code : held)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XSync(display, False);
    return true;
}

int run(int argc, char** argv)
{
    const std::string command = argv[1];
    const std::string title = argv[2];
    if (command == "wait-mapped" || command == "wait-unmapped")
        return waitFor(title, command == "wait-mapped") ? 0 : 1;
    if (command == "wait-count" && argc == 4)
        return waitForCount(title, size_t(std::atoi(argv[3]))) ? 0 : 1;
    const Window window = find(title, false);
    if (!window)
    {
        std::fprintf(stderr, "xdriver: no window \"%s\"\n", title.c_str());
        return 1;
    }
    if (command == "hints")
    {
        XSizeHints hints;
        long supplied = 0;
        if (!XGetWMNormalHints(display, window, &hints, &supplied))
            return 1;
        std::printf("min %dx%d max %dx%d\n", (hints.flags & PMinSize) ? hints.min_width : 0,
                    (hints.flags & PMinSize) ? hints.min_height : 0,
                    (hints.flags & PMaxSize) ? hints.max_width : 0,
                    (hints.flags & PMaxSize) ? hints.max_height : 0);
        return 0;
    }
    if (command == "position")
    {
        int x = 0, y = 0;
        if (!position(window, x, y))
            return 1;
        std::printf("%d,%d\n", x, y);
        return 0;
    }
    if (command == "move" && argc == 5)
    {
        XMoveWindow(display, window, std::atoi(argv[3]), std::atoi(argv[4]));
        XSync(display, False);
        return 0;
    }
    if (command == "click" && argc == 5)
    {
        int x = 0, y = 0;
        if (!position(window, x, y))
            return 1;
        XTestFakeMotionEvent(display, -1, x + std::atoi(argv[3]), y + std::atoi(argv[4]), CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        return 0;
    }
    if (command == "key" && argc >= 4)
    {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        for (int i = 3; i < argc; ++i)
            if (!typeKey(argv[i]))
                return 1;
        return 0;
    }
    if (command == "close")
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XSync(display, False);
        return 0;
    }
    std::fprintf(stderr, "xdriver: cannot read the command \"%s\"\n", command.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: xdriver COMMAND TITLE [ARGUMENTS]\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::fprintf(stderr, "xdriver: no display\n");
        return 2;
    }
    defaultErrorHandler = XSetErrorHandler(ignoreVanishedWindows);
    const int result = run(argc, argv);
    XCloseDisplay(display);
    return result;
}
