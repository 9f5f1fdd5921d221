/*
 * Keeps presets as files in a temporary folder and carries out the store, restore and reorder
 * requests that arrive as messages. open makes the folder, fills the slots and only then gives the
 * server a file service on it; close undoes this in reverse. In between, notify takes two texts
 * from a message and passes them to the method for it, which resolves the file below
 * rootDescriptor and the component below the server root. Components pass through a JSON archive,
 * with a filter in its context for channel files. Files are replaced and swapped by renames within
 * one open folder.
 */
#include "Plugins/korviapanel/demo/kvdemopresetstore.h"

#include "Plugins/korviapanel/channels/kvchannelpresetfilter.h"
#include "componenttree/files/remotefileservice.h"
#include "componenttree/server/serverimplementation.h"
#include "componenttree/server/serverroot.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/archives/storage.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/url.h"
#include "platform/zyksystem/confinedpath.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Vantorin::Quillon
{

using namespace Zyk;
using QX::MessageAttributes;

ZYK_DEFINE_CLASS(KVDemoPresetStore, QX::ServerComponent)

namespace
{

constexpr char kPresetsFolder[] = "presets";
constexpr char kTemplate[] = "kvdemo-presets-XXXXXX";
constexpr char kPresetName[] = "preset_name";
constexpr char kPresetTarget[] = "presetTarget";
constexpr char kPresetFile[] = "presetFile";
constexpr char kStoredPresetReport[] = "StoredPreset";
constexpr char kPresetNameAttribute[] = "presetName";
constexpr char kPresetTypeAttribute[] = "presetType";
// The dot belongs to the comparison: "03.Vox.channel" matches, while a path that merely ends in
// "channel" does not.
constexpr char kChannelExtension[] = ".channel";

// A channel preset holds a channel's processing only, as a mixer keeps it: stored and recalled
// through the channel preset filter, so recalling it leaves the channel's name, fader and
// routing as they are. Any other kind's file holds the component whole (no context).
SharedPtr<Attributes> contextFor(std::string_view file)
{
    const std::string_view extension(kChannelExtension);
    // The length is compared first, since the subtraction would wrap around for a path shorter
    // than the extension.
    if (file.size() < extension.size() || file.substr(file.size() - extension.size()) != extension)
        return nullptr;
    auto context = makeShared<Attributes>();
    // The temporary pointer to the filter ends with this statement, so the context has to share
    // ownership of it.
    context->setObject(QX::StorageFilter::kContextKey, makeShared<KVChannelPresetFilter>().get(),
                       IAttributes::kShare);
    return context;
}

// The folder of a slot file, open, and the file's name in it.
class SlotFile
{
public:
    // Resolves the path once and keeps its folder open, so that later steps work on that same
    // folder by descriptor. leaf receives the offset at which the file's own name starts in the
    // path. Afterwards either the folder is open and the name is not empty, or the object tests
    // false.
    SlotFile(int root, std::string_view path)
    {
        std::size_t leaf = 0;
        if (!path.empty() && Zyk::isConfinedPath(path))
            parent = Zyk::openConfinedParent(root, path.data(), path.size(), false, &leaf);
        if (parent >= 0)
            name = std::string(path.substr(leaf));
        // A path with no file name at its end names no slot file; closing the folder here makes
        // the object test false.
        if (name.empty() && parent >= 0)
        {
            ::close(parent);
            parent = -1;
        }
    }
    ~SlotFile()
    {
        if (parent >= 0)
            ::close(parent);
    }
    // The descriptor has one owner; a copy would close it a second time.
    SlotFile(const SlotFile&) = delete;
    SlotFile& operator=(const SlotFile&) = delete;

    explicit operator bool() const { return parent >= 0; }
    int folder() const { return parent; }
    const std::string& getName() const { return name; }
    // What comes before the first ".": the slot.
    std::string slot() const { return name.substr(0, name.find('.')); }
    // The part after the slot, from the first "." on.
    std::string rest() const
    {
        // "01.Show.scene" gives ".Show.scene", so slot() and rest() joined are the whole name
        // again.
        return name.find('.') == std::string::npos ? std::string() : name.substr(name.find('.'));
    }
    // The preset's name: between the slot and the extension.
    std::string presetName() const
    {
        const std::size_t first = name.find('.');
        const std::size_t last = name.rfind('.');
        // Dots inside the name survive: "01.My.Song.scene" gives "My.Song". With a single dot, as
        // in "01.scene", first and last coincide and the name is empty.
        return first == std::string::npos || last <= first ? std::string()
                                                           : name.substr(first + 1, last - first - 1);
    }

private:
    int parent = -1;
    std::string name;
};

std::string textOf(const MessageAttributes& message, const char* key)
{
    String text;
    message.getString(CString(key), text);
    return MutableCString(text, kEncodingUTF8).str();
}

bool isNamed(const MessageAttributes& message, const char* name)
{
    return std::strcmp(message.getId(), name) == 0;
}

// Every other file of the slot of the file name in the folder open at folderDescriptor: a slot
// holds one preset.
void removeOtherSlotFiles(int folderDescriptor, const std::string& fileName)
{
    // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a
    // duplicate and the caller's stays open.
    const int descriptor = ::dup(folderDescriptor);
    DIR* folder = descriptor >= 0 ? ::fdopendir(descriptor) : nullptr;
    if (!folder)
    {
        // A failed fdopendir has not taken the duplicate over, so it is still ours to close.
        if (descriptor >= 0)
            ::close(descriptor);
        return;
    }
    // Without this check a name lacking a dot would give an empty prefix (npos + 1 is 0), which
    // matches every file in the folder.
    if (fileName.find('.') == std::string::npos)
    {
        ::closedir(folder);
        return;
    }
    // The prefix keeps its dot, so "1." does not match "10.Show.scene".
    const std::string slot = fileName.substr(0, fileName.find('.') + 1);
    std::vector<std::string> others;
    // Names are gathered first and unlinked after the scan, so the directory does not change while
    // it is being read.
    while (dirent* item = ::readdir(folder))
    {
        const std::string name(item->d_name);
        if (name != fileName && name.rfind(slot, 0) == 0)
            others.push_back(name);
    }
    ::closedir(folder);
    for (const std::string& name : others)
        ::unlinkat(folderDescriptor, name.c_str(), 0);
}

} // namespace

KVDemoPresetStore::KVDemoPresetStore(const char* emptySlotName)
    : ServerComponent(String(kName)), emptySlotName(emptySlotName)
{
}

// The folder, descriptor and file service stay behind: two stores sharing them would close and
// delete each other's memory.
KVDemoPresetStore::KVDemoPresetStore(const KVDemoPresetStore& other)
    : ServerComponent(other), emptySlotName(other.emptySlotName)
{
}

KVDemoPresetStore::~KVDemoPresetStore()
{
    // No server is at hand here to be told, so close must have run before this if the server still
    // points at the file service.
    files.reset();
    if (rootDescriptor >= 0)
        ::close(rootDescriptor);
    if (!folder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

std::string KVDemoPresetStore::emptySlotFile(int32 slot, std::string_view folderName) const
{
    // Two digits with a leading zero: slot 12 of "fx" becomes "12.", the empty-slot name and
    // ".fx".
    char number[16];
    std::snprintf(number, sizeof(number), "%02d.", int(slot));
    return number + emptySlotName + "." + std::string(folderName);
}

bool KVDemoPresetStore::open(QX::ServerImplementation& server)
{
    // Otherwise the path and descriptor of an earlier folder would be overwritten and that folder
    // would stay on disk.
    close(server);
    std::string path = (std::filesystem::temp_directory_path() / kTemplate).string();
    // mkdtemp replaces the X characters in the string's own buffer. folder is set only after it
    // succeeds, so close never removes a directory that was not made here.
    if (!::mkdtemp(path.data()))
        return false;
    folder = path;
    rootDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // close also clears up a half-filled folder, because folder and rootDescriptor are already
    // set.
    if (rootDescriptor < 0 || !fillSlots())
    {
        close(server);
        return false;
    }
    Url url;
    url.fromUtf8Path((folder + "/").c_str(), IUrl::kFolder);
    files = std::make_unique<QX::RemoteFileService>(url);
    // A preset uploaded into a slot (a local scene dropped on it, a backup restored) takes the
    // slot's place, as the mixer's own store does.
    files->setStoredHandler(removeOtherSlotFiles);
    // The store keeps ownership and the server gets a plain pointer, which close takes back before
    // the service is destroyed.
    server.setFileService(files.get());
    return true;
}

bool KVDemoPresetStore::fillSlots()
{
    for (const char* name : kFolders)
    {
        const std::string folderPath = std::string(kPresetsFolder) + "/" + name;
        for (int32 slot = 1; slot <= kSlots; ++slot)
        {
            const std::string path = folderPath + "/" + emptySlotFile(slot, name);
            // Opening in create mode and dropping the stream at once leaves an empty file as the
            // slot's placeholder; the first failure ends the filling.
            auto stream = SharedPtr<IFileStream>::adopt(Zyk::openConfinedStream(
                rootDescriptor, path.data(), path.size(), IFileSystem::kOpenModeCreate));
            if (!stream)
                return false;
        }
    }
    return true;
}

void KVDemoPresetStore::close(QX::ServerImplementation& server)
{
    // The server lets go of the service before it is destroyed, and only if it still uses this
    // one; a service set by someone else stays.
    if (files && server.getFileService() == files.get())
        server.setFileService(nullptr);
    files.reset();
    if (rootDescriptor >= 0)
        ::close(rootDescriptor);
    // Descriptor and folder return to their closed values, so a second close finds nothing to do.
    rootDescriptor = -1;
    if (!folder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    folder.clear();
}

void KVDemoPresetStore::notify(ISubject* subject, IMessage& message)
{
    // A notification with a subject comes from an observed object and is no request; it goes to
    // the base class, like a message that carries no attributes.
    MessageAttributes* attributes = subject ? nullptr : MessageAttributes::fromMessage(&message);
    if (!attributes)
        return ServerComponent::notify(subject, message);
    // What the target means depends on the request: a component's path for storing and restoring,
    // but a second slot file's path for reordering.
    const std::string target = textOf(*attributes, kPresetTarget);
    const std::string file = textOf(*attributes, kPresetFile);
    // Unanswered, as on a mixer: a refused request only changes nothing.
    if (isNamed(*attributes, "StorePreset"))
    {
        // Panels are told only once the file is in place, so none hears of a preset that was not
        // written.
        if (storePreset(target, file))
            reportStored(file);
    }
    else if (isNamed(*attributes, "RestorePreset"))
        restorePreset(target, file);
    else if (isNamed(*attributes, "ReorderPreset"))
        reorderPreset(file, target);
    else
        ServerComponent::notify(subject, message);
}

QX::ConsoloComponent* KVDemoPresetStore::findTarget(std::string_view path)
{
    QX::ServerRootComponent* root = getServerRoot();
    // The length is bounded before the path is converted and looked up, which also keeps the cast
    // to int32 in range.
    if (!root || path.size() > std::size_t(QX::ConsoloComponent::kMaxParameterPathChars))
        return nullptr;
    if (path.empty())
        return root;
    ObjectNode* node = root->lookupChild(String::fromUTF8(path.data(), int32(path.size())));
    // The lookup can end on a node of another class, so the kind is checked before the cast.
    return node && node->isKindOf(QX::ConsoloComponent::kClass) ? static_cast<QX::ConsoloComponent*>(node)
                                                                : nullptr;
}

bool KVDemoPresetStore::storePreset(std::string_view target, std::string_view file)
{
    QX::ConsoloComponent* component = findTarget(target);
    SlotFile slot(rootDescriptor, file);
    if (!component || !slot)
        return false;
    auto state = makeShared<Attributes>();
    // The name comes from the file name and goes into the same attributes as the component's
    // state: "01.Show.scene" stores "Show".
    state->setAttribute(CString(kPresetName), Variant::held(String::fromUTF8(slot.presetName().c_str())),
                        IAttributes::kShare);
    // The document is built in memory first, so a component that fails to save leaves the slot's
    // file untouched.
    auto text = makeShared<MemoryStream>();
    // Null for every kind but channels. The archive takes a raw pointer, so the context is held
    // here until the archive is gone.
    const SharedPtr<Attributes> context = contextFor(file);
    JsonArchive archive(*text, context.get(), CString());
    if (!component->save(Storage(*state, &archive)) || !archive.saveAttributes(CString(), *state))
        return false;
    // Written beside the slot file and put in its place whole.
    const std::string partial = "." + slot.getName() + ".store";
    {
        auto stream = SharedPtr<IFileStream>::adopt(Zyk::openConfinedStream(
            slot.folder(), partial.data(), partial.size(), IFileSystem::kOpenModeCreate));
        const int32 bytes = int32(text->getDataSize());
        // A missing stream, a short write or a failed sync all end here with the partial file
        // removed. Syncing before the rename means the slot's name is never given to data that
        // failed to reach the disk.
        if (!stream || stream->write(text->getDataPointer(), bytes) != bytes || stream->sync() != kResultOk)
        {
            ::unlinkat(slot.folder(), partial.c_str(), 0);
            return false;
        }
    }
    // The rename replaces a file of the same name in one step, so a reader finds either the old
    // document or the new one.
    if (::renameat(slot.folder(), partial.c_str(), slot.folder(), slot.getName().c_str()) != 0)
    {
        ::unlinkat(slot.folder(), partial.c_str(), 0);
        return false;
    }
    // Done last, so the slot is never without a preset: storing "01.New.scene" over "01.Old.scene"
    // removes the old file only when the new one is in place.
    removeOtherSlotFiles(slot.folder(), slot.getName());
    return true;
}

void KVDemoPresetStore::reportStored(std::string_view file)
{
    QX::ServerRootComponent* root = getServerRoot();
    if (!root)
        return;
    // The name and kind are cut from the path's text: "presets/channel/03.Lead Vox.channel" gives
    // "Lead Vox" and "channel", while "03.channel" gives an empty name and the kind "channel".
    const std::size_t slash = file.rfind('/');
    const std::string_view leaf = slash == std::string_view::npos ? file : file.substr(slash + 1);
    const std::size_t first = leaf.find('.');
    const std::size_t last = leaf.rfind('.');
    const std::string_view name = first == std::string_view::npos || last <= first
                                      ? std::string_view()
                                      : leaf.substr(first + 1, last - first - 1);
    // The kind as the panels' browsers key it: the extension of the slot's file.
    const std::string_view type = last == std::string_view::npos ? std::string_view() : leaf.substr(last + 1);
    // The views point into the path and do not end in a null, so their length is passed along.
    const auto text = [](std::string_view utf8)
    { return Variant::held(String::fromUTF8(utf8.data(), int32(utf8.size()))); };
    for (int32 i = 0; i < root->countClients(); ++i)
        if (QX::ClientSubscription* client = root->getClientAt(i))
        {
            MessageAttributes report(kStoredPresetReport);
            report.setAttribute(CString(kPresetFile), text(file), 0);
            report.setAttribute(CString(kPresetNameAttribute), text(name), 0);
            report.setAttribute(CString(kPresetTypeAttribute), text(type), 0);
            // Each message is addressed to one client; the client that asked for the store is not
            // left out.
            root->sendMessageTo(report, client->clientId);
        }
}

bool KVDemoPresetStore::restorePreset(std::string_view target, std::string_view file)
{
    QX::ConsoloComponent* component = findTarget(target);
    // Restoring opens the file straight from the root descriptor, so a closed store has to be
    // turned away here.
    if (!component || file.empty() || rootDescriptor < 0)
        return false;
    auto stream = SharedPtr<IFileStream>::adopt(
        Zyk::openConfinedStream(rootDescriptor, file.data(), file.size(), IFileSystem::kOpenModeRead));
    if (!stream)
        return false;
    const SharedPtr<Attributes> context = contextFor(file);
    JsonArchive archive(*stream, context.get(), CString());
    auto loaded = makeShared<Attributes>();
    // The document has to load completely before the component is touched; a file that cannot be
    // read changes nothing in the tree.
    if (!archive.loadAttributes(CString(), *loaded))
        return false;
    // The archive goes along with the attributes, so the stream and the context must live until
    // load returns.
    return component->load(Storage(*loaded, &archive));
}

bool KVDemoPresetStore::reorderPreset(std::string_view file, std::string_view target)
{
    SlotFile moved(rootDescriptor, file);
    SlotFile onto(rootDescriptor, target);
    // What remains of each path without its file name must be equal, for example "presets/scene/"
    // on both sides. One descriptor can then serve all the renames below.
    if (!moved || !onto ||
        file.substr(0, file.size() - moved.getName().size()) !=
            target.substr(0, target.size() - onto.getName().size()))
        return false;
    // A preset dropped on itself counts as done, with no file renamed.
    if (moved.getName() == onto.getName())
        return true;
    // Only the slots change places: "01.Show.scene" moved onto "05.Old.scene" gives
    // "05.Show.scene" and "01.Old.scene".
    const std::string movedName = onto.slot() + moved.rest();
    const std::string ontoName = moved.slot() + onto.rest();
    // The detour is needed when both presets have the same name: "01.A.scene" and "02.A.scene"
    // trade names exactly, and a direct rename would overwrite the second file.
    const std::string aside = "." + moved.getName() + ".moving";
    const int at = moved.folder();
    struct stat info;
    // Both must be regular files, links not followed, and both are checked before the first
    // rename, so a missing one leaves the other where it was.
    if (::fstatat(at, moved.getName().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        ::fstatat(at, onto.getName().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (::renameat(at, moved.getName().c_str(), at, aside.c_str()) != 0)
        return false;
    // If the second file cannot move, the first gets its old name back.
    if (::renameat(at, onto.getName().c_str(), at, ontoName.c_str()) != 0)
    {
        ::renameat(at, aside.c_str(), at, moved.getName().c_str());
        return false;
    }
    return ::renameat(at, aside.c_str(), at, movedName.c_str()) == 0;
}

} // namespace Vantorin::Quillon
