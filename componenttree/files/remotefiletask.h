// RemoteFileTask: one remote file command as a task of the framework's task list. "Retr" and
// "ZRtr" copy the remote source to the local destination, "Stor" and "ZStr" the local source to
// the remote destination; "List", "Dele" and "Rena" act on the remote source ("Rena" takes the
// new name from the destination's file name).
//
// A download is written into a temporary file beside the destination and replaces the
// destination only once the transfer completed: a refusal, a failure or a cancel leaves a file
// that was there untouched and no partial file behind.
//
// The task list (or the panel) owns the task; while a transfer runs its operation keeps itself
// and, for an asynchronous run, this task alive. Releasing the task during a transfer cancels
// the transfer. Main thread only.
#pragma once

#include "framework/core/messaging/asyncoperation.h"
#include "framework/module/tasks/filetask.h"

namespace Zyk
{
struct IStream;
}

namespace Vantorin::QX
{

class FileRequestOperation;

class RemoteFileTask : public Zyk::FileTask, public Zyk::IAsyncCompletionHandler
{
    ZYK_DECLARE_CLASS(RemoteFileTask, FileTask)
public:
    explicit RemoteFileTask(Zyk::uint32 command = 0, Zyk::int32 clientId = 0);
    ~RemoteFileTask() override;
    RemoteFileTask(const RemoteFileTask&) = delete;
    RemoteFileTask& operator=(const RemoteFileTask&) = delete;

    // An upload: the destination's file name with extension; every other command: the source's
    // path.
    void getDescription(Zyk::String& text) const override;
    // Opens the local side and starts the command; false (nothing sent) when the local file
    // cannot be opened.
    bool prepare() override;
    // Waits for the transfer, pumping the network and the main loop, and cancels it when the
    // progress says so; true when it completed.
    bool run(Zyk::IProgressNotify* progress) override;
    // An operation of the task's own (one reference for the caller) that ends as the transfer
    // ends; null without a started command.
    Zyk::IAsyncOperation* start() override;

    // The transfer's result (a stream, or 0 for "Dele" and "Rena"); empty without one.
    Zyk::Variant getResult() const;
    // Lets go of the local stream and the transfer's stream.
    void detach();
    // Ends a running transfer as canceled (the file-transfer manager is told); nothing otherwise.
    void cancel();
    FileRequestOperation* getOperation() const { return pending.get(); }

    // The transfer ended.
    void onCompletion(Zyk::IAsyncOperation* operation) override;

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(FileTask)

private:
    Zyk::uint32 command;
    Zyk::int32 clientId;
    Zyk::SharedPtr<Zyk::IStream> localStream;
    Zyk::SharedPtr<FileRequestOperation> pending;
    Zyk::SharedPtr<Zyk::AsyncOperation> ownOperation;
    // The temporary file that a download writes into; empty otherwise.
    Zyk::Url partialUrl;

    bool isDownload() const;
    bool isUpload() const;
    bool openPartialFile();
    // Keeps a completed transfer (a download replaces its destination); lets go of any other.
    void finish();
    void discardPartialFile();
};

} // namespace Vantorin::QX
