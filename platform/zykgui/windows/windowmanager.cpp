/*
 * Keeps the open windows in one vector, front to back, and looks a class up there before making
 * anything, so a class that is already open gets its window back. openWindow either reuses the
 * entry, rebinding its form when needed, or builds the form, the window and the entry in that
 * order; both ways end with toFront and the host's present. closeWindow dismisses the window and
 * drops its entry, whereas a close by the user only reaches the handler and leaves the entry for
 * the next openWindow.
 */
#include "platform/zykgui/windows/windowmanager.h"

#include "platform/base/icontroller.h"
#include "platform/zykgui/themes/formbuilder.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/windows/windowhost.h"

namespace Zyk
{

WindowManager::WindowManager(Theme* theme) : theme(theme) {}

WindowManager::~WindowManager()
{
    // The listener is cleared before dismiss, so hiding a window cannot call back into a manager
    // that is being destroyed.
    for (Entry& entry : windows)
    {
        entry.window->setCloseListener(nullptr);
        GetWindowHost().dismiss(*entry.window);
    }
}

Window* WindowManager::openWindow(const std::string& className, IController* root)
{
    const Theme::WindowClass* windowClass = theme ? theme->getWindowClass(className) : nullptr;
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i].className == className)
        {
            Entry& open = windows[i];
            // A class that names its own controller keeps it whatever root is passed, and a null
            // root leaves the present binding alone. When the new form cannot be made, the call
            // returns null and the window keeps its old content and its place in the order.
            if (windowClass && windowClass->controller.empty() && root && root != open.root &&
                !rebind(open, *windowClass, root))
                return nullptr;
            // Fetched before toFront, which shifts the vector's elements, so the reference named
            // open may then refer to another entry.
            Window* window = open.window.get();
            toFront(i);
            GetWindowHost().present(*window);
            return window;
        }
    if (!windowClass)
    {
        if (theme)
            theme->warn("unknown window class \"" + className + "\"");
        return nullptr;
    }
    // Stored in the entry beside the raw controller pointer, so what the resolver puts here is
    // held as long as the entry. root is stored without being counted.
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
    SharedPtr<Window> window = GetWindowHost().createWindow(content.get(), windowClass->title);
    if (!window)
        return nullptr;
    AttachUserControls(*content);
    window->placeCentred();
    window->setKeepAbove(windowClass->alwaysOnTop);
    window->setCloseListener(this);
    Entry entry{className, windowClass->alwaysOnTop, window, holder, root, controller};
    // The entry goes in at the head even for an ordinary window; toFront(0) then moves it behind
    // the always-on-top ones.
    windows.insert(windows.begin(), std::move(entry));
    toFront(0);
    GetWindowHost().present(*window);
    return window.get();
}

bool WindowManager::rebind(Entry& entry, const Theme::WindowClass& windowClass, IController* controller)
{
    // The new form is made before the window is touched, so a failure leaves the entry as it was.
    SharedPtr<View> content = theme->createFormView(windowClass.form, controller);
    if (!content)
        return false;
    entry.window->setContent(content.get());
    AttachUserControls(*content);
    entry.root = controller;
    entry.formController = controller;
    return true;
}

bool WindowManager::closeWindow(const std::string& className)
{
    for (auto it = windows.begin(); it != windows.end(); ++it)
        if (it->className == className)
        {
            it->window->setCloseListener(nullptr);
            GetWindowHost().dismiss(*it->window);
            windows.erase(it);
            return true;
        }
    return false;
}

void WindowManager::windowClosedByUser(Window& window)
{
    for (const Entry& entry : windows)
        if (entry.window.get() == &window)
        {
            // Copied: the handler may close the window and so drop its entry.
            const std::string className = entry.className;
            IController* controller = entry.formController;
            if (closedHandler)
                closedHandler(className, controller);
            // Leaves the loop at once, because the handler may have opened or closed windows and
            // so invalidated its iterator.
            return;
        }
}

Window* WindowManager::findWindow(const std::string& className) const
{
    for (const Entry& entry : windows)
        if (entry.className == className)
            return entry.window.get();
    return nullptr;
}

std::string WindowManager::getWindowClass(const Window* window) const
{
    for (const Entry& entry : windows)
        if (entry.window.get() == window)
            return entry.className;
    return {};
}

std::vector<Window*> WindowManager::getWindowOrder() const
{
    std::vector<Window*> order;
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
    // With A and B always on top in the order A, B, C, D, raising D gives place 2 and A, B, D, C;
    // raising B gives place 0 and B, A, C, D.
    if (!moved.alwaysOnTop)
        while (place < windows.size() && windows[place].alwaysOnTop)
            ++place;
    windows.insert(windows.begin() + std::ptrdiff_t(place), std::move(moved));
}

} // namespace Zyk
