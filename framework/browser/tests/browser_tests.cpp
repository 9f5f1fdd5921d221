// The browser component over the headless GUI library: node paths, roots, sorted insertion
// through the views, the tabs and their stored states, the tab and node context menus, the
// rename dialog and the "BrowserView" layout, drawn into a PNG in the build folder.
#include "framework/browser/browser.h"
#include "framework/browser/browserextender.h"
#include "framework/browser/browsermodels.h"
#include "framework/browser/deletenodesoperation.h"
#include "framework/browser/search/searchcomponent.h"
#include "framework/browser/search/searchdescription.h"
#include "framework/browser/search/searchprovider.h"
#include "framework/browser/search/searchresultlist.h"
#include "framework/browser/sortednode.h"
#include "framework/browser/tabsdroptarget.h"
#include "framework/components/gui/draghandler.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/storage.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/core/settings/settings.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/commands/menupresenter.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/views/idatatarget.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zykgui/views/tabview.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/pluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// The null check matters because building a std::string from a null pointer is undefined; a string
// without a buffer therefore reads as "".
std::string text(const String& value)
{
    MutableCString utf8(value, kEncodingUTF8);
    return utf8.str() ? utf8.str() : "";
}

// Presets under "Library": a sorted folder whose nodes sort into sub-folders by the path in
// their titles.
class PathSorter final : public NodeSorter
{
public:
    // The path is everything before the last slash: "A/B/new" has it at index 3 and gives "A/B",
    // "Old/first" gives "Old". A title without a slash gives an empty path, and the answer is
    // still true.
    bool getSortPath(String& path, const BrowserNode& node) const override
    {
        const int32 slash = node.getTitle().lastIndex(String("/"));
        path = slash < 0 ? String() : node.getTitle().subString(0, slash);
        return true;
    }
    Object* clone() const override { return new PathSorter; }
};

// A sorted folder whose content is made on demand: buildChildren inserts one node, and the sorter
// puts it below a folder "Old", so "root/Library/Old" exists although nothing here creates that
// folder by name.
class Library final : public SortedNode
{
public:
    // The temporary reference to the sorter ends with this statement, so the folder must not
    // depend on it for the sorter's lifetime.
    Library() : SortedNode(String("Library")) { setSorter(makeShared<PathSorter>().get()); }
    void buildChildren() override { insertSorted(new BrowserNode(String("Old/first"))); }
    Object* clone() const override { return nullptr; }
};

// A node that lists what it was asked in its context menu.
class Song final : public BrowserNode
{
public:
    explicit Song(const char* title) : BrowserNode(String::fromUTF8(title)) {}
    tresult appendContextMenu(IContextMenu& menu, Container*) override
    {
        menu.addCommandItem(u"Play", "Song", "Play", nullptr);
        return kResultOk;
    }
    // Decides by category alone, so a check and a real run of "Play" both count as handled and
    // neither changes anything.
    bool interpretCommand(const CommandMsg& command, Container*) override
    {
        return command.category == CString("Song");
    }
    Object* clone() const override { return new Song(*this); }
};

// The browser under test, with a fixed tree: Albums (Live with Encore, then Intro and Outro),
// Library and Scenes. The tests rely on these names, on their order and on there being three nodes
// at the top. It also observes itself to record which nodes were focused or removed.
class TestBrowser final : public Browser
{
public:
    // Not counted: the tree holds the node, and the pointer is null until onRootCreated has run.
    Library* library = nullptr;
    // One entry per signal in order of arrival, as "nodeRemoved A". Focusing adds entries too, so
    // a test that compares the whole list clears it just before the step it examines.
    std::vector<std::string> heard;

    explicit TestBrowser(const char* title = "Music")
        : Browser(String("TestBrowser"), String::fromUTF8(title))
    {
        // Persistence is left out here, so tabs reach the user settings in those tests alone that
        // add kPersistStates, which they do before initialize.
        setOptions(kShowListView | kRootNavigation | kTabCommands);
        addObserver(this);
    }
    // Done in this destructor, while the object is still a TestBrowser; once the base destructor
    // runs, notify would no longer reach the override.
    ~TestBrowser() override { removeObserver(this); }

    // Each folder can be filled before or after it joins its parent: Live gets Encore first and
    // then goes into Albums, which goes under the top last.
    void onRootCreated() override
    {
        auto* albums = new FolderNode(String("Albums"));
        auto* live = new FolderNode(String("Live"));
        live->addNode(new Song("Encore"));
        albums->addNode(live);
        albums->addNode(new Song("Intro"));
        albums->addNode(new Song("Outro"));
        addToRoot(albums);
        library = new Library;
        addToRoot(library);
        addToRoot(new FolderNode(String("Scenes")));
    }
    // A location "file:///<path>" is shown by the node at "root/<path>".
    BrowserNode* findNodeForUrl(const IUnknown* url) override
    {
        // The smart pointer takes a non-const object, hence the cast; the location is merely read.
        UnknownPtr<IUrl> location{const_cast<IUnknown*>(url)};
        return location ? findNode(CString(("root/" + text(location->getPath())).c_str()), true) : nullptr;
    }
    // The two recorded signals end here; every other message goes on to the base class, which
    // needs them for its own work since the browser is registered as its own observer.
    void notify(ISubject* subject, IMessage& message) override
    {
        if (isMessage(message, "nodeFocused") || isMessage(message, "nodeRemoved"))
        {
            // The argument may hold no node, in which case the cast gives null and the entry reads
            // "-" in place of a title.
            auto* node = unknown_cast<BrowserNode>(getArg(message, 0).getObject());
            heard.push_back(std::string(message.getID().str()) + " " + (node ? text(node->getTitle()) : "-"));
            return;
        }
        Browser::notify(subject, message);
    }
};

std::vector<std::string> stateNames(const Browser& browser)
{
    std::vector<std::string> names;
    for (int32 i = 0; i < browser.countStates(); ++i)
        names.push_back(text(browser.getStateAt(i)->getName()));
    return names;
}

// Reads the parameter that the tab row is bound to, not the browser's current state. Tests that
// compare both would notice if the shown tab and the current one drifted apart.
int32 selectedTab(Browser& browser)
{
    Variant value;
    browser.findParameter("browserStates")->getValue(value);
    return value.asInt();
}

// What the headless dialogs and menus were asked to show, each as "kind:text". In the expectations
// below, 1 stands before a dialog's name and title and 4 before a context menu's entries. The list
// grows until resetScript, so tests reset it before looking at a later request.
std::vector<std::string> requests()
{
    std::vector<std::string> texts;
    IScriptedService& script = GetHeadlessDialogScript();
    for (int32 i = 0; i < script.countRequests(); ++i)
    {
        int32 kind = -1;
        // Texts have to fit this buffer; a menu much longer than those used here would need a
        // larger one.
        char request[512];
        script.getRequest(i, kind, request, sizeof(request));
        texts.push_back(std::to_string(kind) + ":" + request);
    }
    return texts;
}

