// TransferOperation: saving the whole preset memory of a mixer into one backup file on this
// computer (BackupOperation) and writing such a file back into a mixer (RestoreOperation). A
// backup is a package ("bak", preset type kBackup) holding, per preset kind that has a folder
// on the mixer, a folder named after the kind's local folder ("Scene", "FX/Reverb", ...) with
// the mixer's preset files under their mixer file names.
//
// Both run as chains of remote file transfers (task lists with a progress window) and end on
// the main thread. Everything they write on the way goes into a folder of their own that
// mkdtemp makes in the system's temporary folder and that they remove, and nothing else, when
// they end: two panels transferring at once never share a file, and nothing in the user's
// backup folder is touched but the new backup file.
//
// Names from the mixer and from a backup file are outside input: a listed name that is not one
// plain file name is never downloaded, a package member whose name would leave the package is
// never extracted, and a file is uploaded only under a plain name of a kind that takes part.
//
// The preset browser makes an operation with its mixer component and its busy holder, sets the
// backup folder (the write location of the kBackup handler) and the kinds (getTransferTypes),
// for a restore the backup file, and starts it. While it runs the run's operations keep it
// alive. Main thread only.
#pragma once

#include "Plugins/korviapanel/presets/kvpresettype.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/asyncoperation.h"
#include "platform/zyksystem/ilocalemanager.h"

#include <vector>

namespace Zyk
{
class TaskList;
}

namespace Vantorin::QX
{
class ControlPanel;
class RemoteFileTask;
} // namespace Vantorin::QX

namespace Vantorin::Quillon
{

class TransferOperation;

// The browser's note of the transfer it runs (its "busy"): an operation enters itself when it
// starts and leaves at its clean-up. The browser owns it; when it goes first, the running
// operation forgets it.
class TransferBusy
{
public:
    TransferBusy() = default;
    ~TransferBusy();
    TransferBusy(const TransferBusy&) = delete;
    TransferBusy& operator=(const TransferBusy&) = delete;

    TransferOperation* get() const { return running; }
    bool isBusy() const { return running != nullptr; }

private:
    friend class TransferOperation;
    TransferOperation* running = nullptr;
};

class TransferOperation : public Zyk::AsyncOperation
{
    ZYK_DECLARE_CLASS(TransferOperation, Zyk::AsyncOperation)
public:
    // Text of a slot the mixer keeps free; such slots are no presets.
    static constexpr const char* kEmptyLocationTitle = "* Empty Location *";
    // The mixer's preset memory: a folder per kind, named by the kind's key.
    static constexpr const char* kRemotePresetFolder = "presets/";

    // mixer gives the server and the client of the transfers (held while the operation lives);
    // busy may be null.
    TransferOperation(QX::ControlPanel* mixer, TransferBusy* busy, const Zyk::String& title);
    ~TransferOperation() override;
    TransferOperation(const TransferOperation&) = delete;
    TransferOperation& operator=(const TransferOperation&) = delete;

    // Every kind of the first nine that has a folder on the mixer, in kind order: scene,
    // channel, geq, reverb, delay, mixscene, mutegroup.
    static std::vector<const KVPresetType*> getTransferTypes();

    // The backup folder.
    const Zyk::Url& getLocation() const { return location; }
    void setLocation(const Zyk::IUrl& url) { location.assign(url); }
    const std::vector<const KVPresetType*>& getTypes() const { return types; }
    void setTypes(std::vector<const KVPresetType*> list) { types = std::move(list); }
    const Zyk::String& getTitle() const { return title; }
    // The run's own folder; empty before the run and after its clean-up.
    const Zyk::Url& getTempFolder() const { return tempFolder; }

    // The first kind of getTypes whose "." + extension ends the name; null for none.
    const KVPresetType* findTypeForName(const Zyk::String& name) const;

    // Begins the run (the state becomes started); false, with the state failed and nothing
    // left behind, when it cannot begin. The state becomes final after the clean-up.
    virtual bool start() = 0;
    // Asks the running task list to stop; the run then cleans up and ends canceled.
    void cancel() override;

protected:
    Zyk::SharedPtr<QX::ControlPanel> mixer;
    Zyk::Url location;
    std::vector<const KVPresetType*> types;
    Zyk::Url tempFolder;

    Zyk::int32 getServerId() const;
    Zyk::int32 getClientId() const;
    // Makes tempFolder, enters the busy holder and moves to started; false when the folder
    // cannot be made.
    bool begin();
    // Runs the list with the progress window; phaseEnded gets the run's final state (failed
    // when the list cannot start).
    void runTasks(Zyk::SharedPtr<Zyk::TaskList> list);
    virtual void phaseEnded(Zyk::int32 state) = 0;
    // Drops the tasks and the kinds, removes tempFolder, leaves the busy holder and ends in
    // state.
    void cleanUp(Zyk::int32 state);

private:
    friend class TransferBusy;
    TransferBusy* busy;
    Zyk::String title;
    Zyk::SharedPtr<Zyk::TaskList> running;

    void removeTempFolder();
};

class BackupOperation : public TransferOperation
{
public:
    BackupOperation(QX::ControlPanel* mixer, TransferBusy* busy);
    ~BackupOperation() override;

    // The day the backup file is named after; today's local date unless set.
    void setDate(const Zyk::DateTimeData& day)
    {
        date = day;
        hasDate = true;
    }
    // "<device name without blanks and dots>_<yyyy-mm-dd>", made a legal file name; the device
    // name is the mixer's "deviceName" ("KV_NX_Mixer" without one).
    Zyk::String makeBackupName() const;
    // The backup file written; empty until the run completed.
    const Zyk::Url& getBackupFile() const { return backupFile; }

    // Lists the kinds' folders on the mixer, downloads every preset, then writes the package.
    // A run that writes no file tells the user why (getFailure gives the text).
    bool start() override;
    // Why the last run wrote no file; empty after a run that wrote one.
    const Zyk::String& getFailure() const { return failure; }

    static constexpr const char* kEmptyMemory = "The mixer's preset memory is empty: nothing to back up";

private:
    enum Phase
    {
        kListing,
        kDownloading,
    };
    Phase phase = kListing;
    bool hasDate = false;
    Zyk::DateTimeData date;
    Zyk::Url backupFile;
    Zyk::String failure;
    // The listing tasks with the local folder of their kind, for the download phase.
    std::vector<std::pair<Zyk::SharedPtr<QX::RemoteFileTask>, const KVPresetType*>> listings;

    void phaseEnded(Zyk::int32 state) override;
    void startDownloads();
    bool writePackage();
    // Ends the run without a file, telling the user why.
    void fail(const Zyk::String& why, Zyk::int32 state);
};

class RestoreOperation : public TransferOperation
{
public:
    RestoreOperation(QX::ControlPanel* mixer, TransferBusy* busy);
    ~RestoreOperation() override;

    const Zyk::Url& getBackupFile() const { return backupFile; }
    void setBackupFile(const Zyk::IUrl& url) { backupFile.assign(url); }
    // The members of the backup file that were not extracted (names that would leave it).
    const std::vector<Zyk::String>& getRefusedMembers() const { return refused; }

    // Extracts the backup file and uploads every file of a taking-part kind into that kind's
    // folder on the mixer; false, doing nothing, for a file that is no readable package.
    bool start() override;

private:
    Zyk::Url backupFile;
    std::vector<Zyk::String> refused;

    void phaseEnded(Zyk::int32 state) override;
};

} // namespace Vantorin::Quillon
