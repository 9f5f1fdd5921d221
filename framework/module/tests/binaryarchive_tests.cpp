/*
 * Tests BinaryArchive in both directions: saved trees are compared with exact bytes or loaded
 * again, and hand-built streams are given to the reader. The save and load helpers wrap an archive
 * around a memory stream, while bytes and oneEntry assemble input without the writer's help.
 * Helpers and hand-built streams share the root name "X", which a load has to match unless it asks
 * for an empty name. The byte layout checked first is the one the malformed streams are derived
 * from, so a change of format affects both.
 */
#include "framework/module/binaryarchive.h"

#include "framework/core/archives/persistentattributes.h"
#include "framework/core/tests/archivetestsupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;
using namespace Zyk::ArchiveTest;

namespace
{

// An object with one number and one text, stored under its own class name, that can refuse what it
// reads.
class Channel : public Object
{
    ZYK_DECLARE_CLASS(Channel, Object)

    Channel() = default;
    Channel(int64 number, const char* name) : number(number), name(name) {}

    bool save(const Storage& storage) const override
    {
        Attributes& list = storage.getAttributes();
        list.setInt64("number", number);
        list.setAttribute("name", Variant(name), 0);
        return true;
    }
    bool load(const Storage& storage) override
    {
        Attributes& list = storage.getAttributes();
        number = list.getInt64("number");
        name = list.getString("name");
        // A negative number makes the load of the object fail, and with it the load of the whole
        // tree.
        return number >= 0;
    }

    int64 number = 0;
    String name;
};
// The stream carries this 13-character name, not "Channel"; the hand-built object below has to use
// the same text and length.
ZYK_DEFINE_CLASS_PERSISTENT(Channel, Object, "BinaryChannel")

SharedPtr<Channel> channel(int64 number, const char* name)
{
    return SharedPtr<Channel>::adopt(new Channel(number, name));
}

// Checks the outcome itself, so a caller expecting failure can ignore the returned bytes, which
// then hold whatever was written before the failure.
std::string save(const Attributes& list, const char* root = "X", bool expectSuccess = true)
{
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    BinaryArchive archive(*stream, nullptr, CString());
    EXPECT_EQ(archive.saveAttributes(root, list), expectSuccess);
    return bytesOf(*stream);
}

// Filter and depth limit must be set before loadAttributes, since they govern that read. The
// filter is passed by pointer and has to live through the call.
bool load(const std::string& bytes, Attributes& list, const char* root = "X",
          const ArchiveClassFilter* filter = nullptr, int32 maxDepth = Archive::kDefaultMaxDepth)
{
    SharedPtr<MemoryStream> stream = streamOf(bytes);
    BinaryArchive archive(*stream, nullptr, CString());
    archive.setClassFilter(filter);
    archive.setMaxDepth(maxDepth);
    return archive.loadAttributes(root, list);
}

// Takes int because a value such as 0xFF would be a narrowing error in a list of signed char.
// Building the string byte by byte also keeps zeros, at which a C string would end.
std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (int value : values)
        result += char(value);
    return result;
}

// The header and a list of one entry "e" with the given tag and payload.
std::string oneEntry(const std::string& tagAndPayload)
{
    // The fixed part is 20 bytes: magic 4, version 4, root name length and name 2, list code 4,
    // entry count 4, entry name length and name 2. The tag follows.
    return ".zyk" + bytes({1, 0, 0, 0, 1}) + "X" + "attr" + bytes({1, 0, 0, 0, 1}) + "e" + tagAndPayload;
}

} // namespace

TEST(BinaryArchive, GoldenBytes)
{
    Attributes named;
    named.setAttribute("name", Variant(String("Ab")), 0);
    // The value takes 5 bytes: tag 17 as two bytes with the low one first, length 2, then "A" and
    // "b". With 14 bytes up to the list code, 4 for the count and 5 for the name, that makes 28.
    std::string expected = ".zyk" + bytes({0x01, 0x00, 0x00, 0x00, 0x01, 0x58}) + "attr" +
                           bytes({0x01, 0x00, 0x00, 0x00, 0x04}) + "name" +
                           bytes({0x11, 0x00, 0x02, 0x41, 0x62});
    ASSERT_EQ(expected.size(), 28u);
    EXPECT_EQ(save(named), expected);

    Attributes empty;
    // An empty root name still takes its length byte, so the smallest stream here is 17 bytes.
    EXPECT_EQ(save(empty, ""), ".zyk" + bytes({1, 0, 0, 0, 0}) + "attr" + bytes({0, 0, 0, 0}));

    // Numbers take 8 bytes whatever their size; an empty queue is tag 16 and count 0.
    Attributes numbers;
    numbers.setInt64("i", 1);
    numbers.setDouble("f", 1.0);
    SharedPtr<AttributeQueue> queue = SharedPtr<AttributeQueue>::adopt(new AttributeQueue);
    numbers.setObject("q", queue.get(), IAttributes::kShare);
    // The entries follow in the order they were set. The double 1.0 is 0x3FF0000000000000, so with
    // the low byte first F0 3F comes last.
    std::string body = bytes({1}) + "i" + bytes({1, 0, 1, 0, 0, 0, 0, 0, 0, 0}) + bytes({1}) + "f" +
                       bytes({2, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}) + bytes({1}) + "q" +
                       bytes({16, 0, 0, 0, 0, 0});
    EXPECT_EQ(save(numbers), ".zyk" + bytes({1, 0, 0, 0, 1}) + "X" + "attr" + bytes({3, 0, 0, 0}) + body);

    Attributes loaded;
    ASSERT_TRUE(load(expected, loaded));
    Variant value;
    ASSERT_TRUE(loaded.getAttribute(value, "name"));
    EXPECT_EQ(value.getType(), VariantData::kString);
    EXPECT_EQ(value.asString(), String("Ab"));
}