// Every test gets a fresh fixture and so a fresh browser, not yet initialized, without loaded
// states and without views. Tests about views call show(); the others work on the browser alone.
class BrowserTest : public testing::Test
{
protected:
    // Runs once before the first test of the suite, as the environment and its theme are shared by
    // the process. A failed assertion here means that views would be built without the theme's
    // measures.
    static void SetUpTestSuite()
    {
        RuntimeEnvironment& root = RuntimeEnvironment::instance();
        root.setApplicationId("zyk.browsertests");
        ASSERT_TRUE(root.loadTheme(
            Url(String::fromUTF8((std::string("file://") + ZYK_FRAMEWORK_THEME_DIR + "/").c_str()),
                Url::kFolder)));
    }
    void TearDown() override
    {
        // The window goes first, while the browser still exists. The dialog hook and the script
        // are global to the process, so a hook or answer left over would otherwise act in the next
        // test.
        window = nullptr;
        SetHeadlessDialogHook(nullptr);
        GetHeadlessDialogScript().resetScript();
    }

    // The browser's "BrowserView" in a window under a tab row bound to "browserStates".
    void show(int32 width = 600, int32 height = 240)
    {
        window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(width, height));
        content = createControl("Container");
        content->setRect({0, 0, width, height});
        tabs = createControl("TabView");
        tabs->setRect({0, 0, width, 24});
        // This binding lets the row show one tab per state and gives its context menu an
        // identifier of the form "TabView:browserStates:1".
        tabs->getBinding().bind(browser->findParameter("browserStates"));
        content->addChild(tabs.get());
        auto view =
            SharedPtr<IView>::adopt(browser->createView("Browser", Variant(), {0, 24, width, height}));
        // A failed assertion leaves show() but not the test that called it, so that test would go
        // on without a view in the window.
        ASSERT_TRUE(view);
        content->addChild(View::fromIView(view.get()));
        window->setContent(content.get());
        GetMainLoop().pump(0); // the tree view's "restoreState"
    }
    TreeView& tree() { return *browser->getTreeView(); }
    // Turns a row into a window position for clicks: 40 in from the row's left edge and halfway
    // down. A row from 20 to 40 in a tree whose top is at 24 gives y = 24 + 30 = 54. The row must
    // exist, so callers check findRow's result for -1 first.
    Point onTreeRow(int32 row)
    {
        const Rect r = tree().getRowRect(row);
        const Rect at = tree().getWindowRect();
        return {at.left + r.left + 40, at.top + (r.top + r.bottom) / 2};
    }
    BrowserNode* node(const char* path) { return browser->findNode(CString(path), true); }

    // Members are destroyed in reverse order, so the browser, declared first, outlives the
    // controls that are bound to its parameters.
    SharedPtr<TestBrowser> browser = SharedPtr<TestBrowser>::adopt(new TestBrowser);
    SharedPtr<HeadlessWindow> window;
    SharedPtr<Control> content;
    SharedPtr<Control> tabs;
};

} // namespace

// A path has to begin with "root" in exactly this spelling: "Root", "top" and the empty path find
// nothing. "root" alone is the top node, whose title is the browser's, "Music".
TEST_F(BrowserTest, NodePathsBeginAtTheTopAndResolveThroughTheRootChain)
{
    struct Case
    {
        const char* path;
        const char* title; // null: none found
    };
    for (const Case& each :
         {Case{"", nullptr}, Case{"root", "Music"}, Case{"Root", nullptr}, Case{"top/Albums", nullptr},
          Case{"root/Albums/Live", "Live"}, Case{"root/Albums/Intro", "Intro"},
          Case{"root/Albums/None", nullptr}, Case{"root/Library/Old", "Old"}})
    {
        BrowserNode* found = browser->findNode(CString(each.path), false);
        EXPECT_EQ(found ? text(found->getTitle()) : std::string("none"), each.title ? each.title : "none")
            << each.path;
    }
    // The opposite direction: the path made for a node is the one that finds it, and it begins
    // with "root", not with the top's title.
    MutableCString path;
    browser->makeNodePath(path, node("root/Albums/Live/Encore"));
    EXPECT_STREQ(path.str(), "root/Albums/Live/Encore");

    // Below a new root the chain still starts at the top.
    browser->setRootNode(node("root/Albums"));
    // Paths stay absolute after the root has changed, so "root/Albums/Live" still works with
    // Albums as the root. Scenes lies beside that root, neither on the way to it nor below it, and
    // is not found.
    EXPECT_EQ(browser->findNode(CString("root/Albums/Live"), false), node("root/Albums/Live"));
    EXPECT_EQ(browser->findNode(CString("root/Scenes"), false), nullptr);
}

TEST_F(BrowserTest, RootNavigationAtTheTopIsNotHandledAndBelowItClimbsAndResets)
{
    // With checkOnly the command just reports whether it would run; without it the command is
    // carried out. Both forms must give the same answer at the top.
    auto run = [this](const char* name, bool checkOnly)
    {
        CommandMsg command{CString("Browser"), CString(name), nullptr,
                           checkOnly ? CommandMsg::kCheckOnly : 0u};
        return browser->interpretCommand(command);
    };
    // Empty attributes still produce one tab, named after the root. The tab names checked below
    // need that tab to exist.
    browser->loadStates(Attributes());
    EXPECT_FALSE(run("Ascend Root", true));
    EXPECT_FALSE(run("Reset Root", false));
    EXPECT_EQ(browser->getCurrentRoot(), browser->getRootNode());

    // With true as third argument the current tab takes the new root's title. The XML test below
    // leaves the argument out, and its tab stays "Music" although its root is Albums.
    browser->setRootNode(node("root/Albums/Live"), false, true);
    EXPECT_EQ(stateNames(*browser), std::vector<std::string>{"Live"});
    // One climb goes from Live to its parent Albums; the reset goes from there to the top in one
    // step, and the tab's name follows to "Music".
    EXPECT_TRUE(run("Ascend Root", false));
    EXPECT_EQ(text(browser->getCurrentRoot()->getTitle()), "Albums");
    EXPECT_TRUE(run("Reset Root", false));
    EXPECT_EQ(browser->getCurrentRoot(), browser->getRootNode());
    EXPECT_EQ(stateNames(*browser), std::vector<std::string>{"Music"});
}

TEST_F(BrowserTest, ASelectionChangeEnablesTheCommandButtonsByWhetherTheirCommandsWouldRunNow)
{
    // A button bound to "Up": enabled until a selection re-checks it.
    IParameter* up = browser->getParams().addCommand("Browser", "Ascend Root", "ascendRoot", 200);
    ASSERT_TRUE(up);
    show();
    // The click makes the selection that triggers the check. At the top "Ascend Root" would not
    // run, so the parameter, enabled until now, becomes disabled.
    window->click(onTreeRow(0));
    EXPECT_FALSE(up->isEnabled()) << "at the top there is nothing to climb to";

    // Below the top a selection enables it.
    browser->setRootNode(node("root/Albums"), false, false);
    GetMainLoop().pump(0);
    window->click(onTreeRow(1));
    EXPECT_TRUE(up->isEnabled());
}

