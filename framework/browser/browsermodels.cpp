/*
 * Feeds a browser's tree and list from its nodes and turns what happens in the views into calls on
 * the browser. Calls that concern an item start with nodeOf, which finds the node behind an item
 * index; the shared base class then draws, opens or builds menus for that node. The two models are
 * coupled: a selection in the tree sets the list's folder, and the tree takes the children of that
 * folder back from the list model. The browser pointer is not counted and becomes null through
 * forgetBrowser, so it is tested before use, and interpretCommand and the notify methods hold a
 * reference while they call out.
 */
#include "framework/browser/browsermodels.h"

#include "framework/browser/browserextender.h"

#include "framework/browser/browser.h"
#include "framework/browser/deletenodesoperation.h"
#include "framework/browser/files/fileicons.h"
#include "framework/core/messaging/message.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/views/idatatarget.h"
#include "platform/zykgui/views/idraghandler.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(BrowserItemModel, ListViewModelBase)
ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(BrowserTreeModel, BrowserItemModel)
ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(BrowserListModel, BrowserItemModel)

namespace
{

BrowserNode* nodeBehind(IUnknown* object)
{
    return object ? unknown_cast<BrowserNode>(object) : nullptr;
}

// The views follow at once: a deferred "changed" would leave them showing nodes that are gone.
void signalNow(Object& model, const char* id, const Variant& arg = Variant())
{
    Message message(id);
    // An empty variant means that the message goes out without an argument.
    if (arg.getType() != VariantData::kEmpty)
        message.appendArg(arg);
    model.signal(message);
}

bool isCommand(const CommandMsg& command, const char* category, const char* name)
{
    return command.category == CString(category) && command.name == CString(name);
}

} // namespace

//------------------------------------------------------------------------------------------------
// BrowserItemModel
//------------------------------------------------------------------------------------------------

ListViewItem* BrowserItemModel::resolveItem(const ItemIndex& index)
{
    return nodeOf(index);
}

// Gathers the nodes a menu or command applies to, with a reference for each in the result. With A
// and B selected, a call for B gives A and B, a call for C gives C alone, and a null node gives
// the selection as it is. A null view counts as an empty selection.
void BrowserItemModel::collectSelection(Container& result, BrowserNode* node, IItemView* view)
{
    result.setOwnsObjects(true);
    bool nodeSelected = false;
    ItemIndex item;
    for (int32 n = 0; view && view->getSelectedItem(item, n); ++n)
        if (BrowserNode* selected = nodeOf(item))
        {
            nodeSelected |= selected == node;
            selected->retain();
            result.add(selected);
        }
    if (node && !nodeSelected)
    {
        // A menu opened on a node outside the selection concerns that node alone.
        result.removeAll();
        node->retain();
        result.add(node);
    }
}

void BrowserItemModel::viewAttached(IItemView* view)
{
    // The base class attaches first, so the browser is told about a view the model already knows.
    ListViewModelBase::viewAttached(view);
    if (browser)
        browser->onViewAttached(view);
}

void BrowserItemModel::viewDetached(IItemView* view)
{
    ListViewModelBase::viewDetached(view);
}

bool BrowserItemModel::isItemEnabled(const ItemIndex& index)
{
    BrowserNode* node = nodeOf(index);
    return node && browser && browser->isNodeEnabled(node);
}

bool BrowserItemModel::openItem(const ItemIndex& index)
{
    BrowserNode* node = nodeOf(index);
    // The node's own browser opens it, not the one this model points to; a node without a browser
    // is not opened.
    Browser* owner = node ? node->getBrowser() : nullptr;
    return owner && owner->openNode(node);
}

bool BrowserItemModel::onColumnClick(const ItemIndex& index, int32 column, const ColumnClick& click)
{
    BrowserNode* node = nodeOf(index);
    return node && browser && browser->onNodeColumnClick(node, column, click);
}

Image* BrowserItemModel::getItemIcon(const ItemIndex& index)
{
    BrowserNode* node = nodeOf(index);
    if (!node)
        return nullptr;
    if (Image* icon = node->getIcon())
        return icon;
    // The fallback is for folders; a leaf without an icon gives null, and so does a folder icon
    // that is not an Image.
    return node->isFolder() ? dynamic_cast<Image*>(FileIcons::instance().getFolderIcon(false)) : nullptr;
}

