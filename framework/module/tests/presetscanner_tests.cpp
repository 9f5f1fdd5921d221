// The preset scanner and the preset manager over a preset folder of their own: a re-index that
// fills the store, a rename that the database sees as one removal and one insert, folders that
// come and go, folders that cannot be read and keep their records, and the manager's signals
// and store switch.
#include "framework/core/containers/unknownlist.h"
#include "framework/core/files/filedescriptor.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/messaging/message.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetscanner.h"
#include "framework/module/tests/presetfoldersupport.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <unistd.h>

using namespace Zyk;
using namespace PresetTest;

namespace
{

// The system's file system, except that listing the folders named in failing breaks: either at
// once or after the first entry.
class FailingFileSystem final : public RefCounted<IFileSystem>
{
public:
    // Absolute paths with a leading slash and no trailing one, as fs::path::string() gives them
    // for the test folders. An entry covers that folder's own listing only, not those of its
    // sub-folders.
    std::set<std::string> failing;
    // Chooses the kind of failure for the folders in failing: false refuses the iterator, true
    // hands one out that fails after its first answer.
    bool breakOffMidway = false;

    // Apart from newIterator, the calls go straight to the system's file system, so files can
    // still be opened and queried inside a folder whose listing fails.
    IStream* openStream(const SystemUrl& url, int32 mode) override { return real().openStream(url, mode); }
    bool fileExists(const SystemUrl& url) override { return real().fileExists(url); }
    tresult removeFile(const SystemUrl& url, int32 flags) override { return real().removeFile(url, flags); }
    tresult removeFolder(const SystemUrl& url, int32 flags) override
    {
        return real().removeFolder(url, flags);
    }
    tresult createFolder(const SystemUrl& url) override { return real().createFolder(url); }
    tresult renameFile(const SystemUrl& url, const char* name, int32 flags) override
    {
        return real().renameFile(url, name, flags);
    }
    tresult moveFile(const SystemUrl& to, const SystemUrl& from, int32 flags) override
    {
        return real().moveFile(to, from, flags);
    }
    tresult copyFile(const SystemUrl& to, const SystemUrl& from, int32 flags) override
    {
        return real().copyFile(to, from, flags);
    }
    bool isCaseSensitive() override { return real().isCaseSensitive(); }
    tresult getNativePath(char* buffer, int32 size, const SystemUrl& url) override
    {
        return real().getNativePath(buffer, size, url);
    }
    tresult getFileInfo(FileInfo& info, const SystemUrl& url) override
    {
        return real().getFileInfo(info, url);
    }

    tresult newIterator(IFileIterator*& iterator, const SystemUrl& folder) override
    {
        // The real iterator is made first, so a folder that truly cannot be listed reports its own
        // error and not the staged one.
        const tresult result = real().newIterator(iterator, folder);
        // The url's path comes without its leading slash, which is put back to match the entries
        // in failing.
        if (result != kResultOk || failing.count(std::string("/") + folder.path) == 0)
            return result;
        if (!breakOffMidway)
        {
            // The real iterator already exists here and would leak if it were not released; the
            // null keeps the caller from using it after the failure.
            iterator->release();
            iterator = nullptr;
            return kResultFailed;
        }
        // The wrapper takes over the reference to the real iterator and releases it when it goes
        // itself.
        iterator = new BrokenIterator(iterator);
        return kResultOk;
    }

private:
    // Gives the first entry of the folder, then an I/O error.
    class BrokenIterator final : public RefCounted<IFileIterator>
    {
    public:
        explicit BrokenIterator(IFileIterator* inner) : inner(SharedPtr<IFileIterator>::adopt(inner)) {}
        tresult next(const char*& name, int32& type) override
        {
            // The first call passes on whatever the real iterator answers; from the second on the
            // answer is an error and not a normal end. A scanner that took the two for the same
            // would believe it had seen the whole folder.
            return given++ == 0 ? inner->next(name, type) : kResultFailed;
        }
        tresult getFolderIdentity(FolderIdentity& identity) override
        {
            // The identity stays the real one, so the folder differs from a healthy one only in
            // how its listing ends.
            return inner->getFolderIdentity(identity);
        }

