/*
 * Shows a tree of nodes beside a list of one folder's contents and keeps both in step while roots
 * change, nodes come and go and tabs are switched. Opening or refreshing a folder may list its
 * children anew, so places are remembered as slash-joined name paths, built by makeNodePath and
 * resolved by findNode. currentRoot and rootChain belong together: the chain leads from the
 * topmost node to the shown root, and lookups start by matching it. Deferred work is posted to the
 * browser itself and carried out in notify.
 */
#include "framework/browser/browser.h"

#include "framework/browser/browsercommands.h"
#include "framework/browser/browserextender.h"
#include "framework/browser/browsermodels.h"
#include "framework/browser/search/searchcomponent.h"
#include "framework/browser/search/searchresultlist.h"
#include "framework/browser/sortednode.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/storage.h"
#include "framework/core/messaging/message.h"
#include "framework/core/settings/settings.h"
#include "framework/module/settingslistener.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/idatatarget.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace Zyk
{

ZYK_DEFINE_CLASS(Browser, Component)

IUnknown* browserItemOf(BrowserNode* node)
{
    // Nodes are handed to views, lookups and messages as this one interface, so the same node is
    // named by the same pointer throughout.
    return node ? static_cast<IBrowserNode*>(node) : nullptr;
}

namespace
{

ItemIndex nodeIndex(BrowserNode* node)
{
    ItemIndex index;
    index.kind = ItemIndex::kNode;
    index.object = browserItemOf(node);
    return index;
}

// A checked downcast: the kind is compared before the static_cast, and a missing view or one of
// another kind gives null. Callers therefore test the result before use.
template <class T>
T* viewOfKind(IItemView* itemView, const char* kind)
{
    UnknownPtr<IView> view{itemView};
    View* found = View::fromIView(view.get());
    return found && found->getKind() == kind ? static_cast<T*>(found) : nullptr;
}

// Gives up the smart pointer's reference without releasing it, so the caller of createView owns
// the view. The cast goes through View to reach the right IView base.
IView* handOver(SharedPtr<Control> view)
{
    return view ? static_cast<IView*>(static_cast<View*>(view.detach())) : nullptr;
}

} // namespace

// The browser's result list: a hit is shown in context by the node that shows its location.
class BrowserSearchResultList final : public SearchResultList
{
public:
    explicit BrowserSearchResultList(Browser& browser) : browser(&browser) {}
    // The list is reference counted and may outlive the browser, so the browser's destructor
    // clears this plain pointer. The methods here that use the browser test it first.
    void forgetBrowser() { browser = nullptr; }

    bool showUrlInContext(const IUrl& url, bool checkOnly) override
    {
        // Fails when the browser is gone or knows no node for the location. With checkOnly set the
        // answer comes without moving the selection or the focus.
        BrowserNode* node = browser ? browser->findNodeForUrl(&url) : nullptr;
        if (!node)
            return false;
        if (!checkOnly)
        {
            // A file is held only by the browser's last lookup, which selecting in the tree
            // replaces: the node must outlive it.
            SharedPtr<BrowserNode> held(node);
            browser->selectNodeInTree(node, true);
            browser->setFocusNode(node, true);
        }
        return true;
    }

    // A hit focused in the list is the browser's focused node (its preview describes it).
    void onSelectionChanged() override
    {
        if (BrowserNode* node = browser ? nodeAt(getFocusItem()) : nullptr)
            browser->onFocusNodeChanged(node);
    }
    // A hit opens as its node opens it, else as the list opens rows.
    bool openItem(const ItemIndex& index) override
    {
        if (BrowserNode* node = nodeAt(resolveItem(index)))
        {
            // Holds the node through openNode, whatever opening does to the rows of the list.
            SharedPtr<BrowserNode> held(node);
            if (node->openNode())
                return true;
        }
        return SearchResultList::openItem(index);
    }
    bool onColumnClick(const ItemIndex& index, int32 column, const ColumnClick& click) override
    {
        BrowserNode* node = browser ? nodeAt(resolveItem(index)) : nullptr;
        if (node && browser->onNodeColumnClick(node, column, click))
            return true;
        return SearchResultList::onColumnClick(index, column, click);
    }
    void notify(ISubject* subject, IMessage& message) override
    {
        // The end of a drag goes to the browser, with this list as its subject, instead of to the
        // base class.
        if (browser && message.getID() == CString("itemDragDone"))
            return browser->notify(static_cast<ISubject*>(this), message);
        SearchResultList::notify(subject, message);
    }

private:
    Browser* browser;

    static BrowserNode* nodeAt(ListViewItem* row)
    {
        // Rows can be of other kinds than browser nodes, so the kind is checked before the cast
        // and anything else gives null.
        return row && row->isKindOf(BrowserNode::kClass) ? static_cast<BrowserNode*>(row) : nullptr;
    }
};

// Keeps the tabs in the user settings: they are loaded when the settings are read and saved
// when they are written, once loaded.
class Browser::SettingsClient final : public SettingsListener
{
public:
    explicit SettingsClient(Browser& browser) : browser(&browser) {}
    void forget() { browser = nullptr; }

    void restore(Settings&) override
    {
        if (!browser)
            return;
        // Without the option nothing is read, yet the tabs still count as loaded afterwards. flush
        // therefore asks for the option as well as the loaded mark.
        if (browser->hasOption(kPersistStates))
            browser->loadStates(browser->getSettingsAttributes());
        browser->tabs->setLoaded();
    }
    void flush(Settings&) override
    {
        // Writing before the tabs were loaded would replace the stored ones with whatever the
        // browser holds at that moment, so the loaded mark is required.
        if (!browser || !browser->tabs->isLoaded() || !browser->hasOption(kPersistStates))
            return;
        // Brings the open tab's root, focus and expansion up to date before it is written.
        browser->tabs->storeCurrent();
        Attributes& attributes = browser->getSettingsAttributes();
        // Cleared first, so entries of tabs that no longer exist do not stay behind in the
        // section.
        attributes.removeAll();
        browser->saveStates(attributes);
    }

private:
    Browser* browser;
};

//------------------------------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------------------------------

Browser::Browser(const String& name, const String& title) : Component(name, title)
{
    // Both arrays release their nodes when emptied, so a node that something else also holds needs
    // an extra retain before it is added.
    rootChain.setOwnsObjects(true);
    lookedUpNodes.setOwnsObjects(true);
    treeModel = SharedPtr<BrowserTreeModel>::adopt(new BrowserTreeModel(this));
    listModel = SharedPtr<BrowserListModel>::adopt(new BrowserListModel(this));
    statesParam = getParams().addList("browserStates", kBrowserStatesTag);
    // Made after statesParam, which it receives here.
    tabs = std::make_unique<BrowserTabs>(*this, statesParam);
    commands = std::make_unique<BrowserCommands>(*this);
    zoomParam = getParams().addFloat(1.0, 2.0, "itemZoom", kItemZoomTag);
    if (zoomParam)
        zoomParam->setStepCount(10);
    thumbnailsParam = getParams().addParam("showThumbnails", kShowThumbnailsTag);
    extender = new BrowserExtender;
    addChild(extender);
}

// The root node, the models, the settings client and the result list are reference counted and may
// live on elsewhere. Each one still there has its way back to the browser cut before the browser's
// memory goes.
Browser::~Browser()
{
    if (rootNode)
        rootNode->setBrowser(nullptr);
    if (settingsClient)
        settingsClient->forget();
    treeModel->forgetBrowser();
    listModel->forgetBrowser();
    if (resultList)
        static_cast<BrowserSearchResultList*>(resultList.get())->forgetBrowser();
    rootChain.removeAll();
}

tresult Browser::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IMenuExtension, iid, object)
    return Component::queryInterface(iid, object);
}

