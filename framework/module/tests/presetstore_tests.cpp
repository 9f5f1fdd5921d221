// The preset meta-information store on SQLite: records written and read back (and seen by
// SQLite itself), batched changes, query expressions with text from outside, folders that end
// where their names end, the text search, and old, damaged, newer or locked database files.
#include "framework/core/archives/attributes.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/objects/kernel.h"
#include "framework/module/presets/datarecord.h"
#include "framework/module/presets/datastore.h"
#include "framework/module/presets/packageinfo.h"
#include "framework/module/presets/presetfile.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presethandler.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "framework/module/presets/presetstore.h"
#include "framework/module/presets/queryexpression.h"
#include "framework/module/tests/presettestsupport.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

// Gives the UTF-8 bytes, so that results can be compared byte for byte with the string literals
// here and with what SQLite hands out.
std::string text(const String& value)
{
    return MutableCString(value, kEncodingUTF8).str();
}

// Builds the URL from a native path instead of from URL text, so "%" or a space in a file name
// needs no escaping here. Pass IUrl::kFolder where a folder is meant, as removeUnder gets it
// below.
Url fileUrl(const fs::path& path, int32 type = IUrl::kFile)
{
    Url url;
    url.setNativePath(String::fromUTF8(path.string().c_str()), type);
    return url;
}

// SQLite opened on the store's file, beside the store.
class Sqlite
{
public:
    // SQLite makes a missing database file but no missing folder, so tests that write a file
    // before the store does create the folder first.
    explicit Sqlite(const fs::path& file) { sqlite3_open(file.string().c_str(), &db); }
    // Closing rolls back an open transaction and frees its locks. A temporary Sqlite(file)
    // therefore holds nothing once its statement ends, and the store can write again on the next
    // line.
    ~Sqlite() { sqlite3_close(db); }

    // Returns the first column of each row as text, with "<null>" for NULL. SQL that can't be
    // prepared gives the error message in angle brackets as the one value, so the comparison fails
    // with the reason in its output. Just the first statement in the text is run.
    std::vector<std::string> column(const std::string& sql)
    {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return {"<" + std::string(sqlite3_errmsg(db)) + ">"};
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            // SQLite turns numbers into text here, which is why counts and versions are compared
            // as "4" or "1". The pointer holds only until the next step, so the bytes are copied
            // at once.
            const unsigned char* value = sqlite3_column_text(statement, 0);
            values.emplace_back(value ? reinterpret_cast<const char*>(value) : "<null>");
        }
        // Has to come before the connection closes: sqlite3_close refuses a connection that still
        // has unfinalized statements.
        sqlite3_finalize(statement);
        return values;
    }
    // Runs several statements separated by semicolons and stops at the first that fails, so true
    // means that the whole text went through.
    bool execute(const std::string& sql)
    {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* db = nullptr;
};

// The main loop's clock while it lives; the system's again after.
class FakeClock final : public Uncounted<ITickSource>
{
public:
    // Stands still unless a test adds to it, so a retry interval passes exactly when the test says
    // so and never because the machine is slow.
    uint64 now = 100000;
    FakeClock() { GetMainLoop().setTickSource(this); }
    ~FakeClock() { GetMainLoop().setTickSource(nullptr); }
    // A copy's destructor would give the main loop its system clock back while the original is
    // still in use.
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    uint64 getTicks() override { return now; }
};

// The messages logged while it lives.
class LoggedLines final : public ILogSink
{
public:
    std::vector<std::string> lines;
    // Lines logged before this point are lost, so a test creates it ahead of the store whose
    // messages it checks.
    LoggedLines() { GetLogger().addSink(this); }
    ~LoggedLines() { GetLogger().removeSink(this); }
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;
    // Copies the message text alone, since the record is just borrowed for the call.
    void logEvent(const LogRecord& record) override { lines.emplace_back(record.message); }
};

// Gives each test a folder of its own, named after the test. SetUp leaves opening to the test,
// because several first put an old, foreign or locked file in place. Resetting the store member
// closes the database, which writes the changes still waiting; opening again then shows what
// really reached the file.
class StoreTest : public ::testing::Test
{
protected:
    fs::path folder;
    fs::path file;
    SharedPtr<DataStore> store;

    void SetUp() override
    {
        // HOME has to be set: getenv answers null otherwise, and no path can be made from null.
        folder = fs::path(std::getenv("HOME")) / "datastore" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left, as old rows would shift the ids and counts. Nothing is
        // removed after a test, so its files can be looked at. The folder is not made again here.
        fs::remove_all(folder);
        file = folder / DataStore::kFileName;
    }

    // The new store is built before the assignment lets go of an old one. A test that reopens the
    // same file therefore resets the member first, so that two stores never work on it together.
    // The record classes are registered before the first insert or query uses them.
    DataStore& open()
    {
        store = makeShared<DataStore>(fileUrl(file));
        PresetStore::registerRecords(*store);
        return *store;
    }

    // Queues the record without writing it; the rows appear with a flush or when the store goes.
    // The queue holds the record itself, so fields set on the returned descriptor before the flush
    // are stored too, as with the subfolders below. No file is made at the path.
    SharedPtr<PresetDescriptor> add(const fs::path& path, const char* title, const char* category = "Effects",
                                    const char* vendor = "Vantorin")
    {
        auto descriptor = makeShared<PresetDescriptor>();
        descriptor->url.assign(fileUrl(path));
        descriptor->title = String::fromUTF8(title);
        descriptor->category = String::fromUTF8(category);
        descriptor->vendor = String::fromUTF8(vendor);
        store->queueInsert(*descriptor);
        return descriptor;
    }