    private:
        SharedPtr<IFileIterator> inner;
        int32 given = 0;
    };

    // Asked for at each call and not stored, so this object owns nothing of the system's file
    // system.
    static IFileSystem& real() { return GetFileSystem(); }
};

// Counts the manager's messages on its atom.
class ManagerSignals final : public RefCounted<IObserver>
{
public:
    // The message names in order of arrival, so a test can check the order and the number as well
    // as the names.
    std::vector<std::string> received;

    ManagerSignals()
    {
        // The observer is set before the atom is enabled, so that it is in place when the first
        // message can arrive.
        atom.setObserver(this);
        atom.enable(true);
    }
    // Switched off before the members are destroyed, so no message can reach received while it is
    // going away.
    ~ManagerSignals() { atom.enable(false); }

    // The name is copied into a string, so the entry stays valid after the message is gone.
    void notify(ISubject*, IMessage& message) override { received.emplace_back(message.getID().str()); }

private:
    AtomObserver atom{PresetManager::kSignalAtom};
};

std::vector<std::string> titlesOf(IUnknownList* list)
{
    std::vector<std::string> titles;
    if (!list)
        return {"<null>"};
    auto iterator = SharedPtr<IUnknownIterator>::adopt(list->createIterator());
    while (!iterator->done())
        if (UnknownPtr<IPreset> preset(iterator->nextUnknown()); preset)
            titles.push_back(utf8(preset->getName()));
    // Sorted so that the expectations do not depend on the order in which the store lists its
    // presets.
    std::sort(titles.begin(), titles.end());
    return titles;
}

class ScannerTest : public PresetFolderTest
{
protected:
    // Reads the database file through a connection of its own and not through the store, so it
    // shows what was really written. The names come back sorted by byte value, with capitals
    // before small letters.
    std::vector<std::string> storedNames(const char* table = "PresetDescriptor")
    {
        Sqlite sqlite(file);
        std::vector<std::string> names;
        for (std::string url : sqlite.column(std::string("SELECT url FROM ") + table))
        {
            if (url.back() == '/')
                url.pop_back(); // a folder's url
            // Cuts off the temporary part of the path: a url ending in "/Presets/Live/Club.preset"
            // becomes "Presets/Live/Club.preset". The first "/Presets" counts, so the folders
            // above must not contain that text. Without a match, npos + 1 is 0 and the whole url
            // stays.
            names.push_back(url.substr(url.find("/Presets") + 1));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs the scanner without the manager, because only here can the file system be exchanged.
    // Store wrapper and scanner are made anew for each run, so what one scan knows of an earlier
    // one must come from the database.
    void scan(IFileSystem& fileSystem)
    {
        PresetStore presetStore(*store);
        PresetScanner(presetStore, getRegistry(), fileSystem).run(nullptr, false);
    }
};

} // namespace

TEST_F(ScannerTest, AReindexOfThreePresetsFillsTheStoreAndARenameIsOneRemovalAndOneInsert)
{
    writePreset(presets / "Bright.preset");
    writePreset(presets / "Dark.preset");
    writePreset(presets / "Warm" / "Mellow.preset");
    // The empty folder and the text file are there to be passed over: neither may add a row to the
    // three presets.
    fs::create_directories(presets / "Empty");
    std::ofstream(presets / "notes.txt") << "not a preset";

    ManagerSignals signals;
    auto manager = makeShared<PresetManager>(*store, getRegistry());
    EXPECT_TRUE(manager->isStoreEnabled()) << "the store is on unless the user turned it off";
    manager->rescan(false);
    // One message for the whole re-index, not one for each preset found.
    EXPECT_EQ(signals.received, std::vector<std::string>{"PresetsRefreshed"});

    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Sqlite(file).column("SELECT count(*) FROM PresetDescriptor"), std::vector<std::string>{"3"});
    EXPECT_EQ(storedNames("PresetLocation"), std::vector<std::string>{"Presets"});
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Presets/Bright.preset", "Presets/Dark.preset",
                                                       "Presets/Warm/Mellow.preset"}));
    Attributes query = synthQuery();
    auto listed = SharedPtr<IUnknownList>::adopt(manager->getPresets(&query, nullptr));
    EXPECT_EQ(titlesOf(listed.get()), (std::vector<std::string>{"Bright", "Dark", "Mellow"}));
    EXPECT_TRUE(manager->hasPresets(&query));
    EXPECT_TRUE(manager->presetExists(&query, String("Dark")));

    // Every write from now on leaves a line in the database itself.
    {
        // The triggers become part of the database file, so they also fire for writes made over
        // the store's own connection. The block closes this connection before the next re-index.
        Sqlite sqlite(file);
        ASSERT_TRUE(sqlite.execute("CREATE TABLE writes (what TEXT);"
                                   "CREATE TRIGGER added AFTER INSERT ON PresetDescriptor BEGIN INSERT INTO "
                                   "writes VALUES ('insert'); END;"
                                   "CREATE TRIGGER changed AFTER UPDATE ON PresetDescriptor BEGIN INSERT "
                                   "INTO writes VALUES ('update'); END;"
                                   "CREATE TRIGGER removed AFTER DELETE ON PresetDescriptor BEGIN INSERT "
                                   "INTO writes VALUES ('delete'); END;"));
    }
    manager->rescan(false);
    EXPECT_EQ(Sqlite(file).column("SELECT what FROM writes"), std::vector<std::string>{})
        << "files whose stamps did not change are not written again";

    fs::rename(presets / "Dark.preset", presets / "Darker.preset");
    manager->rescan(false);
    // Sorted by name, since only the pair matters and not which write came first. An "update" here
    // would mean that the renamed file had been taken for the old record.
    EXPECT_EQ(Sqlite(file).column("SELECT what FROM writes ORDER BY what"),
              (std::vector<std::string>{"delete", "insert"}));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Presets/Bright.preset", "Presets/Darker.preset",
                                                       "Presets/Warm/Mellow.preset"}));
    EXPECT_EQ(storedNames("PresetLocation"), std::vector<std::string>{"Presets"}) << "now a known folder";

    // Switched off, the store answers nothing and a re-index does nothing.
    manager->setStoreEnabled(false);
    EXPECT_EQ(manager->getPresets(&query, nullptr), nullptr);
    EXPECT_FALSE(manager->hasPresets(&query));
    EXPECT_FALSE(manager->presetExists(&query, String("Bright")));
    manager->rescan(false);
    // Three re-indexes ran with the store on, each with its message; the fourth, with the store
    // off, adds none.
    EXPECT_EQ(signals.received.size(), 3u);
}