TEST_F(BrowserTest, SortedInsertionAndRemovalReachTheViewsAndAnEmptiedAutomaticFolderGoesWithItsNode)
{
    show();
    Library& library = *browser->library;
    // Focusing the library makes it the list's folder and has it built, so "Old" exists before the
    // insertions and is part of the counts below.
    browser->setFocusNode(&library, true);
    EXPECT_EQ(browser->getListFolder(), &library);
    ASSERT_TRUE(library.isBuilt());
    ASSERT_TRUE(insertChildNode(library, new BrowserNode(String("A/B/new")), browser.get()));
    // The folder names differ from the first path in case alone. The lookup ignores case, so the
    // node joins the existing A and B and no second pair is made; the search for "b" further down
    // finds "B" in the same way.
    ASSERT_TRUE(insertChildNode(library, new BrowserNode(String("a/b/other")), browser.get()));
    FolderNode* a = library.findSubFolder(String("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(library.getChildren().count(), 2); // "A" and "Old", "A" once
    // "A" was inserted after "Old" but sorts before it, so it has to appear at index 0 of the
    // list, not at the end.
    EXPECT_EQ(browser->getListModel().indexOf(a), 0);
    EXPECT_GE(tree().findRow(browserItemOf(a)), 0);

    FolderNode* b = a->findSubFolder(String("b"));
    // The test holds its own references, since each node is still used after, or while, it leaves
    // its folder. Both are fetched before the first removal, which would move the second from
    // index 1 to 0.
    SharedPtr<BrowserNode> first(static_cast<BrowserNode*>(b->getChildren().at(0)));
    SharedPtr<BrowserNode> second(static_cast<BrowserNode*>(b->getChildren().at(1)));
    // Drops what the focus change above recorded, so the list at the end covers the two removals.
    browser->heard.clear();
    // The removal is asked of the library although the node sits two folders further down. B still
    // has a child afterwards, so no folder goes yet.
    removeChildNode(library, first.get(), browser.get());
    EXPECT_EQ(b->getChildren().count(), 1);
    // With its last child gone B is empty, and without B so is A; both go in one chain up to the
    // library, which itself stays.
    removeChildNode(library, second.get(), browser.get());
    EXPECT_EQ(library.findSubFolder(String("A")), nullptr);
    EXPECT_EQ(browser->getListModel().indexOf(a), -1);
    EXPECT_EQ(tree().findRow(browserItemOf(a)), -1);
    // The first node was in neither view; the browser hears of A only.
    EXPECT_EQ(browser->heard, std::vector<std::string>{"nodeRemoved A"});
}

// Saves two tabs from a browser with views and loads them into one without, so the stored
// attributes alone must carry names, roots, focus, expansion and the selected index.
TEST_F(BrowserTest, StatesRoundTripThroughTheirAttributes)
{
    show();
    browser->setRootNode(node("root/Albums"), false, true);
    // The focus has to be set before the new tab opens: it is then stored with the first tab, and
    // the later focus on Scenes belongs to the second.
    browser->setFocusNode(node("root/Albums/Live"), true);
    CommandMsg newTab{CString("Browser"), CString("New Root Tab"), nullptr, 0};
    ASSERT_TRUE(browser->interpretCommand(newTab));
    browser->setFocusNode(node("root/Scenes"), true);
    ASSERT_EQ(stateNames(*browser), (std::vector<std::string>{"Albums", "Music"}));
    auto saved = makeShared<Attributes>();
    browser->save(Storage(*saved));

    auto again = SharedPtr<TestBrowser>::adopt(new TestBrowser);
    again->load(Storage(*saved));
    EXPECT_EQ(stateNames(*again), (std::vector<std::string>{"Albums", "Music"}));
    // The second tab was current when saving, so index 1 is selected again and its focus is the
    // current one.
    EXPECT_EQ(selectedTab(*again), 1);
    EXPECT_STREQ(again->getCurrentState()->getFocus().str(), "root/Scenes");
    BrowserState* first = again->getStateAt(0);
    EXPECT_STREQ(first->getRoot().str(), "root/Albums");
    EXPECT_STREQ(first->getFocus().str(), "root/Albums/Live");
    ASSERT_NE(first->getExpansion(), nullptr); // the tree's expansion went along
    // Switches to the first tab without a tree view; the root and the folder shown in the list
    // must follow from the state itself.
    again->restoreState(*first);
    EXPECT_EQ(text(again->getCurrentRoot()->getTitle()), "Albums");
    EXPECT_EQ(again->getListFolder(), again->findNode(CString("root/Albums/Live"), false));
}

// Two stored tabs allow the indices 0 and 1. An index of 7 is brought down to 1 and -3 up to 0, so
// a damaged or outdated value still leads to an existing tab.
TEST_F(BrowserTest, AStateIndexPastTheEndOrBelowZeroSelectsTheNearestTabAndNoStatesGiveOneNumberedTab)
{
    struct Case
    {
        int32 stateIndex;
        int32 selected;
    };
    for (const Case& each : {Case{7, 1}, Case{1, 1}, Case{-3, 0}})
    {
        auto attributes = makeShared<Attributes>();
        for (const char* name : {"one", "two"})
        {
            auto state = makeShared<BrowserState>();
            state->setName(String(name));
            // Queuing under the same key builds up a list, in tab order. The local reference ends
            // with each round, so the attributes have to keep the state alive.
            attributes->queueObject("states", state.get(), IAttributes::kShare);
        }
        attributes->setInt("stateIndex", each.stateIndex);
        auto loaded = SharedPtr<TestBrowser>::adopt(new TestBrowser);
        loaded->loadStates(*attributes);
        EXPECT_EQ(selectedTab(*loaded), each.selected) << each.stateIndex;
        // The parameter and the current state must agree; otherwise the row would mark one tab
        // while the browser shows another.
        EXPECT_EQ(loaded->getCurrentState(), loaded->getStateAt(each.selected));
    }
    // With neither stored states nor a title to borrow, the single tab is named by its position.
    auto untitled = SharedPtr<TestBrowser>::adopt(new TestBrowser(""));
    untitled->loadStates(Attributes());
    EXPECT_EQ(stateNames(*untitled), std::vector<std::string>{"1"});
    browser->loadStates(Attributes());
    EXPECT_EQ(stateNames(*browser), std::vector<std::string>{"Music"}); // then after the root
}

// The current tab is followed as an object, not as an index: whenever a tab before it goes or
// moves, its index has to be corrected while the state stays the same.
TEST_F(BrowserTest, ClosingAndMovingTabsKeepTheSelectedTab)
{
    for (const char* name : {"a", "b", "c"})
    {
        // The new state is handed over to the browser and not released here.
        auto* state = new BrowserState;
        state->setName(String(name));
        browser->addState(state);
    }
    // Closing the current tab at index 2 of three leaves no tab at that index, so the new last
    // one, index 1, becomes current.
    browser->selectState(browser->getStateAt(2));
    browser->closeTab(browser->getStateAt(2)); // the last, while current
    EXPECT_EQ(stateNames(*browser), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(selectedTab(*browser), 1);
    // "b" is current at index 1. When "a" goes, "b" moves to index 0, and the selected index has
    // to drop with it; left at 1 it would point past the end.
    browser->closeTab(browser->getStateAt(0)); // before the current one
    EXPECT_EQ(browser->getCurrentState(), browser->getStateAt(0));
    EXPECT_EQ(selectedTab(*browser), 0);
    CommandMsg close{CString("Browser"), CString("Close Tab"), nullptr, CommandMsg::kCheckOnly};
    EXPECT_FALSE(browser->interpretCommand(close)); // never the last tab
    // A state without a name is named by its place, here "2" as the second tab. Adding it does not
    // select it.
    browser->addState(new BrowserState);
    EXPECT_EQ(stateNames(*browser), (std::vector<std::string>{"b", "2"}));
    // With two tabs the last valid target is 1. Were 2 treated as "to the end", this call would
    // swap the tabs and the next would swap them back, giving "b", "2" instead of the expected
    // order.
    browser->moveTab(0, 2); // past the end: nothing
    browser->moveTab(0, 1);
    EXPECT_EQ(stateNames(*browser), (std::vector<std::string>{"2", "b"}));
    // "b" is still the current tab and was moved from 0 to 1 by the other's move.
    EXPECT_EQ(selectedTab(*browser), 1);
}

// The number must fill the whole rest of the identifier: "1x", "-1" and an empty rest all give -1.
// 2147483648 is one more than an int32 holds and must be refused, not wrapped. Whether such a tab
// exists is checked later, when the menu is filled.
TEST_F(BrowserTest, TheTabMenusIdentifierIsReadAsABoundedCheckedIndex)
{
    struct Case
    {
        const char* id;
        int32 index;
    };
    for (const Case& each :
         {Case{"TabView:browserStates:1", 1}, Case{"TabView:browserStates:0", 0},
          Case{"TabView:browserStates:x", -1}, Case{"TabView:browserStates:1x", -1},
          Case{"TabView:browserStates:-1", -1}, Case{"TabView:browserStates:", -1},
          Case{"TabView:browserStates", -1}, Case{"TabView:browserStates:99999999999999999999", -1},
          Case{"TabView:browserStates:2147483648", -1}, Case{"TreeRoot", -1}})
        EXPECT_EQ(Browser::parseTabContextId(each.id), each.index) << each.id;

    // Two tabs, "Music" and "2", with the first selected. The cases below run on this one browser,
    // so each starts with the selection the previous one left.
    browser->loadStates(Attributes());
    browser->addState(new BrowserState);
    struct MenuCase
    {
        const char* id;
        int32 selected;
    };
    // The first case selects tab 1. "x" has no index, and 5 parses but lies past the two tabs, so
    // both leave tab 1 selected; the last case goes back to 0.
    for (const MenuCase& each :
         {MenuCase{"TabView:browserStates:1", 1}, MenuCase{"TabView:browserStates:x", 1},
          MenuCase{"TabView:browserStates:5", 1}, MenuCase{"TabView:browserStates:0", 0}})
    {
        SharedPtr<IContextMenu> menu;
        IContextMenu* made = nullptr;
        ASSERT_EQ(GetPlugInManager().createInstance(kMenuClassID, IContextMenu::iid,
                                                    reinterpret_cast<void**>(&made)),
                  kResultOk);
        // createInstance returns the menu with one reference for the caller, which is adopted here
        // without adding another.
        menu = SharedPtr<IContextMenu>::adopt(made);
        // The identifier has to be set before the browser fills the menu, because the browser
        // takes the tab to select from it.
        menu->setContextId(each.id);
        EXPECT_EQ(browser->appendContextMenu(*menu), kResultOk);
        UnknownPtr<IMenu> items{menu.get()};
        // Entries are enabled by asking the handler, so it must be set before the menu is
        // described. Entries in brackets are the disabled ones: at the top there is no root to
        // climb to or reset.
        items->setCommandHandler(browser.get());
        EXPECT_EQ(selectedTab(*browser), each.selected) << each.id;
        EXPECT_EQ(DescribeMenu(*items.get()),
                  "-|(Up)|(Reset Root)|-|(New Tab From Here)|New Root Tab|Close Tab|Rename Tab|Refresh")
            << each.id;
    }
}

TEST_F(BrowserTest, TheRenameDialogRenamesTheTabOnlyToANewName)
{
    browser->loadStates(Attributes());
    int32 changes = 0;
    // Counts "changed" messages from the tabs' parameter. It lives on the stack, so references
    // taken to it must not be able to delete it, hence the uncounted base.
    struct Counter final : Uncounted<IObserver>
    {
        int32& count;
        explicit Counter(int32& count) : count(count) {}
        void notify(ISubject*, IMessage& message) override { count += isMessage(message, "changed"); }
    } counter(changes);
    IParameter* states = browser->findParameter("browserStates");
    ISubject::addObserver(states, &counter);
    // Prepares the next dialog: the hook types into its "Name" field, and the queued 1 is the
    // answer that closes it. Both must be in place before the command runs, because the dialog is
    // over when interpretCommand returns.
    auto typeName = [](const char* typed)
    {
        SetHeadlessDialogHook(
            [typed](HeadlessWindow&, View& content)
            {
                Control* field = static_cast<Control*>(content.findChild("Name"));
                // The assertion returns from the hook alone. The dialog is then closed with
                // nothing typed, and the failure is still reported.
                ASSERT_TRUE(field && field->getParameter());
                field->getParameter()->fromString(String::fromUTF8(typed), true);
            });
        GetHeadlessDialogScript().queueAnswer(1);
    };
    CommandMsg rename{CString("Browser"), CString("Rename Tab"), nullptr, 0};
    // Delivers what loading the states left pending; the counter is then reset, so the counts
    // below belong to the renames.
    GetMainLoop().pump(0);
    changes = 0;
    // Confirming the present name is handled, hence true, but changes nothing and so announces
    // nothing.
    typeName("Music");
    EXPECT_TRUE(browser->interpretCommand(rename));
    GetMainLoop().pump(0);
    EXPECT_EQ(changes, 0);
    typeName("Favourites");
    EXPECT_TRUE(browser->interpretCommand(rename));
    EXPECT_EQ(stateNames(*browser), std::vector<std::string>{"Favourites"});
    // The name changes at once, but the message about it is delivered by the main loop, so the
    // count is checked after the pump.
    GetMainLoop().pump(0);
    EXPECT_EQ(changes, 1);
    // Two identical entries show that the dialog opened both times, also for the name that was not
    // new.
    EXPECT_EQ(requests(), (std::vector<std::string>{"1:RenameBrowserTabDialog|Rename Tab",
                                                    "1:RenameBrowserTabDialog|Rename Tab"}));
    // The counter is destroyed at the end of this function while the browser lives on, so its
    // parameter must not keep pointing to it.
    ISubject::removeObserver(states, &counter);
}

TEST_F(BrowserTest, TheBrowserViewPutsTheTreeOnThirtyPercentBesideADividerAndTheList)
{
    // Of the 1000 units the tree gets 300, the divider the next 6 and the list the remaining 694.
    auto view = SharedPtr<IView>::adopt(browser->createView("BrowserView", Variant(), {0, 0, 1000, 400}));
    View* box = View::fromIView(view.get());
    ASSERT_TRUE(box && box->countChildren() == 3);
    EXPECT_EQ(box->getChild(0)->getKind(), "TreeView");
    EXPECT_EQ(box->getChild(0)->getRect(), (Rect{0, 0, 300, 400}));
    EXPECT_EQ(box->getChild(1)->getKind(), "Divider");
    EXPECT_EQ(box->getChild(1)->getRect(), (Rect{300, 0, 306, 400})); // the theme's divider width
    EXPECT_EQ(box->getChild(2)->getKind(), "ListView");
    EXPECT_EQ(box->getChild(2)->getRect(), (Rect{306, 0, 1000, 400}));

    // Dragging the divider moves the border between the tree and the list.
    HeadlessWindow sized(1000, 400);
    sized.setContent(box);
    // The drag starts inside the divider, which spans 300 to 306, and goes 100 to the right; all
    // three rectangles follow by that distance.
    sized.drag({303, 200}, {403, 200});
    EXPECT_EQ(box->getChild(0)->getRect(), (Rect{0, 0, 400, 400}));
    EXPECT_EQ(box->getChild(1)->getRect(), (Rect{400, 0, 406, 400}));
    EXPECT_EQ(box->getChild(2)->getRect(), (Rect{406, 0, 1000, 400}));
    // The full distance of 587 would put the divider at 987 and leave the list 7 wide. The list
    // stops shrinking at 20, so its left edge stays at 980.
    sized.drag({403, 200}, {990, 200}); // the list keeps its least width
    EXPECT_EQ(box->getChild(2)->getRect(), (Rect{980, 0, 1000, 400}));
    // Takes the view out of the window again: the window is destroyed before `view`, which still
    // holds a reference.
    sized.setContent(nullptr);

    // Without kShowListView there is nothing to divide, so the layout returns the tree view itself
    // and no box around it.
    browser->setOptions(0);
    auto alone = SharedPtr<IView>::adopt(browser->createView("BrowserView", Variant(), {0, 0, 1000, 400}));
    EXPECT_EQ(View::fromIView(alone.get())->getKind(), "TreeView");
}

TEST_F(BrowserTest, TheBrowserWithTwoTabsDrawsAndANodesContextMenuListsItsEntriesInOrder)
{
    show();
    CommandMsg newTab{CString("Browser"), CString("New Root Tab"), nullptr, 0};
    browser->setFocusNode(node("root/Albums"), true);
    // The new tab begins at the top and is called "Music" like the first. Setting its root with
    // the third argument true then renames this second tab and leaves the first as it was.
    ASSERT_TRUE(browser->interpretCommand(newTab));
    browser->setRootNode(node("root/Albums"), false, true);
    browser->setFocusNode(node("root/Albums/Live"), true);
    ASSERT_EQ(stateNames(*browser), (std::vector<std::string>{"Music", "Albums"}));
    EXPECT_EQ(static_cast<TabView*>(tabs.get())->countTabs(), 2);
    EXPECT_EQ(static_cast<TabView*>(tabs.get())->getTabTitle(1), "Albums");
    EXPECT_EQ(browser->getListModel().countNodes(), 1); // "Encore"

    const std::string png = std::string(ZYK_BROWSER_PNG_DIR) + "/browser-two-tabs.png";
    // Removes the picture of an earlier run, so that its existence afterwards proves that this run
    // wrote it.
    std::filesystem::remove(png);
    ASSERT_TRUE(window->renderToPng(png.c_str()));
    EXPECT_TRUE(std::filesystem::exists(png));

    // The context menu on "Live": the tree's entry, the node's, then the browser's.
    const int32 row = tree().findRow(browserItemOf(node("root/Albums/Live")));
    // findRow gives -1 for a node without a row, and no position could be computed from that.
    ASSERT_GE(row, 0);
    ASSERT_TRUE(window->dispatchContextMenu(onTreeRow(row)));
    // No entry is in brackets here, unlike in the menus at the top: with Albums as root, both "Up"
    // and "Reset Root" have somewhere to go.
    EXPECT_EQ(requests(),
              std::vector<std::string>{"4:Set as Root|Up|Reset Root|-|New Tab From Here|New Root Tab|"
                                       "Close Tab|Rename Tab|Refresh"});

    // "Up" climbs to the top and names the tab after it.
    GetHeadlessDialogScript().resetScript();
    CommandMsg ascend{CString("Browser"), CString("Ascend Root"), nullptr, 0};
    EXPECT_TRUE(browser->interpretCommand(ascend));
    // Tab names need not be unique; two tabs may show the same root.
    EXPECT_EQ(stateNames(*browser), (std::vector<std::string>{"Music", "Music"}));
}

TEST_F(BrowserTest, TheSecondaryButtonOnATabSelectsItAndOpensTheTabMenu)
{
    show();
    CommandMsg newTab{CString("Browser"), CString("New Root Tab"), nullptr, 0};
    ASSERT_TRUE(browser->interpretCommand(newTab));
    // The new tab was selected when it opened. Going back to the first makes it visible that the
    // menu, and not the earlier command, selects the second.
    browser->selectState(browser->getStateAt(0));
    auto& row = *static_cast<TabView*>(tabs.get());
    // The row sits at the window's origin, so its tab rectangles serve as window positions; y = 10
    // lies within its height of 24.
    const Rect second = row.getTabRect(1);
    ASSERT_TRUE(window->dispatchContextMenu({(second.left + second.right) / 2, 10}));
    EXPECT_EQ(selectedTab(*browser), 1);
    EXPECT_EQ(requests(),
              std::vector<std::string>{"4:-|(Up)|(Reset Root)|-|New Tab From Here|New Root Tab|Close "
                                       "Tab|Rename Tab|Refresh"});
    // Right of the tabs the menu names no tab and selects none.
    ASSERT_TRUE(window->dispatchContextMenu({590, 10}));
    EXPECT_EQ(selectedTab(*browser), 1);

    // A tab dragged onto the other moves there; the selected tab stays selected.
    BrowserState* current = browser->getCurrentState();
    browser->setTabName(String("Second"));
    const Rect first = row.getTabRect(0);
    const Rect other = row.getTabRect(1);
    window->drag({(other.left + other.right) / 2, 10}, {(first.left + first.right) / 2, 10});
    // The dragged tab goes from index 1 to 0. The current state is the same object as before,
    // while the selected index changes with its position.
    EXPECT_EQ(stateNames(*browser), (std::vector<std::string>{"Second", "Music"}));
    EXPECT_EQ(browser->getCurrentState(), current);
    EXPECT_EQ(selectedTab(*browser), 0);
}

namespace
{

// Makes a tab of whatever is dropped, rooted at "Scenes".
class SceneDrops final : public TabsDropTarget
{
public:
    using TabsDropTarget::TabsDropTarget;
    // Takes anything but null, so the test needs no particular kind of data for a drop.
    bool acceptsData(Browser&, IUnknown* data) override { return data != nullptr; }
    BrowserNode* createNodeForData(Browser& owner, IUnknown*) override
    {
        BrowserNode* scenes = owner.findNode(CString("root/Scenes"));
        // findNode returns an uncounted pointer, but the caller of this method gets one reference
        // to release. Without the retain, that release would take away the one that keeps the node
        // in the tree.
        scenes->retain();
        return scenes;
    }
};

// Takes itself out of the browser when deleted; "keep" refuses.
class Removable final : public BrowserNode
{
public:
    explicit Removable(const char* title) : BrowserNode(String::fromUTF8(title)) {}
    // Called for the check and for the real deletion. A check may just answer and must leave the
    // operation untouched; the real call marks the node as handled and names it for removal, which
    // the operation's owner then carries out.
    bool deleteNodes(DeleteNodesOperation& operation) override
    {
        if (getTitle() == String("keep"))
            return false;
        if (!operation.isCheckOnly())
        {
            operation.setHandled(this);
            operation.addNodeToRemove(this);
        }
        return true;
    }
    Object* clone() const override { return nullptr; }
};

} // namespace

TEST_F(BrowserTest, DataDroppedOnTheTabsOpensATabAtTheNodeTheTargetMakesForIt)
{
    browser->loadStates(Attributes());
    // The browser owns the target from here on and finds it among its children when asked for
    // "tabsDropTarget".
    browser->addChild(new SceneDrops(browser.get()));
    UnknownPtr<IDataTarget> target{browser->getObject("tabsDropTarget")};
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->canInsertData(nullptr, nullptr, nullptr, DataTargetIndex()));
    // The session stands in for the data as well, as this target accepts any object. Without a
    // view no handler goes onto the drag, so just the result is checked.
    SharedPtr<IDragSession> drag = DragHandler::createDragSession();
    ASSERT_TRUE(drag);
    EXPECT_TRUE(target->canInsertData(drag.get(), drag.get(), nullptr, DataTargetIndex()));
    // The answer true alone does not tell the drag what a drop would do; the target also has to
    // set the result on the session.
    EXPECT_EQ(drag->getResult(), TabsDropTarget::kDropResultNewTab);
    EXPECT_TRUE(target->insertData(drag.get(), drag.get(), DataTargetIndex()));
    // The drop opens a second tab named after the node, selects it and makes the node its root,
    // while the first tab stays as it was.
    EXPECT_EQ(stateNames(*browser), (std::vector<std::string>{"Music", "Scenes"}));
    EXPECT_EQ(selectedTab(*browser), 1);
    EXPECT_EQ(browser->getCurrentRoot(), browser->findNode(CString("root/Scenes")));
}

TEST_F(BrowserTest, ThumbnailsWithoutATreeViewOnlyChangeTheStyleWordAndALeafIsNoFocusWhileTheTreeShowsFolders)
{
    // No view exists yet at this point, so the new value can merely be kept in the style, and the
    // call must cope with the missing tree.
    browser->findParameter("showThumbnails")->setValue(Variant(int32(1)), true);
    EXPECT_NE(browser->getTreeStyle() & Browser::kThumbnailsStyleBit, 0);
    show();
    BrowserNode* albums = node("root/Albums");
    ASSERT_TRUE(browser->setFocusNode(albums, false));
    EXPECT_EQ(tree().getFocusRow(), tree().findRow(browserItemOf(albums)));
    // Intro is a leaf and has no row in a tree of folders. The request fails, and it also clears
    // the old focus: the list has no folder and Albums is no longer selected, so the views don't
    // go on showing a node that was not asked for.
    EXPECT_FALSE(browser->setFocusNode(node("root/Albums/Intro"), false));
    EXPECT_EQ(browser->getListFolder(), nullptr);
    EXPECT_FALSE(tree().isRowSelected(tree().findRow(browserItemOf(albums))));
}

TEST_F(BrowserTest, DeleteHandsTheSelectionToItsNodesAndRemovesWhatTheyName)
{
    show();
    auto* scenes = static_cast<FolderNode*>(node("root/Scenes"));
    // The order gives the rows used below: "gone" is row 0 and "keep" is row 1. Both are added
    // before Scenes becomes the list's folder.
    for (const char* title : {"gone", "keep"})
        scenes->addNode(new Removable(title));
    browser->setFocusNode(scenes, true);
    ListView* list = browser->getListView();
    ASSERT_EQ(list->countRows(), 2);
    CommandMsg remove{CString("Edit"), CString("Delete"), nullptr, CommandMsg::kCheckOnly};
    BrowserListModel& model = browser->getListModel();
    // The node refuses, so the check is false and "Delete" would be shown as unavailable.
    list->setFocusItem(ItemIndex::fromRow(1), true); // "keep"
    EXPECT_FALSE(model.interpretCommand(remove, ItemIndex::fromRow(1), list));
    list->setFocusItem(ItemIndex::fromRow(0), true); // "gone"
    EXPECT_TRUE(model.interpretCommand(remove, ItemIndex::fromRow(0), list));
    // Clearing the flag turns the same command from a question into the deletion. The check before
    // it has left both rows in place.
    remove.flags = 0;
    browser->heard.clear();
    EXPECT_TRUE(model.interpretCommand(remove, ItemIndex::fromRow(0), list));
    // A single signal, and both the folder and the list's rows are down to one: node, model and
    // view have all followed the removal.
    EXPECT_EQ(browser->heard, std::vector<std::string>{"nodeRemoved gone"});
    EXPECT_EQ(scenes->getChildren().count(), 1);
    EXPECT_EQ(list->countRows(), 1);
}

TEST_F(BrowserTest, PersistedTabsComeBackFromTheUserSettings)
{
    // The user settings last as long as the process: the tabs go with the test.
    const auto forgetTabs = []
    { XmlSettings::getUserSettings().getSectionAttributes(String("Browser.TestBrowser")).removeAll(); };
    // Cleared before as well as after, because a failed assertion leaves the test early and skips
    // the cleanup at its end.
    forgetTabs();
    {
        auto first = SharedPtr<TestBrowser>::adopt(new TestBrowser);
        // The option has to be set before initialize, which is where the stored tabs are read.
        first->setOptions(first->getOptions() | Browser::kPersistStates);
        ASSERT_EQ(first->initialize(nullptr), kResultOk);
        ASSERT_EQ(first->countStates(), 1);
        // The new tab is named "2" and not selected, so setTabName still renames the first. Then
        // the second is selected, which makes the stored index differ from the default 0.
        first->addState(new BrowserState);
        first->setTabName(String("Scenes"));
        first->selectState(first->getStateAt(1));
        // Ending the browser writes its tabs to the settings. The block then destroys it, so the
        // second browser can have them from the settings alone.
        first->terminate();
    }
    auto second = SharedPtr<TestBrowser>::adopt(new TestBrowser);
    second->setOptions(second->getOptions() | Browser::kPersistStates);
    ASSERT_EQ(second->initialize(nullptr), kResultOk);
    EXPECT_TRUE(second->areStatesLoaded());
    EXPECT_EQ(stateNames(*second), (std::vector<std::string>{"Scenes", "2"}));
    EXPECT_EQ(selectedTab(*second), 1);
    second->terminate();
    forgetTabs();
}

// At a quit the browser ends while its window is still open: the settings take its tabs then,
// and the tree view that goes afterwards stores the tab once more, on an ended browser whose
// root is gone. The settings keep the tab as it was when they took it.
TEST_F(BrowserTest, ATabsRootStaysInTheSettingsWhenItsWindowClosesAfterTheBrowserEnded)
{
    const auto forgetTabs = []
    { XmlSettings::getUserSettings().getSectionAttributes(String("Browser.TestBrowser")).removeAll(); };
    forgetTabs();
    browser->setOptions(browser->getOptions() | Browser::kPersistStates | Browser::kRootNavigation);
    ASSERT_EQ(browser->initialize(nullptr), kResultOk);
    show();
    browser->setRootNode(node("root/Scenes"));
    ASSERT_EQ(browser->getCurrentRoot(), node("root/Scenes"));
    // Takes the tabs into the settings while root and window still exist. The order is the point
    // of this test: closing the window first would not produce the late store.
    browser->terminate();
    // All three references have to go: the content holds the browser's view, so the tree view
    // would outlive the window if `content` were kept.
    window = nullptr; // the window closes after the browser ended
    content = nullptr;
    tabs = nullptr;
    // Writes out what is pending, so a late store that replaced the tab would be seen by the next
    // browser.
    XmlSettings::getUserSettings().flush();

    auto next = SharedPtr<TestBrowser>::adopt(new TestBrowser);
    next->setOptions(next->getOptions() | Browser::kPersistStates | Browser::kRootNavigation);
    ASSERT_EQ(next->initialize(nullptr), kResultOk);
    ASSERT_TRUE(next->getCurrentState());
    // Had the late store been taken, the root would no longer be the path of Scenes.
    EXPECT_EQ(std::string(next->getCurrentState()->getRoot().str()), "root/Scenes");
    next->terminate();
    forgetTabs();
}

TEST_F(BrowserTest, NeighboursStepThroughTheVisibleNodesThatTheFilterTakesAndExpandAllOpensTheTree)
{
    show();
    browser->expandAll(true, true);
    GetMainLoop().pump(0);
    EXPECT_GE(tree().findRow(browserItemOf(node("root/Library/Old"))), 0);
    BrowserNode* albums = node("root/Albums");
    // The steps follow the rows from top to bottom, and with everything open the row after Albums
    // is its child Live.
    EXPECT_EQ(browser->findNeighbourNode(albums, 1), node("root/Albums/Live"));
    // True for the direct children of the top: they have a parent, and that parent has none.
    auto topLevel = [](BrowserNode& candidate)
    { return candidate.getParent() && !candidate.getParent()->getParent(); };
    // With the filter Live does not count, so one step from Albums leads to Library.
    EXPECT_EQ(browser->findNeighbourNode(albums, 1, topLevel), node("root/Library"));
    EXPECT_EQ(browser->findNeighbourNode(node("root/Scenes"), 1), nullptr);
    // Going five back from Library meets one matching node, Albums, and stops there. Null is the
    // answer just when no step is possible, as from the last node above.
    EXPECT_EQ(browser->findNeighbourNode(node("root/Library"), -5, topLevel), albums);

    // A refresh builds the sorted folder anew and keeps what was expanded.
    browser->setFocusNode(node("root/Library"), false);
    CommandMsg refresh{CString("Browser"), CString("Refresh"), nullptr, 0};
    // The nodes below Library are made anew, so the test looks "Old" up again by its path and does
    // not keep a pointer across the refresh.
    EXPECT_TRUE(browser->interpretCommand(refresh));
    EXPECT_GE(tree().findRow(browserItemOf(node("root/Library/Old"))), 0);
    EXPECT_EQ(browser->getListFolder(), node("root/Library"));
    browser->expandAll(false, false);
    // With everything closed, the rows left are Albums, Library and Scenes.
    EXPECT_EQ(tree().countRows(), 3);
}

TEST_F(BrowserTest, AscendingKeepsTheExpansionBelowTheOldRoot)
{
    // Builds Scenes/Act/Part/Bar from the inside out, before show(), so the tree starts with the
    // complete branch.
    auto* scenes = static_cast<FolderNode*>(node("root/Scenes"));
    auto* act = new FolderNode(String("Act"));
    auto* part = new FolderNode(String("Part"));
    part->addNode(new FolderNode(String("Bar")));
    act->addNode(part);
    scenes->addNode(act);
    show();
    // The root has no row of its own, so with Act as root the tree begins with Part and shows two
    // rows once Part is open.
    browser->setRootNode(act);
    ASSERT_TRUE(tree().expandRow(tree().findRow(browserItemOf(part)), true));
    ASSERT_EQ(tree().countRows(), 2); // "Part" and "Bar"

    CommandMsg ascend{CString("Browser"), CString("Ascend Root"), nullptr, 0};
    ASSERT_TRUE(browser->interpretCommand(ascend));
    EXPECT_EQ(browser->getCurrentRoot(), scenes);
    // The old root becomes a row when its parent is the root. It has to be open, or Part and its
    // kept expansion would be hidden below it.
    EXPECT_TRUE(tree().isRowExpanded(tree().findRow(browserItemOf(act))));
    EXPECT_TRUE(tree().isRowExpanded(tree().findRow(browserItemOf(part))));
    EXPECT_GE(tree().findRow(browserItemOf(node("root/Scenes/Act/Part/Bar"))), 0);

    // The tab keeps that expansion while another tab is shown.
    CommandMsg newTab{CString("Browser"), CString("New Root Tab"), nullptr, 0};
    ASSERT_TRUE(browser->interpretCommand(newTab));
    EXPECT_EQ(browser->getCurrentRoot(), browser->getRootNode());
    // The new tab starts at the top with Scenes closed, so Part has no row, though the first tab
    // still remembers it as open.
    EXPECT_EQ(tree().findRow(browserItemOf(part)), -1);
    browser->selectState(browser->getStateAt(0));
    EXPECT_EQ(browser->getCurrentRoot(), scenes);
    EXPECT_TRUE(tree().isRowExpanded(tree().findRow(browserItemOf(part))));
}

TEST_F(BrowserTest, TabsSurviveTheSettingsFilesXmlWithNumberNamesAndTheirExpansion)
{
    show();
    // The tab keeps its name "Music" although its root is now Albums, so the name and the root
    // have to survive separately.
    browser->setRootNode(node("root/Albums"));
    CommandMsg newTab{CString("Browser"), CString("New Root Tab"), nullptr, 0};
    ASSERT_TRUE(browser->interpretCommand(newTab));
    // A name made of digits must come back as text and not be taken for a number when the XML is
    // read.
    browser->setTabName(String("2"));
    ASSERT_TRUE(tree().expandRow(tree().findRow(browserItemOf(node("root/Albums"))), true));
    auto saved = makeShared<Attributes>();
    browser->save(Storage(*saved));

    auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    {
        XmlArchive archive(*stream, nullptr, CString());
        ASSERT_TRUE(archive.saveAttributes("Browser.TestBrowser", *saved));
    }
    // Writing has left the position at the end; without going back to the start, the second
    // archive would find nothing to read.
    stream->seek(0, IStream::kSeekSet);
    auto read = makeShared<Attributes>();
    {
        XmlArchive archive(*stream, nullptr, CString());
        ASSERT_TRUE(archive.loadAttributes("Browser.TestBrowser", *read));
    }
    // The old window goes before its browser is replaced. The states are loaded before show(), so
    // the tree view restores the expansion from them when it appears.
    window = nullptr;
    browser = SharedPtr<TestBrowser>::adopt(new TestBrowser);
    browser->load(Storage(*read));
    show();
    EXPECT_EQ(stateNames(*browser), (std::vector<std::string>{"Music", "2"}));
    EXPECT_EQ(selectedTab(*browser), 1);
    EXPECT_TRUE(tree().isRowExpanded(tree().findRow(browserItemOf(node("root/Albums")))));
    browser->selectState(browser->getStateAt(0));
    EXPECT_EQ(text(browser->getCurrentRoot()->getTitle()), "Albums");
}

namespace
{

// Adds "Tag" to every node menu.
class TagExtension final : public Object, public IBrowserExtension
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IBrowserExtension, iid, object)
        return Object::queryInterface(iid, object);
    }
    // Both bases declare retain and release; forwarding them to Object leaves one count for the
    // object, whichever interface it is held by.
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    int32 extendBrowserNodeMenu(IBrowserNode*, IContextMenu* menu, IUnknownList* selection) override
    {
        menu->addCommandItem(u"Tag", "Test", "Tag", nullptr);
        withSelection = selection != nullptr;
        return 0;
    }
    bool withSelection = false;
};

} // namespace

