// The window host of the GTK back end (windowhost.h): the windows of every module's window
// manager become toplevel GTK windows, shown and raised when opened. The close button hides a
// window; opening its class again shows it. Installed when the back end starts. Main thread only.
#pragma once

#include "platform/zykgui/windows/windowhost.h"

namespace Zyk
{

class GtkWindowHost final : public WindowHost
{
public:
    static GtkWindowHost& instance();

    SharedPtr<Window> createWindow(View* content, const std::string& title) override;
    void present(Window& window) override;
    void dismiss(Window& window) override;
};

} // namespace Zyk
