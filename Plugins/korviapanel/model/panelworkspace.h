// PanelWorkspace: the windows a mixer panel opens in its workspace (the channel editors, the
// preset browser, the room analysis): one window per window class of the theme, which the next
// object opened in it reuses, bound to the root it is opened for. The parts of the panel that
// open a window reach it through the panel (mixerpanel.h), so that none of them needs the
// mixer's class. Owned by its panel; main thread only.
#pragma once

#include <functional>
#include <memory>

namespace Zyk
{
struct IAttributes;
struct IController;
class Window;
class WindowManager;
} // namespace Zyk

namespace Vantorin::Quillon
{

class PanelWorkspace
{
public:
    // Told after a window of the class opened or came to the front, with the arguments of its
    // opening (the panel scrolls its channel editor's perspective by them).
    using OpenedHandler = std::function<void(const char* className, const Zyk::IAttributes* arguments)>;

    explicit PanelWorkspace(OpenedHandler opened = {});
    ~PanelWorkspace();
    PanelWorkspace(const PanelWorkspace&) = delete;
    PanelWorkspace& operator=(const PanelWorkspace&) = delete;

    // The window of one of the theme's window classes, showing its form bound to root: made on
    // the first call, afterwards brought to the front and bound to the root given. Null when
    // there is no theme, the theme has no such class or its form cannot be made. A window the
    // user closes from the desktop sets its form controller's view property "pageVisible" to 0.
    Zyk::Window* open(const char* className, Zyk::IController* root,
                      const Zyk::IAttributes* arguments = nullptr);
    bool close(const char* className);
    // The open window of the class; null while none is open.
    Zyk::Window* find(const char* className) const;

private:
    OpenedHandler opened;
    std::unique_ptr<Zyk::WindowManager> windows; // made when the first window opens
};

} // namespace Vantorin::Quillon
