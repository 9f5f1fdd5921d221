/*
 * Keeps the process's window host as one plain pointer, with a static headless host that answers
 * whenever the pointer is null.
 */
#include "platform/zykgui/windows/windowhost.h"

#include "platform/zykgui/windows/headlesswindow.h"

namespace Zyk
{

namespace
{

// Offscreen windows: shown or not, they render when asked.
class HeadlessWindowHost final : public WindowHost
{
public:
    SharedPtr<Window> createWindow(View* content, const std::string& title) override
    {
        // The window takes the content's size, or 1 by 1 when content is null. adopt takes over
        // the reference that new created.
        auto window = SharedPtr<HeadlessWindow>::adopt(
            new HeadlessWindow(content ? content->getWidth() : 1, content ? content->getHeight() : 1));
        window->setTitle(title);
        window->setContent(content);
        return SharedPtr<Window>(window.get());
    }
    void present(Window&) override {}
    void dismiss(Window&) override {}
};

HeadlessWindowHost headlessHost;
WindowHost* installed = nullptr;

} // namespace

void SetWindowHost(WindowHost* host)
{
    installed = host;
}

WindowHost& GetWindowHost()
{
    return installed ? *installed : headlessHost;
}

} // namespace Zyk
