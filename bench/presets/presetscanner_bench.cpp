// Indexing a folder of 10,000 small preset packages beside the indexer a user would write.
// Ours: the preset scanner over a fresh store: it lists the folder, opens every package for its
// meta information and writes a descriptor each, in batches. The peer: a walk over the same
// folder that opens each package with libzip, parses its "metainfo.xml" with expat and inserts
// the same rows (url, title, modification time, category, class, vendor, creator, generator,
// sub-folder, the description as data) into the same table by prepared sqlite3 statements, in
// batches of the same size. The goal is the ratio: what the preset system's layers cost over
// the bare libraries.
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
#include <expat.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

constexpr int kPresetCount = 10000;
// 10000 / 500 gives 20 sub-folders, "Bank 0" to "Bank 19".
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
    // The length leaves out the literal's terminating null, and anything but a full write is
    // reported as a failure.
    bool saveToStream(IStream& stream) const override { return stream.write("8 bytes.", 8) == 8; }
    // Consumes nothing and reports success. This benchmark stores its targets and does not restore
    // them.
    bool loadFromStream(IStream&) override { return true; }
};

// Reads one folder.
class FolderHandler : public PresetHandler
{
public:
    explicit FolderHandler(const Url& folder) : folder(folder) {}
    int32 getFlags() override { return kScanReadLocations; }
    // Index 0 yields the folder. Any other index returns false and leaves the url alone, which
    // ends a count upwards from 0.
    bool getReadLocation(Url& url, IAttributes*, int32 index) override
    {
        if (index != 0)
            return false;
        url.assign(folder);
        return true;
    }
    // The file type and the opening of presets both come from the shared package handler, the same
    // one that writePresets creates the packages with.
    const FileType& getFileType() override { return PresetPackageHandler::getPresetFileType(); }
    IPreset* openPreset(const IUrl& url, IUnknown* item) override
    {
        return PresetPackageHandler::instance().openPreset(url, item);
    }

private:
    Url folder;
};

// The path is taken as a file unless the caller says otherwise, as scanFolder does for the root
// folder.
Url urlOf(const fs::path& path, int32 type = IUrl::kFile)
{
    Url url;
    url.setNativePath(String::fromUTF8(path.string().c_str()), type);
    return url;
}

// The databases are put in the parent of this folder, beside "Presets" and not in it, so the walks
// over the presets do not meet them.
fs::path presetFolder()
{
    return fs::temp_directory_path() / "zyk-scanner-bench" / "Presets";
}

// Serves both as the title in the meta information and as the file name without its extension.
std::string titleOf(int index)
{
    return "Preset " + std::to_string(index);
}

// Integer division picks the sub-folder: index 1234 gives 1234 / 500 = 2, so "Bank 2/Preset
// 1234.preset".
fs::path presetPath(int index)
{
    return presetFolder() / ("Bank " + std::to_string(index / kPresetsPerFolder)) /
           (titleOf(index) + ".preset");
}

// Written once per run of the program; the packages stay for the next iterations.
void writePresets()
{
    // Both benchmarks call this function, and the library may enter each of them several times.
    // The flag is set only after the last package is stored, so a call that gave up early is
    // followed by one that starts over.
    static bool written = false;
    if (written)
        return;
    // Clears what an earlier run left, so that stray packages do not add to the row count. A
    // folder that does not exist is no error here.
    fs::remove_all(presetFolder());
    auto target = makeShared<SmallTarget>();
    for (int i = 0; i < kPresetCount; ++i)
    {
        // Does nothing when the folder is already there, as for 499 of the 500 presets in each
        // bank.
        fs::create_directories(presetPath(i).parent_path());
        // Each package gets its own meta information because the title differs. The target is
        // shared, since its eight bytes are the same for all.
        auto meta = makeShared<PackageInfo>();
        PresetMetaAttributes access(*meta);
        access.setText(PresetMetaAttributes::kClassNameKey, String("SmallTarget"));
        access.setText(PresetMetaAttributes::kClassCategoryKey, String("Effects"));
        access.setText(PresetMetaAttributes::kClassIDKey, String("{5A17E000-0000-4000-8000-000000010000}"));
        access.setText(PresetMetaAttributes::kClassVendorKey, String("Vantorin"));
        access.setTitle(String::fromUTF8(titleOf(i).c_str()));
        // adopt takes over the reference that createPreset returns, so each preset is released at
        // the end of its turn.
        auto preset = SharedPtr<IPreset>::adopt(
            PresetPackageHandler::instance().createPreset(urlOf(presetPath(i)), meta.get()));
        if (!preset || !preset->store(static_cast<IStorable*>(target.get())))
            return;
    }
    written = true;
}

