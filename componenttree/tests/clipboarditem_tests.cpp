// The clipboard item: a component's state copied through JSON under a filter, and pasted.
#include "componenttree/presets/clipboarditem.h"

#include "componenttree/tests/modeltestsupport.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/files/filetype.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

// Stores the state of a small strip in a clipboard item and restores it into a second strip,
// checking the JSON text in between and the target's values afterwards. A filter stays set on the
// item for both directions, so it decides what is written as well as what is taken back. Sources
// and targets are all built from this model, and the expected texts list the keys in its order:
// volume, mute, label. The last test sends an object with a stream format of its own through the
// same two calls.
const char* kStrip = R"(<qx:ComponentModel>
  <qx:Parameters><qx:ParamList id="Strip">
    <qx:Param id="volume" type="float" min="-84" max="10" def="0" flags="storable"/>
    <qx:Param id="mute" def="0" flags="storable"/>
    <qx:Param id="label" type="string" flags="storable"/>
  </qx:ParamList></qx:Parameters>
  <qx:Templates><qx:Template id="Strip" paramlist="Strip"/></qx:Templates>
</qx:ComponentModel>)";

// Accepts every node and, of the parameters, only those named as given.
class OnlyFilter : public StorageFilter
{
public:
    // With refuseNodes set, the component itself is turned down, and the accepted name no longer
    // matters.
    explicit OnlyFilter(const char* accepted, bool refuseNodes = false)
        : accepted(accepted), refuseNodes(refuseNodes)
    {
    }
    bool acceptLoad(const CString& kind, const CString& name, IUnknown*) override
    {
        return accept(kind, name);
    }
    bool acceptSave(const CString& kind, const CString& name, IUnknown*) override
    {
        return accept(kind, name);
    }
    bool acceptReset(const CString& kind, const CString& name, IUnknown*) override
    {
        return accept(kind, name);
    }

private:
    // Not copied: the text must outlive the filter, which the literals passed in these tests do.
    const char* accepted;
    bool refuseNodes;
    bool accept(const CString& kind, const CString& name) const
    {
        // Components are judged by kind before the name is looked at; otherwise a strip would be
        // refused for not being called "volume".
        if (kind == StorageFilter::kComponentKind)
            return !refuseNodes;
        return name == accepted;
    }
};

// Gives a fresh tree on each call, so a source and its target share no parameters. The label keeps
// its empty default.
SharedPtr<RemoteComponent> strip(double volume, int32 mute)
{
    auto node = buildFromText(kStrip, "Strip");
    node->findParameter("volume")->setValue(Variant(volume), false);
    node->findParameter("mute")->setValue(Variant(mute), false);
    return node;
}

double valueOf(RemoteComponent& node, const char* name)
{
    // The name must exist in the model, as the result of the lookup is used unchecked. A toggle
    // reads as 0 or 1.
    Variant value;
    node.findParameter(name)->getValue(value);
    return value.asDouble();
}

std::string dataOf(const ClipboardItem& item)
{
    // Takes the length from the item rather than from a terminator, so bytes left over from an
    // earlier, longer state would show up in the comparison.
    return std::string(static_cast<const char*>(item.getData().getDataPointer()),
                       size_t(item.getData().getDataSize()));
}

// Stores itself as a line of text.
class StorableNote : public StorableObject
{
public:
    std::string text;
    bool saveToStream(IStream& stream) const override
    {
        // A short write counts as failure.
        return stream.write(text.data(), int32(text.size())) == int32(text.size());
    }
    bool loadFromStream(IStream& stream) override
    {
        // The text is read in a single call, so notes in these tests have to fit into 64 bytes.
        char buffer[64] = {};
        text.assign(buffer, size_t(stream.read(buffer, sizeof(buffer))));
        return true;
    }
};

} // namespace

