// WindowManager: the windows of a theme's window classes, in the headless back end. Opening a
// class makes its window once (its form bound to its controller, titled by the class) and
// afterwards brings the open one to the front. Windows of a class marked always-on-top stay in
// front of the others (and are kept above, Window::setKeepAbove). The manager holds its windows
// and the theme; main thread only.
#pragma once

#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/windows/headlesswindow.h"

#include <string>
#include <vector>

namespace Zyk
{

struct IController;

class ZYKGUI_API WindowManager
{
public:
    explicit WindowManager(Theme* theme);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // The window of the class, made on the first call. The class's controller is an object URL,
    // or a path below root; without one the form binds to root. Null, with a warning of the
    // theme naming it, when the class, its form or its controller names nothing.
    HeadlessWindow* openWindow(const std::string& className, IController* root = nullptr);
    // False when the class has no open window.
    bool closeWindow(const std::string& className);
    HeadlessWindow* findWindow(const std::string& className) const;
    // The class of an open window; empty for a window that is not the manager's.
    std::string getWindowClass(const HeadlessWindow* window) const;
    // Front to back.
    std::vector<HeadlessWindow*> getWindowOrder() const;

private:
    struct Entry
    {
        std::string className;
        bool alwaysOnTop;
        SharedPtr<HeadlessWindow> window;
        SharedPtr<IUnknown> controller;
    };
    void toFront(size_t index);

    SharedPtr<Theme> theme;
    std::vector<Entry> windows; // front to back
};

} // namespace Zyk
