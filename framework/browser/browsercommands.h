// BrowserCommands: a Browser's own commands of category "Browser": moving the shown root
// ("Ascend Root", "Reset Root"), the tab commands ("New Tab", "New Root Tab", "Close Tab",
// "Rename Tab") and "Refresh", and the context-menu entries that offer them as the browser's
// options allow. Owned by its browser, which outlives it; main thread only.
#pragma once

#include "platform/base/types.h"

namespace Zyk
{

class Browser;
struct CommandMsg;
struct IContextMenu;

class BrowserCommands
{
public:
    explicit BrowserCommands(Browser& browser) : browser(browser) {}
    BrowserCommands(const BrowserCommands&) = delete;
    BrowserCommands& operator=(const BrowserCommands&) = delete;

    // True when the command is the browser's and allowed now (run unless only checked).
    bool interpret(const CommandMsg& message);
    // A tab's menu (its context id names the tab) selects that tab and offers the shown root's
    // node entries first; every menu ends with the browser's own entries.
    void appendContextMenu(IContextMenu& menu);

private:
    Browser& browser;

    void appendEntries(IContextMenu& menu);
};

} // namespace Zyk
