// PresetScanner: brings the preset records of the meta-information store in line with the
// preset files on disk. Folders that a handler reads from for the first time are scanned
// whole and recorded as PresetLocation records; the records of folders no handler reads any
// more are dropped; known folders are compared with their stored view (a tree of folder
// snapshots) name by name, so that a file whose modification stamp did not change is never
// opened. Inserts and updates go to the store in batches, with one forced write at the end.
//
// Each location is walked entering every folder once: links to folders are followed, but one
// that leads back to a folder already entered (a -> .) adds nothing, and records under such a
// path are dropped as a second view of the same files.
//
// A folder's "filefilter.xml" (filefilter.h) hides the sub-folders and files it names from the
// scan; what was stored under them goes as gone.
//
// Only a folder the file system confirms gone loses its records: a folder that cannot be read
// (permissions, an I/O error, a share that does not answer) is skipped with what is stored of
// it, since taking it for an empty one would wipe presets that are still there.
//
// Made for one run by the preset manager's rescan, on the thread that calls it (the main
// thread); the store's lock guards the database.
#pragma once

#include "framework/core/files/url.h"
#include "framework/module/presets/datarecord.h"
#include "framework/module/urlfilter.h"
#include "platform/base/sharedptr.h"

#include <memory>
#include <vector>

namespace Zyk
{

class PresetStore;
struct IFileSystem;
struct IFolderWalk;
struct IPresetFileHandler;
struct IPresetFileRegistry;
struct IProgressNotify;

class PresetScanner
{
public:
    // PresetLocation flags of one run.
    enum LocationFlags : uint8
    {
        kKnownLocation = 0,
        kNewLocation = 1,
        kGoneLocation = 2,
    };

    // Neither is held beyond the scanner's life; the file system is the system's unless a
    // caller (a test) hands in another.
    PresetScanner(PresetStore& store, IPresetFileRegistry& registry);
    PresetScanner(PresetStore& store, IPresetFileRegistry& registry, IFileSystem& fileSystem);
    ~PresetScanner();

    // The whole scan. locationsChanged: a handler's folders changed, so the folders of the
    // handlers that ask for it (kScanReadLocations) are checked again as well.
    void run(IProgressNotify* progress, bool locationsChanged);

    // The preset's sub folder from its relative path below the handler's base (case ignored):
    // empty for the base itself, the whole path outside the base, else what follows the first
    // folder below the base.
    static String makeSubFolder(const String& relativePath, const String& base);

    struct FolderSnapshot;

private:
    PresetStore& store;
    IPresetFileRegistry& registry;
    IFileSystem& fileSystem;
    SharedPtr<FileTypeFilter> fileTypes;
    IProgressNotify* progress = nullptr;
    bool canceled = false;
    // The walk of the location being checked.
    SharedPtr<IFolderWalk> walk;

    std::vector<SharedPtr<PresetLocation>> syncLocations();
    // Checks one location against what is stored under it, on a walk of its own.
    void checkLocation(const Url& folder);
    void scanFolder(const Url& folder, const String& relativePath);
    void checkFolder(const Url& folder, const String& relativePath, FolderSnapshot& snapshot);
    void addOrUpdateFile(const Url& file, const String& relativePath, PresetDescriptor* descriptor);
    void removeUnder(const Url& folder);
    void removeSnapshot(FolderSnapshot& snapshot);
    std::unique_ptr<FolderSnapshot> buildSnapshot(const Url& folder);
    // The progress step before each entry and merge step; false once the run is canceled.
    bool step();
    void setProgressText(const String& text);
};

} // namespace Zyk