    // Collects titles in a set, so order is lost and records with equal titles count once. A null
    // condition takes all records. A refused query, which answers null, looks the same as one
    // without hits; a test that needs the difference calls query itself.
    std::set<std::string> titles(IExpression* condition)
    {
        std::set<std::string> found;
        SharedPtr<DataIterator> records = store->query(PresetDescriptor::kClass, condition);
        while (records && !records->done())
            if (Object* record = records->next())
                found.insert(text(static_cast<PresetDescriptor*>(record)->title));
        return found;
    }
};

// The paths of the hits; with stopAfter set, its progress answers canceled once it has that many.
class UrlSink final : public RefCounted<ISearchResultSink, IProgressNotify>
{
public:
    std::set<std::string> paths;
    // Zero means that the search is never canceled.
    std::size_t stopAfter = 0;

    // Adopts the reference the searcher passes in, so it is released when the function ends.
    // Without that, each hit would leak its URL.
    void addResult(IUnknown* result) override
    {
        auto url = SharedPtr<IUnknown>::adopt(result);
        UnknownPtr<IUrl> found(url.get());
        String path;
        found->getNativePath(path);
        paths.insert(text(path));
    }
    void addResults(IUnknownList&) override {}
    void setPaginationNeeded(bool) override {}

    // The sink is its own progress, because the cancel answer depends on how many paths it has
    // taken in.
    IProgressNotify* progress() { return this; }
    void setTitle(const String&) override {}
    void setProgressText(const String&) override {}
    void updateProgress(double, int32) override {}
    // Counts distinct paths. With stopAfter at 1 it says no before the first hit and yes from then
    // on.
    bool isCanceled() override { return stopAfter > 0 && paths.size() >= stopAfter; }
    void beginProgress() override {}
    void endProgress() override {}
    IProgressNotify* createSubProgress() override { return nullptr; }
};

// What the browser's search hands a searcher: where and what.
class Description final : public RefCounted<ISearchDescription>
{
public:
    // Inside the parentheses the names mean the parameters, which hide the members of the same
    // name.
    Description(const char* location, const char* terms) : location(String(location)), terms(String(terms)) {}
    const IUrl* getLocation() const override { return &location; }
    const String& getTerms() const override { return terms; }
    // Says no to everything, yet the searches below find their records: the hits come from the
    // location and the terms, not from this answer.
    bool matches(const String&) const override { return false; }
    int32 getPageIndex() const override { return 0; }
    int32 getFlags() const override { return 0; }

private:
    Url location;
    String terms;
};

// Runs a searcher directly on the store, without a preset manager and with no progress, so nothing
// can cancel it.
tresult search(DataStore& store, const char* location, const char* terms, UrlSink& sink)
{
    auto description = makeShared<Description>(location, terms);
    return PresetSearcher(store, *description).find(sink, nullptr);
}

} // namespace

// Follows four records from the queue into the file, back into descriptors and through a search,
// so a failure shows at which stage the data went wrong.
TEST_F(StoreTest, PresetRecordsLandInSQLiteAndATitleSearchFindsThem)
{
    open();
    const fs::path presets = folder / "Presets";
    add(presets / "a.preset", "Reverb Hall", "Effects", "Vantorin");
    auto second = add(presets / "b.preset", "Small Rev Hall", "Effects", "Other");
    second->classID = String("{C1A55000-0000-0000-0000-000000000001}");
    second->subFolder = String("Rooms");
    add(presets / "c.preset", "Plate", "Effects", "Vantorin");
    add(presets / "d.preset", "Reverb Hall", "Dynamics", "Vantorin"); // another category
    // Four records are far from a full batch; without the force they would stay in memory and the
    // second connection would see no rows.
    store->flush(true);

    {
        // The block closes this connection before the store is used again.
        Sqlite sqlite(file);
        // Ids follow the order of the inserts, starting at 1, so "b.preset" is row 2 in the checks
        // below.
        EXPECT_EQ(sqlite.column("SELECT title FROM PresetDescriptor ORDER BY id"),
                  (std::vector<std::string>{"Reverb Hall", "Small Rev Hall", "Plate", "Reverb Hall"}));
        EXPECT_EQ(sqlite.column("SELECT url FROM PresetDescriptor WHERE id = 2"),
                  std::vector<std::string>{"file://" + (presets / "b.preset").string()});
        EXPECT_EQ(sqlite.column("SELECT subFolder || ' ' || classID FROM PresetDescriptor WHERE id = 2"),
                  std::vector<std::string>{"Rooms {C1A55000-0000-0000-0000-000000000001}"});
        EXPECT_EQ(sqlite.column("PRAGMA user_version"), std::vector<std::string>{"1"});
    }

    // Read back as records, every field.
    PresetStore presets1(*store);
    SharedPtr<PresetDescriptor> read = presets1.findByUrl(fileUrl(presets / "b.preset"));
    ASSERT_TRUE(read);
    EXPECT_EQ(text(read->title), "Small Rev Hall");
    EXPECT_EQ(text(read->vendor), "Other");
    EXPECT_EQ(text(read->subFolder), "Rooms");
    EXPECT_EQ(read->getId(), 2);
    // "b" counts by its class ID, "a" and "c" share Effects, and "d" adds Dynamics: 1 + 2 = 3.
    EXPECT_EQ(presets1.getKnownKeys().count(), 3) << "one class ID, then the categories of the others";

    // The searches use the path of the location as the category, so it must come out without a
    // leading slash.
    ASSERT_EQ(text(Url(String("preset:///Effects")).getPath()), "Effects");
    auto sink = makeShared<UrlSink>();
    // The terms become "%rev%hall%", which takes "Reverb Hall" and "Small Rev Hall". "Plate" lacks
    // the pieces, and "d.preset" has the right title in the wrong category.
    EXPECT_EQ(search(*store, "preset:///Effects", "rev*hall", *sink), kResultOk);
    EXPECT_EQ(sink->paths,
              (std::set<std::string>{(presets / "a.preset").string(), (presets / "b.preset").string()}));
    auto byVendor = makeShared<UrlSink>();
    // No title contains "other", so this hit can come only from the vendor, and in spite of the
    // different case.
    search(*store, "preset:///Effects", "OTHER", *byVendor);
    EXPECT_EQ(byVendor->paths, std::set<std::string>{(presets / "b.preset").string()});
}

