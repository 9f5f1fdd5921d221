/*
 * Runs a mixer's backup and restore as chains of task lists. A start claims a temporary folder and
 * the busy holder through begin, then gives its tasks to runTasks, which hands the end state of
 * that list to phaseEnded. A backup goes round twice, first listing the remote folders and then
 * fetching the files named in the replies, before the temporary folder is packed into one file. A
 * restore goes round once: the package is unpacked there and its files are uploaded. Runs that got
 * past begin end in cleanUp, which publishes the final state last.
 */
#include "Plugins/korviapanel/presets/transferoperation.h"

#include "Plugins/korviapanel/presets/kvpreset.h"
#include "componenttree/client/controlpanel.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/files/remotefileclient.h"
#include "componenttree/files/remotefileentry.h"
#include "componenttree/files/remotefiletask.h"
#include "componenttree/files/remoteurl.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/components/application/alert.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/debug.h"
#include "framework/core/text/localstring.h"
#include "framework/module/asynccompletionhandler.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/tasks/tasklist.h"
#include "platform/zyksystem/ifileutilities.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_BEGIN_LOCAL_STRINGS("Korvia")
static LocalString kBackingUp("Backing up mixer...");
static LocalString kRestoring("Restoring mixer from backup...");
static LocalString kEmptyMemoryText(BackupOperation::kEmptyMemory);
static LocalString kNotConnected("The mixer is not connected: nothing was backed up");
static LocalString kListingFailed("The mixer's preset memory could not be listed: no backup was written");
static LocalString kDownloadFailed("A preset could not be fetched from the mixer: no backup was written");
static LocalString kCanceledText("The backup was canceled: no file was written");
// %(1) takes the native path of the backup folder, or the words "the temporary folder" when begin
// failed.
static LocalString kWriteFailed("The backup file could not be written in %(1)");
ZYK_END_LOCAL_STRINGS

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(TransferOperation, AsyncOperation)

namespace
{

// mkdtemp demands the six X at the end and overwrites them in place with a unique suffix.
constexpr const char* kTempFolderPattern = "kvtransfer-XXXXXX";
constexpr const char* kDefaultDeviceName = "KV_NX_Mixer";
constexpr const char* kDeviceNameParam = "deviceName";
// Room for the name of a refused package member.
constexpr std::size_t kPathBufferBytes = 4096;

// Calls visit for every file below folder, depth first in the file system's order, with its
// path relative to folder ("Scene/01.A.scene"). False when a folder cannot be read.
bool forEachFile(const Url& folder, const std::string& relative,
                 const std::function<bool(const Url&, const std::string&)>& visit)
{
    // The walk stops at the first false, from a nested folder or from visit, and passes it up, so
    // a caller can abort it from inside visit.
    IFileIterator* opened = nullptr;
    if (GetFileSystem().newIterator(opened, NativeUrl(folder)) != kResultOk || !opened)
        return false;
    auto iterator = SharedPtr<IFileIterator>::adopt(opened);
    const char* name = nullptr;
    int32 type = 0;
    tresult status = kResultOk;
    while ((status = iterator->next(name, type)) == kResultOk)
    {
        // At the top level relative is empty and the path is the bare name; inside "Scene" the
        // file "01.A.scene" becomes "Scene/01.A.scene".
        const std::string path = relative.empty() ? std::string(name) : relative + "/" + name;
        Url child(folder);
        if (!child.descend(String::fromUTF8(name),
                           type == IFileIterator::kFolderEntry ? IUrl::kFolder : IUrl::kFile))
            return false;
        if (type == IFileIterator::kFolderEntry ? !forEachFile(child, path, visit) : !visit(child, path))
            return false;
    }
    // kResultFalse is the iterator's regular end. Another status means the folder was only partly
    // read, which counts as failure.
    return status == kResultFalse;
}

// The constant already ends in "/" and the result does not: a key "scene" gives "presets/scene",
// so callers add "/" before a file name.
String remoteFolderPath(const KVPresetType& type)
{
    return String(TransferOperation::kRemotePresetFolder).append(type.key);
}

DateTimeData today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    DateTimeData date;
    // tm counts years from 1900 and months from 0: a tm_year of 130 becomes 2030 and a tm_mon of 0
    // becomes 1.
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    return date;
}

} // namespace