tresult Browser::initialize(IUnknown* context)
{
    const tresult result = Component::initialize(context);
    if (result != kResultOk)
        return result;
    // Made only once the base class has initialized, so a failed start leaves no listener behind
    // in the user settings.
    settingsClient = SharedPtr<SettingsClient>::adopt(new SettingsClient(*this));
    XmlSettings::getUserSettings().addListener(settingsClient.get());
    return kResultOk;
}

tresult Browser::terminate()
{
    if (settingsClient)
    {
        // Taken out of the settings before it is forgotten and released, so a later read or write
        // of the settings does not reach it.
        XmlSettings::getUserSettings().removeListener(settingsClient.get());
        settingsClient->forget();
        settingsClient = nullptr;
    }
    // The list lets go of its folder before the chain and the roots are released.
    listModel->clear();
    rootChain.removeAll();
    currentRoot = nullptr;
    topRoot = nullptr;
    // Others may still hold the root, so its link to the browser is cut before this reference is
    // dropped.
    if (rootNode)
        rootNode->setBrowser(nullptr);
    rootNode = nullptr;
    return Component::terminate();
}

//------------------------------------------------------------------------------------------------
// Roots and nodes
//------------------------------------------------------------------------------------------------

RootNode* Browser::getRootNode()
{
    // The root is made on the first request. It also becomes the shown root, unless a top root or
    // another shown root was set before.
    if (!rootNode)
    {
        rootNode = SharedPtr<RootNode>::adopt(new RootNode(this, getTitle()));
        if (!currentRoot && !topRoot)
        {
            currentRoot = SharedPtr<BrowserNode>(rootNode.get());
            // The chain owns its entries, so it gets a reference of its own beside those in
            // rootNode and currentRoot.
            rootNode->retain();
            rootChain.add(rootNode.get());
        }
        // Called after rootNode is assigned, so code that runs here can use addToRoot or
        // getRootNode without making a second root.
        onRootCreated();
    }
    return rootNode.get();
}

void Browser::addToRoot(BrowserNode* node)
{
    getRootNode()->addNode(node);
}

BrowserNode* Browser::getTopRoot()
{
    return topRoot ? topRoot.get() : getRootNode();
}

// Null goes back to the browser's own root. Shown root and chain are dropped together, and
// getCurrentRoot builds both again from the new top when next asked.
void Browser::setTopRoot(BrowserNode* node)
{
    topRoot = SharedPtr<BrowserNode>(node);
    currentRoot = nullptr;
    rootChain.removeAll();
}

BrowserNode* Browser::getCurrentRoot()
{
    if (!currentRoot)
    {
        // getTopRoot may create the root node, which then sets currentRoot and the chain itself.
        // The second test keeps that result from being built twice.
        BrowserNode* top = getTopRoot();
        if (!currentRoot)
        {
            currentRoot = SharedPtr<BrowserNode>(top);
            rootChain.removeAll();
            top->retain();
            rootChain.add(top);
        }
    }
    return currentRoot.get();
}

BrowserNode* Browser::getListFolder() const
{
    return listModel->getFolder();
}

TreeView* Browser::getTreeView() const
{
    return viewOfKind<TreeView>(treeModel->getItemView(), "TreeView");
}

ListView* Browser::getListView() const
{
    return viewOfKind<ListView>(listModel->getItemView(), "ListView");
}

FolderNode* Browser::asFolderNode(BrowserNode* node)
{
    return node && node->isKindOf(FolderNode::kClass) ? static_cast<FolderNode*>(node) : nullptr;
}

// Walks up the parents and writes the names in reverse, giving for example "Root/Drums/Kicks". The
// text is appended, so callers pass an empty path, and a null node leaves it as it was. findNode
// splits at the same slash.
void Browser::makeNodePath(MutableCString& path, const BrowserNode* node) const
{
    std::vector<const BrowserNode*> chain;
    for (const BrowserNode* up = node; up; up = up->getParent())
        chain.push_back(up);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        MutableCString name;
        (*it)->getNodeName(name);
        if (it != chain.rbegin())
            path.append("/");
        path.append(name.str());
    }
}

