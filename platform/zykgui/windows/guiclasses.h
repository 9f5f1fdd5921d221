// The GUI classes the framework creates through the plug-in manager by class UID, in their
// headless forms: the about box and the dialog builder (headlessdialogs.h), the menu object
// (menu.h), the menu bar, the notification icon, the key-binding editor (keybindingeditor.h),
// the options dialog (optionsdialog.h), the file selector (fileselector.h), the sprite image
// and the help attributes; the progress object registers itself (headlessprogress.h). The library
// registers them with the plug-in manager when it loads; the desktop back end adds its own
// forms later. What the headless ones were told is kept for tests. Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/base/types.h"
#include "platform/base/uidbytes.h"

#include <string>

namespace Zyk
{

struct HeadlessGuiLog
{
    // The notification icon made last: its title (UTF-8), whether it is shown, and in which
    // form; live counts how many icons exist now.
    std::string notifyIconTitle;
    bool notifyIconVisible = false;
    bool notifyIconSecondForm = false;
    int32 notifyIconsLive = 0;
    // The menu bar document the last menu bar was given.
    std::string menuBarUrl;
    int32 keyBindingEditorRuns = 0;
    // Of the last sprite image: its size and how often its content was drawn.
    int32 spriteWidth = 0;
    int32 spriteHeight = 0;
    int32 spriteDraws = 0;
    // Where the last sprite image was moved (in its view's coordinates) and whether it shows.
    int32 spriteX = 0;
    int32 spriteY = 0;
    bool spriteVisible = false;
};

ZYKGUI_API const HeadlessGuiLog& GetHeadlessGuiLog();

// With false the headless classes above are withdrawn: creating one fails at once, and the
// plug-in manager leaves them out of its class list when it next builds it (when a factory is
// registered or a module loaded or unloaded), so another factory's class of the same UID is
// used instead. For tests of what the framework does without a GUI class; true (the default)
// offers them again.
ZYKGUI_API void UseHeadlessGuiClasses(bool state);

// A desktop back end's forms of the classes above, of the progress object and of the drag
// session and the tooltip popup: the factory (retained until removed) is
// asked first for each of them, the newest added first; a class it does not make
// (kClassNotRegistered) comes from the next factory or, last, in its headless form. Main thread.
struct IClassFactory;
struct IUnknown;
ZYKGUI_API void AddGuiBackendFactory(IClassFactory* factory);
ZYKGUI_API void RemoveGuiBackendFactory(IClassFactory* factory);

// One row of a table of GUI classes: the class, its category and name in the class list, and
// what makes an instance (one reference for the caller).
struct GuiClassEntry
{
    const UIDBytes* classID;
    const char* category;
    const char* name;
    IUnknown* (*create)();
};
// A factory (one reference for the caller) over a static table of count entries (kept, not
// copied) and the title of its version; null for an empty table.
ZYKGUI_API IClassFactory* CreateGuiClassFactory(const GuiClassEntry* entries, int32 count, const char* title);

} // namespace Zyk
