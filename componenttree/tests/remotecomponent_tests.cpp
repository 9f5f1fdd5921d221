// The mirror node: what it hands to the root of its tree, and what stays local.
#include "componenttree/client/remotecomponent.h"

#include "framework/components/parameter.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

// A client root in miniature: it is its own remote root and records what reaches it.
class RecordingRoot : public RemoteComponent
{
public:
    RecordingRoot() : RemoteComponent(String("root")) {}

    // Ends the search for a root: nodes below get this object as their remote root. Because it is
    // also its own, inherited methods can be tested on a root.
    IParamObserver* getRemoteRoot() override { return this; }
    // Does not call the base method, so a change that gets here is recorded once and goes no
    // further.
    bool paramChanged(IParameter* parameter) override
    {
        changed.push_back(parameter);
        return true;
    }
    void paramEdit(IParameter* parameter, bool begin) override { edits.emplace_back(parameter, begin); }

    std::vector<IParameter*> changed;
    std::vector<std::pair<IParameter*, bool>> edits;
};

// A root that resolves, previews and extends for its whole tree.
class ResolvingRoot : public RecordingRoot
{
public:
    // Converted through IComponent because the test converts the expected root the same way; the
    // two IUnknown pointers are then equal.
    IUnknown* resolve(IParameter* parameter) override
    {
        resolved = parameter;
        return static_cast<IComponent*>(this);
    }
    bool previewParam(IParameter*, ParamPreviewEvent& event) override
    {
        event.value = Variant(int32(42));
        return true;
    }
    IUnknown* getExtension(const CString& name) override
    {
        return name == "ext" ? static_cast<IComponent*>(this) : nullptr;
    }
    IParameter* resolved = nullptr;
};

// Hands the reference over to parent and returns a plain pointer, read before detach() empties
// node. It stays usable as long as the tree does, so the tests hold their root in a SharedPtr to
// the end.
template <class T>
T* addNode(Component& parent, SharedPtr<T> node)
{
    T* raw = node.get();
    EXPECT_TRUE(parent.addChild(node.detach()));
    return raw;
}

IParameter* addMirrored(Component& node, const char* name, bool mirrored)
{
    IParameter* parameter = node.getParams().addParam(name, 0);
    // kRemote decides whether changes and edits of the parameter leave the node; with false they
    // stay local.
    parameter->setState(IParameter::kRemote, mirrored);
    return parameter;
}

} // namespace

TEST(RemoteComponentTest, ANodeWithoutRootKeepsItsChangesLocal)
{
    auto node = makeShared<RemoteComponent>(String("alone"));
    IParameter* parameter = addMirrored(*node, "p", true);
    EXPECT_EQ(node->getRemoteRoot(), nullptr);
    // True even with no root to tell: the change counts as handled.
    EXPECT_TRUE(node->paramChanged(parameter));
    parameter->setValue(Variant(int32(1)), true);
    EXPECT_EQ(node->resolve(parameter), nullptr);
    EXPECT_EQ(node->getExtension("ext"), nullptr);
    ParamPreviewEvent event;
    EXPECT_FALSE(node->previewParam(parameter, event));
}

TEST(RemoteComponentTest, ChangesAndEditsOfMirroredParametersReachTheRootOnce)
{
    auto root = makeShared<RecordingRoot>();
    auto* a = addNode(*root, makeShared<RemoteComponent>(String("a")));
    auto* b = addNode(*a, makeShared<RemoteComponent>(String("b")));
    auto* c = addNode(*b, makeShared<RemoteComponent>(String("c")));
    IParameter* mirrored = addMirrored(*c, "volume", true);
    IParameter* local = addMirrored(*c, "select", false);

    EXPECT_EQ(c->getRemoteRoot(), static_cast<IParamObserver*>(root.get()));
    mirrored->setValue(Variant(int32(1)), true);
    local->setValue(Variant(int32(1)), true);
    // The parameter sits three levels below the root. Comparing the whole vector shows both that
    // the change arrived once, not once per level, and that the local parameter's did not arrive.
    EXPECT_EQ(root->changed, std::vector<IParameter*>{mirrored});

    mirrored->beginEdit();
    mirrored->endEdit();
    local->beginEdit();
    local->endEdit();
    const std::vector<std::pair<IParameter*, bool>> edits{{mirrored, true}, {mirrored, false}};
    EXPECT_EQ(root->edits, edits);
}

TEST(RemoteComponentTest, ANodeBelowAnotherClassHasNoRoot)
{
    // The root is there, but the ConsoloComponent in between is not a mirror node, and the way up
    // from below ends at it.
    auto root = makeShared<RecordingRoot>();
    auto* plain = addNode(*root, makeShared<ConsoloComponent>(String("plain")));
    auto* below = addNode(*plain, makeShared<RemoteComponent>(String("below")));
    IParameter* parameter = addMirrored(*below, "p", true);
    EXPECT_EQ(below->getRemoteRoot(), nullptr);
    parameter->setValue(Variant(int32(1)), true);
    EXPECT_TRUE(root->changed.empty());
}

TEST(RemoteComponentTest, ResolverPreviewAndExtensionQueriesGoToTheRoot)
{
    auto root = makeShared<ResolvingRoot>();
    auto* child = addNode(*root, makeShared<RemoteComponent>(String("child")));
    IParameter* parameter = addMirrored(*child, "p", true);

    // Asks the child for the interface as a user of the tree would, so the query itself is tested
    // too; the ASSERT guards the calls through the pointer.
    UnknownPtr<IResolver> resolver(static_cast<IComponent*>(child));
    ASSERT_TRUE(resolver);
    EXPECT_EQ(resolver->resolve(parameter), static_cast<IUnknown*>(static_cast<IComponent*>(root.get())));
    EXPECT_EQ(root->resolved, parameter);

    ParamPreviewEvent event;
    UnknownPtr<IParamPreviewHandler> preview(static_cast<IComponent*>(child));
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->previewParam(parameter, event));
    EXPECT_EQ(event.value.asInt(), 42);

    EXPECT_EQ(child->getExtension("ext"), static_cast<IUnknown*>(static_cast<IComponent*>(root.get())));
    // A null from the root is passed on as it is.
    EXPECT_EQ(child->getExtension("other"), nullptr);
}

TEST(RemoteComponentTest, ARootWithoutItsOwnResolverAnswersNull)
{
    auto root = makeShared<RecordingRoot>();
    auto* child = addNode(*root, makeShared<RemoteComponent>(String("child")));
    IParameter* parameter = addMirrored(*child, "p", true);
    // RecordingRoot inherits resolve() and is its own remote root, so a plain pass to the root
    // would call itself without end. The call has to stop there with null, and the child gets the
    // same answer.
    EXPECT_EQ(root->resolve(parameter), nullptr);
    EXPECT_EQ(child->resolve(parameter), nullptr);
    EXPECT_EQ(child->getExtension("ext"), nullptr);
    ParamPreviewEvent event;
    EXPECT_FALSE(child->previewParam(parameter, event));
}
