// The preset meta-information store beside bare SQLite: 10,000 preset records inserted and then
// a title search, once through DataStore (records written as key/value, batched transactions,
// checked identifiers, bound values, the store's own like function) and once as a plain loop of
// prepared sqlite3 inserts in one transaction and a LIKE query on the same rows. The goal is
// the ratio: what the store's layers cost over the bare library.
#include "framework/core/files/url.h"
#include "framework/module/presets/datarecord.h"
#include "framework/module/presets/datastore.h"
#include "framework/module/presets/presetstore.h"
#include "framework/module/presets/queryexpression.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

using namespace Zyk;

namespace
{

constexpr int kRecordCount = 10000;
const char* const kWords[] = {"Reverb", "Hall", "Plate", "Room", "Delay", "Chorus", "Vocal", "Drum"};

std::string benchFile(const char* name)
{
    const auto path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove(path);
    return path.string();
}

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
        SharedPtr<DataIterator> hits =
            store->query(PresetDescriptor::kClass,
                         QueryKey("title").like(PresetSearcher::makePattern(String("rev*hall"))).get());
        while (hits && !hits->done())
            found += hits->next() != nullptr;
    }
    state.counters["found"] = double(found);
}

void bareSqlite(benchmark::State& state)
{
    std::size_t found = 0;
    for (auto _ : state)
    {
        sqlite3* db = nullptr;
        sqlite3_open(benchFile("presetstore-bare.db").c_str(), &db);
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
            if (i % DataStore::kFlushBatch == 0)
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            const std::string url = "file:///presets/" + std::to_string(i) + ".preset";
            const std::string title = titleOf(i);
            sqlite3_bind_text(insert, 1, url.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            if (i % DataStore::kFlushBatch == DataStore::kFlushBatch - 1 || i == kRecordCount - 1)
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(insert);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM PresetDescriptor WHERE title LIKE ?", -1, &query, nullptr);
        sqlite3_bind_text(query, 1, "%rev%hall%", -1, SQLITE_STATIC);
        found = 0;
        while (sqlite3_step(query) == SQLITE_ROW)
            ++found;
        sqlite3_finalize(query);
        sqlite3_close(db);
    }
    state.counters["found"] = double(found);
}

} // namespace

BENCHMARK(storeRecords)->Name("PresetStoreInsertAndSearch10000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(bareSqlite)->Name("PresetStoreInsertAndSearch10000/peer")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
