#include "framework/module/tasks/tasklist.h"

#include "framework/core/containers/iterator.h"
#include "framework/core/text/localstring.h"
#include "framework/module/tasks/errorcontext.h"
#include "framework/module/tasks/filetask.h"
#include "framework/module/tasks/multiprogress.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <utility>

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("FileTask")
static LocalString kFileOfFiles("File %(1) of %(2)");
ZYK_END_LOCAL_STRINGS

// The progress object made through the plug-in manager, given back to it when the run ends.
class TaskListProgress
{
public:
    TaskListProgress() = default;
    TaskListProgress(TaskListProgress&& other) noexcept : progress(std::exchange(other.progress, nullptr)) {}
    TaskListProgress& operator=(TaskListProgress&& other) noexcept
    {
        std::swap(progress, other.progress);
        return *this;
    }
    ~TaskListProgress()
    {
        if (progress)
            GetPlugInManager().releaseInstance(progress);
    }

    static TaskListProgress create(const String& windowTitle, void* parentWindow)
    {
        TaskListProgress instance;
        void* object = nullptr;
        if (GetPlugInManager().createInstance(kProgressNotifyClassID, IProgressNotify::iid, &object) !=
            kResultOk)
            return instance;
        instance.progress = static_cast<IProgressNotify*>(object);
        instance.progress->setTitle(windowTitle);
        if (parentWindow)
            if (UnknownPtr<IProgressDialog> dialog(instance.progress); dialog)
                dialog->setParentWindow(parentWindow);
        return instance;
    }

    IProgressNotify* get() const { return progress; }

private:
    IProgressNotify* progress = nullptr;
};

namespace
{

void forEachTask(const ObjectList& tasks, void (FileTask::*call)())
{
    auto iterator = SharedPtr<Iterator>::adopt(tasks.newIterator());
    while (Object* object = iterator->next())
        (static_cast<FileTask*>(object)->*call)();
}

} // namespace

// The state of one run, from its start to its finish.
struct TaskList::Session
{
    // Declared first: the run's error scope closes after every scope inside it.
    ErrorContext errors;
    TaskListProgress instance;
    SharedPtr<IProgressNotify> progress;
    MultiProgress steps;
    std::unique_ptr<ProgressStep> begun;
    SharedPtr<Iterator> iterator;
    SharedPtr<FileTask> currentTask;
    std::unique_ptr<ErrorContext> taskErrors;
    std::unique_ptr<MultiProgress::Step> currentStep;
    SharedPtr<AsyncOperation> runOperation;
    SharedPtr<IAsyncOperation> taskOperation;

    explicit Session(TaskListProgress created)
        : instance(std::move(created)), progress(instance.get()), steps(instance.get())
    {
    }
};

TaskList::TaskList()
{
    tasks.setOwnsObjects(true);
}

TaskList::~TaskList() = default;

void TaskList::addTask(FileTask* task)
{
    tasks.add(task);
}

Iterator* TaskList::newTaskIterator() const
{
    return tasks.newIterator();
}

bool TaskList::run(const String& windowTitle, void* parentWindow)
{
    // An empty list makes no progress object at all, so no window can show.
    if (session || tasks.isEmpty())
        return false;
    if (!beginRun(TaskListProgress::create(windowTitle, parentWindow)))
        return false;
    while (FileTask* task = nextRunnableTask())
    {
        const bool began = beginTask(*task);
        endTask(*task, began && task->run(session->currentStep->getProgress()));
    }
    finish();
    return result == kResultOk;
}

IAsyncOperation* TaskList::runAsync(const String& windowTitle, void* parentWindow)
{
    if (session || tasks.isEmpty())
        return nullptr;
    if (!beginRun(TaskListProgress::create(windowTitle, parentWindow)))
        return nullptr;
    auto operation = makeShared<AsyncOperation>();
    operation->setState(IAsyncInfo::kStarted);
    session->runOperation = operation;
    // Tasks that complete at once finish the run inside this call, and a handler may let go of
    // the list meanwhile.
    SharedPtr<TaskList> self(this);
    if (!startNextTask())
        finish();
    return SharedPtr<IAsyncOperation>(operation.get()).detach();
}

void TaskList::cancel()
{
    if (!session)
        return;
    if (UnknownPtr<IProgressDialog> dialog(session->progress.get()); dialog)
        dialog->cancel();
}

