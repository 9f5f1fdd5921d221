// BrowserTabs: the browsing tabs of a Browser: its BrowserState objects in tab order, the one
// shown, and the list parameter "browserStates" through which the tab row shows and selects
// them. Leaving a tab has the browser store its tree into the tab's state, entering one has it
// restore the tree from it, so the tabs keep the list and the browser keeps the nodes. Owned by
// its browser, which outlives it; main thread only.
#pragma once

#include "framework/core/containers/objectarray.h"
#include "platform/base/types.h"

namespace Zyk
{

class Attributes;
class Browser;
class BrowserState;
class String;
struct IParameter;

class BrowserTabs
{
public:
    // The prefix of the tab view's context ids ("TabView:browserStates:<index>").
    static constexpr const char* kContextPrefix = "TabView:browserStates";
    // The most digits a tab index may have in a context id.
    static constexpr int32 kMaxIndexDigits = 9;
    // The tab index a context id names; -1 when it names none (not a tab menu, no number).
    static int32 parseContextId(const char* contextId);

    // listParam: the browser's "browserStates", which lists the tabs and selects one.
    BrowserTabs(Browser& browser, IParameter* listParam);
    BrowserTabs(const BrowserTabs&) = delete;
    BrowserTabs& operator=(const BrowserTabs&) = delete;

    int32 count() const { return states.count(); }
    bool isEmpty() const { return states.isEmpty(); }
    BrowserState* at(int32 index) const;
    BrowserState* current() const { return currentState; }
    // Takes over the caller's reference; an unnamed state is named by its position from 1.
    void add(BrowserState* state);
    // Stores the tree into the tab left and restores it from the tab entered.
    bool select(BrowserState* state);
    // The neighbour that takes its place is selected when the tab was the current one.
    void close(BrowserState* state);
    // Names the current tab.
    void rename(const String& name);
    void move(int32 from, int32 to);
    // Names the current tab after the shown root; an untitled root leaves the tab its number.
    void renameAfterRoot();
    // Stores the tree into the current tab, if there is one.
    void storeCurrent();
    // Runs "RenameBrowserTabDialog" over the current tab's name.
    void runRenameDialog();

    // Takes the tabs queued as "states" out of the attributes and selects the one at
    // "stateIndex"; without any tab it makes one, named after the root.
    void load(Attributes& attributes);
    // Queues copies of the tabs as "states" and the selected position as "stateIndex".
    void save(Attributes& attributes) const;
    // Whether the tabs of the user settings were read (kept there: see Browser::kPersistStates).
    bool isLoaded() const { return loaded; }
    void setLoaded() { loaded = true; }

private:
    Browser& browser;
    IParameter* listParam;
    ObjectArray states; // owning
    BrowserState* currentState = nullptr;
    bool loaded = false;

    void rebuildList();
};

} // namespace Zyk
