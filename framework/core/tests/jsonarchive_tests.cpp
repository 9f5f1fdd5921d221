#include "framework/core/archives/jsonarchive.h"

#include "framework/core/archives/flatattributes.h"
#include "framework/core/archives/persistentattributes.h"
#include "framework/core/tests/archivetestsupport.h"
#include "platform/base/gccstringwarnings.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;
using namespace Zyk::ArchiveTest;

namespace
{

class Opaque : public Object
{
    ZYK_DECLARE_CLASS(Opaque, Object)
};
ZYK_DEFINE_CLASS(Opaque, Object)

std::string save(const Attributes& list, bool expectSuccess = true)
{
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    JsonArchive archive(*stream, nullptr, CString());
    EXPECT_EQ(archive.saveAttributes("ignored", list), expectSuccess);
    return bytesOf(*stream);
}

bool load(const std::string& json, Attributes& list, int32 maxDepth = Archive::kDefaultMaxDepth)
{
    SharedPtr<MemoryStream> stream = streamOf(json);
    JsonArchive archive(*stream, nullptr, CString());
    archive.setMaxDepth(maxDepth);
    return archive.loadAttributes("ignored", list);
}

SharedPtr<AttributeQueue> queueOf(std::initializer_list<Variant> values)
{
    SharedPtr<AttributeQueue> queue = SharedPtr<AttributeQueue>::adopt(new AttributeQueue);
    for (const Variant& value : values)
        queue->enqueue(value, IAttributes::kShare);
    return queue;
}

// A flat record as text: each entry's name, its kind or value, and its contents in brackets.
std::string describe(const FlatAttributes& flat, FlatAttributes::Index container = FlatAttributes::kNone)
{
    std::string out;
    for (FlatAttributes::Index i = flat.begin(container); i < flat.end(container); i = flat.after(i))
    {
        out += flat.name(i);
        out += '=';
        if (flat.isList(i) || flat.isQueue(i))
        {
            out += flat.isList(i) ? '{' : '[';
            out += describe(flat, i);
            out += flat.isList(i) ? '}' : ']';
        }
        else
        {
            String value;
            flat.value(i).toString(value);
            out += text(value) + "/" + std::to_string(flat.value(i).getType());
        }
        out += ";";
    }
    return out;
}

} // namespace

TEST(JsonArchive, NestedTreeRoundTrips)
{
    Attributes root;
    root.setInt64("a", 1);
    root.setAttribute("b", Variant(String("x \"quoted\" \xC3\xA4")), 0);
    SharedPtr<Attributes> c = SharedPtr<Attributes>::adopt(new Attributes);
    c->setDouble("d", 2.5);
    SharedPtr<Attributes> e = SharedPtr<Attributes>::adopt(new Attributes);
    e->setInt64("f", -3);
    c->setObject("e", e.get(), IAttributes::kShare);
    root.setObject("c", c.get(), IAttributes::kShare);
    root.setAttribute("nothing", Variant(), 0);

    SharedPtr<Attributes> inArray = SharedPtr<Attributes>::adopt(new Attributes);
    inArray->setAttribute("g", Variant(String("007")), 0);
    SharedPtr<AttributeQueue> inner = queueOf({Variant(int32(1)), Variant(2.25)});
    SharedPtr<AttributeQueue> outer = queueOf({ArchiveTest::objectValue(inner.get()), Variant(String("two")),
                                               ArchiveTest::objectValue(inArray.get())});
    root.setObject("list", outer.get(), IAttributes::kShare);

    std::string json = save(root);
    EXPECT_EQ(json.substr(0, 9), "{\"a\":1,\"b") << json;

    Attributes loaded;
    ASSERT_TRUE(load(json, loaded)) << json;
    EXPECT_TRUE(sameTree(root, loaded)) << json;
}

TEST(JsonArchive, ObjectsWithoutAJsonFormFailTheSave)
{
    // A list written as if the object were not there would look whole and lose it.
    Attributes root;
    root.setInt64("a", 1);
    SharedPtr<Opaque> opaque = SharedPtr<Opaque>::adopt(new Opaque);
    SharedPtr<Attributes> nested = SharedPtr<Attributes>::adopt(new Attributes);
    nested->setObject("o", opaque.get(), IAttributes::kShare);
    root.setObject("n", nested.get(), IAttributes::kShare);
    save(root, false);

    // A persistent list is a list: its entries are written as members.
    Attributes withList;
    SharedPtr<PersistentAttributes> persistent =
        SharedPtr<PersistentAttributes>::adopt(new PersistentAttributes);
    persistent->setInt64("a", 1);
    withList.setObject("p", persistent.get(), IAttributes::kShare);
    EXPECT_EQ(save(withList), "{\"p\":{\"a\":1}}");

    // A null object is the empty value.
    Attributes withNull;
    withNull.setObject("o", nullptr, 0);
    EXPECT_EQ(save(withNull), "{\"o\":null}");
}