TEST_F(StoreTest, TheManagersSearcherFindsTitlesAndVendorsInTheStartPointsCategoryOnly)
{
    open();
    const fs::path a = folder / "A";
    const fs::path b = folder / "B";
    // In A, the first record matches "rev*hall" by title, the second by vendor, the third has the
    // pieces in the wrong order and the fourth lacks them. B repeats the first two kinds, so a
    // search that ignored the category would bring in its files.
    add(a / "1.preset", "Reverb Hall", "A", "Vantorin");
    add(a / "2.preset", "Plate", "A", "Rev Hall Audio");
    add(a / "3.preset", "Hall Reverb", "A", "Vantorin"); // the pieces in the other order
    add(a / "4.preset", "Gate", "A", "Vantorin");
    add(b / "5.preset", "Reverb Hall", "B", "Vantorin");
    add(b / "6.preset", "Room", "B", "Rev Hall Audio");
    store->flush(true);
    // A registry and a manager of the test's own, so the searcher works on this test's store and
    // not on the one behind the module's manager.
    auto registry = makeShared<PresetFileRegistry>();
    auto manager = makeShared<PresetManager>(*store, *registry);
    manager->setStoreEnabled(false); // the searcher does not ask

    struct Case
    {
        const char* location;
        const char* terms;
        std::size_t stopAfter; // a progress that cancels once the sink has that many
        tresult result;
        std::set<std::string> found; // file names
    };
    // A category without records is a success with no hits. The last row cancels after the first
    // hit and expects a failure code; which file comes first is left open, so "<one>" is never
    // compared and just the number of hits counts.
    const Case cases[] = {
        {"preset:///A", "rev*hall", 0, kResultOk, {"1.preset", "2.preset"}},
        {"preset:///A", "*", 0, kResultOk, {"1.preset", "2.preset", "3.preset", "4.preset"}},
        {"preset:///B", "rev*hall", 0, kResultOk, {"5.preset", "6.preset"}},
        {"preset:///C", "*", 0, kResultOk, {}},
        {"preset:///A", "*", 1, tresult(0x80004004), {"<one>"}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(std::string(row.location) + " " + row.terms);
        auto description = makeShared<Description>(row.location, row.terms);
        // createSearcher hands its reference to the caller, so it is adopted and not counted once
        // more.
        auto searcher = SharedPtr<ISearcher>::adopt(manager->createSearcher(*description));
        ASSERT_TRUE(searcher);
        auto sink = makeShared<UrlSink>();
        sink->stopAfter = row.stopAfter;
        EXPECT_EQ(searcher->find(*sink, sink->progress()), row.result);
        // Reduces the hits to file names, so the table above need not know the test's folder.
        std::set<std::string> found;
        for (const std::string& path : sink->paths)
            found.insert(fs::path(path).filename().string());
        if (row.stopAfter)
            EXPECT_EQ(found.size(), row.stopAfter) << "no hit after the cancel";
        else
            EXPECT_EQ(found, row.found);
    }
}

// Removal works on the records' URLs alone; none of these files exists on disk.
TEST_F(StoreTest, AFolderEndsWhereItsNameEnds)
{
    open();
    const fs::path root = folder / "Presets";
    add(root / "Vocal" / "a.preset", "a");
    add(root / "Vocal" / "Warm" / "b.preset", "b");
    add(root / "Vocals" / "c.preset", "c");
    // Differs from "Vocal" only in case, which counts in a URL, so it must survive the removal.
    add(root / "vocal" / "d.preset", "d");
    add(root / "100%_Vocal" / "e.preset", "e");
    add(root / "100ab_Vocal" / "f.preset", "f"); // what "%" and "_" as wildcards would take
    // A file beside the folder whose name begins with the folder's name: a prefix compared without
    // the closing slash would take it.
    add(root / "Vocal.preset", "g");
    store->flush(true);

    PresetStore presets(*store);
    // Two go: "a" directly inside and "b" one level deeper. "Vocals" shares the first letters but
    // is another folder.
    EXPECT_EQ(presets.removeUnder(fileUrl(root / "Vocal", IUrl::kFolder)), 2);
    EXPECT_EQ(titles(nullptr), (std::set<std::string>{"c", "d", "e", "f", "g"}));
    // Read as wildcards, "%" could stand for "a" and "_" for "b", and "100ab_Vocal" would go as
    // well, making it 2.
    EXPECT_EQ(presets.removeUnder(fileUrl(root / "100%_Vocal", IUrl::kFolder)), 1);
    EXPECT_EQ(titles(nullptr), (std::set<std::string>{"c", "d", "f", "g"}));
}

TEST_F(StoreTest, TextFromOutsideIsStoredAndFoundLiterally)
{
    open();
    // Pasted into an INSERT, this would end the quoted text and run a DROP TABLE as a second
    // statement. It must be stored as an ordinary title.
    const char* injected = "x'); DROP TABLE PresetDescriptor; --";
    add(folder / "1.preset", injected);
    add(folder / "2.preset", "100% Wet");
    add(folder / "3.preset", "1000 Wet");
    add(folder / "4.preset", "Back\\slash");
    store->flush(true);

    PresetStore presets(*store);
    for (const char* title : {injected, "100% Wet", "Back\\slash"})
        EXPECT_TRUE(presets.presetExists(nullptr, String::fromUTF8(title))) << title;
    // The name is compared as a whole. With "%" as a wildcard, both "100% Wet" and "1000 Wet"
    // would answer to it.
    EXPECT_FALSE(presets.presetExists(nullptr, String("100%")));
    EXPECT_EQ(Sqlite(file).column("SELECT count(*) FROM PresetDescriptor"), std::vector<std::string>{"4"});

    struct Case
    {
        const char* terms;
        std::set<std::string> found;
    };
    // "100%" becomes "%100\%%", where the middle sign is literal, so "1000 Wet" stays out. "1*wet"
    // becomes "%1%wet%" and takes both.
    const Case cases[] = {
        {"100%", {"100% Wet"}},     // "%" typed by the user is a percent sign
        {"DROP TABLE", {injected}}, //
        {"k\\s", {"Back\\slash"}},  // so is a backslash
        {"*", {injected, "100% Wet", "1000 Wet", "Back\\slash"}},
        {"1*wet", {"100% Wet", "1000 Wet"}},
    };
    for (const Case& row : cases)
        EXPECT_EQ(
            titles(QueryKey("title").like(PresetSearcher::makePattern(String::fromUTF8(row.terms))).get()),
            row.found)
            << row.terms;

    // A key that is not a column never reaches SQL.
    EXPECT_EQ(store->query(PresetDescriptor::kClass,
                           QueryKey("title\" OR 1=1 --").equals(Variant::held(String("x"))).get()),
              nullptr);
    // The refused query has left the table and its four rows alone.
    EXPECT_EQ(Sqlite(file).column("SELECT count(*) FROM PresetDescriptor"), std::vector<std::string>{"4"});
}

// Titles in plain ASCII and with other letters go through the search alike: case is ignored for
// both, and for a URL it counts. Texts that repeat from row to row (a category, a vendor) and
// texts that change are each read back as stored.
TEST_F(StoreTest, SearchesIgnoreCaseInAnyScriptAndRowsReadBackTheirOwnTexts)
{
    open();
    add(folder / "1.preset", "Reverb HALL", "Effects", "Vantorin");
    add(folder / "2.preset", "Große Halle", "Effects", "Vantorin");
    add(folder / "3.preset", "ÉCHO Hall", "Dynamics", "Vantorin");
    add(folder / "4.preset", "Plate", "Effects", "Other");
    add(folder / "Upper.preset", "Upper", "Dynamics", "Other");
    // This title and the next are runs of one letter, to show whether two pieces of a pattern are
    // matched against the same letters.
    add(folder / "5.preset", "aaa", "Effects", "Other");
    add(folder / "6.preset", "aaaa", "Effects", "Other");
    store->flush(true);

    struct Case
    {
        const char* terms;
        std::set<std::string> found;
    };
    // "aa*aa" needs four letters, so "aaa" is out. "a*" becomes "%a%%" and takes any title with an
    // "a" in it; "Upper" is the one title without.
    const Case cases[] = {
        {"rev*hall", {"Reverb HALL"}},
        {"HALL", {"Reverb HALL", "Große Halle", "ÉCHO Hall"}},
        {"HALLE", {"Große Halle"}},
        {"große", {"Große Halle"}},
        {"GROSSE", {}}, // one letter for one letter, no folding of "ß"
        {"écho", {"ÉCHO Hall"}},
        {"echo", {}},
        {"é", {"ÉCHO Hall"}},
        {"aa*aa", {"aaaa"}}, // the two runs may not share a letter
        {"a*", {"Reverb HALL", "Große Halle", "ÉCHO Hall", "Plate", "aaa", "aaaa"}},
    };
    for (const Case& row : cases)
        EXPECT_EQ(
            titles(QueryKey("title").like(PresetSearcher::makePattern(String::fromUTF8(row.terms))).get()),
            row.found)
            << row.terms;

    // Patterns as the store's own callers build them: anchored at the start, at the end, or both.
    EXPECT_EQ(titles(QueryKey("title").like(String("REVERB%")).get()), std::set<std::string>{"Reverb HALL"});
    // "Große Halle" contains "hall" but ends in "halle", so a pattern anchored at the end leaves
    // it out.
    EXPECT_EQ(titles(QueryKey("title").like(String("%hall")).get()),
              (std::set<std::string>{"Reverb HALL", "ÉCHO Hall"}));
    EXPECT_EQ(titles(QueryKey("title").like(String("p%e")).get()), std::set<std::string>{"Plate"});
    // Without a wildcard the pattern must cover the whole title, so "aaaa" is no match.
    EXPECT_EQ(titles(QueryKey("title").like(String("aaa")).get()), std::set<std::string>{"aaa"});
    // The "a" at the start and the "aa" at the end need three letters between them, which "aaa"
    // just meets with nothing left for the "%".
    EXPECT_EQ(titles(QueryKey("title").like(String("a%aa")).get()), (std::set<std::string>{"aaa", "aaaa"}));

    // The same URL as stored and in lowercase; "Upper" in the file name makes sure that they
    // differ. escapeLike keeps any "%" or "_" in the path literal.
    String upper, lower;
    fileUrl(folder / "Upper.preset").getUrl(upper, false);
    lower = upper;
    lower.toLowercase();
    EXPECT_EQ(titles(QueryKey("url").like(Expression::escapeLike(upper)).get()),
              std::set<std::string>{"Upper"});
    EXPECT_EQ(titles(QueryKey("url").like(Expression::escapeLike(lower)).get()), std::set<std::string>{});

    // Whole rows in stored order. The category goes from Effects to Dynamics and back, so a text
    // carried over from the row before would show.
    std::vector<std::string> rows;
    SharedPtr<DataIterator> records = store->query(PresetDescriptor::kClass, nullptr);
    while (records && !records->done())
        if (auto* record = static_cast<PresetDescriptor*>(records->next()))
            rows.push_back(text(record->title) + "|" + text(record->category) + "|" + text(record->vendor));
    EXPECT_EQ(rows,
              (std::vector<std::string>{"Reverb HALL|Effects|Vantorin", "Große Halle|Effects|Vantorin",
                                        "ÉCHO Hall|Dynamics|Vantorin", "Plate|Effects|Other",
                                        "Upper|Dynamics|Other", "aaa|Effects|Other", "aaaa|Effects|Other"}));
}

TEST_F(StoreTest, AnOlderFileIsUpgradedAndADamagedOneIsMovedAsideLoggedAndStartedAgain)
{
    fs::create_directories(folder);
    {
        // A table with fewer columns than the records have, and no version set, which SQLite
        // reports as 0. The block closes the connection before the store opens the file.
        Sqlite old(file);
        ASSERT_TRUE(
            old.execute("CREATE TABLE PresetDescriptor (id INTEGER PRIMARY KEY, url, title, category);"
                        "INSERT INTO PresetDescriptor (url, title, category) "
                        "VALUES ('file:///p/Old.preset', 'Old', 'Effects');"));
    }
    open();
    EXPECT_EQ(titles(QueryKey("category").equals(Variant::held(String("Effects"))).get()),
              std::set<std::string>{"Old"});
    // An empty Variant asks for the rows with nothing in that column.
    EXPECT_EQ(titles(QueryKey("subFolder").equals(Variant()).get()), std::set<std::string>{"Old"})
        << "the new column is there, empty";
    // An upgrade happens in place; no copy is moved aside.
    EXPECT_TRUE(store->getKeptFileName().isEmpty());
    // Closes the store so that the second connection reads the finished file: the version has gone
    // from 0 to 1.
    store = {};
    EXPECT_EQ(Sqlite(file).column("PRAGMA user_version"), std::vector<std::string>{"1"});

    struct Case
    {
        const char* what;
        std::string content;
    };
    std::string halfDatabase;
    {
        std::ifstream in(file, std::ios::binary);
        // Keeps the first half of the real file and overwrites all after byte 100. SQLite's header
        // fills exactly those 100 bytes, so the file still passes for a database at first and
        // fails only when its pages are read.
        halfDatabase.assign(std::istreambuf_iterator<char>(in), {});
        halfDatabase.resize(halfDatabase.size() / 2);
        std::fill(halfDatabase.begin() + 100, halfDatabase.end(), '\x5a');
    }
    const Case cases[] = {{"not a database", std::string(8192, 'x')}, {"a damaged database", halfDatabase}};
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        // The temporary stream is closed at the end of the statement, so the whole content is on
        // disk before the store looks at it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << row.content;
        LoggedLines log;
        open();
        const std::string kept = text(store->getKeptFileName());
        ASSERT_FALSE(kept.empty());
        // rfind from position 0 tests for a prefix. The rest of the name is left open here and
        // taken from the store for the checks that follow.
        EXPECT_EQ(kept.rfind("DataStore (unreadable ", 0), 0u) << kept;
        ASSERT_TRUE(fs::exists(folder / kept));
        std::ifstream in(folder / kept, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), row.content) << "kept as it was";
        // Comparing the whole list also shows that the message comes once and that nothing else is
        // logged.
        EXPECT_EQ(log.lines, std::vector<std::string>{"Preset database \"" + file.string() +
                                                      "\" could not be read; kept as \"" + kept +
                                                      "\", a new one is started."});
        // The new database takes records at once and holds nothing from the damaged one.
        add(folder / "New.preset", "New");
        store->flush(true);
        EXPECT_EQ(titles(nullptr), std::set<std::string>{"New"});
        // Closed before the next round overwrites the file. The kept file is removed too, so that
        // round meets only its own.
        store = {};
        fs::remove(folder / kept);
    }
}

