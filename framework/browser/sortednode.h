// Folders that sort themselves: a SortedNode builds its children lazily (when the browser first
// asks for them, and again after each refresh) and files each node under the sub-folder path
// its NodeSorter names, making SortFolderNode sub-folders on the way; an automatic sub-folder
// goes with its last child. insertChildNode and removeChildNode change a sorted tree while
// keeping the browser's views in step. Main thread only.
#pragma once

#include "framework/browser/browsernode.h"

namespace Zyk
{

class NodeSorter : public Object
{
    ZYK_DECLARE_CLASS(NodeSorter, Object)

    // The folder path (parts joined by getSeparator) under which the node is filed, empty for
    // the top level; false when the sorter has no opinion.
    virtual bool getSortPath(String& path, const BrowserNode& node) const = 0;
    virtual String getSeparator() const { return String("/"); }
};

// A sub-folder that a sorted node made for a sort path.
class SortFolderNode : public FolderNode
{
    ZYK_DECLARE_CLASS(SortFolderNode, FolderNode)

    explicit SortFolderNode(const String& title = String()) : FolderNode(title) {}
    SortFolderNode(const SortFolderNode& other) = default;

    // Against another automatic folder by title; against any other node, the other's answer
    // negated, so that both sides agree.
    int32 compare(const Object& other) const override;
    // Takes itself out of the tree once its last child went.
    void removeChild(BrowserNode* node) override;
    Object* clone() const override { return new SortFolderNode(*this); }
};

class SortedNode : public FolderNode
{
    ZYK_DECLARE_CLASS(SortedNode, FolderNode)

    explicit SortedNode(const String& title = String(), BrowserNode* parent = nullptr);
    SortedNode(const SortedNode& other);
    ~SortedNode() override;

    // Fills the children from the subclass's source.
    virtual void buildChildren() = 0;
    // A new automatic sub-folder, without a parent.
    virtual SortFolderNode* createFolderNode(const String& title);

    bool isBuilt() const { return built; }
    NodeSorter* getSorter() const { return sorter.get(); }
    // A new sorter clears the children, which the browser rebuilds at once.
    void setSorter(NodeSorter* newSorter);
    // An object whose "changed" hands the node its sorter (its "sorter" property); null stops.
    void setSorterSource(Object* source);

    // Files the node under its sort path (making the folders that are missing) in sorted
    // position, taking over the caller's reference; answers the folder that received it.
    FolderNode* insertSorted(BrowserNode* node);

    // Builds the children first when they are not built.
    bool getSubNodes(Container& result, int32 flags) override;
    bool onRefresh() override;
    void notify(ISubject* subject, IMessage& message) override;

protected:
    // For subclasses that fill their children without buildChildren.
    void setBuilt(bool state) { built = state; }

private:
    bool built = false;
    SharedPtr<NodeSorter> sorter;
    SharedPtr<Object> sorterSource;
};

// Inserts node into a built sorted folder and tells the browser (may be null) where it went;
// takes over the caller's reference. A folder that was never built drops the node and answers
// false: the node appears when the folder is built.
bool insertChildNode(SortedNode& folder, BrowserNode* node, Browser* browser);
// Takes node out of the sorted tree below top, with every automatic folder that it would leave
// empty, and tells the browser (may be null). Nothing for a node outside a folder.
void removeChildNode(FolderNode& top, BrowserNode* node, Browser* browser);

} // namespace Zyk