TEST(JsonArchive, TopLevelArraysLoadingIntoAFilledListAndFaults)
{
    Attributes fromArray;
    ASSERT_TRUE(load("[[1,2],[]]", fromArray));
    Variant value;
    ASSERT_TRUE(fromArray.getAttribute(value, ""));
    auto* queue = unknown_cast<AttributeQueue>(value.getObject());
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->count(), 2);
    auto* first = unknown_cast<Attribute>(static_cast<IObject*>(queue->at(0)));
    EXPECT_NE(unknown_cast<AttributeQueue>(first->getValue().getObject()), nullptr);

    Attributes filled;
    filled.setInt64("keep", 1);
    filled.setInt64("replace", 1);
    ASSERT_TRUE(load("{\"replace\":2,\"new\":3}", filled));
    EXPECT_EQ(filled.countAttributes(), 3);
    EXPECT_EQ(filled.getInt64("keep"), 1);
    EXPECT_EQ(filled.getInt64("replace"), 2);

    // What was read before a fault stays; the load fails.
    Attributes partial;
    EXPECT_FALSE(load("{\"a\":1,\"b\":", partial));
    EXPECT_EQ(partial.getInt64("a"), 1);
    Attributes empty;
    EXPECT_FALSE(load("", empty));
}

ZYK_BEGIN_GCC12_STRING_BUILDING
TEST(JsonArchive, ARepeatedMemberNameIsSharedAndADuplicateReplacesInPlace)
{
    Attributes list;
    ASSERT_TRUE(load(R"({"a": {"volume": 1}, "b": {"volume": 2}, "c": {"volume": 3},)"
                     R"( "x": 1, "y": 2, "x": 7, "z": "last"})",
                     list));
    auto volumeName = [&](const char* channel)
    {
        Object* object = list.getObject(channel);
        auto* level =
            object && object->isKindOf(Attributes::kClass) ? static_cast<Attributes*>(object) : nullptr;
        return level && level->countAttributes() == 1 ? level->getAttributeAt(0)->getID().str() : nullptr;
    };
    ASSERT_TRUE(volumeName("a") && volumeName("b") && volumeName("c"));
    EXPECT_STREQ(volumeName("c"), "volume");
    // Met a second time the name is kept, and its later entries share that text.
    EXPECT_EQ(volumeName("b"), volumeName("c"));
    EXPECT_EQ(list.getInt64("x"), 7);
    std::string order;
    for (int32 i = 0; i < list.countAttributes(); ++i)
        order += list.getAttributeAt(i)->getID().str();
    EXPECT_EQ(order, "abcxyz") << "a repeated member keeps the place of its first";
    EXPECT_EQ(list.getString("z"), String("last"));

    // The same in long lists, which find names through their index: into a list that holds
    // some of the names already, and when the text breaks off inside a nested list.
    for (const bool complete : {true, false})
    {
        Attributes many;
        for (int i = 0; i < 20; ++i)
            many.setInt64(("p" + std::to_string(i)).c_str(), -1);
        std::string json = "{";
        for (int i = 10; i < 40; ++i)
            json += "\"p" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        json += R"("p3":103,"p30":130,"n":{"q":1,"q":2,"p3":4)";
        json += complete ? "}}" : ",";
        EXPECT_EQ(load(json, many), complete);
        ASSERT_EQ(many.countAttributes(), 41);
        EXPECT_EQ(many.getInt64("p3"), 103);
        EXPECT_EQ(many.getInt64("p9"), -1);
        EXPECT_EQ(many.getInt64("p15"), 15);
        EXPECT_EQ(many.getInt64("p30"), 130);
        EXPECT_STREQ(many.getAttributeAt(30)->getID().str(), "p30");
        Object* object = many.getObject("n");
        auto* nested =
            object && object->isKindOf(Attributes::kClass) ? static_cast<Attributes*>(object) : nullptr;
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->countAttributes(), 2);
        EXPECT_EQ(nested->getInt64("q"), 2);
        many.setInt64("p39", 0);
        EXPECT_EQ(many.countAttributes(), 41);
    }
}
ZYK_END_GCC12_STRING_BUILDING