TEST(BinaryArchive, TreeRoundTrips)
{
    Attributes root;
    root.setInt64("small", 3);
    // Minus 2 to the power of 50 does not fit 32 bits, so a writer or reader that narrows the
    // number is caught.
    root.setInt64("wide", int64(-1) << 50);
    root.setDouble("gain", -0.1);
    // Multi-byte UTF-8 keeps its whole byte length: 2-, 3- and 4-byte sequences.
    String unicode = String::fromUTF8("Gr\xC3\xBC\xC3\x9F"
                                      "e \xE2\x82\xAC \xF0\x9D\x84\x9E");
    root.setAttribute("unicode", Variant(unicode), 0);
    root.setAttribute("empty", Variant(String()), 0);

    SharedPtr<Attributes> nested = SharedPtr<Attributes>::adopt(new Attributes);
    nested->setAttribute("b", Variant(String("x")), 0);
    // The temporary pointer lets go of the channel at the end of this statement, so the list has
    // to hold a reference of its own by then.
    nested->setObject("channel", channel(7, "seven").get(), IAttributes::kShare);
    root.setObject("nested", nested.get(), IAttributes::kShare);
    // Two objects queued under one name form a single queue that keeps their order.
    root.queueObject("channels", channel(1, "one").get(), IAttributes::kShare);
    root.queueObject("channels", channel(2, "two").get(), IAttributes::kShare);
    SharedPtr<AttributeQueue> emptyQueue = SharedPtr<AttributeQueue>::adopt(new AttributeQueue);
    root.setObject("none", emptyQueue.get(), IAttributes::kShare);

    SharedPtr<PersistentAttributes> persistent =
        SharedPtr<PersistentAttributes>::adopt(new PersistentAttributes);
    persistent->setInt64("a", 1);
    persistent->setAttribute("b", Variant(String("t")), 0);
    root.setObject("persistent", persistent.get(), IAttributes::kShare);

    std::string written = save(root);
    MutableCString utf8(unicode, kEncodingUTF8);
    // Nine characters but 16 bytes: five of one byte, two of 2, one of 3 and one of 4. The length
    // byte in the stream must count bytes.
    EXPECT_EQ(utf8.length(), 16);
    EXPECT_NE(written.find(bytes({0x11, 0x00, 16}) + utf8.str()), std::string::npos);
    // The length byte before the name matters: "PersistentAttributes" also ends in "Attributes",
    // but there a "t" comes before it, not 10.
    EXPECT_NE(written.find(bytes({10}) + "Attributes"), std::string::npos);
    EXPECT_NE(written.find(bytes({20}) + "PersistentAttributes"), std::string::npos);

    Attributes loaded;
    ASSERT_TRUE(load(written, loaded));
    EXPECT_TRUE(sameTree(root, loaded));
}

TEST(BinaryArchive, ReadsUTF16TextAndKeepsTheLastOfTwoEqualNames)
{
    // Tag 3 holds UTF-16 text whose length counts 16-bit units: 2 for "hi", followed by 4 bytes.
    // The second entry replaces the first although its type differs.
    std::string twice = ".zyk" + bytes({1, 0, 0, 0, 1}) + "X" + "attr" + bytes({2, 0, 0, 0}) + bytes({1}) +
                        "a" + bytes({3, 0, 2, 'h', 0, 'i', 0}) + bytes({1}) + "a" +
                        bytes({1, 0, 5, 0, 0, 0, 0, 0, 0, 0});
    Attributes loaded;
    ASSERT_TRUE(load(twice, loaded));
    EXPECT_EQ(loaded.countAttributes(), 1);
    EXPECT_EQ(loaded.getInt64("a"), 5);

    Attributes text;
    // The same text alone, because the stream above overwrote it before it could be looked at.
    ASSERT_TRUE(load(oneEntry(bytes({3, 0, 2, 'h', 0, 'i', 0})), text));
    EXPECT_EQ(text.getString("e"), String("hi"));
}

