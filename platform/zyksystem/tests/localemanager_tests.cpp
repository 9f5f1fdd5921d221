/*
 * Tests the locale manager in two groups: translation tables read from a folder, and the
 * formatting and reading of sizes, durations and dates. The table tests share a fixture that
 * points the manager at a temporary folder before a test and puts its settings back afterwards.
 * Such a test writes a .strings file if it needs one, sets the language, loads a table, asks it
 * through translate() and unloads it again. The file has to be written and the language set before
 * the load. The formatting tests need no table, so they call the manager without the fixture.
 */
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/zyksystem.h"

#include "platform/base/sharedptr.h"
#include "platform/zyktext/istring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using namespace Zyk;

struct Translation
{
    // Tells whether the table had an entry (kResultOk) or answered with the key itself
    // (kResultFalse); the text is usable in both cases.
    tresult status;
    std::string text;
};

Translation translate(ITranslationTable* table, const char* scope, const char* key)
{
    IString* text = nullptr;
    const tresult status = table->translate(&text, scope, key);
    // The table hands over a reference with the text, so it is adopted here and released when the
    // function returns.
    auto held = SharedPtr<IString>::adopt(text);
    // Zero-filled so that a call that gives no text comes back as an empty string.
    char buffer[512] = {};
    if (held)
        held->toCString(kEncodingUTF8, buffer, sizeof(buffer));
    return {status, buffer};
}

// A translation folder of its own for each test, with the language, variables and folder put
// back afterwards.
class LocaleManagerTest : public testing::Test
{
protected:
    ILocaleManager& locale = GetLocaleManager();
    std::filesystem::path folder;
    // Kept as a copy, so that it does not depend on the manager's own string once a test changes
    // the language.
    std::string previousLanguage;

    void SetUp() override
    {
        previousLanguage = locale.getLanguage();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() / ("zyk-locale-" + std::string(info->name()));
        // A run that was broken off may have left its folder behind, and an old table in it would
        // change the results.
        std::filesystem::remove_all(folder);
        // Opening a file for writing does not create its folder, so a test that writes a table for
        // a language other than "de" has to create that folder first.
        std::filesystem::create_directories(folder / "de");
        locale.setTableFolder(folder.c_str());
    }
    void TearDown() override
    {
        // Comes before the folder is deleted, so that the manager is no longer pointed at a path
        // that is gone.
        locale.setTableFolder(nullptr);
        locale.setLanguage(previousLanguage.c_str());
        locale.setVariable("APPNAME", nullptr);
        std::filesystem::remove_all(folder);
    }

    // The file becomes <folder>/<language>/<tableId>.strings. Binary mode keeps the line ends
    // exactly as the test gives them, and the unnamed stream is closed at the end of the
    // statement, so the content is on disk before the table is loaded.
    void writeTable(const char* language, const char* tableId, const std::string& content)
    {
        std::ofstream(folder / language / (std::string(tableId) + ".strings"), std::ios::binary) << content;
    }
};

TEST_F(LocaleManagerTest, EnglishTableAnswersKeysWithTheirVariablesExpanded)
{
    ASSERT_EQ(locale.setLanguage("en"), kResultOk);
    const TranslationVariable variables[] = {{"APPNAME", "Consolo NX"}};
    ITranslationTable* table = locale.loadStrings(nullptr, "english", variables, 1);
    ASSERT_TRUE(table);
    EXPECT_STREQ(table->getLanguage(), "en");

    // No entry of its own: status 1, with the key as text.
    EXPECT_EQ(translate(table, "Application", "Do you want to restart $APPNAME now?").text,
              "Do you want to restart Consolo NX now?");
    // The status speaks of the entry alone: the variable in the key is expanded although no entry
    // was found.
    EXPECT_EQ(translate(table, "Application", "About $APPNAME...").status, kResultFalse);
    EXPECT_EQ(translate(table, nullptr, "Plain").text, "Plain");
    // Unknown variables and a lone "$" stay as written; a longer name is another variable.
    EXPECT_EQ(translate(table, nullptr, "$NOPE costs $ 5, $APPNAMEX").text, "$NOPE costs $ 5, $APPNAMEX");

    // Variables are read at each lookup.
    ASSERT_EQ(locale.setVariable("APPNAME", "Other"), kResultOk);
    EXPECT_EQ(translate(table, nullptr, "$APPNAME!").text, "Other!");
    // A name in a text ends at the first character that cannot belong to it, as the "!" above
    // shows, so a name with a space or with no characters could not be matched.
    EXPECT_EQ(locale.setVariable("BAD NAME", "x"), kResultFailed);
    EXPECT_EQ(locale.setVariable("", "x"), kResultFailed);

    IString* text = nullptr;
    EXPECT_EQ(table->translate(&text, "Application", nullptr), kResultFailed);
    // A failing call hands out no text, so there is nothing to release here.
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(locale.unloadStrings(table), kResultOk);
}