// Resolves a path against the shown root. The first segments must match the chain name by name,
// the rest is searched below. With the chain Root, Drums the path "Root" gives the chain's first
// node, "Root/Drums/Kicks" goes on below Drums, and "Root/Bass" gives null. With expand set,
// folders on the way are opened in the tree. Empty paths give null.
BrowserNode* Browser::findNode(const CString& path, bool expand)
{
    if (!path.str() || !*path.str())
        return nullptr;
    // Called for its effect: it fills rootChain, which the loop below compares with the path.
    getCurrentRoot();
    // Releases the node that an earlier lookup may have returned. A caller that needs such a node
    // beyond the next lookup must hold it.
    lookedUpNodes.removeAll();
    std::string_view rest(path.str());
    BrowserNode* found = nullptr;
    auto nextSegment = [&rest]()
    {
        // Cuts the next name off the rest and tells whether a slash followed it. "a/b" gives "a"
        // with true, then "b" with false, which ends the search.
        const size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        return std::pair(segment, slash != std::string_view::npos);
    };
    bool more = true;
    for (int32 i = 0; i < rootChain.count(); ++i)
    {
        auto [segment, hasMore] = nextSegment();
        auto* node = static_cast<BrowserNode*>(rootChain.at(i));
        MutableCString name;
        node->getNodeName(name);
        if (segment != std::string_view(name.str() ? name.str() : ""))
            return nullptr;
        found = node;
        more = hasMore;
        if (!more)
            return found;
    }
    // Below the shown root, through the nodes the views hold: a folder may make its children
    // anew on each request, and a node taken from such a listing would die with it.
    TreeView* tree = getTreeView();
    std::vector<IUnknown*> items;
    while (found && more)
    {
        // The lambda captures a copy: clang before 16 cannot capture a structured binding.
        const auto [nextName, hasMore] = nextSegment();
        more = hasMore;
        const std::string_view segment = nextName;
        auto named = [segment](BrowserNode* node)
        {
            MutableCString name;
            node->getNodeName(name);
            return segment == std::string_view(name.str() ? name.str() : "");
        };
        BrowserNode* next = nullptr;
        items.clear();
        // Opened before its items are taken: opening asks the folder again.
        if (const int32 row = tree && expand ? tree->findRow(browserItemOf(found)) : -1; row >= 0)
            tree->expandRow(row, true);
        // Nodes the tree already holds come first, as they stay alive after this method returns.
        if (tree && tree->getSubItems(browserItemOf(found), items))
            for (IUnknown* item : items)
            {
                ItemIndex index;
                index.kind = ItemIndex::kNode;
                index.object = item;
                if (BrowserNode* node = treeModel->nodeOf(index); node && named(node))
                {
                    next = node;
                    break;
                }
            }
        // The list may hold leaves that the tree does not show, so it is asked next, provided the
        // folder reached is the one it shows.
        if (!next && found == getListFolder())
            for (int32 i = 0; i < listModel->countNodes() && !next; ++i)
                if (BrowserNode* node = listModel->getNodeAt(i); node && named(node))
                    next = node;
        // Last resort: the folder is listed afresh, and lookedUpNodes keeps the match alive.
        if (!next)
            next = findHeldSubNode(*found, named);
        // A segment without a match makes this null, which ends the loop and becomes the result.
        found = next;
    }
    return found;
}

template <class Named>
BrowserNode* Browser::findHeldSubNode(BrowserNode& parent, const Named& named)
{
    // Owns the fresh listing and releases it on return. The match is retained for lookedUpNodes
    // before that, so it lives until the next findNode while its siblings may go.
    ObjectArray children;
    children.setOwnsObjects(true);
    parent.getSubNodes(children, TreeViewNode::kAllNodes);
    for (Object* child : children)
        if (child->isKindOf(BrowserNode::kClass) && named(static_cast<BrowserNode*>(child)))
        {
            child->retain();
            lookedUpNodes.add(child);
            return static_cast<BrowserNode*>(child);
        }
    return nullptr;
}

// Gives -1 without a tree, without a node, or when the node has no row and createPath is off. With
// createPath it may call findNode, which empties lookedUpNodes, so a node held only there can be
// gone afterwards.
int32 Browser::findTreeRow(BrowserNode* node, bool createPath)
{
    TreeView* tree = getTreeView();
    if (!tree || !node)
        return -1;
    int32 row = tree->findRow(browserItemOf(node));
    if (row >= 0 || !createPath)
        return row;
    // By its path: opening the folders on the way may list them anew, and the row then shows
    // a new node of the same name.
    MutableCString path;
    makeNodePath(path, node);
    BrowserNode* shown = findNode(path, true);
    return shown ? tree->findRow(browserItemOf(shown)) : -1;
}

// Shows another node as root, where null means the top root. The old root and the list's folder
// are noted as paths before the chain changes and looked up again afterwards, since the nodes
// themselves may be listed anew in between.
void Browser::setRootNode(BrowserNode* node, bool keepExpansion, bool renameTab)
{
    if (!node)
        node = getTopRoot();
    BrowserNode* old = getCurrentRoot();
    if (node == old)
        return;
    // Keeps the old root alive to the end of the method, as the chain and currentRoot give up
    // their references below.
    SharedPtr<BrowserNode> oldRoot(old);
    SharedPtr<Attributes> expansion;
    MutableCString oldPath;
    // Expansion is carried over only when moving up. Going from Root/A/B to Root, the rows open
    // below B are captured now and opened again under B's row in the larger tree.
    if (keepExpansion && old->hasAncestor(node) && getTreeView())
    {
        expansion = makeShared<Attributes>();
        captureExpansion(*expansion);
        makeNodePath(oldPath, old);
    }
    MutableCString focusPath;
    if (BrowserNode* folder = getListFolder())
        makeNodePath(focusPath, folder);

    // Collected from the node upwards and added in reverse, because findNode expects the topmost
    // node at index 0.
    std::vector<BrowserNode*> chain;
    for (BrowserNode* up = node; up; up = up->getParent())
        chain.push_back(up);
    rootChain.removeAll();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        (*it)->retain();
        rootChain.add(*it);
    }
    currentRoot = SharedPtr<BrowserNode>(node);
    // Sent once chain and currentRoot are in place, so a tree that asks for its root in response
    // gets the new one.
    treeModel->signalNewRoot();

    if (expansion)
    {
        TreeView* tree = getTreeView();
        // Looking up the old path with expand set opens the folders down to the old root, so its
        // row can be found.
        if (BrowserNode* again = findNode(oldPath, true); again && tree)
        {
            const int32 row = findTreeRow(again, true);
            if (row >= 0)
            {
                tree->expandRow(row, true);
                applyExpansion(*expansion, row);
            }
        }
    }
    // The former folder may lie outside the new root: with Root/C shown, Root/A/B fails at the
    // second name. The new root then takes the focus.
    BrowserNode* focus = findNode(focusPath, true);
    setFocusNode(focus ? focus : node, true);
    if (renameTab)
        tabs->renameAfterRoot();
}