TEST(BinaryArchive, MalformedStreamsFailToLoad)
{
    const std::string good = oneEntry(bytes({1, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The cases cut the good stream at its part borders: 4 is after the magic, 8 after the
    // version, 10 after the root name and 14 after the list code. FF FF FF 7F is a count of
    // 2147483647 with no data behind it, which must end in false.
    const Case cases[] = {
        {"version 2", ".zyk" + bytes({2, 0, 0, 0}) + good.substr(8)},
        {"swapped magic", "kyz." + good.substr(4)},
        {"wrong list code", ".zyk" + bytes({1, 0, 0, 0, 1}) + "X" + "rtta" + good.substr(14)},
        {"unknown tag", oneEntry(bytes({5, 0, 0}))},
        {"unknown class", oneEntry(bytes({4, 0, 7}) + "Unknown" + "attr" + bytes({0, 0, 0, 0}))},
        {"empty class name", oneEntry(bytes({4, 0, 0}) + "attr" + bytes({0, 0, 0, 0}))},
        {"queue element without tag 4",
         oneEntry(bytes({16, 0, 1, 0, 0, 0, 1, 0, 10}) + "Attributes" + "attr" + bytes({0, 0, 0, 0}))},
        {"object that refuses to load",
         oneEntry(bytes({4, 0, 13}) + "BinaryChannel" + "attr" + bytes({1, 0, 0, 0, 6}) + "number" +
                  bytes({1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}))},
        {"truncated number", good.substr(0, good.size() - 1)},
        {"root name cut", ".zyk" + bytes({1, 0, 0, 0, 5}) + "X"},
        {"other root name", ".zyk" + bytes({1, 0, 0, 0, 1}) + "Y" + good.substr(10)},
        {"entry count beyond the data",
         ".zyk" + bytes({1, 0, 0, 0, 1}) + "X" + "attr" + bytes({0xFF, 0xFF, 0xFF, 0x7F})},
        {"queue count beyond the data", oneEntry(bytes({16, 0, 0xFF, 0xFF, 0xFF, 0x7F}))},
        {"string length beyond the data", oneEntry(bytes({17, 0, 0xFF, 0xFF, 0xFF, 0x7F}))},
    };
    // The unchanged stream has to load first; otherwise the failures below would say nothing about
    // the change made in each case.
    Attributes reference;
    ASSERT_TRUE(load(good, reference));
    EXPECT_EQ(reference.getInt64("e"), 5);
    for (const Case& c : cases)
    {
        Attributes loaded;
        EXPECT_FALSE(load(c.bytes, loaded)) << c.name;
    }

    // An empty requested root name takes whatever the stream stores.
    Attributes anyRoot;
    EXPECT_TRUE(load(good, anyRoot, ""));
}

TEST(BinaryArchive, ClassFilterAndDepthLimit)
{
    Attributes root;
    root.queueObject("channels", channel(1, "one").get(), IAttributes::kShare);
    std::string written = save(root);

    // The tree contains a Channel, which this list does not name. The load as a whole is refused;
    // the object is not merely skipped.
    ArchiveClassList onlyPersistent{&PersistentAttributes::kClass};
    Attributes refused;
    EXPECT_FALSE(load(written, refused, "X", &onlyPersistent));
    ArchiveClassList withChannel{&Channel::kClass};
    Attributes allowed;
    EXPECT_TRUE(load(written, allowed, "X", &withChannel));

    // 100 lists within one another: beyond the default depth on both sides.
    SharedPtr<Attributes> deep = SharedPtr<Attributes>::adopt(new Attributes);
    // Each turn puts the list so far into a new outer one. The outer list shares it before deep is
    // reassigned, so the inner lists stay alive.
    for (int i = 0; i < 100; ++i)
    {
        SharedPtr<Attributes> outer = SharedPtr<Attributes>::adopt(new Attributes);
        outer->setObject("n", deep.get(), IAttributes::kShare);
        deep = outer;
    }
    // The default limit applies here and the expected failure is checked inside the helper.
    save(*deep, "X", false);
    // The save helper has no depth parameter, so the archive that writes the deep tree is set up
    // by hand.
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    BinaryArchive deepWriter(*stream, nullptr, CString());
    deepWriter.setMaxDepth(200);
    ASSERT_TRUE(deepWriter.saveAttributes("X", *deep));
    Attributes tooDeep;
    EXPECT_FALSE(load(bytesOf(*stream), tooDeep));
    Attributes deepEnough;
    // The limit is not part of the stream: the same bytes fail with the reader's default and load
    // with 200.
    EXPECT_TRUE(load(bytesOf(*stream), deepEnough, "X", nullptr, 200));
}

TEST(BinaryArchive, ValuesTheFormatCannotHoldFailTheSave)
{
    Attributes emptyValue;
    emptyValue.setAttribute("e", Variant(), 0);
    save(emptyValue, "X", false);

    Attributes numbersQueued;
    // Queue elements are stored as objects, so a queued number has no form in the stream.
    numbersQueued.queueAttribute("q", Variant(int32(1)), 0);
    save(numbersQueued, "X", false);

    Attributes nullObject;
    nullObject.setObject("o", nullptr, 0);
    save(nullObject, "X", false);
}