// A file a newer program wrote is refused and left alone: nothing is moved, the store holds its
// changes, and the log names the file and its version once.
TEST_F(StoreTest, ANewerFileIsRefusedWithItsVersionAndLeftAlone)
{
    fs::create_directories(folder);
    ASSERT_TRUE(Sqlite(file).execute("CREATE TABLE Future (id INTEGER PRIMARY KEY, what);"
                                     "INSERT INTO Future (what) VALUES ('kept');"
                                     "PRAGMA user_version = 7"));
    // Both the clock and the log stand before the store, so its first look at the file already
    // runs on the fake time and is heard.
    FakeClock clock;
    LoggedLines log;
    open();
    add(folder / "New.preset", "New");
    store->flush(true);
    // Lets a whole retry interval pass, so the second flush may try again. The log must still hold
    // a single line afterwards.
    clock.now += DataStore::kRetryIntervalMs;
    store->flush(true);
    EXPECT_EQ(store->countPending(), 1);
    // Reading from a refused file gives no records, not even the one waiting in memory.
    EXPECT_TRUE(titles(nullptr).empty());
    EXPECT_EQ(log.lines, std::vector<std::string>{"Preset database \"" + file.string() +
                                                  "\" was written by a newer program (version 7, this one "
                                                  "reads up to 1); it is left as it is and not used."});
    // The store goes with a change still waiting. Its last write must not touch the file either,
    // as the next checks show: no second file in the folder, the old row in place and the version
    // still 7.
    store = {};
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder), {}), std::vector<fs::path>{file});
    EXPECT_EQ(Sqlite(file).column("SELECT what FROM Future"), std::vector<std::string>{"kept"});
    EXPECT_EQ(Sqlite(file).column("PRAGMA user_version"), std::vector<std::string>{"7"});
}

