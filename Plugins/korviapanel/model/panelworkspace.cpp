#include "Plugins/korviapanel/model/panelworkspace.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/objects/object.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/windows/windowmanager.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

PanelWorkspace::PanelWorkspace(OpenedHandler opened) : opened(std::move(opened)) {}

PanelWorkspace::~PanelWorkspace() = default;

Window* PanelWorkspace::open(const char* className, IController* root, const IAttributes* arguments)
{
    auto* theme = static_cast<Theme*>(RuntimeEnvironment::instance().getTheme());
    if (!theme || !className)
        return nullptr;
    if (!windows)
    {
        windows = std::make_unique<WindowManager>(theme);
        // A window the user closed hid its page: its controller hears it as "pageVisible" 0
        // (the room analysis ends its wizard and gives the mixer back).
        windows->setClosedHandler(
            [](const std::string&, IController* controller)
            {
                if (auto* object = unknown_cast<Object>(controller))
                    object->setProperty(CString("pageVisible"), Variant(int32(0)));
            });
    }
    Window* window = windows->openWindow(className, root);
    if (window && opened)
        opened(className, arguments);
    return window;
}

bool PanelWorkspace::close(const char* className)
{
    return windows && className && windows->closeWindow(className);
}

Window* PanelWorkspace::find(const char* className) const
{
    return windows && className ? windows->findWindow(className) : nullptr;
}

} // namespace Vantorin::Quillon
