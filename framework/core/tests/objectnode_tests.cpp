/*
 * Exercises a tree of named nodes: ownership of children, paths, lookup, cloning, ids and
 * iteration. Most tests start from the small Tree drawn below, where the root is held by a
 * SharedPtr and the other nodes by plain pointers. A successful addChild or insertChild takes over
 * the caller's reference and removeChild hands it back, so those plain pointers stay valid while
 * the tree stands. Strip adds a class of its own for class searches and can count destructions,
 * which shows when children go.
 */
#include "framework/core/containers/iterator.h"
#include "framework/core/containers/objectnode.h"
#include "framework/core/objects/kernel.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zyk;

namespace
{

// A node type of its own, counting its deaths.
class Strip : public ObjectNode
{
    ZYK_DECLARE_CLASS(Strip, ObjectNode)

    Strip(const char* name = "", int* deaths = nullptr) : ObjectNode(String(name)), deaths(deaths) {}
    // The copy takes over the counter pointer as well, so original and copies count their deaths
    // in the same place.
    Strip(const Strip& other) = default;
    ~Strip() override
    {
        // The strips of Tree pass no counter.
        if (deaths)
            ++*deaths;
    }
    // Cloning through the base still makes a Strip; without this override a copied tree could not
    // keep the class of its nodes.
    Object* clone() const override { return new Strip(*this); }

private:
    int* deaths;
};
ZYK_DEFINE_CLASS_HIDDEN(Strip, ObjectNode)

class FindCall final : public Unknown, public IMessage
{
public:
    // Members are initialised in the order of their declaration, text before path, so path is
    // built from a finished string. Swapping the two declarations would break that.
    explicit FindCall(const char* pathText) : text(pathText), path(text) { path.share(); }
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 1; }
    // Answers the path for any index, though the count of 1 makes index 0 the valid one.
    const Variant& getArg(int32) const override { return path; }

private:
    // The id names the method that invokeMethod is to run.
    CString id = "find";
    String text;
    Variant path;
};

// root
//   line
//     ch1
//     ch2
//   master
struct Tree
{
    // Holds the one reference that keeps the whole tree; once it goes, the plain pointers below
    // dangle.
    SharedPtr<ObjectNode> root = SharedPtr<ObjectNode>::adopt(new ObjectNode(String("root")));
    ObjectNode* line = new ObjectNode(String("line"));
    Strip* ch1 = new Strip("ch1");
    Strip* ch2 = new Strip("ch2");
    Strip* master = new Strip("master");

    Tree()
    {
        // The order of adding is the order of the children. The root gets "line", a plain
        // ObjectNode, ahead of the strip "master", and the search by class relies on that.
        root->addChild(line);
        root->addChild(master);
        line->addChild(ch1);
        line->addChild(ch2);
    }
};

// Answers the path even when getPath reports false, so that a test can look at the partial text
// too.
String pathOf(const ObjectNode* node, bool* complete = nullptr)
{
    String path;
    bool ok = node->getPath(path);
    if (complete)
        *complete = ok;
    return path;
}

} // namespace

TEST(ObjectNode, AddingRefusesNodesThatHaveAParentOrWouldCloseALoop)
{
    Tree tree;
    EXPECT_FALSE(tree.root->addChild(nullptr));
    // A node has at most one parent: ch1 already belongs to "line" and must stay there after the
    // refusal.
    EXPECT_FALSE(tree.root->addChild(tree.ch1));
    EXPECT_EQ(tree.ch1->getParent(), tree.line);
    // The root is an ancestor of ch1. Accepting it would close a ring of parents, and a walk up to
    // the top would not end.
    EXPECT_FALSE(tree.ch1->addChild(tree.root.get()));
    EXPECT_FALSE(tree.root->addChild(tree.root.get()));
    EXPECT_EQ(tree.root->getParent(), nullptr);

    auto stray = SharedPtr<ObjectNode>::adopt(new ObjectNode(String("stray")));
    EXPECT_FALSE(tree.root->removeChild(stray.get()));
    // Removal is for direct children; ch1 is a grandchild of the root.
    EXPECT_FALSE(tree.root->removeChild(tree.ch1));
    // With two children the valid positions are 0 to 2, where 2 appends; 3 and -1 are refused. A
    // refused insert leaves the reference with the caller, so stray is still held just once.
    EXPECT_FALSE(tree.line->insertChild(3, stray.get()));
    EXPECT_FALSE(tree.line->insertChild(-1, stray.get()));
    EXPECT_EQ(stray->getParent(), nullptr);
    EXPECT_TRUE(tree.line->insertChild(0, stray.get()));
    stray->retain(); // the tree took over the reference the holder still releases
    EXPECT_EQ(tree.line->getChild(0), stray.get());
    EXPECT_EQ(tree.line->countChildren(), 3);
    EXPECT_EQ(tree.line->getChild(3), nullptr);

    // Stray has two references here, the holder's and the tree's. The removal does not drop the
    // tree's one but passes it on.
    EXPECT_TRUE(tree.line->removeChild(stray.get()));
    EXPECT_EQ(stray->getParent(), nullptr);
    stray->release(); // the reference removeChild handed back
}

