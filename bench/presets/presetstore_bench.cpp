// The preset meta-information store beside bare SQLite: 10,000 preset records inserted and then
// a title search, once through DataStore (records written as key/value, batched transactions,
// checked identifiers, bound values, the store's own like function) and once as a plain loop of
// prepared sqlite3 inserts in one transaction and a LIKE query on the same rows. The goal is
// the ratio: what the store's layers cost over the bare library. Two queries over 10,000 stored
// records (a title search and one category's 5,000 records) run through the store beside the
// same SELECT prepared and stepped with sqlite3, each row read into a plain record.
#include "framework/core/files/url.h"
#include "framework/module/presets/datarecord.h"
#include "framework/module/presets/datastore.h"
#include "framework/module/presets/presetstore.h"
#include "framework/module/presets/queryexpression.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// Each comparison runs as two registered benchmarks that publish a found counter, so a difference
// in results shows up beside the timings. The insert pair builds its database inside the timed
// loop, so file creation, table setup, inserts, search and teardown are all measured. The query
// pair shares one database, built on the first call of queryFile and reused for the rest of the
// process; opening it stays outside the timing. titleOf supplies the same titles to both sides,
// which is what makes the match counts comparable.
constexpr int kRecordCount = 10000;
// titleOf indexes this array modulo a literal 8, so the number of words and that literal have to
// change together.
const char* const kWords[] = {"Reverb", "Hall", "Plate", "Room", "Delay", "Chorus", "Vocal", "Drum"};

// Removes any file left from an earlier call, so each caller starts with an empty database.
// Calling it again for a name still in use deletes that data. A missing file is no error to
// remove, but other filesystem failures throw.
std::string benchFile(const char* name)
{
    const auto path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove(path);
    return path.string();
}

// The first word changes with every index and the second with every eighth, so the word pairs
// repeat after 64 records while the number keeps titles unique. Index 8 gives "Reverb Hall 8", and
// so does every index with remainder 8 modulo 64, with its own number: 157 of the 10,000 titles.
std::string titleOf(int index)
{
    return std::string(kWords[index % 8]) + " " + kWords[(index / 8) % 8] + " " + std::to_string(index);
}

void storeRecords(benchmark::State& state)
{
    std::size_t found = 0;
    for (auto _ : state)
    {
        Url file;
        file.setNativePath(String::fromUTF8(benchFile("presetstore-bench.db").c_str()), IUrl::kFile);
        auto store = makeShared<DataStore>(file);
        PresetStore::registerRecords(*store);
        for (int i = 0; i < kRecordCount; ++i)
        {
            auto descriptor = makeShared<PresetDescriptor>();
            descriptor->url.setUrl(
                String::fromUTF8(("file:///presets/" + std::to_string(i) + ".preset").c_str()), IUrl::kFile);
            descriptor->title = String::fromUTF8(titleOf(i).c_str());
            descriptor->category = String("Effects");
            descriptor->vendor = String("Vantorin");
            store->queueInsert(*descriptor);
            store->flush(false);
        }
        store->flush(true);
        found = 0;
        // A null iterator skips the loop below and leaves the count at 0.
        SharedPtr<DataIterator> hits =
            store->query(PresetDescriptor::kClass,
                         QueryKey("title").like(PresetSearcher::makePattern(String("rev*hall"))).get());
        while (hits && !hits->done())
            found += hits->next() != nullptr;
    }
    state.counters["found"] = double(found);
}