bool Browser::setFocusNode(BrowserNode* node, bool expand)
{
    // A leaf has no place in a tree that shows folders only, so it is treated as no node: the list
    // is cleared, the tree's selection is removed and the result is false.
    if (node && !node->isFolder() && !hasOption(kShowLeavesInTree))
        node = nullptr;
    // findTreeRow below may run a lookup that empties lookedUpNodes, perhaps the only holder of
    // this node.
    SharedPtr<BrowserNode> held(node);
    TreeView* tree = getTreeView();
    const int32 row = tree && node ? findTreeRow(node, true) : -1;
    // The tree's own node of that path, where opening the path listed a folder anew.
    if (BrowserNode* shown = row >= 0 ? treeModel->nodeOf(tree->getRowItem(row)) : nullptr)
        node = shown;
    // The list is filled and the focus announced only when the folder changes, so focusing the
    // shown folder again does not reload it.
    if (node != getListFolder())
    {
        if (node)
            listModel->setFolder(node);
        else
            listModel->clear();
        if (node)
            onFocusNodeChanged(node);
    }
    if (tree)
    {
        // Without a row, for instance after null was passed, the tree's selection is cleared.
        if (row >= 0)
        {
            tree->setFocusItem(nodeIndex(node), true);
            if (expand)
                tree->expandRow(row, true);
        }
        else
            tree->selectAll(false);
    }
    return node != nullptr;
}

// Finds a node a number of rows away. The whole step is used once; from there the filter moves on
// row by row in the same direction. From row 5 a step of -3 starts at row 2 and may go on to 1 and
// 0. Null means no row passed, or the start was already at the end.
BrowserNode* Browser::findNeighbourNode(BrowserNode* node, int32 step, bool (*filter)(BrowserNode&))
{
    TreeView* tree = getTreeView();
    const int32 from = findTreeRow(node, false);
    if (!tree || from < 0 || step == 0)
        return nullptr;
    const int32 direction = step > 0 ? 1 : -1;
    // A step past either end stops at the last node there.
    const int32 first = std::clamp(from + step, 0, tree->countRows() - 1);
    if (first == from)
        return nullptr;
    for (int32 row = first; row >= 0 && row < tree->countRows(); row += direction)
    {
        // A row that yields no node ends the search; it is not skipped.
        BrowserNode* found = treeModel->nodeOf(tree->getRowItem(row));
        if (!found)
            return nullptr;
        if (!filter || filter(*found))
            return found;
    }
    return nullptr;
}

bool Browser::isNodeExpanded(BrowserNode* node)
{
    // The folder shown in the list counts as open, even when its tree row is closed or there is no
    // tree.
    if (node && node == getListFolder())
        return true;
    TreeView* tree = getTreeView();
    return tree && tree->isRowExpanded(findTreeRow(node, false));
}

// An item index has meaning only for the view it came from, so the view decides which model
// translates it. Views of neither model give null.
BrowserNode* Browser::nodeForViewItem(IItemView* view, const ItemIndex& item)
{
    if (view && view == treeModel->getItemView())
        return treeModel->nodeOf(item);
    if (view && view == listModel->getItemView())
        return listModel->nodeOf(item);
    return nullptr;
}

// The node's own way of opening comes first, and otherwise it becomes the list's folder. False for
// the folder already shown, since there is nowhere further to go.
bool Browser::openNode(BrowserNode* node)
{
    if (!node)
        return false;
    if (node->openNode())
        return true;
    if (node == getListFolder())
        return false;
    return setFocusNode(node, true);
}

void Browser::enableSearch()
{
    // A second call changes nothing, so the search and its result list are made once.
    if (search)
        return;
    search = new SearchComponent;
    addChild(search);
    resultList = SharedPtr<SearchResultList>::adopt(new BrowserSearchResultList(*this));
    search->setResultViewer(resultList.get());
}

void Browser::onFocusNodeChanged(BrowserNode* node)
{
    // The search follows the focus, but only to a node that belongs to a browser; otherwise it
    // keeps its present provider.
    if (search && node && node->getBrowser())
        search->setSearchProvider(UnknownPtr<ISearchProvider>(getSearchProvider(node)).get());
    // The node travels in the message as a borrowed object, so whoever calls this must keep it
    // alive until signal returns.
    Message focused("nodeFocused", Variant::borrowedObject(browserItemOf(node)));
    signal(focused);
}

bool Browser::canInsertData(BrowserNode* node, IUnknown* data, IDragSession* drag, IItemView*)
{
    // A node that does not offer IDataTarget takes no data, so the answer is then false.
    UnknownPtr<IDataTarget> target{browserItemOf(node)};
    DataTargetIndex index;
    return target && target->canInsertData(data, drag, nullptr, index);
}

bool Browser::insertData(BrowserNode* node, IUnknown* data, IDragSession* drag)
{
    UnknownPtr<IDataTarget> target{browserItemOf(node)};
    DataTargetIndex index;
    return target && target->insertData(data, drag, index);
}

bool Browser::refreshCheck()
{
    BrowserNode* folder = getListFolder();
    // The shown root itself is left out here; refreshAll is the way to refresh it.
    if (folder && folder != getCurrentRoot())
        folder->onRefresh();
    return true;
}

// The override wins over everything, then comes the node's own provider, then that of the shown
// root. Null for the node goes straight to the root, which notify uses when nothing is selected in
// the tree.
IUnknown* Browser::getSearchProvider(BrowserNode* node)
{
    if (providerOverride)
        return providerOverride.get();
    if (node)
        if (IUnknown* provider = node->getSearchProvider())
            return provider;
    BrowserNode* root = getCurrentRoot();
    return root ? root->getSearchProvider() : nullptr;
}

