#include "platform/zykgui/windows/windowmanager.h"

#include "platform/base/icontroller.h"
#include "platform/zykgui/themes/formbuilder.h"

namespace Zyk
{

WindowManager::WindowManager(Theme* theme) : theme(theme) {}

WindowManager::~WindowManager() = default;

HeadlessWindow* WindowManager::openWindow(const std::string& className, IController* root)
{
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i].className == className)
        {
            HeadlessWindow* open = windows[i].window.get();
            toFront(i);
            return open;
        }
    const Theme::WindowClass* windowClass = theme ? theme->getWindowClass(className) : nullptr;
    if (!windowClass)
    {
        if (theme)
            theme->warn("unknown window class \"" + className + "\"");
        return nullptr;
    }
    SharedPtr<IUnknown> holder;
    IController* controller = root;
    if (!windowClass->controller.empty())
    {
        FormBuilder resolver(*theme);
        controller =
            resolver.resolveController(root, windowClass->controller, "window class " + className, holder);
        if (!controller)
            return nullptr;
    }
    SharedPtr<View> content = theme->createFormView(windowClass->form, controller);
    if (!content)
        return nullptr;
    auto window =
        SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(content->getWidth(), content->getHeight()));
    window->setTitle(windowClass->title);
    window->setContent(content.get());
    window->setKeepAbove(windowClass->alwaysOnTop);
    Entry entry{className, windowClass->alwaysOnTop, window, holder};
    windows.insert(windows.begin(), std::move(entry));
    toFront(0);
    return window.get();
}

bool WindowManager::closeWindow(const std::string& className)
{
    for (auto it = windows.begin(); it != windows.end(); ++it)
        if (it->className == className)
        {
            windows.erase(it);
            return true;
        }
    return false;
}

HeadlessWindow* WindowManager::findWindow(const std::string& className) const
{
    for (const Entry& entry : windows)
        if (entry.className == className)
            return entry.window.get();
    return nullptr;
}

std::string WindowManager::getWindowClass(const HeadlessWindow* window) const
{
    for (const Entry& entry : windows)
        if (entry.window.get() == window)
            return entry.className;
    return {};
}

std::vector<HeadlessWindow*> WindowManager::getWindowOrder() const
{
    std::vector<HeadlessWindow*> order;
    for (const Entry& entry : windows)
        order.push_back(entry.window.get());
    return order;
}

void WindowManager::toFront(size_t index)
{
    Entry moved = std::move(windows[index]);
    windows.erase(windows.begin() + std::ptrdiff_t(index));
    // In front of every window of its kind: always-on-top windows stay ahead of the others.
    size_t place = 0;
    if (!moved.alwaysOnTop)
        while (place < windows.size() && windows[place].alwaysOnTop)
            ++place;
    windows.insert(windows.begin() + std::ptrdiff_t(place), std::move(moved));
}

} // namespace Zyk
