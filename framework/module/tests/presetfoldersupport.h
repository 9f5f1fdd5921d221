// What the scanner, manager and worker tests share: a preset folder of their own below the
// test's home, a store file beside it, a registry whose one handler reads that folder, preset
// packages of a test synth written into it, and SQLite opened on the store's file.
#pragma once

#include "framework/core/archives/attributes.h"
#include "framework/core/objects/kernel.h"
#include "framework/module/presets/datastore.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presethandler.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "framework/module/presets/presetstore.h"
#include "framework/module/tests/presettestsupport.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/zyktext/cstring.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace PresetTest
{

namespace fs = std::filesystem;

// Written into the packages by writePreset and asked for by synthQuery; both must use the same
// string, or the query would not describe the written presets.
inline const char* const kSynthClassID = "{5A17E000-0000-4000-8000-000000000068}";

// Pass IUrl::kFolder for directories, as SetUp does for the handler's folder; the default
// describes a file.
inline Url urlOf(const fs::path& path, int32 type = IUrl::kFile)
{
    Url url;
    url.setNativePath(String::fromUTF8(path.string().c_str()), type);
    return url;
}

inline std::string utf8(const String& text)
{
    return MutableCString(text, kEncodingUTF8).str();
}

// Reads the packages of one folder and asks the scanner to search it.
class FolderPresetHandler : public PresetHandler
{
public:
    explicit FolderPresetHandler(const Url& folder) : folder(folder) {}

    int32 getFlags() override { return kScanReadLocations; }
    bool getReadLocation(Url& url, IAttributes*, int32 index) override
    {
        // Locations are asked for by index: 0 yields the folder, and false for every other index
        // tells the caller that there are no more.
        if (index != 0)
            return false;
        url.assign(folder);
        return true;
    }
    const FileType& getFileType() override { return PresetPackageHandler::getPresetFileType(); }
    IPreset* openPreset(const IUrl& url, IUnknown* item) override
    {
        // Opening is left to the package handler, the same one writePreset creates its files with,
        // so both sides agree on the format.
        return PresetPackageHandler::instance().openPreset(url, item);
    }

private:
    Url folder;
};

// SQLite on the store's file, beside the store.
class Sqlite
{
public:
    explicit Sqlite(const fs::path& file) { sqlite3_open(file.string().c_str(), &db); }
    ~Sqlite() { sqlite3_close(db); }
    // The destructor closes the connection, so a copy would close the same handle twice.
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    ZYK_BEGIN_GCC12_STRING_BUILDING
    std::vector<std::string> column(const std::string& sql)
    {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        // SQL that does not compile yields a single value, the SQLite message in angle brackets,
        // so a failed comparison in a test shows the reason. No statement exists then, so there is
        // nothing to finalize.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return {"<" + std::string(sqlite3_errmsg(db)) + ">"};
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            const unsigned char* value = sqlite3_column_text(statement, 0);
            // SQLite's text pointer lasts only until the next step or finalize, hence the copy.
            // NULL becomes "<null>", which keeps it apart from an empty string.
            values.emplace_back(value ? reinterpret_cast<const char*>(value) : "<null>");
        }
        // sqlite3_close refuses to close a connection that still has open statements.
        sqlite3_finalize(statement);
        return values;
    }
    ZYK_END_GCC12_STRING_BUILDING
    bool execute(const std::string& sql)
    {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* db = nullptr;
};

class PresetFolderTest : public ::testing::Test
{
protected:
    fs::path root;
    fs::path presets;
    fs::path file;
    SharedPtr<DataStore> store;
    SharedPtr<PresetFileRegistry> registry;

    void SetUp() override
    {
        // The kernel outlives the single test: the first one initializes it, later ones in the
        // same process find it started, and TearDown leaves it running.
        ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());
        root = fs::path(std::getenv("HOME")) / "presetfolders" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Cleared before the test and not after it, so each run starts empty and the files of a
        // finished test stay for inspection. The path holds the test's name without its suite.
        fs::remove_all(root);
        presets = root / "Presets";
        fs::create_directories(presets);
        file = root / DataStore::kFileName;
        store = makeShared<DataStore>(urlOf(file));
        // Done before a test body can reach the store, so the preset records are known to it from
        // its first use.
        PresetStore::registerRecords(*store);
        registry = makeShared<PresetFileRegistry>();
        registry->addHandler(new FolderPresetHandler(urlOf(presets, IUrl::kFolder)), true);
    }

    void TearDown() override
    {
        // TearDown also runs when an assertion ended SetUp early, and the registry may not exist
        // yet. It is terminated while the store is still held, and the store is released last.
        if (registry)
            registry->terminate();
        registry = {};
        store = {};
    }

    IPresetFileRegistry& getRegistry() { return *registry; }

    // A package of the test synth titled after the file.
    static void writePreset(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        TestSynth synth;
        SynthMediator mediator(synth);
        Attributes meta;
        mediator.getPresetMetaInfo(meta);
        PresetMetaAttributes info(meta);
        // The wrapper writes through to meta, which is handed to createPreset below. A path ending
        // in "Bass.preset" gets the title "Bass".
        info.setTitle(String::fromUTF8(path.stem().string().c_str()));
        info.setText(PresetMetaAttributes::kClassIDKey, String(kSynthClassID));
        auto preset =
            SharedPtr<IPreset>::adopt(PresetPackageHandler::instance().createPreset(urlOf(path), &meta));
        // A failed assertion leaves only this helper, not the calling test, which goes on with the
        // failure recorded; the path in the message tells which preset it was.
        ASSERT_TRUE(preset && mediator.storePreset(*preset)) << path;
        ASSERT_TRUE(fs::exists(path)) << path;
    }

    static Attributes synthQuery()
    {
        Attributes query;
        // The temporary wrapper only fills in query, which is what gets returned; the class ID is
        // the sole condition set here.
        PresetMetaAttributes(query).setText(PresetMetaAttributes::kClassIDKey, String(kSynthClassID));
        return query;
    }
};

} // namespace PresetTest