TEST_F(BrowserTest, TheSearchShowsAHitInContextThroughItsNodeAndExtensionsAddToNodeMenus)
{
    // The property exists before the search does, with the value 0, so a view can ask for it at
    // any time and sees 1 once the search is enabled.
    Variant hasSearch;
    ASSERT_TRUE(browser->getProperty(hasSearch, CString("hasSearch")));
    EXPECT_EQ(hasSearch.asInt(), 0);
    browser->enableSearch();
    ASSERT_TRUE(browser->getProperty(hasSearch, CString("hasSearch")));
    EXPECT_EQ(hasSearch.asInt(), 1);
    ASSERT_NE(browser->getSearch(), nullptr);
    EXPECT_EQ(browser->getSearch()->getResultViewer(),
              static_cast<ISearchResultViewer*>(browser->getSearchResultList()));
    show();

    // A hit in the list: "Show in Context" focuses its node, and only then closes the results.
    SearchResultList& list = *browser->getSearchResultList();
    auto provider = SharedPtr<SearchProvider>::adopt(new SearchProvider);
    auto description = SharedPtr<SearchDescription>::adopt(
        createSearchDescription(Url(String("file:///"), IUrl::kFolder), String("Live"), 0));
    // Begun by hand with a provider that is not asked for anything here; the hits are added
    // directly, so the result does not depend on files.
    list.beginSearch(*description, provider.get());
    UnknownList hits;
    hits.add(static_cast<IUrl*>(new Url(String("file:///Albums/Live"), IUrl::kFolder)), false);
    hits.add(static_cast<IUrl*>(new Url(String("file:///Nowhere"), IUrl::kFolder)), false);
    list.addResults(hits);
    // The category takes row 0, so the hits are at 1 (Live) and 2 (Nowhere), the indices used
    // below.
    ASSERT_EQ(list.countItems(), 3); // "Folders", then the two hits
    {
        // The list as the search shows it: the category row in bold above its hits.
        auto results =
            SharedPtr<IView>::adopt(browser->getSearch()->createView(CString("SearchResult"), Variant(), {}));
        ASSERT_TRUE(results);
        auto resultWindow = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(320, 90));
        View::fromIView(results.get())->setRect({0, 0, 320, 90});
        resultWindow->setContent(View::fromIView(results.get()));
        const std::string png = std::string(ZYK_BROWSER_PNG_DIR) + "/search-results.png";
        std::filesystem::remove(png);
        ASSERT_TRUE(resultWindow->renderToPng(png.c_str()));
        resultWindow->setContent(nullptr);
    }
    EXPECT_FALSE(list.showResultInContext(2, false));
    // With true the list merely reports that the hit could be shown, and the focus must not move.
    // The call with false then focuses the node.
    EXPECT_TRUE(list.showResultInContext(1, true));
    EXPECT_NE(browser->getListFolder(), node("root/Albums/Live"));
    EXPECT_TRUE(list.showResultInContext(1, false));
    EXPECT_EQ(browser->getListFolder(), node("root/Albums/Live"));

    // An extension's entry joins the node's context menu, with the selection.
    auto extension = SharedPtr<TagExtension>::adopt(new TagExtension);
    browser->getExtender()->addExtension(extension.get());
    const int32 row = tree().findRow(browserItemOf(node("root/Albums")));
    ASSERT_GE(row, 0);
    // Clears earlier requests so that the menu is the single one; the size is asserted before the
    // first entry is read.
    GetHeadlessDialogScript().resetScript();
    ASSERT_TRUE(window->dispatchContextMenu(onTreeRow(row)));
    ASSERT_EQ(requests().size(), 1u);
    // After the browser's own entry for the node, before the node's; shown disabled, as the
    // menu finds no handler for it.
    EXPECT_NE(requests()[0].find("Set as Root|(Tag)|"), std::string::npos) << requests()[0];
    EXPECT_TRUE(extension->withSelection);
}