// A scan that cannot read a folder must not conclude that its files are gone. Four failing scans
// have to leave the records as they were, and only folders that are really deleted take their
// records with them.
TEST_F(ScannerTest, AFolderWhoseListingFailsKeepsItsRecordsAndOnlyAGoneFolderLosesThem)
{
    writePreset(presets / "Top.preset");
    writePreset(presets / "Live" / "Stage.preset");
    writePreset(presets / "Live" / "Club.preset");
    writePreset(presets / "Live" / "Arena" / "Loud.preset");
    // In the byte order that storedNames gives, so that it can be compared directly.
    const std::vector<std::string> all{"Presets/Live/Arena/Loud.preset", "Presets/Live/Club.preset",
                                       "Presets/Live/Stage.preset", "Presets/Top.preset"};
    scan(GetFileSystem());
    ASSERT_EQ(storedNames(), all);

    struct Case
    {
        const char* what;
        fs::path folder;
        bool breakOffMidway;
    };
    // Two places, a sub-folder and the location itself, each with both kinds of failure. The store
    // is not refilled between the rows, so each one starts from what the row before left behind.
    const Case cases[] = {
        {"a sub-folder that cannot be opened", presets / "Live", false},
        {"a sub-folder whose reading breaks off", presets / "Live", true},
        {"the location itself cannot be opened", presets, false},
        {"the location's reading breaks off", presets, true},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        // Meanwhile the folder lost a file: unseen while it cannot be read, it is no reason to
        // drop the others.
        auto fileSystem = makeShared<FailingFileSystem>();
        // Only this one folder fails. In the first two rows Top.preset is still found normally,
        // while Live/Arena lies below the failing folder and must keep its record too.
        fileSystem->failing.insert(row.folder.string());
        fileSystem->breakOffMidway = row.breakOffMidway;
        scan(*fileSystem);
        EXPECT_EQ(storedNames(), all);
    }

    // Confirmed gone, the folder's records go with it.
    fs::remove_all(presets / "Live");
    scan(GetFileSystem());
    // Deleting Live also removes the record from its sub-folder Arena; Top.preset is all that
    // remains.
    EXPECT_EQ(storedNames(), std::vector<std::string>{"Presets/Top.preset"});
    fs::remove_all(presets);
    scan(GetFileSystem());
    EXPECT_EQ(storedNames(), std::vector<std::string>{});
    // The location's row depends on the handler that names the folder and not on the folder being
    // on disk, so it outlives the deleted folder.
    EXPECT_EQ(storedNames("PresetLocation"), std::vector<std::string>{"Presets"})
        << "the handler still reads there";
}