// Counts the rows of the search without reading their columns.
void bareSqlite(benchmark::State& state)
{
    std::size_t found = 0;
    for (auto _ : state)
    {
        sqlite3* db = nullptr;
        sqlite3_open(benchFile("presetstore-bare.db").c_str(), &db);
        // Relies on benchFile having deleted the previous iteration's file; with the table already
        // there, CREATE TABLE would fail and rows would pile up across iterations.
        sqlite3_exec(db,
                     "CREATE TABLE PresetDescriptor (id INTEGER PRIMARY KEY, url, title, useCount, lastUsed, "
                     "modified, "
                     "category, classID, vendor, creator, generator, subFolder, data);"
                     "CREATE INDEX PresetDescriptor_url ON PresetDescriptor (url);"
                     "CREATE INDEX PresetDescriptor_category ON PresetDescriptor (category);"
                     "CREATE INDEX PresetDescriptor_classID ON PresetDescriptor (classID);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(
            db,
            "INSERT INTO PresetDescriptor (url, title, useCount, lastUsed, modified, category, classID, "
            "vendor, creator, generator, subFolder, data) VALUES (?, ?, 0, 0, 0, 'Effects', '', "
            "'Vantorin', '', '', '', NULL)",
            -1, &insert, nullptr);
        // Batches of 200 in a transaction each, as the store writes them.
        for (int i = 0; i < kRecordCount; ++i)
        {
            // Opens a transaction at the first record of a batch; the matching COMMIT runs at the
            // batch's last record. With batches of 200, records 0 to 199 form the first one. The
            // extra test for the final record closes a last batch that is not full.
            if (i % DataStore::kFlushBatch == 0)
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            const std::string url = "file:///presets/" + std::to_string(i) + ".preset";
            const std::string title = titleOf(i);
            // SQLITE_TRANSIENT makes SQLite copy the text, because the binding outlives this pass
            // of the loop while the strings do not.
            sqlite3_bind_text(insert, 1, url.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(insert);
            if (i % DataStore::kFlushBatch == DataStore::kFlushBatch - 1 || i == kRecordCount - 1)
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        // Statements are finalized before sqlite3_close, which refuses to close a connection that
        // still has some.
        sqlite3_finalize(insert);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM PresetDescriptor WHERE title LIKE ?", -1, &query, nullptr);
        // LIKE ignores case for ASCII letters, so this finds "Reverb Hall" titles but not "Hall
        // Reverb" ones, where the words come in the other order.
        sqlite3_bind_text(query, 1, "%rev%hall%", -1, SQLITE_STATIC);
        found = 0;
        while (sqlite3_step(query) == SQLITE_ROW)
            ++found;
        sqlite3_finalize(query);
        sqlite3_close(db);
    }
    state.counters["found"] = double(found);
}

// One record as a program reading the table itself would hold it.
struct BareRecord
{
    int64_t id = 0;
    std::string url, title;
    int64_t useCount = 0, lastUsed = 0, modified = 0;
    std::string category, classID, vendor, creator, generator, subFolder, data;
};

// A NULL column becomes an empty string. The text is fetched before its byte count, so that the
// count refers to the UTF-8 form, and the explicit length keeps embedded zero bytes.
std::string columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(statement, column))) : std::string();
}

// The 10,000 records, half of them in each of two categories, written once through the store
// into a file both sides of the query rows then read.
const std::string& queryFile()
{
    // The static initializer runs once, on the first call. Later calls must not reach benchFile
    // again, since that would delete the file the queries read.
    static const std::string path = []
    {
        const std::string file = benchFile("presetstore-query.db");
        Url url;
        url.setNativePath(String::fromUTF8(file.c_str()), IUrl::kFile);
        auto store = makeShared<DataStore>(url);
        PresetStore::registerRecords(*store);
        for (int i = 0; i < kRecordCount; ++i)
        {
            auto descriptor = makeShared<PresetDescriptor>();
            descriptor->url.setUrl(
                String::fromUTF8(("file:///presets/" + std::to_string(i) + ".preset").c_str()), IUrl::kFile);
            descriptor->title = String::fromUTF8(titleOf(i).c_str());
            // Even indices go to "Effects", which gives exactly 5,000 of the 10,000 records for
            // the category query.
            descriptor->category = String(i % 2 == 0 ? "Effects" : "Dynamics");
            descriptor->vendor = String("Vantorin");
            descriptor->classID = String("{5A17E000-0000-4000-8000-000000010000}");
            store->queueInsert(*descriptor);
            store->flush(false);
        }
        store->flush(true);
        return file;
    }();
    return path;
}