TEST(JsonArchive, NestingBeyondTheDepthLimitFails)
{
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "{\"n\":";
    deep += "1";
    for (int i = 0; i < 100; ++i)
        deep += "}";
    Attributes refused;
    EXPECT_FALSE(load(deep, refused));
    Attributes allowed;
    EXPECT_TRUE(load(deep, allowed, 200));

    // The writer is bounded the same way, so a list that holds itself fails instead of
    // recursing without end.
    SharedPtr<Attributes> loop = SharedPtr<Attributes>::adopt(new Attributes);
    loop->setObject("self", loop.get(), 0); // borrowed: no reference cycle
    save(*loop, false);
}

TEST(JsonArchive, RootMembersChosenForARecordAreReadFlatAndBoundedAlike)
{
    const std::string json =
        "{\"id\":\"Tree\",\"a\":{\"x\":1,\"y\":\"\u00e4\",\"z\":[2.5,\"t\",{\"k\":null}]},"
        "\"b\":[],\"c\":{\"x\":3}}";
    FlatAttributes flat;
    std::vector<std::string> asked;
    auto loadRecording = [&](Attributes& list, uint32 maxEntries)
    {
        SharedPtr<MemoryStream> stream = streamOf(json);
        JsonArchive archive(*stream, nullptr, CString());
        archive.setMaxEntries(maxEntries);
        archive.setMemberRecorder(
            [&](const Attributes& root, const char* name, int32 length) -> FlatAttributes*
            {
                asked.emplace_back(name, std::size_t(length));
                // What came before the member is already in the list.
                EXPECT_TRUE(root.contains("id"));
                return asked.back() == "c" ? nullptr : &flat;
            });
        const bool loaded = archive.loadAttributes("ignored", list);
        EXPECT_EQ(archive.getLoadOutcome(), loaded ? JsonArchive::kLoaded : JsonArchive::kTooManyEntries);
        return loaded;
    };

    Attributes list;
    ASSERT_TRUE(loadRecording(list, 0));
    // Only the members of the root are offered; what is inside a recorded one follows it.
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.countAttributes(), 2);
    EXPECT_TRUE(list.contains("id") && list.contains("c") && !list.contains("a") && !list.contains("b"));

    // The record holds what the list would have held: the same as a list read whole, recorded.
    Attributes whole;
    {
        SharedPtr<MemoryStream> stream = streamOf(json);
        JsonArchive archive(*stream, nullptr, CString());
        ASSERT_TRUE(archive.loadAttributes("ignored", whole));
    }
    FlatAttributes expected;
    whole.removeAttribute("id");
    whole.removeAttribute("c");
    expected.append(whole);
    EXPECT_EQ(describe(flat), describe(expected));
    EXPECT_EQ(describe(flat), "a={x=1/1;y=\xC3\xA4/3;z=[=2.5/2;=t/3;={k=/0;};];};b=[];");

    // A record appended inside another keeps its nesting.
    FlatAttributes joined;
    joined.value("v", 1, Variant(int32(7)));
    joined.beginList("r", 1);
    joined.append(flat);
    joined.end();
    std::string nested = "v=7/1;r={";
    nested += describe(flat);
    nested += "};";
    EXPECT_EQ(describe(joined), nested);

    // Found by name from any entry on, the search wrapping round; absent names and plain
    // values as containers find nothing.
    const FlatAttributes::Index a = flat.find(FlatAttributes::kNone, "a");
    ASSERT_TRUE(flat.isList(a));
    const FlatAttributes::Index y = flat.find(a, "y");
    EXPECT_STREQ(flat.name(y), "y");
    EXPECT_EQ(flat.find(a, "x", y), flat.begin(a));
    EXPECT_EQ(flat.find(a, "w", y), FlatAttributes::kNone);
    EXPECT_EQ(flat.find(y, "x"), FlatAttributes::kNone);

    // Entries that are recorded count against the bound as those read into the list do: the
    // text has 13 of them, and a bound of 12 refuses it.
    flat.clear();
    Attributes bounded;
    EXPECT_TRUE(loadRecording(bounded, 13));
    flat.clear();
    Attributes refused;
    EXPECT_FALSE(loadRecording(refused, 12));
}