// Deletes the old file as well as naming it, so each iteration starts with an empty database. It
// does not create the folder: call writePresets first, which does. Both benchmarks call this
// inside the timed loop, so the deletion weighs on both.
std::string databaseFile(const char* name)
{
    const fs::path path = fs::temp_directory_path() / "zyk-scanner-bench" / name;
    fs::remove(path);
    return path.string();
}

// The packages and the registry are prepared once, outside the timing. The store is made anew on
// each iteration, so the scanner finds no descriptors from the one before.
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
        // Walking over the stored descriptors is part of the measured time, as the peer's count
        // query is.
        SharedPtr<DataIterator> all = store->query(PresetDescriptor::kClass, nullptr);
        // Starting again from 0 makes the counter show the last iteration's rows and not the sum
        // of all iterations.
        rows = 0;
        // A null iterator leaves the count at 0, and a null entry adds 0, since the comparison
        // yields 0 or 1.
        while (all && !all->done())
            rows += all->next() != nullptr;
    }
    // Comes after the loop because each iteration scans through this registry.
    registry->terminate();
    state.counters["rows"] = double(rows);
}

// The attributes of one package's "metainfo.xml" that its row holds.
struct MetaFields
{
    // A field stays empty when the package has no attribute for it, and its column then holds an
    // empty text.
    std::string title, category, classID, vendor, creator, generator;
};

// Expat calls this at each opening tag. It looks for elements named Attribute and copies the value
// of a wanted id into its field: id "Document:Title" with value "Preset 7" sets title to "Preset
// 7". Other elements and ids are passed over.
void XMLCALL startElement(void* user, const XML_Char* name, const XML_Char** attributes)
{
    if (std::strcmp(name, "Attribute") != 0)
        return;
    const char* id = nullptr;
    // Starts as an empty text and not as null, because a std::string must not be assigned a null
    // pointer when the element has no value.
    const char* value = "";
    // Expat passes names and values in turn, closed by a null: the name is at i and its value at i
    // + 1, hence the step of two.
    for (int i = 0; attributes[i]; i += 2)
        if (std::strcmp(attributes[i], "id") == 0)
            id = attributes[i + 1];
        else if (std::strcmp(attributes[i], "value") == 0)
            value = attributes[i + 1];
    if (!id)
        return;
    // This is the pointer that readMetaInfo handed to XML_SetUserData.
    auto& fields = *static_cast<MetaFields*>(user);
    // Pairs each id with the field it fills. To index a further attribute, add a field and a pair
    // here, then a column and its binding in bareIndex.
    const std::pair<const char*, std::string*> wanted[] = {
        {"Document:Title", &fields.title},     {"Class:Category", &fields.category},
        {"Class:ID", &fields.classID},         {"Class:Vendor", &fields.vendor},
        {"Document:Creator", &fields.creator}, {"Document:Generator", &fields.generator}};
    for (const auto& [key, field] : wanted)
        if (std::strcmp(id, key) == 0)
            *field = value;
}