TEST_F(LocaleManagerTest, LanguageTableGivesEntriesByScopeAndKey)
{
    // A line holds scope, key and translation, separated by tabs. The sample mixes both kinds of
    // line end, an empty scope, one key in two scopes, an empty translation, a line without tabs
    // and a repeated key. "\\n" puts a backslash and an "n" into the file, which the table turns
    // into a line break: the case below asks with a real one.
    writeTable("de", "app",
               "# Deutsch\n"
               "Application\tScanning Plug-Ins...\tPlug-Ins werden gesucht...\r\n"
               "Application\tPlug-In folder not found at:\\n\tPlug-In-Ordner nicht gefunden:\\n\n"
               "\tOff\tAus\n"
               "Media\tOff\tStumm\n"
               "QX\tAbout $APPNAME\tÜber $APPNAME\n"
               "Empty\tNothing\t\n"
               "this line has no tabs\n"
               "Application\tScanning Plug-Ins...\tsecond entry is ignored\n");
    ASSERT_EQ(locale.setLanguage("de"), kResultOk);
    EXPECT_STREQ(locale.getLanguage(), "de");
    const TranslationVariable variables[] = {{"APPNAME", "Consolo"}};
    ITranslationTable* table = locale.loadStrings(nullptr, "app", variables, 1);
    ASSERT_TRUE(table);
    EXPECT_STREQ(table->getLanguage(), "de");
    EXPECT_STREQ(table->getTableId(), "app");

    struct Case
    {
        // Null asks for the entries whose scope field is empty, such as "Off" with "Aus".
        const char* scope;
        const char* key;
        tresult status;
        const char* text;
    };
    // The first case also shows that the "\r" before the line end is not part of the text and that
    // the first of two equal entries wins. "About $APPNAME" is looked up as written and expanded
    // afterwards, giving "Über Consolo". An empty translation counts as found, so it answers
    // kResultOk and not the key.
    const Case cases[] = {
        {"Application", "Scanning Plug-Ins...", kResultOk, "Plug-Ins werden gesucht..."},
        {"Application", "Plug-In folder not found at:\n", kResultOk, "Plug-In-Ordner nicht gefunden:\n"},
        {nullptr, "Off", kResultOk, "Aus"},
        {"Media", "Off", kResultOk, "Stumm"},
        {"QX", "About $APPNAME", kResultOk, "Über Consolo"},
        {"Empty", "Nothing", kResultOk, ""},
        // Scopes are kept apart, and a missing entry answers the key.
        {"Other", "Off", kResultFalse, "Off"},
        {"Application", "about $APPNAME", kResultFalse, "about Consolo"},
    };
    for (const Case& c : cases)
    {
        const Translation result = translate(table, c.scope, c.key);
        EXPECT_EQ(result.status, c.status) << c.key;
        EXPECT_EQ(result.text, c.text) << c.key;
    }
    EXPECT_EQ(locale.unloadStrings(table), kResultOk);
}

TEST_F(LocaleManagerTest, TablesAreCountedAndFoundById)
{
    ITranslationTable* first = locale.loadStrings(nullptr, "~main", nullptr, 0);
    ITranslationTable* second = locale.loadStrings(nullptr, "~main", nullptr, 0);
    ASSERT_TRUE(first);
    // The second load gives the same table and raises its count to 2, so it takes two unloads to
    // remove it.
    EXPECT_EQ(first, second);
    EXPECT_EQ(locale.getStrings("~main"), first);
    EXPECT_EQ(locale.getStrings("nothing"), nullptr);

    EXPECT_EQ(locale.unloadStrings(first), kResultOk);
    EXPECT_EQ(locale.getStrings("~main"), first);
    EXPECT_EQ(locale.unloadStrings(first), kResultOk);
    EXPECT_EQ(locale.getStrings("~main"), nullptr);
    // The table is already unloaded, so the manager has to recognise this by comparing the pointer
    // with the tables it holds, not by reading through it.
    EXPECT_EQ(locale.unloadStrings(first), kResultFalse);
    EXPECT_EQ(locale.unloadStrings(nullptr), kResultFalse);
}

