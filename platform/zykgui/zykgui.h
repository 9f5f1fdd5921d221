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
struct IThemeManager;

ZYKGUI_API IGUI& GetGUI();
ZYKGUI_API ICommandTable& GetCommandTable();
ZYKGUI_API IGraphicsHelper& GetGraphicsHelper();
ZYKGUI_API IThemeManager& GetThemeManager();

} // namespace Zyk