TEST(ObjectNode, PathsNameTheNodeFromTheTop)
{
    Tree tree;
    bool complete = false;
    EXPECT_EQ(pathOf(tree.ch2, &complete), String("root/line/ch2"));
    EXPECT_TRUE(complete);
    EXPECT_EQ(pathOf(tree.root.get()), String("root"));

    tree.line->setName(String());
    // The walk goes up from ch2 and ends at the nameless node: its empty name gives the text
    // before the slash and "root" is left out. The false result tells this partial path from a
    // full one.
    EXPECT_EQ(pathOf(tree.ch2, &complete), String("/ch2"));
    EXPECT_FALSE(complete);
}

TEST(ObjectNode, LookupFollowsNamesAndParentSteps)
{
    Tree tree;
    struct Row
    {
        const ObjectNode* from;
        const char* path;
        const ObjectNode* expected;
    };
    // Steps are taken one at a time. In "line/ch1/../../.." the walk visits line, ch1, line and
    // root, and the last step has no parent to go to, so the answer is null. An empty path finds
    // nothing, while an empty step, as in "line//ch1", is skipped.
    const Row rows[] = {
        {tree.root.get(), "line/ch2", tree.ch2},
        {tree.root.get(), "line/ch1/../ch2", tree.ch2},
        {tree.ch1, "../../master", tree.master},
        {tree.ch1, "..", tree.line},
        {tree.root.get(), "..", nullptr},
        {tree.root.get(), "", nullptr},
        {tree.root.get(), "line/ch3", nullptr},
        {tree.root.get(), "Line/ch1", nullptr}, // names are case-sensitive
        {tree.root.get(), "line//ch1", tree.ch1},
        {tree.root.get(), "line/ch1/../../..", nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.from->lookupChild(String(row.path)), row.expected) << row.path;

    EXPECT_EQ(tree.root->findChild(String("master")), tree.master);
    // The search looks at the root's own children: "line" is no Strip and is passed over, and ch1
    // below it is not taken, so "master" is the answer.
    EXPECT_EQ(tree.root->findChildOfClass(Strip::kClass), tree.master);
    // A derived class counts too: ch1 is a Strip and matches ObjectNode.
    EXPECT_EQ(tree.line->findChildOfClass(ObjectNode::kClass), tree.ch1);
    EXPECT_EQ(tree.ch1->getRoot(), tree.root.get());
    EXPECT_EQ(tree.root->getRoot(), tree.root.get());

    Variant found;
    FindCall find("line/ch1");
    EXPECT_TRUE(tree.root->invokeMethod(found, find));
    EXPECT_EQ(Object::castFrom(found.getObject()), tree.ch1);
    FindCall missing("nowhere");
    // True says that the method was run, not that a node was found; callers have to look at the
    // result. The same variant is reused, so the null also shows that the earlier node was
    // replaced.
    EXPECT_TRUE(tree.root->invokeMethod(found, missing));
    EXPECT_EQ(found.getObject(), nullptr);
}

TEST(ObjectNode, TheInterfaceAnswersTheSameTree)
{
    Tree tree;
    UnknownPtr<IObjectNode> node(static_cast<IObject*>(tree.ch1));
    ASSERT_TRUE(bool(node));
    // Both sides are compared as IObjectNode pointers, since an interface base may lie at another
    // address than the node itself.
    EXPECT_EQ(node->getParent(), static_cast<IObjectNode*>(tree.line));
    EXPECT_EQ(node->getRoot()->lookupChild(String("master")), static_cast<IObjectNode*>(tree.master));
    EXPECT_EQ(node->getClassID(), Strip::kClass.getClassID());
    EXPECT_FALSE(node->isReserved());

    auto byName = SharedPtr<Object>::adopt(Kernel::instance().getClassRegistry().createObject("ObjectNode"));
    // The check must come before the cast and call below, which would go through a null pointer if
    // the class were not registered.
    ASSERT_TRUE(bool(byName));
    EXPECT_TRUE(static_cast<ObjectNode*>(byName.get())->getName().isEmpty());
}

TEST(ObjectNode, UIDIsMadeOnceAndNotCopied)
{
    Tree tree;
    UID first = tree.ch1->getUID();
    EXPECT_FALSE(first.isNull());
    // The id has to stay the same from the first call on, or references by id would lose their
    // node.
    EXPECT_EQ(tree.ch1->getUID(), first);

    auto copy = SharedPtr<Object>::adopt(tree.root->clone());
    auto* root = static_cast<ObjectNode*>(copy.get());
    // Found by path inside the copy, which shows that the children were copied along with the
    // root.
    auto* ch1 = root->lookupChild(String("line/ch1"));
    ASSERT_NE(ch1, nullptr);
    EXPECT_NE(ch1, tree.ch1);
    EXPECT_TRUE(ch1->isClass(Strip::kClass));
    // The parent links of the copy lead to the copied root, not back into the original tree.
    EXPECT_EQ(ch1->getParent()->getParent(), root);
    EXPECT_NE(ch1->getUID(), first);
}

TEST(ObjectNode, ChildrenGoWithTheirParent)
{
    int deaths = 0;
    auto root = SharedPtr<ObjectNode>::adopt(new ObjectNode(String("root")));
    root->addChild(new Strip("a", &deaths));
    auto* kept = new Strip("b", &deaths);
    root->addChild(kept);
    // Takes a second reference, unlike adopt, so "b" survives the removal from its parent.
    auto held = SharedPtr<Strip>(kept);

    auto it = SharedPtr<Iterator>::adopt(root->newIterator());
    EXPECT_EQ(it->next(), root->getChild(0));

    root->removeAll();
    // "a" had the tree's reference alone and dies; "b" is still held and merely loses its parent.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(root->countChildren(), 0);
    EXPECT_EQ(held->getParent(), nullptr);

    auto leaf = SharedPtr<ObjectNode>::adopt(new ObjectNode);
    auto none = SharedPtr<Iterator>::adopt(leaf->newIterator());
    // A node without children still gives an iterator, which is done from the start and answers
    // null in both directions.
    EXPECT_TRUE(none->done());
    EXPECT_EQ(none->next(), nullptr);
    EXPECT_EQ(none->previous(), nullptr);

    root->addChild(new Strip("c", &deaths));
    root.reset();
    // The iterator is let go as well before counting, so that nothing of this test can still hold
    // the parent. Then "c" has died with it, making 2, and "b" follows as the third.
    it.reset();
    EXPECT_EQ(deaths, 2);
    held.reset();
    EXPECT_EQ(deaths, 3);
}

// Few children are scanned and many indexed; both answer alike: the first child of a name,
// through appends, inserts in the middle, removals and renames.
TEST(ObjectNode, FindChildAnswersAlikeOnBothSidesOfTheIndexSize)
{
    for (int32 count : {3, 15, 16, 200})
    {
        SCOPED_TRACE(count);
        auto parent = SharedPtr<ObjectNode>::adopt(new ObjectNode(String("parent")));
        std::vector<ObjectNode*> nodes;
        for (int32 i = 0; i < count; ++i)
        {
            MutableCString name;
            // For a count of 3 the names are ch0, ch1, ch0, from i % 2. At least 3 nodes are
            // needed so that nodes[1] and the repeated last one are different nodes.
            name.appendFormat("ch%d", int(i % (count - 1))); // the last repeats "ch0"
            nodes.push_back(new ObjectNode(String(name.str())));
            ASSERT_TRUE(parent->addChild(nodes.back()));
        }
        EXPECT_EQ(parent->findChild(String("ch0")), nodes.front());
        EXPECT_EQ(parent->findChild(String("ch1")), nodes[1]);
        EXPECT_EQ(parent->findChild(String("absent")), nullptr);

        // An earlier child of an existing name comes first.
        auto early = new ObjectNode(String("ch1"));
        // Inserted in front of nodes[1], which has the same name: the order of the children
        // decides, not the order of adding.
        ASSERT_TRUE(parent->insertChild(0, early));
        EXPECT_EQ(parent->findChild(String("ch1")), early);

        // Removing the first "ch0" leaves the later one.
        ASSERT_TRUE(parent->removeChild(nodes.front()));
        // Adopts the reference that removeChild handed back, so the removed node is freed at the
        // end of the round.
        auto removed = SharedPtr<ObjectNode>::adopt(nodes.front());
        EXPECT_EQ(parent->findChild(String("ch0")), nodes.back());

        // Renamed children are found by their new names only.
        nodes[1]->setName(String("renamed"));
        EXPECT_EQ(parent->findChild(String("renamed")), nodes[1]);
        early->setName(String("other"));
        // Both nodes once called "ch1" have new names by now, so an entry left under the old name
        // would show here.
        EXPECT_EQ(parent->findChild(String("ch1")), nullptr);
        nodes.back()->setName(String("ch1"));
        EXPECT_EQ(parent->findChild(String("ch1")), nodes.back());
        // The first "ch0" was removed and the last one has just been renamed, so no child of that
        // name is left.
        EXPECT_EQ(parent->findChild(String("ch0")), nullptr);
    }
}
