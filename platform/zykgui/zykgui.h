// The GUI library's entry points. Its services are process-wide; the caller does not release
// what a Get function returns. The program links the library, so it is loaded on the program's
// main thread before main runs; it makes that thread the main loop's main thread, the one the
// GUI and every parameter change run on.
#pragma once

#include "platform/base/export.h"

namespace Zyk
{

struct IGUI;
struct ICommandTable;
struct IGraphicsHelper;
struct IAlertService;
struct IDesktop;
struct IThemeManager;

ZYKGUI_API IGUI& GetGUI();
ZYKGUI_API ICommandTable& GetCommandTable();
ZYKGUI_API IGraphicsHelper& GetGraphicsHelper();
// Alerts and questions to the user (ialertservice.h); the headless form until a back end
// installs its own.
ZYKGUI_API IAlertService& GetAlertService();
// Installs a back end's alert service (not counted: it must outlive every call); null gives the
// headless form back.
ZYKGUI_API void SetAlertService(IAlertService* service);
// The desktop: commands offered to it, the close check and the run loop (idesktop.h).
ZYKGUI_API IDesktop& GetDesktop();
// A desktop back end installs its own desktop at start (not retained: it lives until the
// process ends); null gives the headless form back. Main thread.
ZYKGUI_API void SetDesktop(IDesktop* desktop);
ZYKGUI_API IThemeManager& GetThemeManager();

} // namespace Zyk