TEST_F(ScannerTest, AFolderWithoutPermissionsKeepsItsRecords)
{
    // Root is not bound by folder permissions, so the listing would succeed and the test would
    // prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a folder whatever its permissions";
    writePreset(presets / "Top.preset");
    writePreset(presets / "Private" / "Mine.preset");
    scan(GetFileSystem());
    ASSERT_EQ(storedNames().size(), 2u);

    // The same rule as in the test before, but with a refusal that comes from the system itself
    // and with the manager running the scan.
    fs::permissions(presets / "Private", fs::perms::none);
    auto manager = makeShared<PresetManager>(*store, getRegistry());
    manager->rescan(false);
    // Given back before the check, so that the folder can be read and cleaned up again whatever
    // the check finds.
    fs::permissions(presets / "Private", fs::perms::owner_all);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Presets/Private/Mine.preset", "Presets/Top.preset"}));
}

TEST_F(ScannerTest, NewFoldersAreRecordedAndFoldersNoHandlerReadsLoseTheirRecords)
{
    writePreset(presets / "One.preset");
    scan(GetFileSystem());
    EXPECT_EQ(storedNames("PresetLocation"), std::vector<std::string>{"Presets"});
    EXPECT_EQ(storedNames(), std::vector<std::string>{"Presets/One.preset"});

    // The handler goes: its folder and what was found there leave the store.
    registry->terminate();
    // The new registry gets no handler, so no one names the Presets folder any more. One.preset is
    // still on disk; its record goes because its location goes.
    registry = makeShared<PresetFileRegistry>();
    scan(GetFileSystem());
    EXPECT_EQ(storedNames("PresetLocation"), std::vector<std::string>{});
    EXPECT_EQ(storedNames(), std::vector<std::string>{});
}

