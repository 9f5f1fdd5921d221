/*
 * Files browser nodes into a tree of sub-folders named by a sorter and keeps that tree and the
 * browser's views in step. The built flag drives it: a new sorter or a refresh only clears the
 * flag, and the next getSubNodes throws the old children away and calls buildChildren. Single
 * changes go through insertChildNode and removeChildNode, which edit a tree that is already built
 * and then tell the browser. A sorter can be set directly or follow a source object observed
 * through notify.
 */
#include "framework/browser/sortednode.h"

#include "framework/browser/browser.h"
#include "framework/core/messaging/message.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT(NodeSorter, Object)
ZYK_DEFINE_CLASS_ABSTRACT(SortFolderNode, FolderNode)
ZYK_DEFINE_CLASS_ABSTRACT(SortedNode, FolderNode)

//------------------------------------------------------------------------------------------------
// SortFolderNode
//------------------------------------------------------------------------------------------------

int32 SortFolderNode::compare(const Object& other) const
{
    if (other.isKindOf(SortFolderNode::kClass))
        return getTitle().compare(static_cast<const SortFolderNode&>(other).getTitle(), false);
    // The other node knows how it ranks against folders, so its answer is turned round: its 1
    // becomes -1 here.
    return -other.compare(*this);
}

void SortFolderNode::removeChild(BrowserNode* node)
{
    FolderNode::removeChild(node);
    if (!children.isEmpty())
        return;
    // Without a sorted ancestor or a browser the empty folder stays where it is. Otherwise
    // removeChildNode may drop the last reference to this folder, so nothing may touch members
    // after that call.
    auto* top = static_cast<SortedNode*>(findAncestor(SortedNode::kClass));
    if (top && top->getBrowser())
        removeChildNode(*top, this, top->getBrowser());
}

//------------------------------------------------------------------------------------------------
// SortedNode
//------------------------------------------------------------------------------------------------

SortedNode::SortedNode(const String& title, BrowserNode* parent) : FolderNode(title, parent) {}

// The copy shares the sorter but gets no sorterSource, as it is not registered as an observer
// anywhere.
SortedNode::SortedNode(const SortedNode& other) : FolderNode(other), built(other.built), sorter(other.sorter)
{
}

SortedNode::~SortedNode()
{
    // Unregisters from the source, which would otherwise go on notifying a destroyed node.
    setSorterSource(nullptr);
}

SortFolderNode* SortedNode::createFolderNode(const String& title)
{
    return new SortFolderNode(title);
}

void SortedNode::setSorter(NodeSorter* newSorter)
{
    if (newSorter == sorter.get())
        return;
    sorter = SharedPtr<NodeSorter>(newSorter);
    // Must come before refreshNode, so that a getSubNodes it causes builds with the new sorter.
    // Without a browser the rebuild waits for the next getSubNodes.
    built = false;
    if (Browser* browser = getBrowser())
        browser->refreshNode(this, false);
}

void SortedNode::setSorterSource(Object* source)
{
    // The old source is left while sorterSource still keeps it alive.
    if (sorterSource)
        sorterSource->removeObserver(this);
    sorterSource = SharedPtr<Object>(source);
    if (sorterSource)
        sorterSource->addObserver(this);
}

void SortedNode::notify(ISubject* subject, IMessage& message)
{
    if (sorterSource && isMessage(message, "changed"))
    {
        Variant value;
        // A source without a "sorter" property leaves the current sorter in place.
        if (sorterSource->getProperty(value, "sorter"))
            setSorter(unknown_cast<NodeSorter>(value.getObject()));
        return;
    }
    FolderNode::notify(subject, message);
}

FolderNode* SortedNode::insertSorted(BrowserNode* node)
{
    FolderNode* folder = this;
    String path;
    if (sorter && sorter->getSortPath(path, *node) && !path.isEmpty())
    {
        const String separator = sorter->getSeparator();
        String rest = path;
        // "Drums/Kicks" with "/" gives at 5, part "Drums" and rest "Kicks"; the next round finds
        // no separator, takes "Kicks" and ends. Empty parts, as in "Drums//Kicks", make no folder,
        // and an empty separator makes the whole path one folder.
        while (!rest.isEmpty())
        {
            const int32 at = separator.isEmpty() ? -1 : rest.index(separator);
            const String part = at < 0 ? rest : rest.subString(0, at);
            rest = at < 0 ? String() : rest.subString(at + separator.length());
            if (part.isEmpty())
                continue;
            FolderNode* sub = folder->findSubFolder(part);
            if (!sub)
            {
                sub = createFolderNode(part);
                sub->setParent(folder);
                folder->getChildren().addSorted(sub);
            }
            folder = sub;
        }
    }
    node->setParent(folder);
    folder->getChildren().addSorted(node);
    return folder;
}

bool SortedNode::getSubNodes(Container& result, int32 flags)
{
    if (!built)
    {
        // A child that someone else still holds must not keep pointing at this parent.
        for (Object* child : children)
            static_cast<BrowserNode*>(child)->setParent(nullptr);
        children.removeAll();
        buildChildren();
        // Set only after buildChildren, so that method has to file nodes with insertSorted:
        // insertChildNode would find the folder unbuilt and drop them.
        built = true;
    }
    return FolderNode::getSubNodes(result, flags);
}

bool SortedNode::onRefresh()
{
    built = false;
    return true;
}

//------------------------------------------------------------------------------------------------
// Changing a sorted tree
//------------------------------------------------------------------------------------------------

bool insertChildNode(SortedNode& folder, BrowserNode* node, Browser* browser)
{
    if (!node)
        return false;
    if (!folder.isBuilt())
    {
        node->release();
        return false;
    }
    FolderNode* receiver = folder.insertSorted(node);
    // The index is taken after the insert, because the sorted position is known only then.
    if (browser)
        browser->onNodeInserted(receiver, node, receiver->getChildren().index(node));
    return true;
}

void removeChildNode(FolderNode& top, BrowserNode* node, Browser* browser)
{
    if (!node)
        return;
    auto* parent = unknown_cast<FolderNode>(static_cast<IObject*>(node->getParent()));
    if (!parent)
        return;
    // A chain of folders that the node alone keeps goes with it.
    while (parent != &top && parent->getChildren().count() == 1 && parent->getChildren().at(0) == node)
    {
        // With top/A/B/node and no siblings, the climb ends with A as the node to remove and top
        // as its parent, so one removal takes out the whole chain.
        auto* above = unknown_cast<FolderNode>(static_cast<IObject*>(parent->getParent()));
        if (!above)
            break;
        node->setParent(nullptr);
        node = parent;
        parent = above;
    }
    if (!parent->getChildren().remove(node))
        return;
    node->setParent(nullptr);
    if (browser)
        browser->removeNode(node);
    // Gives up the reference the child list held; it comes last because the browser still needs
    // the node in removeNode.
    node->release();
}

} // namespace Zyk