bool BrowserItemModel::drawCell(const ItemIndex& index, int32 column, const ItemDrawInfo& info)
{
    BrowserNode* node = nodeOf(index);
    if (!node)
        return false;
    MutableCString columnID;
    switch (getColumnType(columnID, column))
    {
    case kIconColumn:
        ItemModelPainter::drawIcon(info, getItemIcon(index), true);
        return true;
    case kTitleColumn:
    {
        ItemDrawInfo title = info;
        // The tree view draws its icons itself.
        const bool iconInTitle = !columns && isKindOf(BrowserListModel::kClass);
        if (Image* icon = iconInTitle ? getItemIcon(index) : nullptr)
        {
            // The icon is a square with a margin of one pixel above and below, and the title moves
            // right by its side plus 4. In a row 18 high that starts at x = 0 the side is 16, the
            // icon covers 1 to 17 and the title starts at 20. The lower bound of 0 keeps a row
            // less than 2 high from giving a negative side.
            const int32 side = std::max(0, info.rect.getHeight() - 2);
            ItemDrawInfo iconInfo = info;
            iconInfo.rect = {info.rect.left + 1, info.rect.top + 1, info.rect.left + 1 + side,
                             info.rect.top + 1 + side};
            ItemModelPainter::drawIcon(iconInfo, icon, true);
            title.rect.left += side + 4;
        }
        // A node may draw its own title (the main column has the empty id).
        if (!node->drawDetail(title, CString()))
            ItemModelPainter::drawTitle(title, node->getTitle(), true);
        return true;
    }
    // Other columns are left to the node, which tells them apart by the column id; its result says
    // whether it drew the cell.
    default:
        return node->drawDetail(info, columnID);
    }
}

bool BrowserItemModel::drawIconOverlay(const ItemIndex& index, const ItemDrawInfo& info)
{
    BrowserNode* node = nodeOf(index);
    return node && node->drawOverlay(info);
}

bool BrowserItemModel::appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemView* selection)
{
    if (!browser)
        return false;
    BrowserNode* node = nodeOf(index);
    if (!node)
    {
        // A click beside the items opens the menu of the shown root. The context id is set before
        // entries are added, so code that appends to the menu can tell this case from a click on
        // the root item.
        menu.setContextId("TreeRoot");
        node = browser->getCurrentRoot();
    }
    if (!node)
        return false;
    ObjectArray selected;
    // The root that stands in for a missing item is not passed on, because collectSelection would
    // then drop the view's selection in favour of it. The root is added below when nothing is
    // selected.
    collectSelection(selected, nodeOf(index) ? node : nullptr, selection);
    if (selected.isEmpty())
    {
        node->retain();
        selected.add(node);
    }
    // The order of these calls is the order of the entries: the browser's for the node, the
    // extensions', the node's own, and the browser's general ones at the end.
    browser->appendNodeMenu(node, menu, selected);
    if (BrowserExtender* extender = browser->getExtender())
        extender->extendMenu(node, menu, &selected);
    node->appendContextMenu(menu, &selected);
    browser->appendContextMenu(menu);
    return true;
}

bool BrowserItemModel::interpretCommand(const CommandMsg& command, const ItemIndex& index,
                                        IItemView* selection)
{
    if (!browser)
        return false;
    // A command may lead to the browser being released, so a reference is held until the method
    // returns. The array does the same for the selected nodes.
    SharedPtr<Browser> held(browser);
    BrowserNode* node = nodeOf(index);
    ObjectArray selected;
    collectSelection(selected, node, selection);
    // Deleting is handled here for the whole selection in one operation, before a node could take
    // the command for itself.
    if (isCommand(command, "Edit", "Delete"))
        return DeleteNodesOperation::run(*browser, selected, command.checkOnly());
    // A browser command that is refused here is not lost; it goes on to the nodes below.
    if (command.category == CString("Browser") && browser->interpretBrowserCommand(command))
        return true;
    if (!node)
    {
        // The menu of the tree itself concerns the shown root alone.
        BrowserNode* root = browser->getCurrentRoot();
        return root && root->interpretCommand(command, &selected);
    }
    // The nodes are asked in turn, each with the whole selection, and the first to accept ends the
    // loop. A node that accepts therefore has to act for the others too, since they are not asked
    // any more.
    for (Object* each : selected)
        if (static_cast<BrowserNode*>(each)->interpretCommand(command, &selected))
            return true;
    return false;
}

bool BrowserItemModel::canInsertData(const ItemIndex& index, IDragSession& session, IItemView* view)
{
    // Over no item the browser may still take the drop (into the folder it shows).
    return browser && browser->canInsertData(nodeOf(index), static_cast<IUnknown*>(&session), &session, view);
}

bool BrowserItemModel::insertData(const ItemIndex& index, IDragSession& session)
{
    BrowserNode* node = nodeOf(index);
    return node && browser && browser->insertData(node, static_cast<IUnknown*>(&session), &session);
}

//------------------------------------------------------------------------------------------------
// BrowserTreeModel
//------------------------------------------------------------------------------------------------