// A filter file acts on the entries of its own folder only. Names are compared whole and without
// regard to case: "Backup" hides the folder "backup" but neither "Backups" nor "Live/Backup", and
// "old.preset" hides the file beside the filter but not the one in Live.
TEST_F(ScannerTest, AFolderFilterHidesWhatItNamesAndADamagedOneNothing)
{
    writePreset(presets / "Keep.preset");
    writePreset(presets / "old.preset");
    writePreset(presets / "backup" / "Saved.preset");
    writePreset(presets / "Backups" / "Other.preset");
    writePreset(presets / "Live" / "old.preset");
    writePreset(presets / "Live" / "Backup" / "Deep.preset");
    const std::vector<std::string> all{"Presets/Backups/Other.preset",    "Presets/Keep.preset",
                                       "Presets/Live/Backup/Deep.preset", "Presets/Live/old.preset",
                                       "Presets/backup/Saved.preset",     "Presets/old.preset"};
    const fs::path filterFile = presets / "filefilter.xml";

    struct Case
    {
        const char* what;
        const char* document; // null: no filter file
        std::vector<std::string> stored;
        // Whether the filter file's path must appear on the error output. A file that cannot be
        // used is reported once and then hides nothing, so a mistake in it does not make presets
        // vanish.
        bool named; // on the error output, once
    };
    // The order matters, as the store is kept between the rows: the third row expects all six
    // presets again after the second has hidden two, so hidden files must return once the filter
    // no longer names them.
    const Case cases[] = {
        {"no filter", nullptr, all, false},
        {"a folder item and a file item",
         R"(<FileFilter><FileFilter::FolderItem name="Backup"/><FileFilter::FileItem name="old.preset"/></FileFilter>)",
         {"Presets/Backups/Other.preset", "Presets/Keep.preset", "Presets/Live/Backup/Deep.preset",
          "Presets/Live/old.preset"},
         false},
        {"an exclude text without an include text",
         R"(<FileFilter><FileFilter::FolderItem name="Backup" key="platform" exclude="mac"/></FileFilter>)",
         all, false},
        {"a damaged file", R"(<FileFilter><FileFilter::FolderItem name="Backup"/>)", all, true},
        {"another document", R"(<Settings><FileFilter::FolderItem name="Backup"/></Settings>)", all, true},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        // Clears away the filter of the row before. In the first row there is none, which
        // fs::remove reports by its result and not by an exception.
        fs::remove(filterFile);
        if (row.document)
            std::ofstream(filterFile) << row.document;
        // Only the scan runs while the output is captured. The capture is ended before the checks,
        // so their own messages are not swallowed.
        testing::internal::CaptureStderr();
        scan(GetFileSystem());
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(storedNames(), row.stored);
        std::size_t named = 0;
        // Counts each place where the path occurs, moving on by one character after a find, so
        // that a second report of the same file would be noticed.
        for (std::size_t at = errors.find(filterFile.string()); at != std::string::npos;
             at = errors.find(filterFile.string(), at + 1))
            ++named;
        EXPECT_EQ(named, row.named ? 1u : 0u) << errors;
    }
}

