// TaskList: runs an ordered list of file tasks one after the other under one progress window,
// either synchronously (run: the caller waits) or asynchronously (runAsync: each task's own
// operation starts the next task when it completes). It records per task whether it
// succeeded, failed or was skipped, keeps a failed task's first error text, honours cancel from
// the progress window and reports the outcome as a result code and, for asynchronous runs, as
// an operation.
//
// The list is made, filled with addTask, and run once. Main thread only; the tasks' operations
// must complete on the main thread too.
#pragma once

#include "framework/core/containers/objectlist.h"
#include "framework/module/asynccompletionhandler.h"
#include "platform/zyktext/string.h"

#include <memory>

namespace Zyk
{

class FileTask;
class Iterator;
class TaskListProgress;
struct IProgressNotify;

class TaskList : public AsyncCompletionHandler
{
public:
    TaskList();
    ~TaskList() override;

    // Takes over the caller's reference.
    void addTask(FileTask* task);
    // A new iterator over the tasks (the caller owns it).
    Iterator* newTaskIterator() const;
    int32 countTasks() const { return tasks.count(); }

    // When cleared, the progress window is told not to show before a run begins.
    void setShowProgress(bool state) { showProgress = state; }
    // The template of the per-task progress line: %(1) the task number, %(2) the task count;
    // empty for "File %(1) of %(2)".
    void setTitle(const String& text) { title = text; }
    // kResultOk, kResultFailed (a task failed) or kResultAborted (canceled); valid after a run.
    tresult getResult() const { return result; }

    // Runs the tasks and waits for them. True when every task that ran succeeded and the run was
    // not canceled; false too when the run does not start (no tasks, no progress object, prepare
    // refused).
    bool run(const String& windowTitle, void* parentWindow = nullptr);
    // Starts the tasks one after the other; the run's operation (one reference for the caller)
    // completes, fails or is canceled with the run. Null when the run does not start.
    IAsyncOperation* runAsync(const String& windowTitle, void* parentWindow = nullptr);
    // Asks the progress window of the run in progress to cancel; nothing otherwise.
    void cancel();

    // IAsyncCompletionHandler: the running task's operation finished.
    void onCompletion(IAsyncOperation* operation) override;

protected:
    // Before a run; false stops it from starting.
    virtual bool prepare() { return true; }
    virtual void onCanceled() {}
    virtual void onCompleted(bool /*success*/) {}
    virtual void onFinish(IProgressNotify* /*progress*/, bool /*canceled*/) {}

private:
    struct Session;

    bool showProgress = true;
    String title;
    ObjectList tasks;
    tresult result = kResultOk;
    std::unique_ptr<Session> session;

    bool beginRun(TaskListProgress created);
    FileTask* nextRunnableTask();
    bool beginTask(FileTask& task);
    void endTask(FileTask& task, bool success);
    bool startNextTask();
    void finish();
};

} // namespace Zyk
