#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/archives/storage.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclassregistry.h"
#include "framework/core/objects/uid.h"
#include "framework/module/presets/objectpreset.h"
#include "framework/module/presets/objectpresetcollection.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/base/istream.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;

namespace
{

// A framework object whose state is one number, saved into and loaded from attributes.
class Knob : public Object
{
public:
    int32 value = 0;
    // Counts successful loads only, so a test can tell an untouched target from one that was
    // loaded with the value it already had.
    int32 loads = 0;

    bool save(const Storage& storage) const override
    {
        return storage.getAttributes().setAttribute("value", Variant(value), 0);
    }
    bool load(const Storage& storage) override
    {
        Variant stored;
        // Without a stored "value" the load fails before anything changes: both value and loads
        // keep what they had.
        if (!storage.getAttributes().getAttribute(stored, "value"))
            return false;
        value = stored.asInt();
        loads++;
        return true;
    }
};

// A storable whose state is a text, also a framework object of this module.
class Document : public StorableObject
{
public:
    std::string text;
    bool failsToSave = false;

    bool saveToStream(IStream& stream) const override
    {
        // With failsToSave set nothing reaches the stream, because the && stops before the write.
        // A short write also counts as failure.
        return !failsToSave && stream.write(text.data(), int32(text.size())) == int32(text.size());
    }
    bool loadFromStream(IStream& stream) override
    {
        // The old text goes first, so even an empty stream leaves a changed document; a test that
        // finds its old text again knows this method was not called.
        text.clear();
        char chunk[8];
        // The small chunk makes longer texts need several reads: with full chunks the 15
        // characters of "after the store" arrive as 8 and 7, and the next read gives no more and
        // ends the loop.
        for (int32 count; (count = stream.read(chunk, sizeof(chunk))) > 0;)
            text.append(chunk, std::size_t(count));
        return true;
    }
};

// Goes through IObject so that the conversion to IUnknown is the same for each object. No
// reference is added; the caller's pointer must keep the object alive.
IUnknown* unknownOf(Object& object)
{
    return static_cast<IObject*>(&object);
}

std::string classIDText(const Attributes& list)
{
    String text;
    // The result is dropped on purpose of the comparison: a missing entry shows up as a text that
    // differs from the expected one.
    list.getString("Class:ID", text);
    return MutableCString(text).str();
}

class CollectionTarget final : public RefCounted<IMultiPresetTarget>
{
public:
    // Kept only to compare identity; it holds no reference and must not be used after the
    // collection is gone.
    IMultiPreset* restoredFrom = nullptr;
    bool restoreParts(IMultiPreset& collection) override
    {
        restoredFrom = &collection;
        return true;
    }
    bool storeParts(IMultiPreset&) override { return false; }
};

// Describes its target as a knob class and has the knob as its target.
class KnobMediator : public AbstractPresetMediator
{
public:
    // The knob is held by reference, so it must outlive the mediator.
    explicit KnobMediator(Knob& knob) : knob(knob) {}
    bool getPresetMetaInfo(IAttributes& metaInfo) override
    {
        return metaInfo.setAttribute("Class:Name", Variant(String("Knob")), 0);
    }
    IUnknown* getPresetTarget() override { return unknownOf(knob); }

private:
    Knob& knob;
};

} // namespace

// The preset keeps the object itself and not a snapshot. The knob is stored at 3 and set to 7
// afterwards, and the restore delivers 7; the document, which travels by stream, behaves the same
// way.
TEST(ObjectPreset, AStoredObjectIsHeldSoARestoreHandsOnItsStateAtThatTime)
{
    ObjectPreset preset;
    auto source = makeShared<Knob>();
    source->value = 3;
    ASSERT_TRUE(preset.store(unknownOf(*source)));
    source->value = 7; // changed after the store
    auto second = makeShared<Knob>();
    ASSERT_TRUE(preset.restore(unknownOf(*second)));
    EXPECT_EQ(second->value, 7);
    EXPECT_EQ(second->loads, 1) << "the framework object restores through attributes";

    ObjectPreset storablePreset;
    auto document = makeShared<Document>();
    document->text = "before";
    ASSERT_TRUE(storablePreset.store(unknownOf(*document)));
    document->text = "after the store";
    auto other = makeShared<Document>();
    ASSERT_TRUE(storablePreset.restore(unknownOf(*other)));
    EXPECT_EQ(other->text, "after the store");
}