TEST_F(LocaleManagerTest, NamesThatCouldLeaveTheFolderAreRefused)
{
    // The id becomes part of a file name. Separators, an empty id, a leading dot and a space are
    // refused with a null table, while "~main" in the test above is accepted.
    for (const char* tableId : {"../app", "a/b", "", ".hidden", "a\\b", "a b"})
        EXPECT_EQ(locale.loadStrings(nullptr, tableId, nullptr, 0), nullptr) << tableId;
    EXPECT_EQ(locale.loadStrings(nullptr, nullptr, nullptr, 0), nullptr);
    const std::string before = locale.getLanguage();
    for (const char* language : {"../de", "de/x", "", "de.x", "averyveryverylonglanguage"})
        EXPECT_EQ(locale.setLanguage(language), kResultFailed) << language;
    // A refused language leaves the current one in place.
    EXPECT_EQ(locale.getLanguage(), before);
}

TEST_F(LocaleManagerTest, MissingFileGivesTheEnglishTable)
{
    // The fixture makes no "fr" folder, yet the language is accepted; the missing file shows up at
    // the load, which falls back to a table that reports "en".
    ASSERT_EQ(locale.setLanguage("fr"), kResultOk);
    ITranslationTable* table = locale.loadStrings(nullptr, "absent", nullptr, 0);
    ASSERT_TRUE(table);
    EXPECT_STREQ(table->getLanguage(), "en");
    EXPECT_EQ(translate(table, "Media", "Mono").text, "Mono");
    locale.unloadStrings(table);
}

//------------------------------------------------------------------------------------------------
// Formatting service
//------------------------------------------------------------------------------------------------

std::string byteSize(double bytes)
{
    // Filled beforehand so that a call that reports success without writing is noticed.
    char buffer[64] = "untouched";
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(GetLocaleManager().printByteSize(buffer, sizeof(buffer), bytes), kResultOk) << bytes;
    return buffer;
}