void Browser::onNodeInserted(BrowserNode* parent, BrowserNode* node, int32 index)
{
    if (!parent || !node)
        return;
    // A folder made on the way (an automatic sub-folder) is new to the views too: it goes in
    // first, into its own parent.
    BrowserNode* above = parent->getParent();
    // Climbs until it meets a parent that a view already shows or that does not lie below the
    // shown root. If Root/Auto/Sub/x arrives and neither Auto nor Sub is shown yet, the calls nest
    // so that Auto goes in first, then Sub, then x.
    if (above && parent->hasAncestor(getCurrentRoot()) && findTreeRow(parent, false) < 0 &&
        listModel->indexOf(parent) < 0)
        if (FolderNode* folder = asFolderNode(above))
            onNodeInserted(above, parent, folder->getChildren().index(parent));
    bool placed = false;
    if (parent == getListFolder())
    {
        listModel->insertNode(node, index);
        placed = true;
    }
    // A leaf goes into the list alone, unless the tree is set to show leaves.
    if (node->isFolder() || hasOption(kShowLeavesInTree))
    {
        // The tree asks again for the children of every node it has expanded.
        treeModel->signalItemAdded(index);
        placed = true;
    }
    // Linked to its parent once a view has taken it, which lets makeNodePath and hasAncestor walk
    // up from it.
    if (placed)
        node->setParent(parent);
}

bool Browser::removeNode(BrowserNode* node)
{
    if (!node)
        return false;
    // The list and the parent may drop the last references below, while the message at the end
    // still names the node.
    SharedPtr<BrowserNode> held(node);
    // Asked before anything changes, since the row is gone once the tree has listed its nodes
    // again.
    bool removed = findTreeRow(node, false) >= 0;
    BrowserNode* folder = getListFolder();
    // When the list shows the node itself or a folder below it, the whole list is emptied;
    // otherwise at most the one row goes.
    if (folder && (folder == node || folder->hasAncestor(node)))
    {
        listModel->clear();
        removed = true;
    }
    else if (listModel->indexOf(node) >= 0)
        removed |= listModel->removeNode(node);
    if (BrowserNode* parent = node->getParent())
    {
        parent->removeChild(node);
        node->setParent(nullptr);
        removed = true;
    }
    // Sent after the parent has let go of the node, so the tree does not pick it up again.
    treeModel->signalNodesChanged();
    if (removed)
    {
        Message gone("nodeRemoved", Variant::borrowedObject(browserItemOf(node)));
        signal(gone);
    }
    return removed;
}

// Stops when the node's onRefresh returns false, leaving the views as they are.
void Browser::refreshNode(BrowserNode* node, bool keepExpansion)
{
    if (!node || !node->onRefresh())
        return;
    SharedPtr<Attributes> expansion;
    if (keepExpansion && getTreeView())
    {
        expansion = makeShared<Attributes>();
        // Must come before signalNodesChanged, while the tree still has its old rows to read from.
        captureExpansion(*expansion);
    }
    BrowserNode* folder = getListFolder();
    const bool listCleared = folder && (folder == node || folder->hasAncestor(node));
    // The list lets go of its folder before the tree lists nodes anew. It afterwards shows the
    // refreshed node, not the former sub-folder, which need not exist any more.
    if (listCleared)
        listModel->clear();
    treeModel->signalNodesChanged();
    if (expansion)
        applyExpansion(*expansion);
    if (listCleared)
        listModel->setFolder(node);
}

void Browser::refreshAll(bool deferred)
{
    // Deferred, the call is posted and returns at once; notify later calls back with false to do
    // the work.
    if (deferred)
        return postSelf("refreshAll");
    BrowserNode* root = getCurrentRoot();
    if (!root)
        return;
    // The current tab's state doubles as the place to remember root, focus and expansion. Without
    // a tab a temporary state does the same. As it holds paths, it still fits when the refresh has
    // made new nodes.
    SharedPtr<BrowserState> state(tabs->current());
    if (!state)
        state = makeShared<BrowserState>();
    storeState(*state);
    refreshNode(root, false);
    restoreState(*state);
}

void Browser::expandAll(bool expand, bool deferred)
{
    if (deferred)
        return postSelf("expandAll", Variant(int32(expand ? 1 : 0)));
    TreeView* tree = getTreeView();
    if (!tree)
        return;
    synchronousLoading = true;
    // Expanding runs downwards and asks for the row count on every pass, so rows just added are
    // opened too, up to the depth limit. Collapsing runs upwards from the last row, so the rows
    // still to be visited keep their numbers.
    if (expand)
    {
        for (int32 row = 0; row < tree->countRows(); ++row)
            if (tree->getRowDepth(row) < kExpandAllDepth)
                tree->expandRow(row, true);
    }
    else
        for (int32 row = tree->countRows() - 1; row >= 0; --row)
            tree->expandRow(row, false);
    synchronousLoading = false;
}

void Browser::invalidateNode(BrowserNode* node)
{
    // A node can be in the tree and in the list at once, so both are asked, each by its own kind
    // of index.
    if (TreeView* tree = getTreeView(); tree && tree->findRow(browserItemOf(node)) >= 0)
        tree->invalidateItem(nodeIndex(node));
    if (IItemView* list = listModel->getItemView())
        if (const int32 row = listModel->indexOf(node); row >= 0)
            list->invalidateItem(ItemIndex::fromRow(row));
}

void Browser::selectNodeInTree(BrowserNode* node, bool select)
{
    TreeView* tree = getTreeView();
    // Opens the folders on the way if need be. A node that still has no row is passed over
    // silently.
    const int32 row = tree ? findTreeRow(node, true) : -1;
    if (row < 0)
        return;
    // The row's own item: opening the path may have listed the node anew.
    if (select)
        tree->setFocusItem(tree->getRowItem(row), true);
    else
        tree->selectItem(tree->getRowItem(row), false);
}

void Browser::expandNode(BrowserNode* node)
{
    synchronousLoading = true;
    if (TreeView* tree = getTreeView())
        tree->expandRow(findTreeRow(node, true), true);
    synchronousLoading = false;
}