TEST(ClipboardItemTest, AComponentsStateRoundTripsThroughJsonUnderTheFilter)
{
    auto item = makeShared<ClipboardItem>();
    auto filter = makeShared<OnlyFilter>("volume");
    item->setFilter(filter.get());
    auto source = strip(-12.5, 1);
    ASSERT_TRUE(item->store(static_cast<IComponent*>(source.get())));
    EXPECT_EQ(dataOf(*item), R"({"volume":-12.5})");

    // Starts with values unlike the source's, so that a restored parameter and an untouched one
    // can be told apart.
    auto target = strip(3, 0);
    ASSERT_TRUE(item->restore(static_cast<IComponent*>(target.get())));
    EXPECT_EQ(valueOf(*target, "volume"), -12.5);
    EXPECT_EQ(valueOf(*target, "mute"), 0); // refused by the filter: untouched

    // Without a filter, everything storable travels.
    item->setFilter(nullptr);
    // The item still holds the filtered state, so the source is stored again before the full text
    // can be expected.
    ASSERT_TRUE(item->store(static_cast<IComponent*>(source.get())));
    // An empty label is written too: being storable decides, not having a value.
    EXPECT_EQ(dataOf(*item), R"({"volume":-12.5,"mute":1,"label":""})");
    ASSERT_TRUE(item->restore(static_cast<IComponent*>(target.get())));
    EXPECT_EQ(valueOf(*target, "mute"), 1);
}

TEST(ClipboardItemTest, StoringAgainReplacesTheWholeEarlierState)
{
    auto item = makeShared<ClipboardItem>();
    auto source = strip(-12.5, 1);
    // Makes the first state much longer than the second, so that anything not replaced would
    // remain behind {"mute":1}.
    source->findParameter("label")->fromString(String("a long label that makes the first state long"), false);
    ASSERT_TRUE(item->store(static_cast<IComponent*>(source.get())));
    auto filter = makeShared<OnlyFilter>("mute");
    item->setFilter(filter.get());
    ASSERT_TRUE(item->store(static_cast<IComponent*>(source.get())));
    EXPECT_EQ(dataOf(*item), R"({"mute":1})");
    auto target = strip(3, 0);
    EXPECT_TRUE(item->restore(static_cast<IComponent*>(target.get())));
    EXPECT_EQ(valueOf(*target, "mute"), 1);
}

TEST(ClipboardItemTest, ARefusedComponentStoresNothingAndRestoresNothing)
{
    auto item = makeShared<ClipboardItem>();
    // Names a parameter that would pass, so only the refused component can be the cause of the
    // empty result.
    auto filter = makeShared<OnlyFilter>("volume", true);
    item->setFilter(filter.get());
    auto source = strip(-12.5, 1);
    // A refusal is no failure: the state is a valid, empty object and the call succeeds.
    EXPECT_TRUE(item->store(static_cast<IComponent*>(source.get())));
    EXPECT_EQ(dataOf(*item), "{}");
    auto target = strip(3, 0);
    // Restoring succeeds as well and changes nothing; both the empty state and the filter still
    // set on the item lead to that.
    EXPECT_TRUE(item->restore(static_cast<IComponent*>(target.get())));
    EXPECT_EQ(valueOf(*target, "volume"), 3);
}

TEST(ClipboardItemTest, NothingValidStoredRestoresNothing)
{
    auto item = makeShared<ClipboardItem>();
    auto target = strip(3, 1);
    // An item that never stored anything fails, unlike the one above that holds an empty object.
    EXPECT_FALSE(item->restore(static_cast<IComponent*>(target.get())));
    EXPECT_EQ(valueOf(*target, "volume"), 3);
    EXPECT_FALSE(item->store(nullptr));
    EXPECT_FALSE(item->restore(nullptr));
}

TEST(ClipboardItemTest, StorableObjectsCopyThemselves)
{
    auto item = makeShared<ClipboardItem>();
    auto note = makeShared<StorableNote>();
    note->text = "first";
    ASSERT_TRUE(item->store(static_cast<IStorable*>(note.get())));
    // Starts empty, so "first" can only have come through the item.
    auto copy = makeShared<StorableNote>();
    ASSERT_TRUE(item->restore(static_cast<IStorable*>(copy.get())));
    EXPECT_EQ(copy->text, "first");
}