// Holding nothing has two answers. A preset created by class name reports success and leaves the
// target alone, while one made from meta information reports failure, and its copy does too.
TEST(ObjectPreset, WhatAnEmptyPresetRestoresDependsOnHowItWasMade)
{
    auto target = makeShared<Knob>();
    target->value = 5;
    auto byName =
        SharedPtr<Object>::adopt(Kernel::instance().getClassRegistry().createObject("ObjectPreset"));
    ASSERT_TRUE(byName);
    UnknownPtr<IPreset> created(unknownOf(*byName));
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->restore(unknownOf(*target)));
    EXPECT_EQ(target->loads, 0) << "the target stays untouched";

    Attributes meta;
    meta.setAttribute("Class:Name", Variant(String("Knob")), 0);
    ObjectPreset fromMeta(meta);
    EXPECT_FALSE(fromMeta.restore(unknownOf(*target)));
    String name;
    EXPECT_TRUE(fromMeta.getMetaInfo()->getString("Class:Name", name));

    ObjectPreset copy(fromMeta);
    EXPECT_FALSE(copy.restore(unknownOf(*target))) << "a copy keeps the empty answer";
}

// Once a storable is held, a framework object stored later is accepted but does not replace it for
// restoring. The knob target is therefore refused, and a document target still receives "doc".
TEST(ObjectPreset, AHeldStorableDecidesEveryRestore)
{
    ObjectPreset preset;
    auto document = makeShared<Document>();
    document->text = "doc";
    auto knob = makeShared<Knob>();
    knob->value = 9;
    ASSERT_TRUE(preset.store(unknownOf(*document)));
    ASSERT_TRUE(preset.store(unknownOf(*knob)));

    auto knobTarget = makeShared<Knob>();
    EXPECT_FALSE(preset.restore(unknownOf(*knobTarget))) << "a framework object without IStorable";
    EXPECT_EQ(knobTarget->loads, 0);
    auto documentTarget = makeShared<Document>();
    EXPECT_TRUE(preset.restore(unknownOf(*documentTarget)));
    EXPECT_EQ(documentTarget->text, "doc");

    EXPECT_FALSE(preset.store(nullptr));
    EXPECT_FALSE(preset.restore(nullptr));
    auto again = makeShared<Document>();
    EXPECT_TRUE(preset.restore(unknownOf(*again))) << "a null store keeps what was held";

    // The save fails before the target is loaded. Document clears its text at the start of a load,
    // so "mine" surviving proves that no load was begun.
    document->failsToSave = true;
    auto untouched = makeShared<Document>();
    untouched->text = "mine";
    EXPECT_FALSE(preset.restore(unknownOf(*untouched)));
    EXPECT_EQ(untouched->text, "mine");
}

TEST(ObjectPreset, AMediatorDescribesAndStoresItsTargetWhenThePresetIsMade)
{
    auto knob = makeShared<Knob>();
    knob->value = 4;
    auto mediator = makeShared<KnobMediator>(*knob);
    // Construction alone takes both the description and the target from the mediator; no separate
    // store call follows. The target is again held live, hence 11 and not 4 below.
    ObjectPreset preset(*mediator);
    String name;
    EXPECT_TRUE(preset.getMetaInfo()->getString("Class:Name", name));
    EXPECT_TRUE(name == String("Knob"));
    knob->value = 11;
    auto other = makeShared<Knob>();
    ASSERT_TRUE(preset.restore(unknownOf(*other)));
    EXPECT_EQ(other->value, 11);

    // The default mediator is its own target.
    auto plain = makeShared<AbstractPresetMediator>();
    EXPECT_EQ(plain->getPresetTarget(), static_cast<IPresetMediator*>(plain.get()));
    ObjectPreset empty;
    EXPECT_FALSE(plain->storePreset(empty)) << "a plain mediator is neither storable nor a framework object";
    EXPECT_TRUE(plain->restorePreset(empty));
}