//------------------------------------------------------------------------------------------------
// Expansion: lists "node0", "node1"..., each with the node's "name" and its own expanded children
//------------------------------------------------------------------------------------------------

void Browser::captureExpansion(Attributes& expansion)
{
    TreeView* tree = getTreeView();
    if (!tree)
        return;
    // The rows come depth first, so the list of a row's parent is the last one made a level up.
    std::vector<Attributes*> levels{&expansion};
    for (int32 row = 0; row < tree->countRows(); ++row)
    {
        const int32 depth = tree->getRowDepth(row);
        // Closed rows are not recorded, nor is a row deeper than the lists made so far, as it has
        // no list to go into.
        if (!tree->isRowExpanded(row) || depth < 0 || depth >= int32(levels.size()))
            continue;
        BrowserNode* node = treeModel->nodeOf(tree->getRowItem(row));
        MutableCString name;
        if (!node || !node->getNodeName(name))
            continue;
        auto entry = makeShared<Attributes>();
        entry->setCString("name", name.str(), kEncodingUTF8);
        Attributes& parent = *levels[size_t(depth)];
        MutableCString id("node");
        // The count includes the "name" entry, so the outermost list starts at "node0" while the
        // children in a nested list start at "node1". applyExpansion goes by the type of the
        // values and does not depend on these numbers.
        id.appendFormat("%d", int(parent.countAttributes()));
        // The parent now shares the entry, which keeps the plain pointer stored in levels valid
        // after the local reference ends.
        parent.setObject(id, entry.get(), IAttributes::kShare);
        // Drops the lists of deeper levels left from earlier rows. With A open at depth 0 and B at
        // depth 1, a following C at depth 0 cuts the stack back to the outermost list, so C's
        // children cannot land under B.
        levels.resize(size_t(depth) + 1);
        levels.push_back(entry.get());
    }
}

void Browser::applyExpansion(const Attributes& expansion, int32 parentRow)
{
    TreeView* tree = getTreeView();
    if (!tree)
        return;
    struct Pending
    {
        const Attributes* list;
        int32 parentRow; // -1: the root
    };
    std::vector<Pending> pending{{&expansion, parentRow}};
    while (!pending.empty())
    {
        // The last one pushed is taken first. Lists are captured in row order, so the lower rows
        // are finished first and the rows they add do not shift the numbers of those still waiting
        // above.
        const Pending next = pending.back();
        pending.pop_back();
        // A parent row of -1 stands for the root: its children have depth 0 and the search starts
        // at row 0.
        const int32 depth = next.parentRow < 0 ? 0 : tree->getRowDepth(next.parentRow) + 1;
        for (int32 i = 0; i < next.list->countAttributes(); ++i)
        {
            Variant value;
            next.list->getAttributeValue(value, i);
            Object* object = Object::castFrom(value.getObject());
            // Passes over values that are not lists, such as the "name" text.
            if (!object || !object->isKindOf(Attributes::kClass))
                continue;
            const auto* entry = static_cast<const Attributes*>(object);
            const MutableCString name(entry->getText("name"), kEncodingUTF8);
            // The child row of that name below the parent row.
            for (int32 row = next.parentRow + 1; row < tree->countRows(); ++row)
            {
                const int32 rowDepth = tree->getRowDepth(row);
                // A shallower row means the parent's subtree has ended, so a folder of that name
                // further down is not taken by mistake. Deeper rows belong to open children and
                // are skipped.
                if (rowDepth < depth)
                    break;
                if (rowDepth != depth)
                    continue;
                BrowserNode* node = treeModel->nodeOf(tree->getRowItem(row));
                MutableCString nodeName;
                if (node && node->getNodeName(nodeName) && std::strcmp(nodeName.str(), name.str()) == 0)
                {
                    tree->expandRow(row, true);
                    pending.push_back({entry, row});
                    break;
                }
            }
        }
    }
}

//------------------------------------------------------------------------------------------------
// Tab states: the tree's root, focus and expansion
//------------------------------------------------------------------------------------------------

void Browser::storeState(BrowserState& state, TreeView* tree)
{
    MutableCString root;
    BrowserNode* current = getCurrentRoot();
    // The browser's own root is stored as an empty path, which restoreState reads as a return to
    // the top root.
    if (current != rootNode.get())
        makeNodePath(root, current);
    state.setRoot(root);
    MutableCString focus;
    if (BrowserNode* folder = getListFolder())
        makeNodePath(focus, folder);
    state.setFocus(focus);
    if (!tree)
        tree = getTreeView();
    // captureExpansion reads the tree now shown, so for another tree the state keeps its old
    // expansion and scroll position.
    if (tree && tree == getTreeView())
    {
        auto expansion = makeShared<Attributes>();
        captureExpansion(*expansion);
        state.setExpansion(expansion.get());
        state.setScrollPosition(1, tree->getScrollRow());
    }
}

void Browser::restoreState(BrowserState& state)
{
    // The former value is put back at the end, so a call from code that has already set the flag
    // leaves it set.
    const bool wasLoading = synchronousLoading;
    synchronousLoading = true;
    if (hasOption(kRootNavigation))
    {
        BrowserNode* node = state.getRoot().isEmpty() ? nullptr : findNode(state.getRoot(), true);
        // A stored root that has meanwhile turned out to be a leaf cannot be shown as root, so its
        // parent is.
        if (node && !node->isFolder())
            node = node->getParent();
        // findNode sees only the current chain and what lies below it. With Root/A shown, Root/B
        // fails at the second name, so the top root is shown and the path tried again. Clearing
        // the list first leaves setRootNode no former folder to look for.
        if (!node && !state.getRoot().isEmpty())
        {
            setFocusNode(nullptr, false);
            setRootNode(nullptr);
            node = findNode(state.getRoot(), true);
        }
        setRootNode(node);
    }
    if (TreeView* tree = getTreeView())
    {
        // Everything is closed from the bottom up before the stored expansion is applied, so
        // folders opened in another tab do not stay open.
        for (int32 row = tree->countRows() - 1; row >= 0; --row)
            tree->expandRow(row, false);
        if (Attributes* expansion = state.getExpansion())
            applyExpansion(*expansion);
    }
    // The lookup opens folders down to the stored focus. If that path no longer exists, the shown
    // root takes the focus.
    BrowserNode* focus = state.getFocus().isEmpty() ? nullptr : findNode(state.getFocus(), true);
    setFocusNode(focus ? focus : getCurrentRoot(), true);
    // Scrolling comes last, because root, expansion and focus all change the rows that the stored
    // position counts.
    if (TreeView* tree = getTreeView())
        tree->scrollToRow(state.getScrollPosition(1));
    synchronousLoading = wasLoading;
}