TEST(LocaleTexts, ByteSizes)
{
    // Units step by 1024: bytes are rounded to whole numbers, KB and MB have one decimal and GB
    // has two. 1048575 is 1023.999 KB, which would round to "1024.0 KB", so it moves up to "1.0
    // MB". Above GB there is no larger unit: 5e12 / 1073741824 gives 4656.61.
    const std::pair<double, const char*> cases[] = {
        {0, "0 Bytes"},        {1, "1 Byte"},           {512, "512 Bytes"},      {1023.4, "1023 Bytes"},
        {1024, "1.0 KB"},      {1536, "1.5 KB"},        {1048576, "1.0 MB"},     {1048575, "1.0 MB"},
        {2411724.8, "2.3 MB"}, {1073741824, "1.00 GB"}, {1342177280, "1.25 GB"}, {-1536, "-1.5 KB"},
        {5e12, "4656.61 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(byteSize(bytes), text) << bytes;
}

TEST(LocaleTexts, BadValuesAndSmallBuffers)
{
    ILocaleManager& locale = GetLocaleManager();
    char buffer[8] = "x";
    EXPECT_EQ(locale.printByteSize(buffer, sizeof(buffer), NAN), kResultFailed);
    // The "x" is gone: a value that cannot be printed leaves an empty text, not the old one.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(locale.printDuration(buffer, sizeof(buffer), INFINITY, false), kResultFailed);
    EXPECT_EQ(locale.printByteSize(nullptr, 8, 1), kResultFailed);
    EXPECT_EQ(locale.printByteSize(buffer, 0, 1), kResultFailed);
    // Five bytes hold four characters and the terminator, so "1.5 KB" is cut to "1.5 " and
    // kResultFalse reports the cut.
    EXPECT_EQ(locale.printByteSize(buffer, 5, 1536), kResultFalse);
    EXPECT_STREQ(buffer, "1.5 ");
}

TEST(LocaleTexts, DurationsPrintAndReadBack)
{
    struct Case
    {
        double seconds;
        const char* clock;
        const char* longForm;
    };
    // Seconds are rounded before they are split, so 59.5 becomes 60 and prints "1:00", not "0:60".
    // 3723 is 1 * 3600 + 2 * 60 + 3. The sign stands once in front and covers the whole value: "-1
    // min 30 s" is -90, not -30.
    const Case cases[] = {
        {0, "0:00", "0 s"},
        {5.4, "0:05", "5 s"},
        {59.5, "1:00", "1 min 0 s"},
        {754, "12:34", "12 min 34 s"},
        {3723, "1:02:03", "1 h 2 min 3 s"},
        {360000, "100:00:00", "100 h 0 min 0 s"},
        {-90, "-1:30", "-1 min 30 s"},
    };
    ILocaleManager& locale = GetLocaleManager();
    for (const Case& c : cases)
    {
        char buffer[64];
        ASSERT_EQ(locale.printDuration(buffer, sizeof(buffer), c.seconds, false), kResultOk);
        EXPECT_STREQ(buffer, c.clock);
        // No case gives -1, so a scan that reports success without writing fails the comparison.
        double read = -1;
        EXPECT_EQ(locale.scanDuration(read, buffer, 3), kResultOk) << buffer;
        EXPECT_EQ(read, std::round(c.seconds)) << buffer;

        ASSERT_EQ(locale.printDuration(buffer, sizeof(buffer), c.seconds, true), kResultOk);
        EXPECT_STREQ(buffer, c.longForm);
        read = -1;
        EXPECT_EQ(locale.scanDuration(read, buffer, 3), kResultOk) << buffer;
        EXPECT_EQ(read, std::round(c.seconds)) << buffer;
    }
}

TEST(LocaleTexts, DurationReadingFollowsTheMode)
{
    ILocaleManager& locale = GetLocaleManager();
    struct Case
    {
        const char* text;
        // As the cases show, 1 takes the clock form, 2 takes numbers with units and 3 takes
        // either.
        int32 mode;
        bool ok;
        double seconds;
    };
    // Spaces around the text are ignored and fractions are taken, so "0.5 h" is 1800. Refused are
    // seconds above 59, a fourth clock field, a sign inside the clock form, an unknown unit and a
    // bare number after one with a unit.
    const Case cases[] = {
        {"90", 3, true, 90},      {"90 s", 2, true, 90},      {" 1:30 ", 1, true, 90},  {"1:30", 2, false, 0},
        {"90", 1, false, 0},      {"1:75", 3, false, 0},      {"1:2:3:4", 3, false, 0}, {"", 3, false, 0},
        {"abc", 3, false, 0},     {"5 parsecs", 3, false, 0}, {"1 h 30", 3, false, 0},  {"1:-3", 3, false, 0},
        {"0.5 h", 3, true, 1800},
    };
    for (const Case& c : cases)
    {
        // No accepted case gives -7, so finding it afterwards proves that a refused text leaves
        // the output untouched.
        double seconds = -7;
        EXPECT_EQ(locale.scanDuration(seconds, c.text, c.mode) == kResultOk, c.ok) << c.text;
        EXPECT_EQ(seconds, c.ok ? c.seconds : -7) << c.text;
    }
    double seconds = 0;
    EXPECT_EQ(locale.scanDuration(seconds, nullptr, 3), kResultFalse);
}

TEST(LocaleTexts, DatesAndTimes)
{
    ILocaleManager& locale = GetLocaleManager();
    DateTimeData date;
    date.year = 2024;
    date.month = 3;
    date.day = 5;
    date.hour = 14;
    date.minute = 5;
    date.second = 9;
    char buffer[64];
    locale.printDate(buffer, sizeof(buffer), date, false);
    EXPECT_STREQ(buffer, "2024-03-05");
    locale.printDate(buffer, sizeof(buffer), date, true);
    EXPECT_STREQ(buffer, "5 March 2024");
    locale.printTime(buffer, sizeof(buffer), date);
    EXPECT_STREQ(buffer, "14:05:09");
    // There is no name for month 13, so the long form falls back to the numeric one.
    date.month = 13;
    locale.printDate(buffer, sizeof(buffer), date, true);
    EXPECT_STREQ(buffer, "2024-13-05");
    locale.printDate(buffer, sizeof(buffer), DateTimeData(), false);
    EXPECT_STREQ(buffer, "1900-01-01");
}

} // namespace
