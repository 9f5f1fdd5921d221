/*
 * Checks the key and value pair class and the two string dictionaries: creation by name, cloning,
 * equality, and saving and loading. set and valueOf let the tests use plain Strings where
 * StringDictionary works with text objects. The storage tests write into an Attributes list
 * through a Storage and load from the same list, so what was saved is exactly what is read. Values
 * such as 007 are chosen because a detour through a number would lose the zeros.
 */
#include "framework/core/containers/association.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/archives/storage.h"
#include "framework/core/text/stringdictionary.h"
#include "platform/zyktext/variant.h"
#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

using namespace Zyk;

namespace
{

// The dictionary takes text objects, so both Strings are unwrapped here.
void set(StringDictionary& dictionary, const String& key, const String& value)
{
    dictionary.setEntry(*key.getTextObject(), *value.getTextObject());
}

// Wraps the text found in a String, so that a test compares contents and not text objects.
String valueOf(const StringDictionary& dictionary, const String& key)
{
    return String(dictionary.lookupValue(*key.getTextObject()));
}

} // namespace

TEST(Association, IsCreatedByNameAndClonesItsPair)
{
    auto created =
        SharedPtr<Object>::adopt(Kernel::instance().getClassRegistry().createObject("Association"));
    ASSERT_NE(unknown_cast<Association>(static_cast<ISubject*>(created.get())), nullptr);
    EXPECT_TRUE(static_cast<Association*>(created.get())->getKey().isEmpty());

    Association pair("key", "007");
    auto copy = SharedPtr<Object>::adopt(pair.clone());
    // The pair is compared field by field, because equals on associations goes by identity and
    // fails even for a faithful clone.
    auto* association = static_cast<Association*>(copy.get());
    EXPECT_EQ(association->getKey(), String("key"));
    EXPECT_EQ(association->getValue(), String("007"));
    EXPECT_FALSE(copy->equals(pair)) << "associations keep identity equality";
}

TEST(StringDictionary, ClonesAreEqualAndIndependent)
{
    auto dictionary = makeShared<StringDictionary>();
    set(*dictionary, "a", "1");
    set(*dictionary, "b", "2");

    // Asks the object for the interface at run time instead of casting to it, so this fails if the
    // class does not offer it.
    UnknownPtr<IStringDictionary> asInterface(static_cast<ISubject*>(dictionary.get()));
    ASSERT_TRUE(bool(asInterface));
    EXPECT_EQ(asInterface->countEntries(), 2);

    auto clone = SharedPtr<Object>::adopt(dictionary->clone());
    auto* copy = static_cast<StringDictionary*>(clone.get());
    EXPECT_TRUE(copy->equals(*dictionary));
    set(*copy, "a", "changed");
    // The change to the copy must not show in the original, so the two cannot share their entries.
    EXPECT_EQ(valueOf(*dictionary, "a"), String("1"));
    EXPECT_FALSE(copy->equals(*dictionary));

    // Copying a dictionary onto itself keeps its entries.
    dictionary->copyFrom(*dictionary);
    EXPECT_EQ(dictionary->countEntries(), 2);
}

TEST(StringDictionary, EqualityNeedsTheSamePairsInTheSameOrder)
{
    auto ab = makeShared<StringDictionary>();
    set(*ab, "a", "1");
    set(*ab, "b", "2");
    auto ba = makeShared<StringDictionary>();
    set(*ba, "b", "2");
    set(*ba, "a", "1");
    // Differs from ab in the case of one key alone: B is not b.
    auto upper = makeShared<StringDictionary>();
    set(*upper, "a", "1");
    set(*upper, "B", "2");
    auto same = makeShared<StringDictionary>();
    same->copyFrom(*ab);

    EXPECT_TRUE(ab->equals(*same));
    EXPECT_FALSE(ab->equals(*ba));
    EXPECT_FALSE(ab->equals(*upper));

    // Holds the same pairs in the same order as ab, so just the kind of dictionary can make the
    // two unequal, and it must do so from either side.
    auto bytes = makeShared<CStringDictionary>();
    bytes->setEntry("a", "1");
    bytes->setEntry("b", "2");
    auto bytesCopy = SharedPtr<Object>::adopt(bytes->clone());
    EXPECT_TRUE(bytesCopy->equals(*bytes));
    EXPECT_FALSE(bytes->equals(*ab)) << "dictionaries of different kinds are never equal";
    EXPECT_FALSE(ab->equals(*bytes));
    // Changing the original after cloning leaves the copy with the old value, 2, so the two part.
    bytes->setEntry("b", "3");
    EXPECT_FALSE(bytesCopy->equals(*bytes));
}

TEST(StringDictionary, TravelsAsAQueueOfAssociations)
{
    auto dictionary = makeShared<StringDictionary>();
    set(*dictionary, "a", "1");
    set(*dictionary, "b", "007");
    Attributes list;
    ASSERT_TRUE(dictionary->save(Storage(list)));
    // Without this check an empty save followed by a load that does nothing could go unnoticed
    // until the comparison.
    ASSERT_FALSE(list.isEmpty());

    // Loading replaces every entry, in the stored order.
    auto loaded = makeShared<StringDictionary>();
    set(*loaded, "old", "x");
    // The old entry must be gone afterwards: a load that merged would leave three entries and fail
    // the comparison.
    ASSERT_TRUE(loaded->load(Storage(list)));
    EXPECT_TRUE(loaded->equals(*dictionary));

    auto bytes = makeShared<CStringDictionary>();
    bytes->setEntry("k", "v");
    Attributes byteList;
    ASSERT_TRUE(bytes->save(Storage(byteList)));
    auto bytesLoaded = makeShared<CStringDictionary>();
    ASSERT_TRUE(bytesLoaded->load(Storage(byteList)));
    EXPECT_TRUE(bytesLoaded->equals(*bytes));
}

TEST(Association, LoadsTheTextFormOfAnyValue)
{
    Attributes list;
    // A number stands where text is expected, and there is no value attribute at all. The key must
    // load as the text 42, and the y given to the constructor must be cleared instead of
    // surviving.
    list.setAttribute("key", Variant(int32(42)), 0);
    Association association("x", "y");
    ASSERT_TRUE(association.load(Storage(list)));
    EXPECT_EQ(association.getKey(), String("42"));
    EXPECT_TRUE(association.getValue().isEmpty()) << "an absent value loads as empty text";

    Attributes saved;
    // Reads the attribute back directly, not through load, which turns numbers into text and would
    // hide a value stored as the number 7.
    ASSERT_TRUE(Association("k", "007").save(Storage(saved)));
    String value;
    ASSERT_TRUE(saved.getString("value", value));
    EXPECT_EQ(value, String("007")) << "stored as a string, never as a number";
}