// The running operation holds a plain pointer to this holder. Clearing it here keeps cleanUp and
// the operation's destructor from writing into a destroyed object.
TransferBusy::~TransferBusy()
{
    if (running)
        running->busy = nullptr;
}

TransferOperation::TransferOperation(QX::ControlPanel* mixer, TransferBusy* busy, const String& title)
    : mixer(mixer), busy(busy), title(title)
{
}

// Covers an operation released without a clean-up; after cleanUp both steps find nothing to do.
// The comparison with this matters because another operation may have entered the same holder
// since.
TransferOperation::~TransferOperation()
{
    if (busy && busy->running == this)
        busy->running = nullptr;
    removeTempFolder();
}

std::vector<const KVPresetType*> TransferOperation::getTransferTypes()
{
    std::vector<const KVPresetType*> list;
    // The bound is inclusive, so kMuteGroup itself takes part. A kind with an empty key has no
    // folder on the mixer and is left out.
    for (int32 index = 0; index <= KVPresetType::kMuteGroup; index++)
        if (!getPresetType(index).key.isEmpty())
            list.push_back(&getPresetType(index));
    return list;
}

const KVPresetType* TransferOperation::findTypeForName(const String& name) const
{
    for (const KVPresetType* type : types)
    {
        String ending(".");
        ending.append(String(type->fileType.getExtension()));
        // The last occurrence must also reach the end of the name. For ".scene" (6 characters),
        // "01.A.scene" matches at 4, and 4 + 6 is its length of 10; "01.A.scene.bak" also finds it
        // at 4 but is 14 long, so it is no match.
        const int32 at = name.lastIndex(ending);
        if (at >= 0 && at + ending.length() == name.length())
            return type;
    }
    return nullptr;
}

// 0 stands for no mixer or no server description; both start methods refuse to run with it.
int32 TransferOperation::getServerId() const
{
    QX::IServerDescription* device = mixer ? mixer->getServerDescription() : nullptr;
    return device ? device->getServerId() : 0;
}

int32 TransferOperation::getClientId() const
{
    return mixer ? mixer->getClientId() : 0;
}

bool TransferOperation::begin()
{
    // Each run its own folder in the system's temporary folder: nothing of the user's is ever
    // written into or removed, and runs at once never meet.
    std::error_code error;
    // mkdtemp writes the final name into this string, so it must be a modifiable buffer, and
    // pattern holds the real folder path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path(error) / kTempFolderPattern).string();
    if (error || !::mkdtemp(pattern.data()))
    {
        debugWarning("TransferOperation: no temporary folder can be made (%s)\n", pattern.c_str());
        setState(kFailed);
        return false;
    }
    tempFolder.fromUtf8Path((pattern + "/").c_str(), IUrl::kFolder);
    // The holder is entered before the state changes, so whoever reacts to kStarted already finds
    // the operation there.
    if (busy)
        busy->running = this;
    setState(kStarted);
    return true;
}

void TransferOperation::runTasks(SharedPtr<TaskList> list)
{
    // Set before the list starts: cancel needs it to reach the tasks, and the completion handler
    // compares against it.
    running = list;
    // The handler keeps this reference, so the operation survives until the phase has ended even
    // when its maker lets go of it.
    SharedPtr<TransferOperation> self(this);
    auto operation = SharedPtr<IAsyncOperation>::adopt(list->runAsync(title));
    if (!operation)
    {
        // Cleared first, because phaseEnded may start another list or clean up, and neither should
        // find the one that never ran.
        running = nullptr;
        phaseEnded(kFailed);
        return;
    }
    // The handler holds the operation alive until the run ends; a run that ended already
    // calls it at once.
    TaskList* phase = list.get();
    // The captured list pointer serves only for comparison. A completion that arrives after
    // cleanUp or after the next runTasks no longer matches running and is dropped.
    auto handler = makeShared<LambdaCompletionHandler<std::function<void(IAsyncOperation*)>>>(
        [self, phase](IAsyncOperation* finished)
        {
            // Only the end of the phase now running moves the operation on.
            if (self->running.get() == phase)
                self->phaseEnded(finished->getState());
        });
    operation->setCompletionHandler(handler.get());
}

