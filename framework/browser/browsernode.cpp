/*
 * Links browser nodes into a tree and answers questions about them. getBrowser and
 * getSearchProvider climb the parent links until an override answers or the chain ends in null,
 * while listings go down one level through collectChildren, which both folder classes share.
 * FolderNode keeps the two directions in step: addNode sets a child's parent, and removeChild and
 * the destructor clear it. Type questions by name, asked directly or through invokeMethod, are
 * settled by the class registry.
 */
#include "framework/browser/browsernode.h"

#include "framework/browser/browser.h"
#include "framework/browser/sortednode.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"

#include <cstring>

namespace Zyk
{

ZYK_DEFINE_CLASS(TreeViewNode, ListViewItem)
ZYK_DEFINE_CLASS(TreeViewFolderNode, TreeViewNode)
ZYK_DEFINE_CLASS(BrowserNode, TreeViewNode)
ZYK_DEFINE_CLASS(FolderNode, BrowserNode)
ZYK_DEFINE_CLASS(RootNode, FolderNode)

namespace
{

// Describes the call that invokeMethod answers, so a new method needs a row here as well as a
// branch there.
const MethodDefinition kBrowserNodeMethods[] = {{"isNodeType", "string", "bool"},
                                                {nullptr, nullptr, nullptr}};

// The children that flags select, each with a reference for the result.
void collectChildren(const ObjectArray& children, Container& result, int32 flags)
{
    for (Object* child : children)
    {
        // The cast is unchecked: whatever fills a folder's array must put in TreeViewNode objects
        // only.
        auto* node = static_cast<TreeViewNode*>(child);
        const int32 kind = node->isFolder() ? TreeViewNode::kFolders : TreeViewNode::kLeaves;
        // With kFolders (1) a leaf is skipped, since 1 & 2 is 0; with kAllNodes (3) nothing is
        // skipped, and with 0 nothing is selected.
        if ((flags & TreeViewNode::kAllNodes) != TreeViewNode::kAllNodes && (flags & kind) == 0)
            continue;
        // The reference is taken before the container sees the child, and handed back when the
        // container refuses it, so a failed add leaves the count as it was.
        child->retain();
        if (!result.add(child))
            child->release();
    }
}

} // namespace

ZYK_DEFINE_CLASS_METHODS(BrowserNode, kBrowserNodeMethods)

bool TreeViewNode::getSubNodes(Container&, int32)
{
    return false;
}

TreeViewFolderNode::TreeViewFolderNode(const String& title) : TreeViewNode(title)
{
    children.setOwnsObjects(true);
}

TreeViewFolderNode::TreeViewFolderNode(const TreeViewFolderNode& other) : TreeViewNode(other)
{
    children.setOwnsObjects(true);
    // Both folders release their children in the end, so the copy needs a reference of its own to
    // each one.
    children.addAll(other.children, Container::kAddShared);
}

bool TreeViewFolderNode::getSubNodes(Container& result, int32 flags)
{
    collectChildren(children, result, flags);
    return true;
}

//------------------------------------------------------------------------------------------------
// BrowserNode
//------------------------------------------------------------------------------------------------

BrowserNode::BrowserNode(const String& title, BrowserNode* parent) : TreeViewNode(title), parent(parent) {}

tresult BrowserNode::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IBrowserNode, iid, object)
    ZYK_QUERY_INTERFACE(ICommandHandler, iid, object)
    return TreeViewNode::queryInterface(iid, object);
}

Browser* BrowserNode::getBrowser() const
{
    // The climb normally ends at a RootNode, which returns its stored pointer. A node taken out of
    // the tree gets null, so callers must check.
    return parent ? parent->getBrowser() : nullptr;
}

bool BrowserNode::getNodeName(MutableCString& name) const
{
    // The name is written even when the result is false; it is then empty.
    name = MutableCString(getTitle(), kEncodingUTF8);
    return !getTitle().isEmpty();
}

IUnknown* BrowserNode::getSearchProvider() const
{
    return parent ? parent->getSearchProvider() : nullptr;
}

bool BrowserNode::hasAncestor(const BrowserNode* node) const
{
    // Starts at the parent and stops at null, so a null argument gives false. The loop relies on
    // the parent chain having no cycle.
    for (const BrowserNode* up = parent; up; up = up->parent)
        if (up == node)
            return true;
    return false;
}

BrowserNode* BrowserNode::findAncestor(const MetaClass& metaClass) const
{
    for (BrowserNode* up = parent; up; up = up->parent)
        if (up->isKindOf(metaClass))
            return up;
    return nullptr;
}

