// Browser: the component that shows a hierarchy of BrowserNode objects (files, folders,
// presets, search results) in a tree view and, beside it, a list of the focused folder. It owns
// the top of the hierarchy (its RootNode, or a top root a specialised browser sets), lets the
// user move the shown root down ("Set as Root") and up ("Ascend Root", "Reset Root"), keeps one
// focused node, routes commands and context menus to the nodes and keeps browsing tabs
// (BrowserTabs, one BrowserState each) in its list parameter "browserStates", stored in the user
// settings when asked. Its own commands (BrowserCommands) move the root and open, close and
// name tabs.
//
// Node paths name a node by the names of the nodes from the top down, joined by "/"; the top's
// name is "root". The browser owns its root node, the chain of nodes from the top to the shown
// root, its two item models, its tabs and its commands; views hold the models. Specialised browsers
// (the file browser, the preset browsers) fill the root in onRootCreated. Main thread only:
// deferred work goes through messages the browser posts to itself.
#pragma once

#include "framework/browser/browsernode.h"
#include "framework/browser/browserstate.h"
#include "framework/browser/browsertabs.h"
#include "framework/components/component.h"
#include "framework/core/containers/objectlist.h"
#include "platform/base/iparamtypes.h"

#include <memory>

namespace Zyk
{

class BrowserCommands;
class BrowserTreeModel;
class BrowserListModel;
class BrowserExtender;
class FileRenamer;
class SearchComponent;
class SearchResultList;
class TreeView;
class ListView;
class View;
struct IDragSession;
struct IItemView;

class Browser : public Component, public IMenuExtension
{
    ZYK_DECLARE_CLASS(Browser, Component)

    enum Options : int32
    {
        kShowLeavesInTree = 0x01, // the tree lists leaves too; else a leaf cannot be the focus
        kShowListView = 0x02,     // "BrowserView" shows the list of the focused folder
        kPersistStates = 0x04,    // the tabs live in the user settings under "Browser.<name>"
        kRootNavigation = 0x08,   // "Ascend Root", "Reset Root" and "Set as Root"
        kTabCommands = 0x10,      // the tab commands in the context menus
    };
    enum Tags : int32
    {
        kBrowserStatesTag = 100,
        kItemZoomTag = 101,
        kShowThumbnailsTag = 102,
    };
    // Bits of the tree view's style word.
    static constexpr int32 kTreeStyleWord = 0x8000;
    static constexpr int32 kListStyleWord = 2;
    static constexpr int32 kThumbnailsStyleBit = 0x1000;
    static constexpr int32 kExpandRootStyleBit = 0x2000;
    // The share of the width the tree takes in "BrowserView".
    static constexpr double kTreeWidthShare = 0.3;
    // The theme metric that gives the divider's width, and its value without a theme.
    static constexpr const char* kDividerWidthMetric = "dividerwidth";
    static constexpr int32 kDefaultDividerWidth = 5;
    // How deep expandAll goes.
    static constexpr int32 kExpandAllDepth = 6;

    explicit Browser(const String& name = String(), const String& title = String());
    ~Browser() override;

    // The root node, made on first use with the component's title.
    virtual RootNode* getRootNode();
    // Appends a node to the root node; takes over the caller's reference.
    virtual void addToRoot(BrowserNode* node);
    // True when the node opened itself or became the focus.
    virtual bool openNode(BrowserNode* node);
    // The node that shows a location; specialised browsers answer.
    virtual BrowserNode* findNodeForUrl(const IUnknown* url)
    {
        (void)url;
        return nullptr;
    }
    virtual void onRootCreated() {}
    virtual void onStatesLoaded() {}
    virtual void onViewAttached(IItemView* view) { (void)view; }
    // Signals "nodeFocused" with the node.
    virtual void onFocusNodeChanged(BrowserNode* node);
    virtual bool onNodeColumnClick(BrowserNode* node, int32 column, const ColumnClick& click)
    {
        (void)node;
        (void)column;
        (void)click;
        return false;
    }
    virtual bool isNodeEnabled(BrowserNode* node)
    {
        (void)node;
        return true;
    }
    // Entries the browser adds for the selection before the node's own.
    virtual bool appendNodeMenu(BrowserNode* node, IContextMenu& menu, Container& selection)
    {
        (void)node;
        (void)menu;
        (void)selection;
        return true;
    }
    // Through the node's IDataTarget; false without one.
    virtual bool canInsertData(BrowserNode* node, IUnknown* data, IDragSession* drag, IItemView* view);
    virtual bool insertData(BrowserNode* node, IUnknown* data, IDragSession* drag);
    // Tells the list's folder (when it is not the root) to refresh; true.
    virtual bool refreshCheck();
    // The override, else the node's provider, else the current root's.
    virtual IUnknown* getSearchProvider(BrowserNode* node);
    // The renamer a file node of this browser runs (a new reference); null lets the node make
    // its own FileRenamer. A browser whose files need another rename (a name kept elsewhere
    // too) answers its own. Asked here rather than of the file browser, so that the file nodes
    // need not know the browsers built on them.
    virtual FileRenamer* createRenamer(BrowserNode& node)
    {
        (void)node;
        return nullptr;
    }