// With a list running, only that list is told to stop; the final state comes back later through
// phaseEnded, so the clean-up is not skipped. The base class cancels directly only when no run is
// started. A started operation without a list ignores the call.
void TransferOperation::cancel()
{
    if (running)
        running->cancel();
    else if (getState() != kStarted)
        AsyncOperation::cancel();
}

// The order counts: setState comes last, so observers of the final state find the folder removed
// and the holder free for another transfer. The kinds are gone as well, so setTypes must be called
// again before this object could run once more.
void TransferOperation::cleanUp(int32 state)
{
    running = nullptr;
    types.clear();
    removeTempFolder();
    if (busy && busy->running == this)
        busy->running = nullptr;
    busy = nullptr;
    setState(state);
}

void TransferOperation::removeTempFolder()
{
    if (tempFolder.isEmpty())
        return;
    GetFileSystem().removeFolder(NativeUrl(tempFolder), IFileSystem::kRemoveRecursive);
    // Emptying the location makes a second call, such as the one from the destructor, return at
    // once.
    tempFolder.assign(Url::getEmpty());
}

// BackupOperation

BackupOperation::BackupOperation(QX::ControlPanel* mixer, TransferBusy* busy)
    : TransferOperation(mixer, busy, kBackingUp.getText())
{
}

BackupOperation::~BackupOperation() = default;

String BackupOperation::makeBackupName() const
{
    String name(kDefaultDeviceName);
    // The parameter's text replaces the default name; without a mixer or that parameter the
    // default stays.
    if (IParameter* device = mixer ? mixer->findParameter(kDeviceNameParam) : nullptr)
        device->getString(name);
    name.replace(String(" "), String("")).replace(String("."), String(""));
    const DateTimeData day = hasDate ? date : today();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "_%04d-%02d-%02d", int(day.year), int(day.month), int(day.day));
    name.append(stamp);
    // The device name is the mixer's: it may hold anything a file name must not.
    return LegalFileName(name);
}

void BackupOperation::fail(const String& why, int32 state)
{
    // Stored before the clean-up, so getFailure already has the text when the final state is
    // announced.
    failure = why;
    Alert::warn(why);
    cleanUp(state);
}

bool BackupOperation::start()
{
    failure = String();
    const int32 server = getServerId();
    // Checked before begin, so a refusal leaves no temporary folder and no entry in the busy
    // holder, and setting the state is enough.
    if (server == 0 || location.isEmpty() || types.empty())
    {
        failure = kNotConnected.getText();
        Alert::warn(failure);
        setState(kFailed);
        return false;
    }
    if (!begin())
    {
        // begin has already set the failed state; only the text for the user is added here.
        failure.appendFormat(kWriteFailed.getText(), Variant(String("the temporary folder")));
        Alert::warn(failure);
        return false;
    }
    // Set before runTasks, which may call phaseEnded before it returns.
    phase = kListing;
    auto list = makeShared<TaskList>();
    for (const KVPresetType* type : types)
    {
        Url folder;
        if (!folder.resolveConfined(tempFolder, type->folder, IUrl::kFolder))
            continue;
        auto task = makeShared<QX::RemoteFileTask>(QX::kFileCommandList, getClientId());
        task->setSourceUrl(QX::RemoteUrl(server, remoteFolderPath(*type), IUrl::kFolder));
        // The destination is read back in startDownloads, where it becomes the folder for the
        // files this listing names.
        task->setDestinationUrl(folder);
        // The list gets a reference of its own in the next line. This one keeps the task, and with
        // it the listing reply, until startDownloads has read it.
        listings.emplace_back(task, type);
        list->addTask(SharedPtr<FileTask>(task.get()).detach());
    }
    runTasks(list);
    return true;
}