void Browser::loadStates(const Attributes& source)
{
    // The queue is read from a copy: the caller's list keeps its tabs.
    Attributes attributes(source);
    if (Object* children = attributes.getObject("childs"); children && children->isKindOf(Attributes::kClass))
        loadChildren(Storage(*static_cast<Attributes*>(children)), false, false);
    Variant thumbnails;
    // A source without this entry leaves the present thumbnail setting untouched.
    if (attributes.getAttribute(thumbnails, "showThumbnails"))
    {
        const bool on = thumbnails.asInt() != 0;
        treeStyle = on ? (treeStyle | kThumbnailsStyleBit) : (treeStyle & ~kThumbnailsStyleBit);
        if (thumbnailsParam)
            thumbnailsParam->setValue(Variant(int32(on ? 1 : 0)), false);
    }
    tabs->load(attributes);
    onStatesLoaded();
}

void Browser::saveStates(Attributes& attributes)
{
    tabs->save(attributes);
    attributes.setInt("showThumbnails", (treeStyle & kThumbnailsStyleBit) ? 1 : 0);
    auto children = makeShared<Attributes>();
    // Written only when the children saved something. loadStates reads them under the same key, so
    // both must change together.
    if (saveChildren(Storage(*children), false) && !children->isEmpty())
        attributes.setObject("childs", children.get(), IAttributes::kShare);
}

Attributes& Browser::getSettingsAttributes()
{
    // The section is named after the browser, so two browsers of the same name would share their
    // stored tabs.
    String section("Browser.");
    MutableCString name;
    section.append(getName());
    return XmlSettings::getUserSettings().getSectionAttributes(section);
}

//------------------------------------------------------------------------------------------------
// Component
//------------------------------------------------------------------------------------------------

bool Browser::load(const Storage& storage)
{
    loadStates(storage.getAttributes());
    return true;
}

bool Browser::save(const Storage& storage) const
{
    auto* self = const_cast<Browser*>(this);
    // The open tab is brought up to date first; otherwise its changes since the last store would
    // be lacking from the saved data.
    tabs->storeCurrent();
    self->saveStates(storage.getAttributes());
    return true;
}

bool Browser::getProperty(Variant& value, const CString& name)
{
    if (name == "hasSearch")
    {
        // True only after enableSearch has been called.
        value.assignBool(search != nullptr);
        return true;
    }
    return Component::getProperty(value, name);
}

float Browser::itemZoom() const
{
    Variant value;
    if (zoomParam)
        zoomParam->getValue(value);
    // Falls back to 1.0 when the parameter could not be made.
    return zoomParam ? float(value.asDouble()) : 1.0f;
}

IUnknown* Browser::getObject(const CString& name)
{
    if (name == "tabsDropTarget")
        if (Object* target = findChild(String("TabsDropTarget")))
            return static_cast<IObject*>(target);
    // A form puts the search field and the hits where it likes, with the search as controller.
    if (name == "Search" && search)
        return static_cast<IController*>(search);
    return Component::getObject(name);
}

bool Browser::paramChanged(IParameter* parameter)
{
    // Choosing an entry of the tab list switches the tab. Parameters handled here return true;
    // others go to the base class.
    if (parameter == statesParam)
    {
        Variant index;
        parameter->getValue(index);
        tabs->select(tabs->at(index.asInt()));
        return true;
    }
    if (parameter == thumbnailsParam)
    {
        Variant on;
        parameter->getValue(on);
        treeStyle = on.asInt() ? (treeStyle | kThumbnailsStyleBit) : (treeStyle & ~kThumbnailsStyleBit);
        if (TreeView* tree = getTreeView())
            tree->invalidate();
        return true;
    }
    // Applies to the views present now; views made later take the zoom in createView.
    if (parameter == zoomParam)
    {
        if (TreeView* tree = getTreeView())
            tree->setZoom(itemZoom());
        if (ListView* list = getListView())
            list->setZoom(itemZoom());
        return true;
    }
    return Component::paramChanged(parameter);
}