    int32 getOptions() const { return options; }
    void setOptions(int32 flags) { options = flags; }
    bool hasOption(int32 flag) const { return (options & flag) != 0; }
    void setFormName(const CString& name) { formName = name; }
    void setTopRoot(BrowserNode* node);
    void setSearchProvider(IUnknown* provider) { providerOverride = SharedPtr<IUnknown>(provider); }
    // Makes the search child and the result list that shows a hit in this browser; once.
    void enableSearch();
    // Null until enableSearch.
    SearchComponent* getSearch() const { return search; }
    SearchResultList* getSearchResultList() const { return resultList.get(); }
    // The child through which plug-ins add node menu entries.
    BrowserExtender* getExtender() const { return extender; }

    // Whether nodes load their children on the calling thread now (while states are restored
    // or the tree expanded programmatically).
    bool isSynchronousLoading() const { return synchronousLoading; }
    BrowserNode* getCurrentRoot();
    BrowserNode* getTopRoot();
    // The focused folder that the list shows; null when none.
    BrowserNode* getListFolder() const;
    BrowserTreeModel& getTreeModel() { return *treeModel; }
    BrowserListModel& getListModel() { return *listModel; }
    // The attached tree view and list view; null while none is attached.
    TreeView* getTreeView() const;
    // "itemZoom": the factor of the rows of both views.
    float itemZoom() const;
    ListView* getListView() const;
    int32 getTreeStyle() const { return treeStyle; }
    void setTreeStyle(int32 style) { treeStyle = style; }

    // node null: the top root. keepExpansion keeps the tree's expansion when the old root lies
    // below the new one; renameTab names the current tab after the new root.
    void setRootNode(BrowserNode* node, bool keepExpansion = false, bool renameTab = false);
    // True when a node was given.
    bool setFocusNode(BrowserNode* node, bool expand);
    BrowserNode* findNode(const CString& path, bool expand = false);
    void makeNodePath(MutableCString& path, const BrowserNode* node) const;
    // The next (step > 0) or previous visible node of the tree from node that the filter (may be
    // empty) accepts; null at the end.
    BrowserNode* findNeighbourNode(BrowserNode* node, int32 step, bool (*filter)(BrowserNode&) = nullptr);
    bool isNodeExpanded(BrowserNode* node);
    // The node behind an item of the tree or list view; null for other views.
    BrowserNode* nodeForViewItem(IItemView* view, const ItemIndex& item);
    static FolderNode* asFolderNode(BrowserNode* node);

    // Called by a folder after it added node at index (-1: at the end).
    void onNodeInserted(BrowserNode* parent, BrowserNode* node, int32 index);
    // Takes the node out of the views and out of its parent; true when anything was removed.
    bool removeNode(BrowserNode* node);
    void refreshNode(BrowserNode* node, bool keepExpansion);
    void refreshAll(bool deferred);
    void expandAll(bool expand, bool deferred);
    void invalidateNode(BrowserNode* node);
    // Expands the path to the node in the tree view and selects it alone (or clears it).
    void selectNodeInTree(BrowserNode* node, bool select);
    void expandNode(BrowserNode* node);