// Another process (a backup tool, sqlite3 in a shell) holds the file locked while the program
// starts: the file stays where it is, the log names the lock once, the changes wait in memory,
// and once the lock is gone the store opens and writes them.
TEST_F(StoreTest, ALockedFileIsKeptAndTakesTheWaitingChangesOnceItIsFree)
{
    open();
    add(folder / "Before.preset", "Before");
    // Closing writes "Before", so a valid database is there to be locked.
    store = {};
    Sqlite other(file);
    // EXCLUSIVE takes the lock at once; a plain BEGIN would wait for the first access to the data.
    ASSERT_TRUE(other.execute("BEGIN EXCLUSIVE"));

    FakeClock clock;
    LoggedLines log;
    open();
    add(folder / "First.preset", "First");
    add(folder / "Second.preset", "Second");
    // Even a forced flush leaves the changes in memory while the file can't be had; nothing is
    // dropped.
    store->flush(true);
    EXPECT_EQ(store->countPending(), 2) << "not tried again within the retry interval";
    // The interval is over but the lock is not, so this try fails as well. It must not log the
    // lock a second time or move the file aside.
    clock.now += DataStore::kRetryIntervalMs;
    store->flush(true);
    EXPECT_EQ(store->countPending(), 2);
    EXPECT_TRUE(store->getKeptFileName().isEmpty());
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder), {}), std::vector<fs::path>{file});
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"preset database busy (locked by another process): " + file.string()});

    ASSERT_TRUE(other.execute("ROLLBACK"));
    // The lock is gone, but the clock has not moved since the last try, so the changes still wait.
    store->flush(true);
    EXPECT_EQ(store->countPending(), 2) << "the next try waits for its time";
    clock.now += DataStore::kRetryIntervalMs;
    store->flush(true);
    EXPECT_EQ(store->countPending(), 0);
    // The old record has survived, and the two that waited have joined it.
    EXPECT_EQ(titles(nullptr), (std::set<std::string>{"Before", "First", "Second"}));
    // Success adds no line to the log.
    EXPECT_EQ(log.lines.size(), 1u);

    // A lock taken while the store is open holds the next batch back the same way.
    ASSERT_TRUE(other.execute("BEGIN EXCLUSIVE"));
    add(folder / "Third.preset", "Third");
    // Two flushes at the same clock time: the new lock is logged once more, not twice, which makes
    // 1 + 1 = 2 lines in all.
    store->flush(true);
    store->flush(true);
    EXPECT_EQ(store->countPending(), 1);
    EXPECT_EQ(log.lines.size(), 2u);
    ASSERT_TRUE(other.execute("ROLLBACK"));
    clock.now += DataStore::kRetryIntervalMs;
    store->flush(true);
    EXPECT_EQ(store->countPending(), 0);
    EXPECT_EQ(titles(QueryKey("title").equals(Variant::held(String("Third"))).get()),
              std::set<std::string>{"Third"});
}