int32 BrowserNode::compare(const Object& other) const
{
    // Guards the cast in the last line, which is valid only for a BrowserNode.
    if (!other.isKindOf(BrowserNode::kClass))
        return Object::compare(other);
    // Only plain folders lead: a root, sorted or preset folder among the leaves sorts by title.
    const bool thisFolder = isClass(FolderNode::kClass);
    const bool otherFolder = other.isClass(FolderNode::kClass) || other.isClass(SortFolderNode::kClass);
    if (thisFolder != otherFolder)
        return thisFolder ? -1 : 1;
    return getTitle().compare(static_cast<const BrowserNode&>(other).getTitle(), false);
}

bool BrowserNode::getProperty(Variant& value, const CString& name)
{
    if (name == "nodeType")
    {
        value = Variant::held(String(getMetaClass().getRegistryName()));
        return true;
    }
    return TreeViewNode::getProperty(value, name);
}

bool BrowserNode::setProperty(const CString& name, const Variant& value)
{
    // The base class stores the value first, so the redraw shows the new one. A node without a
    // browser still keeps the value and reports success; only the redraw is left out.
    if (!TreeViewNode::setProperty(name, value))
        return false;
    if (name == "title" || name == "icon")
        if (Browser* browser = getBrowser())
            browser->invalidateNode(this);
    return true;
}

bool BrowserNode::invokeMethod(Variant& result, IMessage& call)
{
    if (isMessage(call, "isNodeType"))
    {
        // The local string holds the converted text for as long as isNodeType reads the pointer
        // into it.
        MutableCString type(getArg(call, 0).asString(), kEncodingUTF8);
        result.assignInt(isNodeType(type.str()) ? 1 : 0);
        return true;
    }
    return TreeViewNode::invokeMethod(result, call);
}

void BrowserNode::getNodeType(String& type) const
{
    type = String(getMetaClass().getRegistryName());
}

bool BrowserNode::isNodeType(const char* typeName) const
{
    if (!typeName)
        return false;
    // This names an interface and not a node class, so it is matched as text before the registry
    // is asked. For class names a RootNode answers true to "FolderNode", but a FolderNode answers
    // false to "RootNode"; an unregistered name gives false.
    if (std::strcmp(typeName, "IBrowserNode") == 0)
        return true;
    const MetaClass* metaClass = Kernel::instance().getClassRegistry().findClass(typeName);
    return metaClass && isKindOf(*metaClass);
}

//------------------------------------------------------------------------------------------------
// FolderNode
//------------------------------------------------------------------------------------------------

FolderNode::FolderNode(const String& title, BrowserNode* parent) : BrowserNode(title, parent)
{
    children.setOwnsObjects(true);
}

FolderNode::FolderNode(const FolderNode& other) : BrowserNode(other)
{
    children.setOwnsObjects(true);
    children.addAll(other.children, Container::kAddShared);
}

// Runs while the array still holds its references, so the children can be used here. The parent
// test matters for copies: a copied folder shares children whose link still leads to the original,
// and destroying the copy must leave that link alone.
FolderNode::~FolderNode()
{
    // A child another owner still holds must not point at a folder that is gone.
    for (Object* child : children)
        if (static_cast<BrowserNode*>(child)->getParent() == this)
            static_cast<BrowserNode*>(child)->setParent(nullptr);
}

void FolderNode::addNode(BrowserNode* node)
{
    if (!node)
        return;
    // setParent also drops a counted listing parent. Without that, the folder would count the node
    // and the node the folder, and neither would ever be freed.
    node->setParent(this);
    children.add(node);
}

FolderNode* FolderNode::findSubFolder(const String& name) const
{
    for (Object* child : children)
        if (child->isKindOf(FolderNode::kClass) &&
            static_cast<FolderNode*>(child)->getTitle().compare(name, false) == 0)
            return static_cast<FolderNode*>(child);
    return nullptr;
}

bool FolderNode::getSubNodes(Container& result, int32 flags)
{
    collectChildren(children, result, flags);
    return true;
}

void FolderNode::removeChild(BrowserNode* node)
{
    // Taking the node out of the array does not release it, so the folder's reference is still
    // held here. It goes last, because it may be the final one and the node must not be touched
    // afterwards.
    if (!node || !children.remove(node))
        return;
    node->setParent(nullptr);
    node->release();
}

//------------------------------------------------------------------------------------------------
// RootNode
//------------------------------------------------------------------------------------------------

RootNode::RootNode(Browser* browser, const String& title) : FolderNode(title), browser(browser) {}

bool RootNode::getNodeName(MutableCString& name) const
{
    // A fixed name keeps node paths independent of the root's title, which may be empty.
    name = "root";
    return true;
}

} // namespace Zyk