// Reached once per list. A completed listing leads to the downloads, a completed download to the
// package; any other end state drops the listings and reports a text chosen by cancellation or by
// phase.
void BackupOperation::phaseEnded(int32 state)
{
    if (state != kCompleted)
    {
        listings.clear();
        if (state == kCanceled)
            fail(kCanceledText.getText(), state);
        else
            fail((phase == kListing ? kListingFailed : kDownloadFailed).getText(), state);
        return;
    }
    if (phase == kListing)
    {
        // The phase moves on first, since the downloads may end inside startDownloads and would
        // otherwise be taken for a finished listing.
        phase = kDownloading;
        startDownloads();
        return;
    }
    // The package is filled from the temporary folder, so it has to be written before cleanUp
    // removes that folder.
    if (writePackage())
        return cleanUp(kCompleted);
    String folder;
    location.getNativePath(folder);
    String why;
    why.appendFormat(kWriteFailed.getText(), Variant(folder));
    fail(why, kFailed);
}

void BackupOperation::startDownloads()
{
    const int32 server = getServerId();
    auto list = makeShared<TaskList>();
    for (auto& [listing, type] : listings)
    {
        Variant result = listing->getResult();
        UnknownPtr<IStream> stream(result.getObject());
        Attributes entries;
        if (!stream || QX::MessageAttributes::loadFromJson(entries, *stream.get()) != QX::kBodyOk)
            continue;
        QX::RemoteFileEntry entry;
        while (QX::readRemoteFileEntry(entries, entry))
        {
            // Skips subfolders, nameless entries and free slots. The placeholder counts wherever
            // it appears in the title, not only as the whole title.
            if (entry.isFolder || entry.name.isEmpty() || entry.title.index(String(kEmptyLocationTitle)) >= 0)
                continue;
            // The name is the mixer's: one that is no plain file name would place the file
            // elsewhere than its kind's folder.
            Url local;
            if (!QX::makeLocalUrlForListedName(local, listing->getDestinationUrl(), entry.name))
            {
                debugWarning("BackupOperation: the listed name \"%s\" is no file name; not backed up\n",
                             entry.name.toUtf8().c_str());
                continue;
            }
            // The remote path uses the kind's key while the local one uses the kind's folder: key
            // "scene" and name "01.A.scene" give "presets/scene/01.A.scene".
            String path = remoteFolderPath(*type);
            path.append("/").append(entry.name);
            auto task = makeShared<QX::RemoteFileTask>(QX::kFileCommandRetrieveZipped, getClientId());
            task->setSourceUrl(QX::RemoteUrl(server, path));
            task->setDestinationUrl(local);
            list->addTask(SharedPtr<FileTask>(task.get()).detach());
        }
    }
    // Only now can the listing tasks go, as the loop read their results and destinations; the
    // download tasks carry their own locations.
    listings.clear();
    // Only empty slots: a backup of nothing would restore nothing.
    if (list->countTasks() == 0)
        return fail(kEmptyMemoryText.getText(), kFailed);
    runTasks(list);
}

