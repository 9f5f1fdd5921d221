// WindowHost: where the windows of a window manager appear. Every module reaches the one host of
// the process, so a plug-in's windows appear where the program's do: headless (offscreen windows
// that render to PNG) until a desktop back end installs its own at its start (the GTK back end
// makes toplevel windows). Main thread only.
#pragma once

#include "platform/zykgui/windows/window.h"

#include <string>

namespace Zyk
{

class ZYKGUI_API WindowHost
{
public:
    virtual ~WindowHost() = default;
    // A window showing content at the content's size, titled title (UTF-8); not shown yet.
    virtual SharedPtr<Window> createWindow(View* content, const std::string& title) = 0;
    // Shows the window (again, after the user closed it) in front of the others.
    virtual void present(Window& window) = 0;
    // Hides the window; its manager lets it go afterwards.
    virtual void dismiss(Window& window) = 0;
};

// The host from now on (not owned); null gives the headless one back.
ZYKGUI_API void SetWindowHost(WindowHost* host);
ZYKGUI_API WindowHost& GetWindowHost();

} // namespace Zyk