// The package's "metainfo.xml" read with libzip and parsed with expat; false when unreadable.
bool readMetaInfo(const fs::path& package, std::string& xml, MetaFields& fields)
{
    int error = 0;
    zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return false;
    zip_stat_t info;
    zip_file_t* member = nullptr;
    // The order matters: the size is used only if libzip marks it as valid, and the member is
    // opened only once the size is known.
    bool read = zip_stat(archive, "metainfo.xml", 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE) &&
                (member = zip_fopen(archive, "metainfo.xml", 0)) != nullptr;
    if (read)
    {
        // The buffer belongs to the caller and is reused from package to package. Resizing it to
        // the exact length drops the rest of a longer text before it, and the caller then stores
        // it as the row's data.
        xml.resize(info.size);
        // zip_fread returns -1 on an error and fewer bytes on a short read, and both fail this
        // comparison.
        read = zip_fread(member, xml.data(), info.size) == zip_int64_t(info.size);
        zip_fclose(member);
    }
    // Frees the archive without writing, which suits one that was only read. It runs before the
    // result is checked, so a failed read releases it too.
    zip_discard(archive);
    if (!read)
        return false;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &fields);
    XML_SetStartElementHandler(parser, startElement);
    // The final 1 says that this is the whole document, so a text that ends too early is an error.
    // Fields may be partly filled by then, and the caller skips the package.
    read = XML_Parse(parser, xml.data(), int(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return read;
}

// The indexer a user would write: a walk over the folder, each package opened with libzip and
// its "metainfo.xml" read with expat, and a row per package (its description kept as the data)
// inserted by a prepared statement, in batches of the store's size.
void bareIndex(benchmark::State& state)
{
    writePresets();
    int64 rows = 0;
    for (auto _ : state)
    {
        sqlite3* db = nullptr;
        sqlite3_open(databaseFile("scanner-bare.db").c_str(), &db);
        // One call runs all four statements. The indexes exist before the first row, so their
        // upkeep is part of each insert.
        sqlite3_exec(db,
                     "CREATE TABLE PresetDescriptor (id INTEGER PRIMARY KEY, url, title, useCount, lastUsed, "
                     "modified, category, classID, vendor, creator, generator, subFolder, data);"
                     "CREATE INDEX PresetDescriptor_url ON PresetDescriptor (url);"
                     "CREATE INDEX PresetDescriptor_category ON PresetDescriptor (category);"
                     "CREATE INDEX PresetDescriptor_classID ON PresetDescriptor (classID);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        // Compiled once and reused for each row. The two zeros fill useCount and lastUsed, leaving
        // ten placeholders for the other columns: number 3 is therefore modified, the fifth column
        // named.
        sqlite3_prepare_v2(
            db,
            "INSERT INTO PresetDescriptor (url, title, useCount, lastUsed, modified, category, "
            "classID, vendor, creator, generator, subFolder, data) VALUES (?, ?, 0, 0, ?, ?, "
            "?, ?, ?, ?, ?, ?)",
            -1, &insert, nullptr);
        // The number of rows in the open transaction; 0 means that none is open.
        int pending = 0;
        std::string xml;
        const fs::path root = presetFolder();
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        {
            // The recursive walk also yields the bank folders themselves, which are skipped here.
            // The extension is compared with its dot.
            if (!entry.is_regular_file() || entry.path().extension() != ".preset")
                continue;
            struct stat status;
            MetaFields fields;
            // A package that cannot be examined or read gets no row. This is settled before BEGIN,
            // so it neither opens a transaction nor counts towards a batch.
            if (::stat(entry.path().c_str(), &status) != 0 || !readMetaInfo(entry.path(), xml, fields))
                continue;
            if (pending == 0)
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            const std::string url = "file://" + entry.path().string();
            // The bank folder relative to the root, such as "Bank 2" for Preset 1234.
            const std::string subFolder = entry.path().parent_path().lexically_relative(root).string();
            // Placeholders count from 1, and the lengths are in bytes. SQLITE_TRANSIENT makes
            // sqlite copy the text at once, so the strings need not outlive the call.
            sqlite3_bind_text(insert, 1, url.c_str(), int(url.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, fields.title.c_str(), int(fields.title.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 3, int64(status.st_mtime));
            sqlite3_bind_text(insert, 4, fields.category.c_str(), int(fields.category.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, fields.classID.c_str(), int(fields.classID.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, fields.vendor.c_str(), int(fields.vendor.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 7, fields.creator.c_str(), int(fields.creator.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 8, fields.generator.c_str(), int(fields.generator.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 9, subFolder.c_str(), int(subFolder.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 10, xml.data(), int(xml.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A statement must be reset before it can run again. The old bindings survive a reset,
            // but all ten are set anew for the next row.
            sqlite3_reset(insert);
            // A full batch is committed, and the next row opens a new transaction because pending
            // is back at 0.
            if (++pending == DataStore::kFlushBatch)
            {
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                pending = 0;
            }
        }
        // Commits the last, partly filled batch. When the rows divide evenly into batches no
        // transaction is open, and a COMMIT would be an error.
        if (pending > 0)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Both statements must be finalized before sqlite3_close, which otherwise refuses to close
        // the database.
        sqlite3_finalize(insert);
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM PresetDescriptor", -1, &count, nullptr);
        if (sqlite3_step(count) == SQLITE_ROW)
            rows = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        sqlite3_close(db);
    }
    // Should equal the other benchmark's counter; with all packages indexed both show 10000, and a
    // lower number means that some were left out.
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(scanFolder)->Name("PresetIndex10000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(bareIndex)->Name("PresetIndex10000/peer")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