bool BackupOperation::writePackage()
{
    Url file(location);
    if (!file.descend(makeBackupName(), IUrl::kFile))
        return false;
    // The extension must be in place before makeUnique, which has to test the complete file name.
    // A second backup on the same day thus gets another name.
    file.setFileType(getPresetType(KVPresetType::kBackup).fileType, false);
    if (!file.makeUnique())
        return false;

    IPackageFile* created = nullptr;
    if (OpenPackageFile(&created, NativeUrl(file), IPackageFile::kCreate, nullptr) != kResultOk || !created)
        return false;
    auto package = SharedPtr<IPackageFile>::adopt(created);
    // Every member is compressed: the package layer deflates all it writes.
    const bool filled =
        forEachFile(tempFolder, std::string(),
                    [&](const Url& source, const std::string& member)
                    {
                        auto input = SharedPtr<IStream>::adopt(
                            GetFileSystem().openStream(NativeUrl(source), IFileSystem::kOpenModeRead));
                        SystemUrl target;
                        target.path = member.c_str();
                        auto output = SharedPtr<IStream>::adopt(
                            package->getFileSystem()->openStream(target, IFileSystem::kOpenModeCreate));
                        return input && output && GetFileUtilities().copyStream(*output, *input) == kResultOk;
                    });
    if (!filled || package->writeOut() != kResultOk)
    {
        package->close();
        return false;
    }
    // Set only after the package was written out, so a failed attempt never shows up as a backup
    // file.
    backupFile = file;
    auto preset = makeShared<KVPreset>(getPresetType(KVPresetType::kBackup), backupFile);
    // The message only borrows the preset, which the local reference keeps alive until the signal
    // has been delivered.
    Message announcement(PresetManager::kPresetCreated,
                         Variant::borrowedObject(static_cast<IPreset*>(preset.get())));
    AtomSignal(PresetManager::kSignalAtom).signal(announcement);
    return true;
}

// RestoreOperation

RestoreOperation::RestoreOperation(QX::ControlPanel* mixer, TransferBusy* busy)
    : TransferOperation(mixer, busy, kRestoring.getText())
{
}

RestoreOperation::~RestoreOperation() = default;

bool RestoreOperation::start()
{
    // The conditions below are tested in order, so the package is opened only with a connected
    // mixer and a backup file set. It is opened before begin, so an unreadable file creates no
    // temporary folder.
    const int32 server = getServerId();
    IPackageFile* opened = nullptr;
    // For extraction: members whose names would leave the package are set aside, the rest
    // still restores.
    if (server == 0 || backupFile.isEmpty() ||
        OpenPackageFile(&opened, NativeUrl(backupFile), IPackageFile::kExtract, nullptr) != kResultOk ||
        !opened)
    {
        setState(kFailed);
        return false;
    }
    auto package = SharedPtr<IPackageFile>::adopt(opened);
    if (!begin())
        return false;
    package->extractContents(NativeUrl(tempFolder), nullptr);
    // Keeps names from an earlier start out of this run's list.
    refused.clear();
    char name[kPathBufferBytes];
    for (int32 i = 0; i < package->countRefusedMembers(); i++)
        if (package->getRefusedMemberName(i, name, int32(sizeof name)))
        {
            refused.push_back(String::fromUTF8(name));
            debugWarning("RestoreOperation: the member \"%s\" is not restored\n", name);
        }
    package->close();

    auto list = makeShared<TaskList>();
    forEachFile(tempFolder, std::string(),
                [&](const Url& file, const std::string&)
                {
                    String fileName;
                    file.getName(fileName, true);
                    // The kind comes from the extension alone, so a scene file lying in another
                    // folder of the backup still goes to the scene folder on the mixer. Skipped
                    // files return true, because false would end the whole walk.
                    const KVPresetType* type = findTypeForName(fileName);
                    // Only a plain name of a kind that takes part reaches the mixer, whatever folder of
                    // the backup it came from.
                    if (!type || !QX::isPlainRemoteName(fileName))
                        return true;
                    String path = remoteFolderPath(*type);
                    path.append("/").append(fileName);
                    auto task = makeShared<QX::RemoteFileTask>(QX::kFileCommandStoreZipped, getClientId());
                    task->setSourceUrl(file);
                    task->setDestinationUrl(QX::RemoteUrl(server, path));
                    list->addTask(SharedPtr<FileTask>(task.get()).detach());
                    return true;
                });
    runTasks(list);
    return true;
}

void RestoreOperation::phaseEnded(int32 state)
{
    // A restore has a single phase, so the state of the upload list is the final state of the run,
    // whatever it is.
    cleanUp(state);
}

} // namespace Vantorin::Quillon