TEST(ObjectPreset, AClassDescriptionWritesTheClassInformationInOrder)
{
    ClassDesc description;
    description.classID = UID(0x11223344, 0x5566, 0x7788, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00);
    description.name = String("Compressor");
    description.category = String("ControlPanel");
    description.subCategory = String("Dynamics");
    ObjectPreset preset(&description);
    const Attributes& meta = *preset.getMetaInfo();
    const char* keys[] = {"Class:ID", "Class:Name", "Class:Category", "Class:SubCategory", "Class:Vendor"};
    // Five entries are expected although no vendor is set above: Class:Vendor is written all the
    // same, and last.
    ASSERT_EQ(meta.countAttributes(), 5);
    for (int32 i = 0; i < 5; ++i)
    {
        MutableCString name;
        ASSERT_TRUE(meta.getAttributeName(name, i));
        EXPECT_STREQ(name.str(), keys[i]);
    }
    EXPECT_EQ(classIDText(meta), "{11223344-5566-7788-99AA-BBCCDDEEFF00}");
}

TEST(PresetMetaAttributes, SetClassIDTwiceLeavesOneEntryAtThePlaceOfTheFirst)
{
    auto list = makeShared<Attributes>();
    list->setAttribute("Document:Title", Variant(String("Title")), 0);
    PresetMetaAttributes meta(*list);
    meta.setClassID(UID(0xAAAAAAAA, 0x1111, 0x2222, 1, 2, 3, 4, 5, 6, 7, 8));
    list->setAttribute("Class:Name", Variant(String("Name")), 0);
    meta.setClassID(UID(0xBBBBBBBB, 0x3333, 0x4444, 9, 10, 11, 12, 13, 14, 15, 16));

    // The list holds Title, Class:ID and Class:Name at 0, 1 and 2. The second setClassID replaces
    // the value at index 1 instead of appending a fourth entry.
    ASSERT_EQ(list->countAttributes(), 3);
    MutableCString name;
    ASSERT_TRUE(list->getAttributeName(name, 1));
    EXPECT_STREQ(name.str(), "Class:ID");
    // Each byte takes two hexadecimal digits, so 9 and 10 become 090A and the final 16 becomes 10.
    EXPECT_EQ(classIDText(*list), "{BBBBBBBB-3333-4444-090A-0B0C0D0E0F10}");
}

TEST(ObjectPresetCollection, RestoresOnlyIntoACollectionTargetAndNeverStores)
{
    auto collection = makeShared<ObjectPresetCollection>();
    auto target = makeShared<CollectionTarget>();
    auto knob = makeShared<Knob>();
    EXPECT_TRUE(collection->restore(target.get()));
    // The target was handed an IMultiPreset, so the collection is asked for that same interface
    // before the two pointers are compared.
    UnknownPtr<IMultiPreset> part(unknownOf(*collection));
    ASSERT_TRUE(part);
    EXPECT_EQ(target->restoredFrom, part.get());
    EXPECT_FALSE(collection->restore(unknownOf(*knob)));
    EXPECT_FALSE(collection->restore(nullptr));
    EXPECT_FALSE(collection->store(target.get()));
    EXPECT_FALSE(collection->store(unknownOf(*knob)));
}

TEST(ObjectPresetCollection, NewPresetsAreAppendedAndHandedOutWithAReference)
{
    auto collection = makeShared<ObjectPresetCollection>();
    EXPECT_EQ(collection->countParts(), 0);
    Attributes meta;
    meta.setAttribute("Class:Name", Variant(String("Part")), 0);
    // addPart and getPart both return a reference that the caller owns; adopt takes it over
    // without adding another.
    auto first = SharedPtr<IPreset>::adopt(collection->addPart(meta));
    auto second = SharedPtr<IPreset>::adopt(collection->addPart(meta));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(collection->countParts(), 2);
    auto again = SharedPtr<IPreset>::adopt(collection->getPart(1));
    EXPECT_EQ(again.get(), second.get());
    // With two parts the valid indexes are 0 and 1; an index on either side gives null.
    EXPECT_EQ(collection->getPart(2), nullptr);
    EXPECT_EQ(collection->getPart(-1), nullptr);
    auto knob = makeShared<Knob>();
    EXPECT_FALSE(first->restore(unknownOf(*knob))) << "made from meta information, it holds nothing";
}