    // Tabs; the rest of the tabs' calls answer as the BrowserTabs calls they name.
    BrowserTabs& getTabs() const { return *tabs; }
    int32 countStates() const { return tabs->count(); }
    BrowserState* getStateAt(int32 index) const { return tabs->at(index); }
    BrowserState* getCurrentState() const { return tabs->current(); }
    void addState(BrowserState* state) { tabs->add(state); }
    bool selectState(BrowserState* state) { return tabs->select(state); }
    void closeTab(BrowserState* state) { tabs->close(state); }
    void setTabName(const String& name) { tabs->rename(name); }
    void moveTab(int32 from, int32 to) { tabs->move(from, to); }
    bool areStatesLoaded() const { return tabs->isLoaded(); }
    void runRenameDialog() { tabs->runRenameDialog(); }
    // Reads the tree view into the state (treeView null: the attached one).
    void storeState(BrowserState& state, TreeView* treeView = nullptr);
    void restoreState(BrowserState& state);
    // The tabs with the settings of the tree and of the child components.
    void loadStates(const Attributes& attributes);
    void saveStates(Attributes& attributes);
    // The section "Browser.<name>" of the user settings.
    Attributes& getSettingsAttributes();

    // The browser's own commands of category "Browser" (roots, tabs, "Refresh").
    bool interpretBrowserCommand(const CommandMsg& message);

    // Component
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Component)
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    bool getProperty(Variant& value, const CString& name) override;
    IUnknown* getObject(const CString& name) override;
    bool paramChanged(IParameter* parameter) override;
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;
    tresult appendContextMenu(IContextMenu& menu) override;
    // IMenuExtension: the context menus of the views that show the browser's parameters (the
    // tab row): as appendContextMenu.
    tresult extendMenu(IUnknown* menu, IUnknown* context) override;
    void notify(ISubject* subject, IMessage& message) override;

    // Only one browser object, so a copy makes none.
    Object* clone() const override { return nullptr; }

    static constexpr const char* kTabContextPrefix = BrowserTabs::kContextPrefix;
    static constexpr int32 kMaxTabIndexDigits = BrowserTabs::kMaxIndexDigits;
    static int32 parseTabContextId(const char* contextId) { return BrowserTabs::parseContextId(contextId); }

private:
    class SettingsClient;

    int32 options = kShowListView;
    int32 treeStyle = kTreeStyleWord;
    int32 listStyle = kListStyleWord;
    MutableCString formName;
    SharedPtr<RootNode> rootNode;
    SharedPtr<BrowserNode> topRoot;
    SharedPtr<BrowserNode> currentRoot;
    ObjectList rootChain; // top first, owning
    SharedPtr<BrowserTreeModel> treeModel;
    SharedPtr<BrowserListModel> listModel;
    std::unique_ptr<BrowserTabs> tabs;
    std::unique_ptr<BrowserCommands> commands;
    IParameter* statesParam = nullptr;
    IParameter* zoomParam = nullptr;
    IParameter* thumbnailsParam = nullptr;
    bool synchronousLoading = false;
    bool searchWasActive = false;
    SharedPtr<IUnknown> providerOverride;
    BrowserExtender* extender = nullptr; // a child
    SearchComponent* search = nullptr;   // a child, once enabled
    SharedPtr<SearchResultList> resultList;
    SharedPtr<SettingsClient> settingsClient;

    // Nodes a lookup found in listings that no view holds, kept until the next lookup.
    ObjectArray lookedUpNodes;

    // The node behind a tree item, creating the rows on the way; -1 when not shown.
    int32 findTreeRow(BrowserNode* node, bool createPath);
    // The child of parent that named accepts, from a listing of its own; kept in lookedUpNodes.
    template <class Named>
    BrowserNode* findHeldSubNode(BrowserNode& parent, const Named& named);
    void captureExpansion(Attributes& expansion);
    // Below the tree row parentRow (-1: the shown root).
    void applyExpansion(const Attributes& expansion, int32 parentRow = -1);
    void postSelf(const char* id, const Variant& arg = Variant());
};

// The browser's form of a tree item or list row: its object, as the views hold it.
IUnknown* browserItemOf(BrowserNode* node);

} // namespace Zyk