bool TaskList::beginRun(TaskListProgress created)
{
    IProgressNotify* progress = created.get();
    if (!progress || !prepare() || tasks.isEmpty())
        return false;
    session = std::make_unique<Session>(std::move(created));

    bool detailed = false;
    auto iterator = SharedPtr<Iterator>::adopt(tasks.newIterator());
    while (Object* object = iterator->next())
        detailed = detailed || static_cast<FileTask*>(object)->hasDetailedProgress();
    const int32 levels = tasks.count() > 1 && detailed ? 2 : 1;
    UnknownPtr<IProgressDialog> dialog(progress);
    if (dialog)
        dialog->setLevelCount(levels, levels);
    if (!showProgress && dialog)
        dialog->showWindow(false);

    result = kResultOk;
    session->steps.setStepCount(tasks.count());
    session->steps.setStepText(title.isEmpty() ? kFileOfFiles.getText() : title);
    session->begun = std::make_unique<ProgressStep>(progress);
    session->iterator = SharedPtr<Iterator>::adopt(tasks.newIterator());
    return true;
}

FileTask* TaskList::nextRunnableTask()
{
    while (Object* object = session->iterator->next())
    {
        if (session->progress->isCanceled())
            return nullptr;
        auto* task = static_cast<FileTask*>(object);
        if (task->getState() != FileTask::kSkipped)
            return task;
    }
    return nullptr;
}

bool TaskList::beginTask(FileTask& task)
{
    session->taskErrors = std::make_unique<ErrorContext>();
    if (!task.prepare())
        return false;
    session->currentTask = SharedPtr<FileTask>(&task);
    session->currentStep = std::make_unique<MultiProgress::Step>(session->steps);
    if (IProgressNotify* progress = session->currentStep->getProgress())
    {
        String description;
        task.getDescription(description);
        progress->setProgressText(description);
    }
    return true;
}

void TaskList::endTask(FileTask& task, bool success)
{
    session->currentStep.reset();
    task.setState(success ? FileTask::kSucceeded : FileTask::kFailed);
    if (!success)
    {
        result = kResultFailed;
        String text;
        if (task.getErrorText().isEmpty() && session->taskErrors && session->taskErrors->getFirstError(text))
            task.setErrorText(text);
    }
    session->taskErrors.reset();
    session->currentTask = nullptr;
}

bool TaskList::startNextTask()
{
    while (FileTask* task = nextRunnableTask())
    {
        if (!beginTask(*task))
        {
            endTask(*task, false);
            continue;
        }
        auto operation = SharedPtr<IAsyncOperation>::adopt(task->start());
        // A task that starts no operation would leave the run waiting for a completion that
        // never comes: it fails, and the run goes on with the next task.
        if (!operation)
        {
            endTask(*task, false);
            continue;
        }
        session->taskOperation = operation;
        // An operation that has finished already calls onCompletion at once, which goes on
        // with the run (and may finish it) before this returns.
        operation->setCompletionHandler(this);
        return true;
    }
    return false;
}

void TaskList::onCompletion(IAsyncOperation* operation)
{
    // Only the running task's operation moves the run on, and only once: a late or repeated
    // completion, or one of another operation, changes nothing.
    if (!session || !operation || operation != session->taskOperation.get())
        return;
    SharedPtr<TaskList> self(this);
    SharedPtr<IAsyncOperation> finished = std::move(session->taskOperation);
    session->taskOperation = nullptr;
    finished->setCompletionHandler(nullptr);
    if (FileTask* task = session->currentTask.get())
        endTask(*task, finished->getState() == IAsyncInfo::kCompleted);
    if (!startNextTask())
        finish();
}

void TaskList::finish()
{
    IProgressNotify* progress = session->progress.get();
    const bool canceled = progress->isCanceled();
    onFinish(progress, canceled);
    session->begun.reset();
    if (canceled)
    {
        result = kResultAborted;
        forEachTask(tasks, &FileTask::onRunCanceled);
        onCanceled();
    }
    else
    {
        forEachTask(tasks, &FileTask::onRunCompleted);
        onCompleted(result == kResultOk);
    }
    // The session goes before the operation's handler runs: that handler may let go of the list.
    SharedPtr<AsyncOperation> operation = session->runOperation;
    session.reset();
    if (operation)
    {
        operation->setResult(Variant(int32(result)));
        operation->setState(result == kResultOk        ? IAsyncInfo::kCompleted
                            : result == kResultAborted ? IAsyncInfo::kCanceled
                                                       : IAsyncInfo::kFailed);
    }
}

} // namespace Zyk