// Checks the three ways in which changes reach the file: a full batch, a force and the store's own
// end.
TEST_F(StoreTest, ChangesWaitForABatchOrAForceAndAreWrittenWhenTheStoreGoes)
{
    open();
    EXPECT_EQ(store->countPending(), 0);
    store->flush(true); // nothing to write: no transaction, nothing made
    // Keeps the records at hand, since the first is changed and removed after it has been queued.
    std::vector<SharedPtr<PresetDescriptor>> records;
    for (int i = 0; i < DataStore::kFlushBatch - 1; ++i)
        records.push_back(add(folder / (std::to_string(i) + ".preset"), std::to_string(i).c_str()));
    // One short of a batch, so an unforced flush writes nothing.
    store->flush(false);
    EXPECT_EQ(store->countPending(), DataStore::kFlushBatch - 1);
    // Registering the records' classes does not make the database either: a module that never
    // stores a record leaves no file behind.
    EXPECT_FALSE(fs::exists(file)) << "nothing written before the batch is full";

    // The 200th: inserts first, then the update, then the removal of the same record.
    records[0]->title = String("changed");
    // Queued while the insert of the same record still waits. The order matters: an update or a
    // removal written first would find no row, and the insert would then leave the record in the
    // table.
    store->queueUpdate(*records[0]);
    store->queueRemove(*records[0]);
    store->flush(false);
    EXPECT_EQ(store->countPending(), 0);
    // 199 records inserted and one of them removed leaves 198.
    EXPECT_EQ(Sqlite(file).column("SELECT count(*) FROM PresetDescriptor"), std::vector<std::string>{"198"});
    // After its removal the record carries the mark of one that was never stored, not the id of a
    // row that is gone.
    EXPECT_EQ(records[0]->getId(), IDataRecord::kNotStored);

    // The returned record is dropped at once, so the queue alone keeps it alive until it is
    // written.
    add(folder / "last.preset", "last");
    store = {}; // not flushed by anyone
    EXPECT_EQ(Sqlite(file).column("SELECT count(*) FROM PresetDescriptor WHERE title = 'last'"),
              std::vector<std::string>{"1"});

    // A use count stored as a float reads as its integer part.
    Sqlite(file).execute("UPDATE PresetDescriptor SET useCount = 7.9 WHERE title = 'last'");
    // The store was closed before the value was changed, so this reads the file and not a record
    // still in memory.
    open();
    SharedPtr<PresetDescriptor> last = PresetStore(*store).findByUrl(fileUrl(folder / "last.preset"));
    ASSERT_TRUE(last);
    // Cut off, not rounded: 7.9 gives 7 and not 8.
    EXPECT_EQ(last->useCount, 7);
}

