/*
 * Checks how a LocalString finds its text: it records the scope in force when it is made, asks the
 * module's string table on first use and keeps the answer. FakeTable stands in for a real table
 * and counts the requests, which makes caching visible. Scope and table are static state of
 * LocalString, so beginScope needs its endScope, and the fixture resets the table around the
 * tests. The last test runs against the real locale manager and puts back what it changed.
 */
#include "framework/core/text/localstring.h"

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/zyktext.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace
{

using namespace Zyk;

// The scope applies to strings constructed between the two macros. This relies on objects in one
// source file being initialised in order, so moving kOutsideScope above the end macro would give
// it this scope too.
ZYK_BEGIN_LOCAL_STRINGS("Application")
const LocalString kInScope("Welcome to %(1)!");
ZYK_END_LOCAL_STRINGS
const LocalString kOutsideScope("Options");

// A table with fixed entries that records what it was asked. Without an entry it answers
// status 1 and, when told to, the key marked as untranslated.
class FakeTable final : public Uncounted<ITranslationTable>
{
public:
    // Keyed by scope and key. A null scope is stored under "", so the map cannot tell the two
    // apart; lastScope can.
    std::map<std::pair<std::string, std::string>, std::string> entries;
    bool fillMissing = false;
    int asked = 0;
    // Starts as a text no test uses as a scope, so a recorded null means "asked without a scope"
    // and not "never asked".
    const char* lastScope = "unset";

    const char* getTableId() const override { return "fake"; }
    const char* getLanguage() const override { return "de"; }

    tresult translate(IString** text, const char* scope, const char* key) override
    {
        // Counted before the search, so that a miss counts as a request too.
        asked++;
        lastScope = scope;
        *text = nullptr;
        auto found = entries.find({scope ? scope : "", key});
        if (found == entries.end())
        {
            // Text is delivered together with kResultFalse, so a caller has to go by the status,
            // not by the pointer, to notice a missing entry.
            if (fillMissing)
                *text = makeText("[" + std::string(key) + "]");
            return kResultFalse;
        }
        *text = makeText(found->second);
        return kResultOk;
    }

private:
    static IString* makeText(const std::string& text)
    {
        IString* result = CreateString(nullptr, 0);
        result->appendCString(kEncodingUTF8, text.c_str(), -1);
        return result;
    }
};

// Each test starts and ends without a module table.
class LocalStringTest : public testing::Test
{
protected:
    void SetUp() override { LocalString::resetStringTable(); }
    // The fake tables are locals of the test bodies. Without the reset the next test could ask a
    // table that is already gone.
    void TearDown() override { LocalString::resetStringTable(); }
};

TEST_F(LocalStringTest, RecordsTheScopeInForceWhenMade)
{
    EXPECT_STREQ(kInScope.getScope(), "Application");
    EXPECT_EQ(kOutsideScope.getScope(), nullptr);
    // The macros at the top of the file ran before any test and must have left no scope behind.
    EXPECT_EQ(LocalString::getCurrentScope(), nullptr);

    LocalString::beginScope("Command");
    LocalString command("Quit");
    LocalString::endScope();
    LocalString after("Quit");
    EXPECT_STREQ(command.getScope(), "Command");
    EXPECT_EQ(after.getScope(), nullptr);
    EXPECT_STREQ(command.getKey(), "Quit");
}

// Use without a table settles the text for good: the key is kept, and the table installed later is
// not asked, although it has an entry.
TEST_F(LocalStringTest, TextUsedBeforeTheTableKeepsItsKey)
{
    LocalString text("Stereo");
    EXPECT_EQ(text.getText().toUtf8(), "Stereo");
    FakeTable table;
    table.entries[{"", "Stereo"}] = "Zweikanal";
    LocalString::setStringTable(&table);
    EXPECT_EQ(LocalString::getStringTable(), &table);
    EXPECT_EQ(text.getText().toUtf8(), "Stereo");
    EXPECT_EQ(table.asked, 0);
}

TEST_F(LocalStringTest, TableIsAskedOnceWithScopeAndKey)
{
    FakeTable table;
    table.entries[{"Media", "Mono"}] = "Einkanal";
    table.entries[{"", "Mono"}] = "Ohne Bereich";
    LocalString::setStringTable(&table);

    // The scope is needed only while the object is constructed. The lookup further down happens
    // after endScope and still passes "Media".
    LocalString::beginScope("Media");
    LocalString scoped("Mono");
    LocalString::endScope();
    LocalString unscoped("Mono");

    EXPECT_EQ(scoped.getText().toUtf8(), "Einkanal");
    EXPECT_STREQ(table.lastScope, "Media");
    EXPECT_EQ(unscoped.getText().toUtf8(), "Ohne Bereich");
    EXPECT_EQ(table.lastScope, nullptr);
    EXPECT_EQ(table.asked, 2);

    // Cached: a changed table is not asked again.
    table.entries[{"Media", "Mono"}] = "Anders";
    EXPECT_EQ(scoped.getText().toUtf8(), "Einkanal");
    EXPECT_EQ(table.asked, 2);
}

TEST_F(LocalStringTest, EmptyTranslationIsLookedUpAgain)
{
    FakeTable table;
    table.entries[{"", "Later"}] = "";
    LocalString::setStringTable(&table);
    LocalString text("Later");
    EXPECT_EQ(text.getText().toUtf8(), "");
    // An empty answer does not count as cached, so this change is seen on the second read, and the
    // table has been asked twice.
    table.entries[{"", "Later"}] = "Später";
    EXPECT_EQ(text.getText().toUtf8(), "Später");
    EXPECT_EQ(table.asked, 2);
}

TEST_F(LocalStringTest, MissingEntryAsksTheFallbackTable)
{
    FakeTable table;
    table.fillMissing = true;
    FakeTable fallback;
    fallback.entries[{"UserOption", "General"}] = "Allgemein";
    LocalString::setStringTable(&table);

    LocalString::beginScope("UserOption");
    LocalString withFallback("General");
    LocalString withoutFallback("General");
    LocalString neither("Unknown");
    LocalString::endScope();

    // The first table answers with "[General]" but reports a miss, so the fallback is asked and
    // its text wins.
    EXPECT_EQ(withFallback.getTranslated(&fallback).toUtf8(), "Allgemein");
    EXPECT_EQ(fallback.asked, 1);
    // Without a fallback the cache holds what the table left in it.
    EXPECT_EQ(withoutFallback.getText().toUtf8(), "[General]");
    fallback.fillMissing = false;
    // Both tables miss and the fallback gives no text, so the marked key from the first table
    // remains.
    EXPECT_EQ(neither.getTranslated(&fallback).toUtf8(), "[Unknown]");
}

TEST_F(LocalStringTest, EnglishTableExpandsApplicationVariables)
{
    ILocaleManager& locale = GetLocaleManager();
    // Copied into a string, since the language is about to change and has to be restored at the
    // end.
    const std::string previousLanguage = locale.getLanguage();
    ASSERT_EQ(locale.setLanguage("en"), kResultOk);
    const TranslationVariable variables[] = {{"APPNAME", "Consolo NX"}};
    // The final 1 is the number of entries in variables and must follow the array's size.
    ITranslationTable* table = locale.loadStrings(nullptr, "core-localstring-tests", variables, 1);
    ASSERT_TRUE(table);
    LocalString::setStringTable(table);

    LocalString::beginScope("Application");
    LocalString restart("Do you want to restart $APPNAME now?");
    LocalString::endScope();
    EXPECT_EQ(restart.getText().toUtf8(), "Do you want to restart Consolo NX now?");

    // The module has to let go of the table before the manager unloads it; the other way round it
    // would hold a pointer to an unloaded table.
    LocalString::resetStringTable();
    locale.unloadStrings(table);
    locale.setVariable("APPNAME", nullptr);
    locale.setLanguage(previousLanguage.c_str());
}

} // namespace
