// Indexing a folder of 10,000 small preset packages beside a plain loop of the same inserts.
// Ours: the preset scanner over a fresh store: it lists the folder, opens every package for its
// meta information and writes a descriptor each, in batches. The peer: the same rows (url,
// title, category, class, vendor) inserted into the same table by prepared sqlite3 statements,
// in batches of the same size. The goal is the ratio: what finding and reading the presets
// costs over writing what they say.
#include "framework/components/component.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/files/filetype.h"
#include "framework/core/files/url.h"
#include "framework/module/presets/datastore.h"
#include "framework/module/presets/packageinfo.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presethandler.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "framework/module/presets/presetscanner.h"
#include "framework/module/presets/presetstore.h"
#include "platform/base/istream.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

constexpr int kPresetCount = 10000;
constexpr int kPresetsPerFolder = 500;

// A small target: its state is eight bytes.
class SmallTarget : public Component, public IStorable
{
public:
    SmallTarget() : Component(String("small")) {}

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IStorable, iid, object)
        return Component::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Component)

    bool getFormat(FileType& format) const override
    {
        format = FileType(String("Small"), String("small"), String("application/x-small"));
        return true;
    }
    bool saveToStream(IStream& stream) const override { return stream.write("8 bytes.", 8) == 8; }
    bool loadFromStream(IStream&) override { return true; }
};

// Reads one folder.
class FolderHandler : public PresetHandler
{
public:
    explicit FolderHandler(const Url& folder) : folder(folder) {}
    int32 getFlags() override { return kScanReadLocations; }
    bool getReadLocation(Url& url, IAttributes*, int32 index) override
    {
        if (index != 0)
            return false;
        url.assign(folder);
        return true;
    }
    const FileType& getFileType() override { return PresetPackageHandler::getPresetFileType(); }
    IPreset* openPreset(const IUrl& url, IUnknown* item) override
    {
        return PresetPackageHandler::instance().openPreset(url, item);
    }

private:
    Url folder;
};

Url urlOf(const fs::path& path, int32 type = IUrl::kFile)
{
    Url url;
    url.setNativePath(String::fromUTF8(path.string().c_str()), type);
    return url;
}

fs::path presetFolder()
{
    return fs::temp_directory_path() / "zyk-scanner-bench" / "Presets";
}

std::string titleOf(int index)
{
    return "Preset " + std::to_string(index);
}

fs::path presetPath(int index)
{
    return presetFolder() / ("Bank " + std::to_string(index / kPresetsPerFolder)) /
           (titleOf(index) + ".preset");
}

// Written once per run of the program; the packages stay for the next iterations.
void writePresets()
{
    static bool written = false;
    if (written)
        return;
    fs::remove_all(presetFolder());
    auto target = makeShared<SmallTarget>();
    for (int i = 0; i < kPresetCount; ++i)
    {
        fs::create_directories(presetPath(i).parent_path());
        auto meta = makeShared<PackageInfo>();
        PresetMetaAttributes access(*meta);
        access.setText(PresetMetaAttributes::kClassNameKey, String("SmallTarget"));
        access.setText(PresetMetaAttributes::kClassCategoryKey, String("Effects"));
        access.setText(PresetMetaAttributes::kClassIDKey, String("{5A17E000-0000-4000-8000-000000010000}"));
        access.setText(PresetMetaAttributes::kClassVendorKey, String("Vantorin"));
        access.setTitle(String::fromUTF8(titleOf(i).c_str()));
        auto preset = SharedPtr<IPreset>::adopt(
            PresetPackageHandler::instance().createPreset(urlOf(presetPath(i)), meta.get()));
        if (!preset || !preset->store(static_cast<IStorable*>(target.get())))
            return;
    }
    written = true;
}

std::string databaseFile(const char* name)
{
    const fs::path path = fs::temp_directory_path() / "zyk-scanner-bench" / name;
    fs::remove(path);
    return path.string();
}

void scanFolder(benchmark::State& state)
{
    writePresets();
    auto registry = makeShared<PresetFileRegistry>();
    registry->addHandler(new FolderHandler(urlOf(presetFolder(), IUrl::kFolder)), true);
    int64 rows = 0;
    for (auto _ : state)
    {
        Url file;
        file.setNativePath(String::fromUTF8(databaseFile("scanner-bench.db").c_str()), IUrl::kFile);
        auto store = makeShared<DataStore>(file);
        PresetStore::registerRecords(*store);
        PresetStore presets(*store);
        PresetScanner(presets, *registry).run(nullptr, false);
        SharedPtr<DataIterator> all = store->query(PresetDescriptor::kClass, nullptr);
        rows = 0;
        while (all && !all->done())
            rows += all->next() != nullptr;
    }
    registry->terminate();
    state.counters["rows"] = double(rows);
}

void plainInserts(benchmark::State& state)
{
    writePresets();
    int64 rows = 0;
    for (auto _ : state)
    {
        sqlite3* db = nullptr;
        sqlite3_open(databaseFile("scanner-bare.db").c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE PresetDescriptor (id INTEGER PRIMARY KEY, url, title, useCount, lastUsed, "
                     "modified, category, classID, vendor, creator, generator, subFolder, data);"
                     "CREATE INDEX PresetDescriptor_category ON PresetDescriptor (category);"
                     "CREATE INDEX PresetDescriptor_classID ON PresetDescriptor (classID);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(
            db,
            "INSERT INTO PresetDescriptor (url, title, useCount, lastUsed, modified, category, "
            "classID, vendor, creator, generator, subFolder, data) VALUES (?, ?, 0, 0, 0, "
            "'Effects', '{5A17E000-0000-4000-8000-000000010000}', 'Vantorin', '', '', '', NULL)",
            -1, &insert, nullptr);
        for (int i = 0; i < kPresetCount; ++i)
        {
            if (i % DataStore::kFlushBatch == 0)
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            const std::string url = "file://" + presetPath(i).string();
            const std::string title = titleOf(i);
            sqlite3_bind_text(insert, 1, url.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            if (i % DataStore::kFlushBatch == DataStore::kFlushBatch - 1 || i == kPresetCount - 1)
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(insert);
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM PresetDescriptor", -1, &count, nullptr);
        if (sqlite3_step(count) == SQLITE_ROW)
            rows = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        sqlite3_close(db);
    }
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(scanFolder)->Name("PresetIndex10000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(plainInserts)->Name("PresetIndex10000/peer")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