TEST_F(StoreTest, ARowWhoseIdIsTheNotStoredMarkIsLeftOut)
{
    // Another program's row with id -1 would come back looking never stored: the store could
    // neither update nor remove it through its record, and would add it again.
    open();
    add(folder / "kept.preset", "kept");
    // Writes the good record and frees the file, so the foreign row goes in beside it.
    store = {};
    ASSERT_TRUE(Sqlite(file).execute("INSERT INTO PresetDescriptor (id, title) VALUES (-1, 'foreign')"));
    open();
    EXPECT_EQ(titles(nullptr), std::set<std::string>{"kept"});
}

TEST_F(StoreTest, ARowWithANumberOrNothingWhereATextBelongsReadsAsAnEmptyText)
{
    // Another program's row: a record's texts are texts only where the column holds one, and
    // the texts beside them are read as they stand. (The store makes its file at its first
    // query.)
    open();
    // This query is what makes the file and the table that the INSERT below needs.
    EXPECT_TRUE(titles(nullptr).empty());
    store = {};
    // The 42 is stored as a number. SQLite would turn it into "42" if asked for text, so a reader
    // has to look at the value's type first to arrive at an empty title.
    ASSERT_TRUE(Sqlite(file).execute(
        "INSERT INTO PresetDescriptor (title, category, vendor) VALUES (42, 'Effects', NULL)"));
    open();
    std::vector<std::string> rows;
    SharedPtr<DataIterator> records = store->query(PresetDescriptor::kClass, nullptr);
    while (records && !records->done())
        if (auto* record = static_cast<PresetDescriptor*>(records->next()))
            rows.push_back(text(record->title) + "|" + text(record->category) + "|" + text(record->vendor));
    EXPECT_EQ(rows, std::vector<std::string>{"|Effects|"});
}

TEST(PresetStoreParts, StampsPatternsAndExpressions)
{
    DateTime date;
    date.year = 2012;
    date.month = 3;
    date.day = 4;
    date.hour = 5;
    date.minute = 6;
    date.second = 7;
    // Equal to ((2011 * 12 + 2) * 31 + 4) * 86400 + 18367, where 18367 is 5:06:07 in seconds. That
    // gives every month 31 days, so such stamps tell earlier from later but not the true time
    // between two dates.
    EXPECT_EQ(makeModificationStamp(date), 64640869567);

    struct Case
    {
        const char* terms;
        const char* pattern;
    };
    // "*" turns into "%" and the whole is put between two more, with a typed "%" escaped. "*"
    // would give three signs, but the pattern has two, the same as for empty terms; both take any
    // text.
    const Case cases[] = {{"rev*hall", "%rev%hall%"}, {"*", "%%"}, {"100%", "%100\\%%"}, {"", "%%"}};
    for (const Case& row : cases)
        EXPECT_EQ(text(PresetSearcher::makePattern(String::fromUTF8(row.terms))), row.pattern) << row.terms;

    // The right-hand condition is a temporary that goes at the end of this statement, so the
    // combined expression must hold its own reference for the checks below.
    SharedPtr<IExpression> both = QueryKey("title")
                                      .equals(Variant::held(String("a")))
                                      ->andWith(QueryKey("vendor").equals(Variant(int64(1))).get());
    EXPECT_EQ(both->getKind(), IExpression::kAnd);
    // A combined expression has no key of its own and answers an empty string, not null.
    EXPECT_STREQ(both->getKey().str(), "");
    // The left side is the condition andWith was called on, the right side the one passed to it.
    EXPECT_EQ(both->getLeft()->getKind(), IExpression::kEqual);
    EXPECT_STREQ(both->getRight()->getKey().str(), "vendor");
}

