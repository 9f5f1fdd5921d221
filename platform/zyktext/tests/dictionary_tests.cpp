/*
 * Checks the string dictionaries through their interfaces: one holds IString text, the other plain
 * C strings. Both tests fill a dictionary with a repeated key and read it back by position and by
 * key, then copy it into one that already holds an entry and empty that copy. The helpers turn
 * literals into string objects and results into comparable text.
 */
#include "platform/base/sharedptr.h"
#include "platform/zyktext/istringdictionary.h"
#include "platform/zyktext/zyktext.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;

namespace
{

using Text = SharedPtr<IString>;

Text text(const char16_t* chars)
{
    // A bare pointer carries no length, so -1 is passed and the text has to be terminated.
    return Text::adopt(CreateString(chars, -1));
}

std::u16string chars(const IString* s)
{
    // Building a string from a null pointer is undefined, so a lookup that finds nothing becomes a
    // visible mismatch instead.
    return s ? std::u16string(s->getText()) : std::u16string(u"<null>");
}

} // namespace

TEST(StringDictionary, KeepsInsertionOrderAndReplacesInPlace)
{
    auto dictionary = SharedPtr<IStringDictionary>::adopt(CreateStringDictionary());
    dictionary->setEntry(*text(u"b"), *text(u"1"));
    dictionary->setEntry(*text(u"a"), *text(u"2"));
    dictionary->setEntry(*text(u"B"), *text(u"3"));
    // Four calls leave three entries, b, a and B: this one overwrites the value at position 0
    // without moving its key.
    dictionary->setEntry(*text(u"b"), *text(u"4"));
    ASSERT_EQ(dictionary->countEntries(), 3);
    EXPECT_EQ(chars(dictionary->getKeyAt(0)), u"b");
    EXPECT_EQ(chars(dictionary->getValueAt(0)), u"4");
    EXPECT_EQ(chars(dictionary->getKeyAt(2)), u"B") << "keys are case-sensitive";
    EXPECT_EQ(chars(dictionary->lookupValue(*text(u"a"))), u"2");
    EXPECT_EQ(dictionary->lookupValue(*text(u"c")), nullptr);
    EXPECT_EQ(dictionary->getKeyAt(3), nullptr);
    EXPECT_EQ(dictionary->getValueAt(-1), nullptr);

    // The dictionary keeps copies: changing the caller's text later shows nowhere.
    Text value = text(u"before");
    dictionary->setEntry(*text(u"k"), *value);
    value->assign(u"after", -1);
    EXPECT_EQ(chars(dictionary->lookupValue(*text(u"k"))), u"before");

    auto copy = SharedPtr<IStringDictionary>::adopt(CreateStringDictionary());
    copy->setEntry(*text(u"old"), *text(u"x"));
    copy->copyFrom(*dictionary);
    ASSERT_EQ(copy->countEntries(), 4);
    EXPECT_EQ(copy->lookupValue(*text(u"old")), nullptr) << "copying replaces the entries";
    for (int32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(chars(copy->getKeyAt(i)), chars(dictionary->getKeyAt(i)));
        EXPECT_EQ(chars(copy->getValueAt(i)), chars(dictionary->getValueAt(i)));
    }
    // Copying from itself must keep all four entries; clearing the target before reading the
    // source would leave none.
    copy->copyFrom(*copy);
    EXPECT_EQ(copy->countEntries(), 4);
    copy->removeAll();
    EXPECT_EQ(copy->countEntries(), 0);
    EXPECT_EQ(copy->lookupValue(*text(u"b")), nullptr);
}

TEST(CStringDictionary, KeepsInsertionOrderAndReplacesInPlace)
{
    auto dictionary = SharedPtr<ICStringDictionary>::adopt(CreateCStringDictionary());
    dictionary->setEntry("b", "1");
    // A null value is kept as an empty string, which tells this entry from a missing key, whose
    // lookup gives null.
    dictionary->setEntry("a", nullptr);
    dictionary->setEntry("b", "3");
    ASSERT_EQ(dictionary->countEntries(), 2);
    EXPECT_STREQ(dictionary->getKeyAt(0), "b");
    EXPECT_STREQ(dictionary->getValueAt(0), "3");
    EXPECT_STREQ(dictionary->lookupValue("a"), "");
    EXPECT_EQ(dictionary->lookupValue("A"), nullptr);
    EXPECT_EQ(dictionary->getKeyAt(2), nullptr);

    auto copy = SharedPtr<ICStringDictionary>::adopt(CreateCStringDictionary());
    copy->setEntry("old", "x");
    copy->copyFrom(*dictionary);
    ASSERT_EQ(copy->countEntries(), 2);
    EXPECT_STREQ(copy->getKeyAt(1), "a");
    EXPECT_EQ(copy->lookupValue("old"), nullptr);
    copy->removeAll();
    EXPECT_EQ(copy->countEntries(), 0);
}
