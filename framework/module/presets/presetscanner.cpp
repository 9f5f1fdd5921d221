/*
 * Brings the stored preset records into line with the preset files on disk. A run first compares
 * the folders the handlers name with the stored locations, then handles each location as new,
 * known or gone. Checking a location builds a tree from its stored records and walks it side by
 * side with the real folders, queueing inserts, updates and removals in the data store. Both sides
 * must be sorted by the same comparison, since the merge steps through them in parallel. The
 * progress object, the cancel flag and the current folder walk are members shared by the whole
 * recursion.
 */
#include "framework/module/presets/presetscanner.h"

#include "framework/core/archives/iattributes.h"
#include "framework/core/files/nativeurl.h"
#include "framework/module/presets/datastore.h"
#include "framework/module/presets/filefilter.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presethandler.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "framework/module/presets/presetstore.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>

namespace Zyk
{

// The stored view of one folder: sub-folders and descriptors, each sorted by name.
struct PresetScanner::FolderSnapshot
{
    // Stays empty for the root, which stands for the location's folder itself.
    String name;
    std::vector<std::unique_ptr<FolderSnapshot>> children;
    // Sorted by whole path. Within one folder the part before the name is shared, so this gives
    // the same order as sorting by name.
    std::vector<SharedPtr<PresetDescriptor>> descriptors;
};

namespace
{

// Case is ignored first, so the order is the one a user sees; names that differ only by case
// (distinct files on Linux) are then told apart, so that one never stands for the other.
int32 compareNames(const String& a, const String& b)
{
    const int32 result = a.compare(b, false);
    return result != 0 ? result : a.compare(b, true);
}

struct ScanEntry
{
    String name;
    Url url;
};

enum class Listing
{
    kListed,
    kGone,
    // Kept apart from kGone because the two lead to opposite results: records of a gone folder are
    // removed, while those of an unreadable one stay.
    kUnreadable,
};

// The folder's sub-folders and the files the file types take, each sorted by name, without
// what the folder's "filefilter.xml" excludes. The entries count only when the whole folder
// could be read.
// A folder the walk entered before (through a link) counts as gone: what is stored under that
// path is a second record of files recorded under another.
Listing listFolder(IFolderWalk& walk, IFileSystem& fileSystem, const Url& folder,
                   const FileTypeFilter& fileTypes, std::vector<ScanEntry>& folders,
                   std::vector<ScanEntry>& files)
{
    IFileIterator* raw = nullptr;
    const tresult opened = walk.enter(raw, NativeUrl(folder));
    // Adopted before the result is tested, so that the iterator is released on every way out.
    auto iterator = SharedPtr<IFileIterator>::adopt(raw);
    if (opened == kResultFalse)
        return Listing::kGone;
    if (opened != kResultOk || !iterator)
        return Listing::kUnreadable;
    const SharedPtr<FileFilter> exclusions = FileFilter::forFolder(folder, fileSystem);
    const char* name = nullptr;
    int32 type = 0;
    tresult result = kResultOk;
    while ((result = iterator->next(name, type)) == kResultOk)
    {
        // The URL starts as the parent folder and becomes the entry's own through descend below.
        ScanEntry entry{String::fromUTF8(name), folder};
        const bool isFolder = type == IFileIterator::kFolderEntry;
        entry.url.descend(entry.name, isFolder ? IUrl::kFolder : IUrl::kFile);
        if (!exclusions->matches(&entry.url))
            continue;
        if (isFolder)
            folders.push_back(std::move(entry));
        else if (fileTypes.matches(&entry.url))
            files.push_back(std::move(entry));
    }
    // kResultFalse is the regular end of the listing. Any other result means it broke off midway,
    // and a partial list would make files that still exist look deleted, so their records would be
    // dropped.
    if (result != kResultFalse)
        return Listing::kUnreadable;
    // The same order as in the snapshots; checkFolder relies on it when it merges the two.
    auto byName = [](const ScanEntry& a, const ScanEntry& b) { return compareNames(a.name, b.name) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    return Listing::kListed;
}

// At the top level the relative path is empty and the name stands alone, so paths begin without a
// slash: "" and "Bass" give "Bass", then "Bass" and "Deep" give "Bass/Deep".
String joinPath(const String& relativePath, const String& name)
{
    String path = relativePath;
    if (!path.isEmpty())
        path.append("/");
    return path.append(name);
}

// Callers count the index up from 0 until this returns false. The URL is cleared first because
// they reuse one variable, and an index that succeeds without filling it must not show the
// previous folder.
bool locationOf(IPresetFileHandler& handler, int32 index, Url& url)
{
    url = Url();
    return handler.getReadLocation(url, nullptr, index);
}

} // namespace

PresetScanner::PresetScanner(PresetStore& store, IPresetFileRegistry& registry)
    : PresetScanner(store, registry, GetFileSystem())
{
}

PresetScanner::PresetScanner(PresetStore& store, IPresetFileRegistry& registry, IFileSystem& fileSystem)
    : store(store), registry(registry), fileSystem(fileSystem), fileTypes(makeShared<FileTypeFilter>())
{
}

PresetScanner::~PresetScanner() = default;

// Cuts the base folder off the front of a path, ignoring case. With base "Synth", the path
// "synth/Bass/Deep" leaves "/Bass/Deep", whose first slash is at 0, so the result is "Bass/Deep".
// The path "Synth" itself gives an empty string, and "Drums/Kits", which does not start with the
// base, comes back unchanged.
String PresetScanner::makeSubFolder(const String& relativePath, const String& base)
{
    if (relativePath.compare(base, false) == 0)
        return String();
    const int32 length = base.length();
    if (relativePath.length() < length || relativePath.subString(0, length).compare(base, false) != 0)
        return relativePath;
    const String rest = relativePath.subString(length);
    const int32 slash = rest.index(String("/"));
    return slash < 0 ? String() : rest.subString(slash + 1);
}

void PresetScanner::run(IProgressNotify* newProgress, bool locationsChanged)
{
    // The former progress object is put back at the end, so the pointer passed in is not kept
    // beyond the run.
    IProgressNotify* previous = progress;
    progress = newProgress;
    canceled = false;
    // Collected afresh for each run, so file types registered since the last one are taken into
    // account.
    fileTypes = makeShared<FileTypeFilter>();
    registry.collectFileTypes(*fileTypes, nullptr, 0);

    std::vector<SharedPtr<PresetLocation>> locations = syncLocations();
    for (const SharedPtr<PresetLocation>& location : locations)
    {
        if (canceled || (progress && progress->isCanceled()))
            break;
        // A new folder is merged with what is stored below it like a known one: a preset
        // opened there before the first scan already has its record, which a plain scan
        // would write a second time. Nothing stored, the merge is the plain scan.
        if (location->flags == kNewLocation)
            checkLocation(location->url);
        else if (location->flags == kGoneLocation)
            removeUnder(location->url);
        else if (!locationsChanged)
            checkLocation(location->url);
    }
    // When the locations changed, the loop above passes over the known ones. Here those of the
    // handlers that ask for it with kScanReadLocations are checked after all.
    if (locationsChanged && !canceled)
        for (int32 h = 0; h < registry.countHandlers(); ++h)
        {
            IPresetFileHandler* handler = registry.getHandler(h);
            if (!handler || !(handler->getFlags() & IPresetFileHandler::kScanReadLocations))
                continue;
            Url folder;
            for (int32 index = 0; locationOf(*handler, index, folder) && !canceled; ++index)
            {
                // A folder that was new in this run has been merged above already and need not be
                // walked a second time.
                const bool scannedAsNew = std::any_of(locations.begin(), locations.end(),
                                                      [&](const SharedPtr<PresetLocation>& location) {
                                                          return location->flags == kNewLocation &&
                                                                 location->url.isEqualUrl(folder, true);
                                                      });
                if (!scannedAsNew && !folder.isEmpty())
                    checkLocation(folder);
            }
        }

    // Reached after a cancel too: changes queued up to then are still written, and the known keys
    // are loaded again to match the store.
    DataStore& data = store.getDataStore();
    data.flush(true);
    store.reloadKnownKeys();
    progress = previous;
}

// Sorts the locations into known, new and gone, and queues the new and gone ones for the store, so
// that the next run finds the updated set. The flags set here tell run what to do with each.
std::vector<SharedPtr<PresetLocation>> PresetScanner::syncLocations()
{
    // Several handlers may name the same folder; it is entered here once, so that it gets one
    // location record.
    std::vector<Url> current;
    for (int32 h = 0; h < registry.countHandlers(); ++h)
        if (IPresetFileHandler* handler = registry.getHandler(h))
        {
            Url folder;
            for (int32 index = 0; locationOf(*handler, index, folder); ++index)
                if (!folder.isEmpty() &&
                    std::none_of(current.begin(), current.end(),
                                 [&](const Url& known) { return known.isEqualUrl(folder, true); }))
                    current.push_back(folder);
        }

    DataStore& data = store.getDataStore();
    std::vector<SharedPtr<PresetLocation>> result, gone;
    SharedPtr<DataIterator> records = data.query(PresetLocation::kClass, nullptr);
    while (records && !records->done())
        if (Object* record = records->next())
        {
            SharedPtr<PresetLocation> location(static_cast<PresetLocation*>(record));
            location->flags = kKnownLocation;
            auto found =
                std::find_if(current.begin(), current.end(),
                             [&](const Url& folder) { return folder.isEqualUrl(location->url, true); });
            if (found != current.end())
            {
                // Folders with a stored record are taken out, so what remains in the list after
                // this loop is exactly the new ones.
                current.erase(found);
                result.push_back(location);
            }
            else
                gone.push_back(location);
        }
    for (const Url& folder : current)
    {
        auto location = makeShared<PresetLocation>();
        location->url.assign(folder);
        location->flags = kNewLocation;
        result.push_back(location);
        data.queueInsert(*location);
    }
    // Gone locations are still returned, after the others, because run has to remove the preset
    // records below them.
    for (const SharedPtr<PresetLocation>& location : gone)
    {
        location->flags = kGoneLocation;
        result.push_back(location);
        data.queueRemove(*location);
    }
    data.flush(true);
    return result;
}

// Called before each entry. Once canceled is set it stays set until the next run, so every level
// of the recursion returns at its next step. Without a progress object a run goes on to its end.
bool PresetScanner::step()
{
    if (canceled)
        return false;
    if (progress)
    {
        progress->updateProgress(-1., IProgressNotify::kIndeterminate);
        canceled = progress->isCanceled();
    }
    return !canceled;
}

void PresetScanner::setProgressText(const String& text)
{
    if (progress)
        progress->setProgressText(text);
}

void PresetScanner::checkLocation(const Url& folder)
{
    // One walk serves the whole location, because it remembers the folders entered. That is what
    // keeps a link back to a parent folder from recursing without end.
    walk = SharedPtr<IFolderWalk>::adopt(CreateFolderWalk(fileSystem));
    checkFolder(folder, String(), *buildSnapshot(folder));
    walk = nullptr;
}

// The plain scan for a folder without stored records: each file is passed on without a descriptor
// and so becomes an insert. Sub-folders come before the folder's own files.
void PresetScanner::scanFolder(const Url& folder, const String& relativePath)
{
    std::vector<ScanEntry> folders, files;
    // A new folder that cannot be read has nothing stored yet: there is nothing to keep or drop.
    if (listFolder(*walk, fileSystem, folder, *fileTypes, folders, files) != Listing::kListed)
        return;
    for (const ScanEntry& entry : folders)
    {
        if (!step())
            return;
        const String subPath = joinPath(relativePath, entry.name);
        setProgressText(subPath);
        scanFolder(entry.url, subPath);
    }
    for (const ScanEntry& entry : files)
    {
        if (!step())
            return;
        addOrUpdateFile(entry.url, relativePath, nullptr);
    }
    store.getDataStore().flush(false);
}

// Rebuilds the folder tree from the paths of the flat records. For the folder "/P", a record at
// "/P/A/B/x" is cut to "A/B/x"; the loop takes off "A", then "B", and files the descriptor in the
// node for A/B. No disk access is needed.
std::unique_ptr<PresetScanner::FolderSnapshot> PresetScanner::buildSnapshot(const Url& folder)
{
    auto root = std::make_unique<FolderSnapshot>();
    const String& folderPath = folder.getPath();
    SharedPtr<DataIterator> records = store.findUnder(folder);
    while (records && !records->done())
    {
        Object* record = records->next();
        if (!record)
            continue;
        SharedPtr<PresetDescriptor> descriptor(static_cast<PresetDescriptor*>(record));
        // Leading slashes are stripped so that it makes no difference whether the folder's path
        // ends with one; otherwise the first node would get an empty name.
        String rest = descriptor->url.getPath().subString(folderPath.length());
        while (!rest.isEmpty() && rest.charAt(0) == u'/')
            rest = rest.subString(1);
        FolderSnapshot* snapshot = root.get();
        for (int32 slash = rest.index(String("/")); slash >= 0; slash = rest.index(String("/")))
        {
            const String name = rest.subString(0, slash);
            rest = rest.subString(slash + 1);
            auto& children = snapshot->children;
            // Finds the child or the place where it belongs, so the children stay sorted and each
            // folder name has one node.
            auto at = std::lower_bound(children.begin(), children.end(), name,
                                       [](const std::unique_ptr<FolderSnapshot>& child, const String& key)
                                       { return compareNames(child->name, key) < 0; });
            if (at == children.end() || compareNames((*at)->name, name) != 0)
            {
                auto child = std::make_unique<FolderSnapshot>();
                child->name = name;
                at = children.insert(at, std::move(child));
            }
            snapshot = at->get();
        }
        auto& descriptors = snapshot->descriptors;
        // Records with the same path end up next to each other. In checkFolder the first is
        // matched with the file, and the rest are queued for removal.
        auto at =
            std::upper_bound(descriptors.begin(), descriptors.end(), descriptor,
                             [](const SharedPtr<PresetDescriptor>& a, const SharedPtr<PresetDescriptor>& b)
                             { return compareNames(a->url.getPath(), b->url.getPath()) < 0; });
        descriptors.insert(at, descriptor);
    }
    return root;
}

void PresetScanner::checkFolder(const Url& folder, const String& relativePath, FolderSnapshot& snapshot)
{
    std::vector<ScanEntry> folders, files;
    switch (listFolder(*walk, fileSystem, folder, *fileTypes, folders, files))
    {
    case Listing::kUnreadable:
        return; // what is stored of it stays until the folder can be read again
    case Listing::kGone:
        // With both lists empty, the merges below find no partner for anything stored and remove
        // it all, sub-folders included.
        folders.clear();
        files.clear();
        break;
    case Listing::kListed:
        break;
    }

    // Both lists advance together, and the smaller name is handled first. With files a, c and
    // records b, c: a comes before b and is added, b comes before c and is removed, then c meets c
    // and is updated if its date changed.
    std::size_t d = 0;
    for (std::size_t f = 0; f < files.size() || d < snapshot.descriptors.size();)
    {
        if (!step())
            return;
        if (f == files.size())
        {
            store.getDataStore().queueRemove(*snapshot.descriptors[d++]);
            continue;
        }
        if (d == snapshot.descriptors.size())
        {
            addOrUpdateFile(files[f++].url, relativePath, nullptr);
            continue;
        }
        PresetDescriptor& descriptor = *snapshot.descriptors[d];
        const int32 order = compareNames(files[f].url.getPath(), descriptor.url.getPath());
        if (order > 0)
        {
            store.getDataStore().queueRemove(descriptor);
            ++d;
        }
        else if (order < 0)
            addOrUpdateFile(files[f++].url, relativePath, nullptr);
        else
        {
            addOrUpdateFile(files[f++].url, relativePath, &descriptor);
            ++d;
        }
    }

    // The same merge for sub-folders: one that is stored but not listed is removed with everything
    // below it, one found in both is checked recursively, and one found on disk alone is scanned
    // as new.
    std::size_t c = 0;
    auto& children = snapshot.children;
    for (std::size_t f = 0; f < folders.size() || c < children.size();)
    {
        if (!step())
            return;
        if (f == folders.size() ||
            (c < children.size() && compareNames(folders[f].name, children[c]->name) > 0))
        {
            removeSnapshot(*children[c++]);
            continue;
        }
        const String subPath = joinPath(relativePath, folders[f].name);
        setProgressText(subPath);
        if (c < children.size() && compareNames(folders[f].name, children[c]->name) == 0)
            checkFolder(folders[f].url, subPath, *children[c++]);
        else
            scanFolder(folders[f].url, subPath);
        ++f;
    }
    store.getDataStore().flush(false);
}

// Inserts a record for the file, or updates the given one. Each early return leaves the store as
// it was, so a file that cannot be opened at the moment keeps its existing record.
void PresetScanner::addOrUpdateFile(const Url& file, const String& relativePath, PresetDescriptor* descriptor)
{
    DateTime modified;
    if (!getFileModificationDate(fileSystem, file, modified))
        return;
    // Tested before the preset is opened, which spares unchanged files the cost of loading. Any
    // difference counts, so a file replaced by an older copy is read again too.
    if (descriptor && descriptor->modified == makeModificationStamp(modified))
        return;

    IPresetFileHandler* handler = registry.findHandlerForUrl(file);
    if (!handler)
        return;
    auto preset = SharedPtr<IPreset>::adopt(handler->openPreset(file, nullptr));
    if (!preset)
        return;
    IAttributes* metaInfo = preset->getMetaInfo();
    if (!metaInfo)
        return;
    // The handler is asked first for the base folder; if it has none, the package handler's answer
    // is used. The base is then cut off the path, leaving the sub-folder below it.
    String base;
    if (!handler->getSubFolder(base, metaInfo))
        PresetPackageHandler::instance().getSubFolder(base, metaInfo);
    // Has to come before fillFromPreset, which takes the record's content from this preset.
    PresetMetaAttributes(*metaInfo).setSubFolder(makeSubFolder(relativePath, base));

    DataStore& data = store.getDataStore();
    if (descriptor)
    {
        descriptor->fillFromPreset(*preset, file, modified);
        data.queueUpdate(*descriptor);
    }
    else
    {
        auto created = makeShared<PresetDescriptor>();
        created->fillFromPreset(*preset, file, modified);
        data.queueInsert(*created);
    }
    setProgressText(preset->getName());
}

// Works from the records alone and does not look at the disk, so presets of a location that is no
// longer named are dropped even if their files still exist.
void PresetScanner::removeUnder(const Url& folder)
{
    DataStore& data = store.getDataStore();
    SharedPtr<DataIterator> records = store.findUnder(folder);
    while (records && !records->done())
        if (Object* record = records->next())
            data.queueRemove(*static_cast<PresetDescriptor*>(record));
}

// Queues the removal of a whole stored subtree. It does not call step, so a subtree once begun is
// removed completely even if the user cancels meanwhile.
void PresetScanner::removeSnapshot(FolderSnapshot& snapshot)
{
    for (const std::unique_ptr<FolderSnapshot>& child : snapshot.children)
        removeSnapshot(*child);
    for (const SharedPtr<PresetDescriptor>& descriptor : snapshot.descriptors)
        store.getDataStore().queueRemove(*descriptor);
}

} // namespace Zyk