// Ours: the store's query for a condition, every record taken from the iterator.
void storeQuery(benchmark::State& state, SharedPtr<Expression> (*condition)())
{
    Url url;
    url.setNativePath(String::fromUTF8(queryFile().c_str()), IUrl::kFile);
    auto store = makeShared<DataStore>(url);
    PresetStore::registerRecords(*store);
    std::size_t found = 0;
    for (auto _ : state)
    {
        found = 0;
        // The condition is built anew in each iteration, so its cost is part of the measurement.
        // The temporary that owns it lasts only until the end of this statement.
        SharedPtr<DataIterator> hits = store->query(PresetDescriptor::kClass, condition().get());
        while (hits && !hits->done())
            found += hits->next() != nullptr;
    }
    state.counters["found"] = double(found);
}

// The peer: the same statement prepared and run with sqlite3, every row read into a record.
void bareQuery(benchmark::State& state, const char* where, const char* value)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database.
    sqlite3_open_v2(queryFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string sql =
        std::string("SELECT id, url, title, useCount, lastUsed, modified, category, classID, "
                    "vendor, creator, generator, subFolder, data FROM PresetDescriptor "
                    "WHERE ") +
        where + " ORDER BY id";
    std::size_t found = 0;
    for (auto _ : state)
    {
        sqlite3_stmt* query = nullptr;
        // Preparing inside the loop puts the parsing and planning of the SQL into each measured
        // query.
        sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &query, nullptr);
        sqlite3_bind_text(query, 1, value, -1, SQLITE_STATIC);
        std::vector<BareRecord> records;
        while (sqlite3_step(query) == SQLITE_ROW)
        {
            // The reference holds only until the next emplace_back, which may move the vector's
            // storage.
            BareRecord& record = records.emplace_back();
            record.id = sqlite3_column_int64(query, 0);
            record.url = columnText(query, 1);
            record.title = columnText(query, 2);
            record.useCount = sqlite3_column_int64(query, 3);
            record.lastUsed = sqlite3_column_int64(query, 4);
            record.modified = sqlite3_column_int64(query, 5);
            record.category = columnText(query, 6);
            record.classID = columnText(query, 7);
            record.vendor = columnText(query, 8);
            record.creator = columnText(query, 9);
            record.generator = columnText(query, 10);
            record.subFolder = columnText(query, 11);
            // SQLite returns a null pointer for a NULL or zero-length blob, and data then stays
            // empty.
            if (const void* blob = sqlite3_column_blob(query, 12))
                record.data.assign(static_cast<const char*>(blob),
                                   std::size_t(sqlite3_column_bytes(query, 12)));
        }
        sqlite3_finalize(query);
        found = records.size();
        // Keeps the compiler from discarding the records, which nothing else reads.
        benchmark::DoNotOptimize(records.data());
    }
    sqlite3_close(db);
    state.counters["found"] = double(found);
}

SharedPtr<Expression> titleLike()
{
    return QueryKey("title").like(PresetSearcher::makePattern(String("rev*hall")));
}

SharedPtr<Expression> oneCategory()
{
    return QueryKey("category").equals(Variant::held(String("Effects")));
}

} // namespace

BENCHMARK(storeRecords)->Name("PresetStoreInsertAndSearch10000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(bareSqlite)->Name("PresetStoreInsertAndSearch10000/peer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(storeQuery, titleLike, titleLike)
    ->Name("PresetStoreTitleLike10000/ours")
    ->Unit(benchmark::kMicrosecond);
// The condition text is pasted into the SELECT, while the last argument is bound to its single
// placeholder.
BENCHMARK_CAPTURE(bareQuery, titleLike, "title LIKE ?", "%rev%hall%")
    ->Name("PresetStoreTitleLike10000/peer")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(storeQuery, category, oneCategory)
    ->Name("PresetStoreCategory5000/ours")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bareQuery, category, "category IS ?", "Effects")
    ->Name("PresetStoreCategory5000/peer")
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
