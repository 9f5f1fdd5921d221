/*
 * Answers the browser's named commands and fills the menus that offer them. A menu entry carries a
 * command name that interpret compares later, so the strings in appendEntries and interpret must
 * stay the same. One call serves both to check and to run: the conditions are tested first either
 * way, and the act is skipped when the message asks for a check. The state that changes lives in
 * the browser and its tabs.
 */
#include "framework/browser/browsercommands.h"

#include "framework/browser/browser.h"
#include "framework/browser/browserstate.h"
#include "framework/browser/browsertabs.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"

#include <cstring>

namespace Zyk
{

// Compares the name alone and leaves the category to the caller; an unknown name gives false.
bool BrowserCommands::interpret(const CommandMsg& message)
{
    const CString& name = message.name;
    const bool run = !message.checkOnly();
    BrowserTabs& tabs = browser.getTabs();
    if (name == "Ascend Root")
    {
        BrowserNode* root = browser.getCurrentRoot();
        // The climb stops at the top root even if that node has a parent.
        if (!browser.hasOption(Browser::kRootNavigation) || !root || !root->getParent() ||
            root == browser.getTopRoot())
            return false;
        if (run)
            browser.setRootNode(root->getParent(), true, true);
        return true;
    }
    if (name == "Reset Root")
    {
        if (!browser.hasOption(Browser::kRootNavigation) || browser.getCurrentRoot() == browser.getTopRoot())
            return false;
        if (run)
            browser.setRootNode(nullptr, true, true);
        return true;
    }
    if (name == "Refresh")
    {
        if (run)
        {
            browser.refreshCheck();
            browser.refreshAll(false);
        }
        return true;
    }
    if (name == "New Tab")
    {
        if (!browser.getListFolder())
            return false;
        if (BrowserState* current = tabs.current(); run && current)
        {
            // The current tab is stored before it is copied, so that the copy starts from the
            // stored state. With a focus set the copy is rooted there; otherwise it keeps the root
            // it was copied with.
            tabs.storeCurrent();
            auto copy = SharedPtr<BrowserState>::adopt(new BrowserState(*current));
            if (!current->getFocus().isEmpty())
                copy->setRoot(current->getFocus());
            BrowserState* added = copy.detach();
            tabs.add(added);
            tabs.select(added);
            tabs.renameAfterRoot();
        }
        return true;
    }
    if (name == "New Root Tab")
    {
        if (run && tabs.current())
        {
            // The tab being left is stored while it is still the current one, before select moves
            // on.
            tabs.storeCurrent();
            auto* fresh = new BrowserState;
            tabs.add(fresh);
            tabs.select(fresh);
            tabs.renameAfterRoot();
        }
        return true;
    }
    if (name == "Close Tab")
    {
        // With one tab the count is below 2 and the command is refused, so the last tab stays.
        if (!tabs.current() || tabs.count() < 2)
            return false;
        if (run)
            tabs.close(tabs.current());
        return true;
    }
    if (name == "Rename Tab")
    {
        if (!tabs.current())
            return false;
        if (run)
            tabs.runRenameDialog();
        return true;
    }
    return false;
}

void BrowserCommands::appendEntries(IContextMenu& menu)
{
    const bool navigation = browser.hasOption(Browser::kRootNavigation);
    if (navigation)
    {
        menu.addCommandItem(u"Up", "Browser", "Ascend Root", nullptr);
        menu.addCommandItem(u"Reset Root", "Browser", "Reset Root", nullptr);
    }
    if (browser.hasOption(Browser::kTabCommands))
    {
        menu.addSeparator();
        if (navigation)
            menu.addCommandItem(u"New Tab From Here", "Browser", "New Tab", nullptr);
        menu.addCommandItem(u"New Root Tab", "Browser", "New Root Tab", nullptr);
        menu.addCommandItem(u"Close Tab", "Browser", "Close Tab", nullptr);
        menu.addCommandItem(u"Rename Tab", "Browser", "Rename Tab", nullptr);
    }
    menu.addCommandItem(u"Refresh", "Browser", "Refresh", nullptr);
}

void BrowserCommands::appendContextMenu(IContextMenu& menu)
{
    const char* id = menu.getContextId();
    if (id && std::strncmp(id, BrowserTabs::kContextPrefix, std::strlen(BrowserTabs::kContextPrefix)) == 0)
    {
        BrowserTabs& tabs = browser.getTabs();
        // The tab is selected before the root is read, so the node entries below belong to the tab
        // the menu names. An index outside 0 to count - 1 leaves the current tab in place.
        const int32 index = BrowserTabs::parseContextId(id);
        if (index >= 0 && index < tabs.count())
            tabs.select(tabs.at(index));
        if (BrowserNode* root = browser.getCurrentRoot())
        {
            ObjectArray selection;
            selection.setOwnsObjects(true);
            // The owning array gives up a reference when it is destroyed, so one is taken for it
            // here.
            root->retain();
            selection.add(root);
            browser.appendNodeMenu(root, menu, selection);
            root->appendContextMenu(menu, &selection);
        }
        menu.addSeparator();
    }
    appendEntries(menu);
}

} // namespace Zyk
