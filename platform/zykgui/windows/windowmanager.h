// WindowManager: the windows of a theme's window classes. Opening a class makes its window once
// (its form bound to its controller, titled by the class) and afterwards brings the open one to
// the front; a class without a controller of its own that is opened for another root shows its
// form bound to that root in the same window (an editor window that follows the object it is
// opened for). Windows of a class marked always-on-top stay in front of the others (and are
// kept above, Window::setKeepAbove). The windows appear where the process's window host puts
// them (windowhost.h): offscreen, or on the desktop, a new one centred on the main window's
// monitor (Window::placeCentred). A window the user closes from the desktop stays the
// manager's, hidden, until it is opened again or closed; the manager tells its owner (the
// form's controller is the one to hear it). The manager holds its windows and the theme;
// main thread only.
#pragma once

#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/windows/window.h"

#include <functional>
#include <string>
#include <vector>

namespace Zyk
{

struct IController;

class ZYKGUI_API WindowManager : private IWindowCloseListener
{
public:
    // The user closed the window of the class from the desktop; controller is its form's. The
    // handler may close or open windows of the manager.
    using ClosedHandler = std::function<void(const std::string& className, IController* controller)>;

    explicit WindowManager(Theme* theme);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // The window of the class, made on the first call. The class's controller is an object URL,
    // or a path below root; without one the form binds to root. Null, with a warning of the
    // theme naming it, when the class, its form or its controller names nothing.
    Window* openWindow(const std::string& className, IController* root = nullptr);
    // False when the class has no open window.
    bool closeWindow(const std::string& className);
    Window* findWindow(const std::string& className) const;
    // The class of an open window; empty for a window that is not the manager's.
    std::string getWindowClass(const Window* window) const;
    // Front to back.
    std::vector<Window*> getWindowOrder() const;
    void setClosedHandler(ClosedHandler handler) { closedHandler = std::move(handler); }

private:
    struct Entry
    {
        std::string className;
        bool alwaysOnTop;
        SharedPtr<Window> window;
        SharedPtr<IUnknown> controller;
        IController* root; // the form's controller when the class names none
        IController* formController;
    };
    void windowClosedByUser(Window& window) override;
    void toFront(size_t index);
    // The class's form bound to controller in the open window.
    bool rebind(Entry& entry, const Theme::WindowClass& windowClass, IController* controller);

    SharedPtr<Theme> theme;
    std::vector<Entry> windows; // front to back
    ClosedHandler closedHandler;
};

} // namespace Zyk