TEST_F(StoreTest, PresetsOfATargetPreferTheWriteLocationAndKeepTheKnownKeysCurrent)
{
    // The default handler is asked for through the module's registry, so the kernel must run.
    // Another test in this program may have started it already, hence the question first.
    ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());
    open();
    Attributes query;
    // Writes through to the attributes it is given, so the texts set here are the query itself.
    PresetMetaAttributes meta(query);
    meta.setText(PresetMetaAttributes::kClassCategoryKey, String("Effects"));
    meta.setText(PresetMetaAttributes::kClassVendorKey, String("Vantorin"));
    meta.setText(PresetMetaAttributes::kClassNameKey, String("Verb"));
    Url location;
    ASSERT_TRUE(getPresetFileRegistry().getDefaultHandler()->getWriteLocation(location, &query));
    String locationPath;
    location.getNativePath(locationPath);
    const fs::path own = text(locationPath);

    // Same name as the next record but for case, and no subfolder either: of the two, only the one
    // in the write location may be listed, although this one was added first.
    add(folder / "elsewhere" / "Hall.preset", "hall");
    add(own / "Hall.preset", "Hall");
    add(folder / "elsewhere" / "Room.preset", "Room");
    // The subfolder sets this "Hall" apart from the one in the write location, so both are listed.
    add(folder / "old" / "Hall.preset", "Hall")->subFolder = String("Old");
    add(folder / "Other.preset", "Other", "Dynamics");
    store->flush(true);

    PresetStore presets(*store);
    EXPECT_TRUE(PresetStore::isInsideFolder(fileUrl(own / "Hall.preset"), location));
    EXPECT_FALSE(PresetStore::isInsideFolder(fileUrl(folder / "elsewhere" / "Hall.preset"), location));
    SharedPtr<IUnknownList> list = presets.getPresets(&query);
    ASSERT_TRUE(list);
    std::vector<std::string> found;
    auto iterator = SharedPtr<IUnknownIterator>::adopt(list->createIterator());
    while (!iterator->done())
    {
        UnknownPtr<IPreset> preset(iterator->nextUnknown());
        Url presetUrl;
        String url, subFolder;
        preset->getUrl(presetUrl);
        presetUrl.getNativePath(url);
        if (IAttributes* info = preset->getMetaInfo())
            subFolder = PresetMetaAttributes(*info).getSubFolder();
        // The path, a space and the subfolder; a preset without a subfolder ends in the space, as
        // the expected texts do.
        found.push_back(text(url) + " " + text(subFolder));
    }
    // A vector, so the order is checked along with the choice. "Other.preset" is missing because
    // its category is Dynamics.
    EXPECT_EQ(found, (std::vector<std::string>{(own / "Hall.preset").string() + " ",
                                               (folder / "elsewhere" / "Room.preset").string() + " ",
                                               (folder / "old" / "Hall.preset").string() + " Old"}));
    EXPECT_TRUE(presets.hasPresets(query));

    Attributes empty;
    // In spite of its name this query holds a category; it is "empty" only after the one Dynamics
    // record is removed below.
    PresetMetaAttributes(empty).setText(PresetMetaAttributes::kClassCategoryKey, String("Dynamics"));
    EXPECT_TRUE(presets.hasPresets(empty));
    presets.presetRemoved(fileUrl(folder / "Other.preset"));
    EXPECT_TRUE(presets.getPresets(&empty)->isEmpty());
    EXPECT_FALSE(presets.hasPresets(empty)) << "until a later listing or scan finds some again";
}

TEST_F(StoreTest, AStoredPresetIsDescribedOnceAndAgainOnlyWhenItsFileChanged)
{
    open();
    auto info = makeShared<PackageInfo>();
    // A view of the same info that the preset file is given, so a title set later changes what the
    // preset says of itself.
    PresetMetaAttributes meta(*info);
    meta.setTitle(String("Lead"));
    meta.setText(PresetMetaAttributes::kClassCategoryKey, String("Instrument"));
    meta.setText(PresetMetaAttributes::kClassIDKey, String("{C1A55000-0000-0000-0000-000000000002}"));
    meta.setSubFolder(String("Mono"));
    const Url url = fileUrl(folder / "Lead.preset");
    auto preset = makeShared<PresetFile>(url, info.get());
    DateTime monday;
    monday.year = 2024;
    monday.month = 3;
    monday.day = 4;

    PresetStore presets(*store);
    presets.presetCreated(url, *preset, monday);
    // The title changes while the modification date stays. The row must keep "Lead", which proves
    // that the second call wrote nothing.
    meta.setTitle(String("Lead 2"));
    presets.presetCreated(url, *preset, monday); // the same file: nothing to write
    // No flush comes before this, so presetCreated has to get the record into the file by itself.
    // A second row would show as a second value.
    EXPECT_EQ(
        Sqlite(file).column("SELECT title || ' ' || category || ' ' || subFolder || ' ' || modified "
                            "FROM PresetDescriptor"),
        std::vector<std::string>{"Lead Instrument Mono " + std::to_string(makeModificationStamp(monday))});
    DateTime tuesday = monday;
    tuesday.day = 5;
    // One day later means another stamp, so the description is taken again. The single title in
    // the next check shows that the row was updated and not doubled.
    presets.presetCreated(url, *preset, tuesday);
    EXPECT_EQ(Sqlite(file).column("SELECT title FROM PresetDescriptor"), std::vector<std::string>{"Lead 2"});

    // From a fresh store, the record's data stream gives the opened preset its description.
    store = {};
    open();
    // The store is new, so this record was built from the file and owes nothing to the objects
    // above.
    SharedPtr<PresetDescriptor> record = PresetStore(*store).findByUrl(url);
    ASSERT_TRUE(record);
    // The test never puts "Lead.preset" on disk, so the description can come only from the record
    // passed along. The cast picks the interface under which the handler takes it.
    auto opened = SharedPtr<IPreset>::adopt(
        PresetPackageHandler::instance().openPreset(url, static_cast<IPresetDataItem*>(record.get())));
    ASSERT_TRUE(opened && opened->getMetaInfo());
    EXPECT_EQ(text(PresetMetaAttributes(*opened->getMetaInfo()).getTitle()), "Lead 2");
}
