// Browser nodes without a browser: the sibling order, sorted insertion into automatic
// sub-folders, removal of folders left empty, lazy building and the class tests.
#include "framework/browser/sortednode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// The cast is unchecked, so callers must pass an object that is a browser node. The result is a
// copy, since the converted text goes with the local buffer.
std::string titleOf(const Object* object)
{
    MutableCString utf8(static_cast<const BrowserNode*>(object)->getTitle(), kEncodingUTF8);
    return utf8.str();
}

// Keeps the stored order, so a comparison with the result checks the sorting as well as the
// contents.
std::vector<std::string> titles(const FolderNode& folder)
{
    std::vector<std::string> result;
    for (Object* child : folder.getChildren())
        result.push_back(titleOf(child));
    return result;
}

// Files each node under the path in its title before the last "/".
class PathSorter final : public NodeSorter
{
public:
    // The path for "A/B/first" is "A/B", because the last slash is at index 3. A title without a
    // slash gives an empty path, and its node stays directly in the sorted folder. The title
    // itself is not shortened.
    bool getSortPath(String& path, const BrowserNode& node) const override
    {
        const String& title = node.getTitle();
        const int32 slash = title.lastIndex(String("/"));
        path = slash < 0 ? String() : title.subString(0, slash);
        return true;
    }
    Object* clone() const override { return new PathSorter; }
};

// A sorted folder whose source is a list of titles.
class TitleFolder final : public SortedNode
{
public:
    std::vector<const char*> source;
    // Counts the calls of buildChildren, which is how the tests tell a fresh build from children
    // that were kept.
    int32 builds = 0;

    // The reference made here ends with the statement, so the sorter lives on only through what
    // the node keeps.
    TitleFolder() : SortedNode(String("Presets")) { setSorter(makeShared<PathSorter>().get()); }
    void buildChildren() override
    {
        ++builds;
        for (const char* title : source)
            insertSorted(new BrowserNode(String::fromUTF8(title)));
    }
    Object* clone() const override { return nullptr; }
};

FolderNode* subFolder(FolderNode& folder, const char* title)
{
    return folder.findSubFolder(String::fromUTF8(title));
}

} // namespace

TEST(BrowserNodeOrder, FoldersLeadAndTitlesSortWithoutCaseKeepingEqualTitlesInInsertionOrder)
{
    FolderNode parent(String("top"));
    struct Case
    {
        const char* title;
        bool folder;
    };
    for (const Case& each : {Case{"beta", false}, Case{"Mix", false}, Case{"zeta", true}, Case{"mix", false},
                             Case{"Alpha", false}, Case{"MIX", false}})
    {
        BrowserNode* node = each.folder ? new FolderNode(String::fromUTF8(each.title))
                                        : new BrowserNode(String::fromUTF8(each.title));
        // The list only places the node by its order, so the parent is set by hand here.
        node->setParent(&parent);
        parent.getChildren().addSorted(node);
    }
    // "zeta" leads as the one folder although its title sorts last. "Mix", "mix" and "MIX" compare
    // as equal and stand in the order they were added.
    EXPECT_EQ(titles(parent), (std::vector<std::string>{"zeta", "Alpha", "beta", "Mix", "mix", "MIX"}));
}

TEST(BrowserNodeOrder, OnlyPlainFoldersLeadARootOrSortedFolderSortsAmongTheLeaves)
{
    FolderNode parent(String("top"));
    // The casts give the list one element type, as the four pointers are of different classes.
    for (BrowserNode* node : {static_cast<BrowserNode*>(new BrowserNode(String("b"))),
                              static_cast<BrowserNode*>(new RootNode(nullptr, String("c"))),
                              static_cast<BrowserNode*>(new TitleFolder), // "Presets"
                              static_cast<BrowserNode*>(new BrowserNode(String("a")))})
        parent.getChildren().addSorted(node);
    EXPECT_EQ(titles(parent), (std::vector<std::string>{"a", "b", "c", "Presets"}));
}