void BrowserTreeModel::signalNewRoot()
{
    // Observers hear what happened before the general "changed" makes the view read the items
    // again.
    signalNow(*this, "newRootItem");
    signalNow(*this, "changed");
}

void BrowserTreeModel::signalItemAdded(int32 index)
{
    signalNow(*this, "itemAdded", Variant(index));
    signalNow(*this, "changed");
}

void BrowserTreeModel::signalNodesChanged()
{
    signalNow(*this, "changed");
}

BrowserNode* BrowserTreeModel::nodeOf(const ItemIndex& index)
{
    // A row index carries a position in a flat list, which means nothing in the tree, so it gives
    // no node.
    return index.kind == ItemIndex::kRow ? nullptr : nodeBehind(index.object);
}

bool BrowserTreeModel::getRootItem(ItemIndex& index)
{
    BrowserNode* root = browser ? browser->getCurrentRoot() : nullptr;
    if (!root)
        return false;
    index.kind = ItemIndex::kNode;
    index.object = browserItemOf(root);
    return true;
}

// Decides whether an item gets an expander, with the cheap tests first. When leaves are hidden,
// the folders have to be fetched, because hasSubNodes alone does not tell folders from leaves.
bool BrowserTreeModel::canExpandItem(const ItemIndex& index)
{
    BrowserNode* node = nodeOf(index);
    if (!node || !node->hasSubNodes())
        return false;
    // A leaf with contents of its own (a package showing its members) opens where the tree
    // shows leaves.
    if (!browser || browser->hasOption(Browser::kShowLeavesInTree))
        return true;
    if (!node->isFolder())
        return false;
    // Folders only: a folder of leaves has nothing to show.
    ObjectArray folders;
    folders.setOwnsObjects(true);
    node->getSubNodes(folders, TreeViewNode::kFolders);
    return !folders.isEmpty();
}

bool BrowserTreeModel::canSelectItem(const ItemIndex& index)
{
    BrowserNode* node = nodeOf(index);
    return node && node->canSelect();
}

bool BrowserTreeModel::getSubItems(std::vector<SharedPtr<IUnknown>>& items, const ItemIndex& parent)
{
    BrowserNode* node = nodeOf(parent);
    if (!node || !browser)
        return false;
    const int32 flags =
        browser->hasOption(Browser::kShowLeavesInTree) ? TreeViewNode::kAllNodes : TreeViewNode::kFolders;
    ObjectArray children;
    children.setOwnsObjects(true);
    // For the folder shown in the list the children come from the list model, so both views show
    // the same node objects, and nodes inserted or removed there appear in the tree as well.
    if (node == browser->getListFolder())
        browser->getListModel().getNodes(children, flags);
    else
        node->getSubNodes(children, flags);
    // Children that are not browser nodes are left out, since the cast below relies on the class.
    for (Object* child : children)
        if (child->isKindOf(BrowserNode::kClass))
            items.push_back(SharedPtr<IUnknown>(browserItemOf(static_cast<BrowserNode*>(child))));
    return !items.empty();
}

bool BrowserTreeModel::appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemView* selection)
{
    if (browser && nodeOf(index) && browser->hasOption(Browser::kRootNavigation))
        menu.addCommandItem(u"Set as Root", "Browser", "Set as Root", nullptr);
    return BrowserItemModel::appendItemMenu(menu, index, selection);
}

bool BrowserTreeModel::interpretCommand(const CommandMsg& command, const ItemIndex& index,
                                        IItemView* selection)
{
    // Taken before the base class, which would hand a command of this category to the browser. The
    // first collected node becomes the root; for an item outside the selection that is the item
    // itself.
    if (browser && isCommand(command, "Browser", "Set as Root"))
    {
        if (!browser->hasOption(Browser::kRootNavigation))
            return false;
        ObjectArray selected;
        collectSelection(selected, nodeOf(index), selection);
        auto* first = static_cast<BrowserNode*>(selected.at(0));
        if (!first || !first->canBeRoot())
            return false;
        if (!command.checkOnly())
            browser->setRootNode(first, true, true);
        return true;
    }
    return BrowserItemModel::interpretCommand(command, index, selection);
}

void BrowserTreeModel::notify(ISubject* subject, IMessage& message)
{
    if (!browser)
        return;
    SharedPtr<Browser> held(browser);
    if (isMessage(message, "selectionChanged") && itemView)
    {
        // The focus counts while it is selected: a cleared selection keeps the view's focus.
        ItemIndex focus;
        BrowserNode* node = itemView->getFocusItem(focus) ? nodeOf(focus) : nullptr;
        bool selected = false;
        ItemIndex item;
        for (int32 n = 0; node && !selected && itemView->getSelectedItem(item, n); ++n)
            selected = nodeOf(item) == node;
        // A node whose folder is already shown is passed over, so selecting it again neither
        // reloads the list nor reports a new focus.
        if (node && selected && node != browser->getListFolder())
        {
            // The list is switched first, so the browser finds the new folder in place when it
            // hears of the focus.
            browser->getListModel().setFolder(node);
            browser->onFocusNodeChanged(node);
        }
    }
    browser->notify(static_cast<ISubject*>(this), message);
    (void)subject;
}