// The base is removed from the front without regard to case, together with the slash after it:
// "A/B/C/D" below "A/B" gives "C/D". The base itself gives an empty text, and a path that does not
// lie below it, such as "D", is returned whole.
TEST(PresetScanner, SubFoldersBelowTheHandlersBase)
{
    struct Case
    {
        const char* relativePath;
        const char* base;
        const char* subFolder;
    };
    const Case cases[] = {
        {"A/B/C", "A/B", "C"}, {"D", "A/B", "D"},         {"A/B", "A/B", ""},
        {"a/b", "A/B", ""},    {"A/B/C/D", "A/B", "C/D"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(utf8(PresetScanner::makeSubFolder(String::fromUTF8(row.relativePath),
                                                    String::fromUTF8(row.base))),
                  row.subFolder)
            << row.relativePath << " below " << row.base;
}

namespace
{

// Another module's published manager: it converts what it is handed and counts the calls.
class OtherModuleManager final : public RefCounted<IPresetManager>
{
public:
    int32 conversions = 0;

    IPreset* convertToPreset(IUnknown*) override
    {
        ++conversions;
        // The new preset is returned with its first reference, which the caller owns and has to
        // adopt.
        return static_cast<IPreset*>(new Preset(String("converted"), 0));
    }
    // The remaining methods are there to complete the interface and give fixed answers; the test
    // looks only at convertToPreset.
    IPreset* openPreset(const IUrl&) override { return nullptr; }
    IPreset* openDefaultPreset(IPresetFileHandler&, IAttributes*) override { return nullptr; }
    bool isPresetFileType(const FileType&) override { return true; }
    IUnknownList* getPresets(IAttributes*, IProgressNotify*) override { return nullptr; }
    tresult requestPresets(IObserver*, IAttributes*) override { return kResultFailed; }
    void cancelRequests(IObserver*) override {}
    void rescan(bool) override {}
    bool presetExists(IAttributes*, const String&) override { return false; }
    bool hasPresets(IAttributes*) override { return false; }
    bool removePreset(IPreset&) override { return false; }
    bool renamePreset(IPreset&, const String&) override { return false; }
    ISearcher* createSearcher(ISearchDescription&) override { return nullptr; }
    void onPresetCreated(const IUrl&, IPreset&) override {}
    void onPresetRemoved(const IUrl&, IPreset&) override {}
};

} // namespace

TEST(PresetDescriptorFilter, AFileDescriptionGoesOnlyToAnotherModulesPublishedManager)
{
    // The start-up publishes the module's own manager, which is looked up by name next, so the
    // kernel has to run first. It may already be running when other tests came before.
    ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());
    // The other module's manager takes the place that this module's start-up published.
    SharedPtr<IUnknown> own(GetObjectTable().getObjectByName(PresetManager::kObjectName));
    ASSERT_TRUE(own);
    // The name must be free before the other manager can be registered under it. The pointer in
    // own is kept so that the module's manager can be published again at the end.
    GetObjectTable().unregisterObject(own.get());
    auto other = makeShared<OtherModuleManager>();
    ASSERT_EQ(GetObjectTable().registerObject(static_cast<IPresetManager*>(other.get()), IPresetManager::iid,
                                              PresetManager::kObjectName, 0),
              kResultOk);
    auto description = makeShared<FileDescriptor>(String("Lead.preset"));
    auto filter = makeShared<PresetDescriptorFilter>();
    ASSERT_TRUE(filter->canConvert(static_cast<IFileDescriptor*>(description.get()), UID(IPreset::iid)));
    auto converted = SharedPtr<IUnknown>::adopt(
        filter->convert(static_cast<IFileDescriptor*>(description.get()), UID(IPreset::iid)));
    EXPECT_TRUE(UnknownPtr<IPreset>(converted.get()));
    EXPECT_EQ(other->conversions, 1);
    // The filter answers for presets only; the same description with another interface asked for
    // is refused.
    EXPECT_FALSE(filter->canConvert(static_cast<IFileDescriptor*>(description.get()), UID(IUrl::iid)));

    // Without another module's manager the filter converts nothing: the module's own manager,
    // whose converter would hand the description back to this filter, is never asked.
    GetObjectTable().unregisterObject(static_cast<IPresetManager*>(other.get()));
    EXPECT_EQ(filter->convert(static_cast<IFileDescriptor*>(description.get()), UID(IPreset::iid)), nullptr);
    ObjectConverter::instance().addConvertFilter(filter.get());
    // This leads from the manager through the converter to the filter, which could lead back to
    // the manager. The null shows that the circle is cut, where otherwise the call would recurse
    // without end.
    EXPECT_EQ(getPresetManager().convertToPreset(static_cast<IFileDescriptor*>(description.get())), nullptr)
        << "the module's converter with the filter in it does not go round";
    // The converter is shared by the whole process, so the filter must leave it before the test
    // ends and its pointer goes.
    ObjectConverter::instance().removeConvertFilter(filter.get());
    // Still the one call from the first half: the other manager was not asked again once it had
    // been unregistered.
    EXPECT_EQ(other->conversions, 1);
    // Puts the module's manager back under its name, as later tests in the same process look it up
    // there.
    EXPECT_EQ(GetObjectTable().registerObject(own.get(), IPresetManager::iid, PresetManager::kObjectName, 0),
              kResultOk);
}

TEST_F(ScannerTest, TheManagerOpensPartsTellsOfNewPresetsAndServesItsCommands)
{
    // The SharedPtr adds a reference to the shared handler and detach passes that one on to the
    // registry, so the registry does not use up a reference it was never given.
    registry->addHandler(SharedPtr<IPresetFileHandler>(&PresetCollectionHandler::instance()).detach(), false);
    ManagerSignals signals;
    auto manager = makeShared<PresetManager>(*store, getRegistry());

    // A rack of three synths stored as one collection; its parts by the "preset" parameter.
    SynthRack rack(3);
    Attributes meta;
    // The first synth's mediator describes the whole rack, since the three synths are of one kind.
    SynthMediator(*rack.synths[0]).getPresetMetaInfo(meta);
    const fs::path collection = presets / "Rack.multipreset";
    {
        auto stored = SharedPtr<IPreset>::adopt(
            PresetCollectionHandler::instance().createPreset(urlOf(collection), &meta));
        ASSERT_TRUE(stored && stored->store(static_cast<IMultiPresetTarget*>(&rack)));
    }
    struct Case
    {
        const char* parameters;
        const char* name; // of the part, "<collection>" or "<null>"
    };
    // The number counts from 0, so "?preset=2" is the third synth. A number beyond the three
    // parts, a text that is no number and an unknown parameter all give null and do not fall back
    // to the collection; only a url without parameters opens it whole.
    const Case cases[] = {
        {"?preset=2", "Synth 3"}, {"?preset=9", "<null>"}, {"?preset=x", "<null>"},
        {"?other=1", "<null>"},   {"", "<collection>"},
    };
    for (const Case& row : cases)
    {
        // Built from text so that the part after "?" is read as parameters of the url and not as
        // part of the file name.
        Url url(String::fromUTF8(("file://" + collection.string() + row.parameters).c_str()));
        auto opened = SharedPtr<IPreset>::adopt(manager->openPreset(url));
        // Null is tested first, and the collection before the name, because a collection is also a
        // preset and would otherwise be reported by its own name.
        const std::string name = !opened                                  ? "<null>"
                                 : UnknownPtr<IMultiPreset>(opened.get()) ? "<collection>"
                                                                          : utf8(opened->getName());
        EXPECT_EQ(name, row.name) << row.parameters;
    }
    EXPECT_EQ(Sqlite(file).column("SELECT title FROM PresetDescriptor"), std::vector<std::string>{"Rack"})
        << "opened inside a preset folder, the file is described once";

    // A new preset inside the folders is told and stored; one outside is only a new file.
    writePreset(presets / "New.preset");
    auto created = SharedPtr<IPreset>::adopt(manager->openPreset(urlOf(presets / "New.preset")));
    ASSERT_TRUE(created);
    // Forgets what the openings above may have sent, so that only the two calls below are counted.
    signals.received.clear();
    manager->onPresetCreated(urlOf(presets / "New.preset"), *created);
    manager->onPresetCreated(urlOf(root / "Elsewhere.preset"), *created);
    EXPECT_EQ(signals.received, std::vector<std::string>{"PresetCreated"});
    // Only the notice is given; the file New.preset stays on disk. The store drops its record on
    // the manager's word, without looking at the folder.
    manager->onPresetRemoved(urlOf(presets / "New.preset"), *created);
    EXPECT_EQ(signals.received, (std::vector<std::string>{"PresetCreated", "PresetRemoved"}));
    EXPECT_EQ(Sqlite(file).column("SELECT title FROM PresetDescriptor"), std::vector<std::string>{"Rack"});

    // Asked only whether it would, the command does nothing; run, it re-indexes.
    CommandMsg command;
    command.category = CString(PresetManager::kCommandCategory);
    command.name = CString(PresetManager::kReindexCommand);
    // With this flag the command must answer that it could run, yet send no message and scan
    // nothing.
    command.flags = CommandMsg::kCheckOnly;
    signals.received.clear();
    EXPECT_TRUE(manager->checkCommandCategory(command));
    EXPECT_TRUE(manager->interpretCommand(command));
    EXPECT_TRUE(signals.received.empty());
    command.flags = 0;
    EXPECT_TRUE(manager->interpretCommand(command));
    EXPECT_EQ(signals.received, std::vector<std::string>{"PresetsRefreshed"});
    // Rack and New.preset: the re-index finds the file whose record was dropped above, because it
    // was never deleted.
    EXPECT_EQ(Sqlite(file).column("SELECT count(*) FROM PresetDescriptor"), std::vector<std::string>{"2"});
    // The category is still the right one, so the refusal comes from the name alone.
    command.name = CString("re-index presets");
    EXPECT_FALSE(manager->interpretCommand(command)) << "names match case and all";
}