TEST(SortedNode, ASortPathMakesItsFoldersOnceAndReusesThemWithoutRegardToCase)
{
    TitleFolder folder;
    folder.source = {"A/B/first", "a/b/second", "top"};
    ObjectArray shown;
    shown.setOwnsObjects(true);
    ASSERT_TRUE(folder.getSubNodes(shown, TreeViewNode::kAllNodes));
    // The first title makes "A" and, inside it, "B". The path "a/b" of the second title finds both
    // again, so the folders keep the spelling that came first.
    EXPECT_EQ(titles(folder), (std::vector<std::string>{"A", "top"}));
    FolderNode* a = subFolder(folder, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isKindOf(SortFolderNode::kClass));
    EXPECT_EQ(titles(*a), std::vector<std::string>{"B"});
    FolderNode* b = subFolder(*a, "B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(titles(*b), (std::vector<std::string>{"A/B/first", "a/b/second"}));
    EXPECT_EQ(static_cast<BrowserNode*>(b->getChildren().at(1))->getParent(), b);
    EXPECT_EQ(b->getParent(), a);
    // Asked again, the built children stay; a refresh builds them anew.
    folder.getSubNodes(shown, TreeViewNode::kFolders);
    EXPECT_EQ(folder.builds, 1);
    // The refresh leaves the folder unbuilt, and the next request for its nodes runs buildChildren
    // a second time. The pointers a and b belong to the earlier build and are not used after this.
    EXPECT_TRUE(folder.onRefresh());
    EXPECT_FALSE(folder.isBuilt());
    folder.getSubNodes(shown, TreeViewNode::kFolders);
    EXPECT_EQ(folder.builds, 2);
}

TEST(SortedNode, RemovingTheOnlyNodeUnderAFolderChainTakesTheWholeChainAndASecondNodeKeepsItsFolder)
{
    TitleFolder folder;
    folder.source = {"A/B/only", "C/D/one", "C/two"};
    ObjectArray shown;
    shown.setOwnsObjects(true);
    folder.getSubNodes(shown, TreeViewNode::kAllNodes);
    // Empties the helper list so that it no longer has a hold on nodes that are about to be
    // removed.
    shown.removeAll();

    auto* only = static_cast<BrowserNode*>(subFolder(*subFolder(folder, "A"), "B")->getChildren().at(0));
    // Keeps the node alive past its removal, since its parent is read afterwards.
    SharedPtr<BrowserNode> held(only);
    // Taking the node out empties "B", and taking out "B" empties "A", so both go and "C" is the
    // one folder left at the top.
    removeChildNode(folder, only, nullptr);
    EXPECT_EQ(titles(folder), std::vector<std::string>{"C"});
    EXPECT_EQ(only->getParent(), nullptr);

    FolderNode* c = subFolder(folder, "C");
    auto* one = static_cast<BrowserNode*>(subFolder(*c, "D")->getChildren().at(0));
    removeChildNode(folder, one, nullptr);
    // "D" held nothing but the removed node and goes with it. "C" stays because "C/two" is still
    // in it.
    EXPECT_EQ(titles(*c), std::vector<std::string>{"C/two"});
}

TEST(SortedNode, InsertingIntoAFolderNeverBuiltDropsTheNodeUntilTheFolderIsBuilt)
{
    TitleFolder folder;
    folder.source = {"x/late"};
    // The folder has no children built yet, so the insertion reports false and leaves it empty. A
    // later build reads its source and knows nothing of this node.
    EXPECT_FALSE(insertChildNode(folder, new BrowserNode(String("x/early")), nullptr));
    EXPECT_TRUE(folder.getChildren().isEmpty());
    ObjectArray shown;
    shown.setOwnsObjects(true);
    folder.getSubNodes(shown, TreeViewNode::kAllNodes);
    // Now that the folder is built, the node joins the "x" made for "x/late" and sorts ahead of
    // it.
    EXPECT_TRUE(insertChildNode(folder, new BrowserNode(String("x/early")), nullptr));
    EXPECT_EQ(titles(*subFolder(folder, "x")), (std::vector<std::string>{"x/early", "x/late"}));
}

TEST(BrowserNodeTypes, NodeTypesNamesAndInterfaces)
{
    auto root = SharedPtr<RootNode>::adopt(new RootNode(nullptr, String("Files")));
    auto leaf = SharedPtr<BrowserNode>::adopt(new BrowserNode);
    struct Case
    {
        BrowserNode* node;
        const char* type;
        bool expected;
    };
    // A node type matches by its own class, a base class or the interface name. An unknown name
    // gives false and is no error.
    for (const Case& each :
         {Case{root.get(), "IBrowserNode", true}, Case{leaf.get(), "IBrowserNode", true},
          Case{root.get(), "FolderNode", true}, Case{leaf.get(), "FolderNode", false},
          Case{leaf.get(), "BrowserNode", true}, Case{root.get(), "NoSuchNodeClass", false}})
        EXPECT_EQ(each.node->isNodeType(each.type), each.expected) << each.type;
    MutableCString name;
    // A leaf made without a title has no node name. The root answers with the fixed name "root",
    // while its title stays "Files".
    EXPECT_FALSE(leaf->getNodeName(name));
    EXPECT_TRUE(root->getNodeName(name));
    EXPECT_STREQ(name.str(), "root");
    String type;
    root->getNodeType(type);
    EXPECT_EQ(type, String("RootNode"));
    // The interfaces are asked for through the plain object pointer, so this checks the query
    // itself and not a C++ conversion.
    UnknownPtr<IBrowserNode> part{static_cast<IObject*>(root.get())};
    ASSERT_TRUE(part);
    EXPECT_EQ(part->getTitle(), String("Files"));
    EXPECT_TRUE(UnknownPtr<ICommandHandler>(static_cast<IObject*>(leaf.get())));
}