//------------------------------------------------------------------------------------------------
// BrowserListModel
//------------------------------------------------------------------------------------------------

BrowserListModel::BrowserListModel(Browser* browser) : BrowserItemModel(browser)
{
    // The array owns its nodes: whatever is put in brings a reference along, and removeAll gives
    // them up.
    nodes.setOwnsObjects(true);
}

BrowserListModel::~BrowserListModel() = default;

void BrowserListModel::setFolder(BrowserNode* node, Container* shown)
{
    // The comparison looks at the folder alone, so another set of nodes for the same folder has no
    // effect until clear has been called. A null folder when none is set also returns here,
    // without a signal.
    if (node == folder.get())
        return;
    // The new folder may be one of the nodes in the list, so it is counted here before removeAll
    // gives up the list's references.
    folder = SharedPtr<BrowserNode>(node);
    folderParents.clear();
    for (BrowserNode* up = node ? node->getParent() : nullptr; up; up = up->getParent())
        folderParents.emplace_back(up);
    nodes.removeAll();
    if (shown)
        nodes.addAll(*shown, Container::kAddShared);
    else if (node)
    {
        if (browser && !browser->hasOption(Browser::kShowLeavesInTree))
        {
            // The folders as the tree shows them, then the leaves the tree leaves out.
            node->getSubNodes(nodes, TreeViewNode::kFolders);
            node->getSubNodes(nodes, TreeViewNode::kLeaves);
        }
        else
            node->getSubNodes(nodes, TreeViewNode::kAllNodes);
    }
    signalNow(*this, "changed");
}

// Forgets the folder as well as the nodes, so a later setFolder with the same folder fills the
// list again.
void BrowserListModel::clear()
{
    folder = nullptr;
    folderParents.clear();
    nodes.removeAll();
    signalNow(*this, "changed");
}

void BrowserListModel::insertNode(BrowserNode* node, int32 index)
{
    if (!node)
        return;
    node->retain();
    // With 3 nodes, index 1 inserts between the first two, while -1 or 4 goes straight to the end.
    // A failed insertion also falls back to adding at the end, and the reference taken above is
    // given back if that fails too.
    if (index < 0 || index > nodes.count() || !nodes.insertAt(index, node))
        if (!nodes.add(node))
            node->release();
    signalNow(*this, "changed");
}

bool BrowserListModel::removeNode(BrowserNode* node)
{
    if (!node || !nodes.remove(node))
        return false;
    // Gives up the reference the list held. This can be the last one, so a caller that goes on
    // using the node needs its own.
    node->release();
    signalNow(*this, "changed");
    return true;
}

int32 BrowserListModel::indexOf(BrowserNode* node) const
{
    return nodes.index(node);
}

BrowserNode* BrowserListModel::getNodeAt(int32 index) const
{
    return static_cast<BrowserNode*>(nodes.at(index));
}

void BrowserListModel::getNodes(Container& result, int32 flags) const
{
    for (Object* each : nodes)
    {
        auto* node = static_cast<BrowserNode*>(each);
        // A node counts as exactly one of the two kinds, and the flags are tested as bits: with
        // the leaves flag alone, folders are skipped.
        const int32 kind = node->isFolder() ? TreeViewNode::kFolders : TreeViewNode::kLeaves;
        if ((flags & kind) == 0)
            continue;
        node->retain();
        if (!result.add(node))
            node->release();
    }
}

BrowserNode* BrowserListModel::nodeOf(const ItemIndex& index)
{
    // Rows are looked up by position among the nodes held now, so a row index kept from before a
    // change may name a different node.
    if (index.kind == ItemIndex::kRow)
        return getNodeAt(index.position);
    return nodeBehind(index.object);
}

void BrowserListModel::notify(ISubject* subject, IMessage& message)
{
    if (!browser)
        return;
    SharedPtr<Browser> held(browser);
    if (isMessage(message, "selectionChanged") && itemView)
    {
        ItemIndex focus;
        BrowserNode* node = itemView->getFocusItem(focus) ? nodeOf(focus) : nullptr;
        // A focused folder is not reported as the focus node, unlike in the tree, and the list
        // keeps showing its present folder. The message itself still reaches the browser below.
        if (node && !node->isFolder())
            browser->onFocusNodeChanged(node);
    }
    browser->notify(static_cast<ISubject*>(this), message);
    (void)subject;
}

} // namespace Zyk