// Builds a view by name and hands its reference to the caller. "Browser" uses the themed form if a
// form name and a theme exist, else "BrowserView". That in turn is just the tree when no list is
// wanted, or else a container with tree, divider and list, whose parts are made by calling this
// method again.
IView* Browser::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    const int32 width = bounds.getWidth();
    const int32 height = bounds.getHeight();
    if (name == "Browser")
    {
        ITheme* theme = RuntimeEnvironment::instance().getTheme();
        if (!formName.isEmpty() && theme)
        {
            IView* form = theme->createView(formName.str(), static_cast<IController*>(this));
            if (View* view = View::fromIView(form))
                view->setRect(bounds);
            return form;
        }
        return createView("BrowserView", data, bounds);
    }
    if (name == "BrowserView")
    {
        if (!hasOption(kShowListView))
            return createView("TreeView", data, bounds);
        int32 dividerWidth = kDefaultDividerWidth;
        if (ITheme* theme = RuntimeEnvironment::instance().getTheme())
            if (IVisualStyle* style = theme->getVisualStyle("Zyk.Browser"))
                dividerWidth = style->getIntMetric(kDividerWidthMetric, kDefaultDividerWidth);
        // The three parts share the width without a gap: the tree ends where the divider starts,
        // and the list begins where the divider ends and takes the rest.
        const int32 treeWidth = int32(width * kTreeWidthShare);
        SharedPtr<Control> box = createControl("Container");
        box->setName("BrowserView");
        box->setRect(bounds);
        // Takes over the reference that the nested createView call gave away, so it is not counted
        // twice.
        auto adopt = [](IView* view) { return SharedPtr<View>::adopt(View::fromIView(view)); };
        SharedPtr<View> tree = adopt(createView("TreeView", data, {0, 0, treeWidth, height}));
        // Not attached on the right, so the tree keeps its width while the list, attached on all
        // sides, follows a change in size.
        tree->setAttachment(kAttachLeft | kAttachTop | kAttachBottom);
        SharedPtr<Control> divider = createControl("Divider");
        divider->setRect({treeWidth, 0, treeWidth + dividerWidth, height});
        divider->setAttachment(kAttachTop | kAttachBottom);
        // Equal least and greatest widths hold the divider at its width; its height stays free.
        divider->setSizeLimits({{dividerWidth, 0}, {dividerWidth, 32767}});
        SharedPtr<View> list =
            adopt(createView("ListView", data, {treeWidth + dividerWidth, 0, width, height}));
        list->setAttachment(kAttachAll);
        box->addChild(tree.get());
        box->addChild(divider.get());
        box->addChild(list.get());
        return handOver(box);
    }
    if (name == "TreeView")
    {
        SharedPtr<Control> control = createControl("TreeView");
        control->setName("TreeView");
        control->setRect(bounds);
        control->setAttachment(kAttachAll);
        static_cast<TreeView*>(control.get())->setModel(treeModel.get());
        static_cast<TreeView*>(control.get())->setZoom(itemZoom());
        return handOver(control);
    }
    if (name == "ListView")
    {
        // The model is given the shown root before the control takes the model, so the list starts
        // out filled.
        listModel->setFolder(getCurrentRoot());
        SharedPtr<Control> control = createControl("ListView");
        control->setName("ListView");
        control->setRect(bounds);
        control->setAttachment(kAttachAll);
        static_cast<ListView*>(control.get())->setModel(listModel.get());
        static_cast<ListView*>(control.get())->setZoom(itemZoom());
        return handOver(control);
    }
    return Component::createView(name, data, bounds);
}

//------------------------------------------------------------------------------------------------
// Commands and menus
//------------------------------------------------------------------------------------------------

bool Browser::checkCommandCategory(const CommandMsg&)
{
    // Every category is let through here; interpretCommand does the sorting and passes on what it
    // does not handle.
    return true;
}

bool Browser::interpretBrowserCommand(const CommandMsg& message)
{
    return commands->interpret(message);
}

bool Browser::interpretCommand(const CommandMsg& message)
{
    if (message.category == CString("Browser") && interpretBrowserCommand(message))
        return true;
    return Component::interpretCommand(message);
}

tresult Browser::appendContextMenu(IContextMenu& menu)
{
    commands->appendContextMenu(menu);
    return kResultOk;
}

tresult Browser::extendMenu(IUnknown* menu, IUnknown*)
{
    // A menu that is not a context menu cannot be extended here and is answered with kNoInterface.
    UnknownPtr<IContextMenu> context{menu};
    return context ? appendContextMenu(*context.get()) : kNoInterface;
}

// Sends the browser a message that notify handles later under the same id. An empty argument is
// not added, so a handler may read argument 0 only for ids sent with one, such as "expandAll".
void Browser::postSelf(const char* id, const Variant& arg)
{
    auto* message = new Message(id);
    if (arg.getType() != VariantData::kEmpty)
        message->appendArg(arg);
    message->post(static_cast<IObserver*>(this));
}

void Browser::notify(ISubject* subject, IMessage& message)
{
    const bool fromTree = subject == static_cast<ISubject*>(treeModel.get());
    if (isMessage(message, "selectionChanged"))
    {
        // Buttons bound to the browser's commands follow what the selection allows now.
        getParams().checkCommands();
        // With nothing selected in the tree the search looks through the whole shown tree.
        ItemIndex selected;
        // An empty selection in the list does not widen the search; only one in the tree does.
        TreeView* tree = getTreeView();
        if (fromTree && search && tree && !tree->getSelectedItem(selected, 0))
            search->setSearchProvider(UnknownPtr<ISearchProvider>(getSearchProvider(nullptr)).get());
        return;
    }
    if (isMessage(message, "viewAttached"))
    {
        // Restoring is posted and so happens after this notification. The tree may be gone by
        // then, which is why the handler asks getTreeView again.
        if (fromTree)
            postSelf("restoreState");
        return;
    }
    if (isMessage(message, "viewRemoved"))
    {
        if (fromTree)
        {
            // The tab's state is stored before the list is cleared, because the list's folder is
            // the focus that gets stored.
            tabs->storeCurrent();
            listModel->clear();
        }
        return;
    }
    if (isMessage(message, "refreshAll"))
        return refreshAll(false);
    if (isMessage(message, "expandAll"))
        return expandAll(getArg(message, 0).asInt() != 0, false);
    if (isMessage(message, "restoreState"))
    {
        // Without tabs, and with none still to come from the settings, an empty set of states is
        // loaded.
        if (tabs->isEmpty() && !(hasOption(kPersistStates) && !tabs->isLoaded()))
            loadStates(Attributes());
        // The first tree may arrive before the settings client has loaded the tabs, so they are
        // read here. Marking them loaded lets the client write them from then on and keeps this
        // from running again.
        if (hasOption(kPersistStates) && !tabs->isLoaded())
        {
            loadStates(getSettingsAttributes());
            tabs->setLoaded();
        }
        else if (BrowserState* current = tabs->current(); current && getTreeView())
            restoreState(*current);
        return;
    }
    // The first argument names the tab list the drag took place in, so reordering in other tab
    // views is ignored.
    if (isMessage(message, "GUI.TabView.Reorder") && message.getArgCount() >= 3 &&
        getArg(message, 0).asString() == String("browserStates"))
        return tabs->move(getArg(message, 1).asInt(), getArg(message, 2).asInt());
    // Remaining messages from the two models end here and do not reach the base class.
    if (fromTree || subject == static_cast<ISubject*>(listModel.get()))
        return;
    Component::notify(subject, message);
}

} // namespace Zyk
