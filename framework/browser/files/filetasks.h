// The tasks of a FileOperation, one per item: CopyFileTask and MoveFileTask give the item a
// free name in the target folder before they run; DeleteFileTask moves it to the trash or, as
// its operation decides, removes it for good. Each announces what it changed on the
// file-system channel. Made and owned by their operation; main thread only.
#pragma once

#include "framework/module/tasks/filetask.h"

namespace Zyk
{

class FileOperation;

class CopyFileTask : public FileTask
{
public:
    void getDescription(String& text) const override;
    // Renames the destination until nothing of that name exists.
    bool prepare() override;
    bool run(IProgressNotify* progress) override;
    // A copy made is announced ("FileCreated").
    void onRunCompleted() override;
    // A copy made is removed again.
    void onRunCanceled() override;
};

class MoveFileTask : public FileTask
{
public:
    void getDescription(String& text) const override;
    bool prepare() override;
    bool run(IProgressNotify* progress) override;
};

class DeleteFileTask : public FileTask
{
public:
    // The operation (which owns the task) keeps the answer about items the trash refuses.
    explicit DeleteFileTask(FileOperation& operation) : operation(operation) {}

    void getDescription(String& text) const override;
    bool run(IProgressNotify* progress) override;

private:
    FileOperation& operation;
};

} // namespace Zyk
