/*
 * Runs lists of scripted tasks, both in one blocking call and asynchronously, and checks the state
 * of each task, the result of the list and the order of the calls. In an asynchronous run each
 * start gives an operation, and completing that operation makes the list start the next task.
 * ScriptedTask decides how a task ends, while RecordingList counts how the run ended. The later
 * tests cover the parts around the list: item names in texts, progress split into weighted steps,
 * and a list that deletes real files.
 */
#include "framework/core/containers/iterator.h"
#include "framework/core/messaging/asyncoperation.h"
#include "framework/module/tasks/errorcontext.h"
#include "framework/module/tasks/filetask.h"
#include "framework/module/tasks/multiprogress.h"
#include "framework/module/tasks/tasklist.h"
#include "framework/module/tasks/urltasklist.h"
#include "platform/zykgui/dialogs/headlessprogress.h"
#include "platform/zyksystem/ierrorhandler.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// A task whose outcome, errors and asynchronous start the test decides; it writes down what
// the list asked of it.
class ScriptedTask : public FileTask
{
public:
    explicit ScriptedTask(std::vector<std::string>& log, std::string name, bool succeeds = true)
        : log(log), name(std::move(name)), succeeds(succeeds)
    {
    }

    // Shared by all tasks of a test, so it shows the order across them. It is held by reference
    // and must outlive the task.
    std::vector<std::string>& log;
    std::string name;
    bool succeeds;
    bool prepares = true;
    std::vector<String> reportedErrors;
    // Called in the middle of run or start, which lets a test act on the list while it is busy
    // with this task.
    std::function<void()> whileRunning;
    // Asynchronous runs: whether start gives an operation, and the one it gave.
    bool startsOperation = true;
    // The task's own reference, kept so that the test can complete the operation later.
    SharedPtr<AsyncOperation> operation;
    int32 runCompleted = 0;
    int32 runCanceled = 0;

    bool prepare() override { return prepares; }
    bool run(IProgressNotify* progress) override
    {
        log.push_back("run " + name);
        // Holds for a list that shows no progress as well: the task is still given an object to
        // report on.
        EXPECT_NE(progress, nullptr);
        work();
        return succeeds;
    }
    IAsyncOperation* start() override
    {
        log.push_back("start " + name);
        // The start is logged before this check, so a start that gives no operation still shows in
        // the log.
        if (!startsOperation)
            return nullptr;
        work();
        operation = makeShared<AsyncOperation>();
        operation->setState(IAsyncInfo::kStarted);
        // The temporary pointer adds a reference and detach hands it to the caller, so the list
        // and the task each hold their own.
        return SharedPtr<IAsyncOperation>(operation.get()).detach();
    }
    // Needs an operation from start. The final state reaches the list inside this call, so on
    // return the next task may already have been started.
    void complete() { operation->setState(succeeds ? IAsyncInfo::kCompleted : IAsyncInfo::kFailed); }
    void onRunCompleted() override { runCompleted++; }
    void onRunCanceled() override { runCanceled++; }

private:
    void work()
    {
        for (const String& text : reportedErrors)
            GetErrorHandler().reportError(text);
        if (whileRunning)
            whileRunning();
    }
};

class RecordingList : public TaskList
{
public:
    // A run that ends calls one of the two handlers, never both; a list that refuses to run calls
    // neither.
    int32 completed = 0;
    int32 canceled = 0;
    bool lastSuccess = false;
    bool prepares = true;

protected:
    bool prepare() override { return prepares; }
    void onCompleted(bool success) override
    {
        completed++;
        lastSuccess = success;
    }
    void onCanceled() override { canceled++; }
};

class TaskListTest : public ::testing::Test
{
protected:
    // Declared before the list, so it is destroyed after it and the tasks' references to it stay
    // good.
    std::vector<std::string> log;
    RecordingList list;
    std::vector<ScriptedTask*> tasks;

    // The test never releases the task, which is handed to the list. The plain pointers in tasks
    // are good only while the list keeps its tasks.
    ScriptedTask& add(const char* name, bool succeeds = true)
    {
        auto* task = new ScriptedTask(log, name, succeeds);
        list.addTask(task);
        tasks.push_back(task);
        return *task;
    }
    // The states in the order the tasks were added: 0 for not finished, even when started, 1 for
    // succeeded, 2 for failed and 3 for skipped.
    std::vector<int32> states() const
    {
        std::vector<int32> result;
        for (ScriptedTask* task : tasks)
            result.push_back(task->getState());
        return result;
    }
    SharedPtr<IAsyncOperation> runAsync() { return SharedPtr<IAsyncOperation>::adopt(list.runAsync("Copy")); }
};

int32 resultOf(IAsyncOperation& operation)
{
    Variant value;
    operation.getResult(value);
    return value.asInt();
}

} // namespace

TEST_F(TaskListTest, TheSecondOfThreeFailingGivesStatesOneTwoOneAndTheFailureResult)
{
    add("a");
    add("b", false);
    add("c");
    // The failure of b doesn't stop the run: c still runs, and only the overall result turns to
    // failed.
    EXPECT_FALSE(list.run("Copy"));
    EXPECT_EQ(states(), (std::vector<int32>{1, 2, 1}));
    EXPECT_EQ(list.getResult(), kResultFailed);
    EXPECT_EQ(log, (std::vector<std::string>{"run a", "run b", "run c"}));
    EXPECT_EQ(list.completed, 1);
    EXPECT_FALSE(list.lastSuccess);
    // Each task hears that the run is over, the failed one too.
    for (ScriptedTask* task : tasks)
        EXPECT_EQ(task->runCompleted, 1);
}

TEST_F(TaskListTest, AnAsynchronousRunWithAFailedTaskEndsFailed)
{
    add("a");
    add("b", false);
    add("c");
    auto operation = runAsync();
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->getState(), IAsyncInfo::kStarted);
    for (ScriptedTask* task : tasks)
    {
        // Completing one task starts the next within the same call, so its operation is there when
        // the loop reaches it. This works only in the order of the list.
        ASSERT_TRUE(task->operation) << task->name;
        task->complete();
    }
    EXPECT_EQ(states(), (std::vector<int32>{1, 2, 1}));
    EXPECT_EQ(operation->getState(), IAsyncInfo::kFailed);
    EXPECT_EQ(resultOf(*operation), kResultFailed);
    EXPECT_EQ(list.getResult(), kResultFailed);
}

TEST_F(TaskListTest, CancelDuringTheFirstTaskLeavesTheOthersPending)
{
    // The cancel comes from inside a's own run. a still ends as succeeded, and the list stops
    // before it reaches b.
    add("a").whileRunning = [&] { list.cancel(); };
    add("b");
    add("c");
    EXPECT_FALSE(list.run("Copy"));
    EXPECT_EQ(states(), (std::vector<int32>{1, 0, 0}));
    EXPECT_EQ(list.getResult(), kResultAborted);
    EXPECT_EQ(log, (std::vector<std::string>{"run a"}));
    EXPECT_EQ(list.canceled, 1);
    EXPECT_EQ(list.completed, 0);
    // Tasks that never ran are told of the cancel as well.
    for (ScriptedTask* task : tasks)
        EXPECT_EQ(task->runCanceled, 1) << task->name;
}

TEST_F(TaskListTest, CancelDuringTheFirstAsynchronousTaskEndsTheRunCanceled)
{
    // Start does the scripted work, so this cancel falls inside runAsync, before the operation of
    // a has finished.
    add("a").whileRunning = [&] { list.cancel(); };
    add("b");
    add("c");
    auto operation = runAsync();
    ASSERT_TRUE(operation);
    // a still counts as succeeded, but its completion now ends the run where it would otherwise
    // start b.
    tasks[0]->complete();
    EXPECT_EQ(states(), (std::vector<int32>{1, 0, 0}));
    EXPECT_EQ(operation->getState(), IAsyncInfo::kCanceled);
    EXPECT_EQ(resultOf(*operation), kResultAborted);
}

TEST_F(TaskListTest, AnEmptyListDoesNotRunAndShowsNoProgress)
{
    // A copy of the figures so far. The log goes on counting from test to test, so only
    // differences from this copy mean anything.
    const HeadlessProgressLog before = GetHeadlessProgressLog();
    EXPECT_FALSE(list.run("Copy"));
    EXPECT_EQ(list.runAsync("Copy"), nullptr);
    EXPECT_EQ(GetHeadlessProgressLog().created, before.created);
    EXPECT_EQ(GetHeadlessProgressLog().windowsShown, before.windowsShown);
    EXPECT_EQ(list.completed + list.canceled, 0);
}

TEST_F(TaskListTest, ARunShowsOneProgressWindowUnlessToldNotTo)
{
    add("a");
    const HeadlessProgressLog before = GetHeadlessProgressLog();
    EXPECT_TRUE(list.run("Copying"));
    EXPECT_EQ(GetHeadlessProgressLog().created, before.created + 1);
    EXPECT_EQ(GetHeadlessProgressLog().windowsShown, before.windowsShown + 1);
    EXPECT_TRUE(GetHeadlessProgressLog().lastTitle == String("Copying"));

    RecordingList quiet;
    quiet.setShowProgress(false);
    quiet.addTask(new ScriptedTask(log, "q"));
    EXPECT_TRUE(quiet.run("Quiet"));
    EXPECT_FALSE(GetHeadlessProgressLog().lastShowWindow);
    // Still one more than at the start: the window of the first run is the only one that was
    // added.
    EXPECT_EQ(GetHeadlessProgressLog().windowsShown, before.windowsShown + 1);
}

TEST_F(TaskListTest, ProgressLevelsFollowTheTaskCountAndDetailedProgress)
{
    // Two detailed tasks need a level for the list and one for the current task. With a single
    // task, or without details, one level is enough.
    struct Case
    {
        int32 taskCount;
        bool detailed;
        int32 levels;
    } cases[] = {{1, true, 1}, {2, true, 2}, {2, false, 1}};
    for (const Case& c : cases)
    {
        RecordingList levels;
        for (int32 i = 0; i < c.taskCount; ++i)
        {
            auto* task = new ScriptedTask(log, "t");
            task->setDetailedProgress(c.detailed);
            levels.addTask(task);
        }
        EXPECT_TRUE(levels.run("Levels"));
        EXPECT_EQ(GetHeadlessProgressLog().lastLevelCount, c.levels) << c.taskCount << " " << c.detailed;
    }
}

TEST_F(TaskListTest, AFailedTaskWithoutItsOwnTextGetsTheFirstCollectedError)
{
    ScriptedTask& silent = add("silent", false);
    // Two errors, to show that the first one becomes the text and the second doesn't replace it.
    silent.reportedErrors = {String("disk full"), String("second error")};
    ScriptedTask& talkative = add("talkative", false);
    talkative.setErrorText("my own text");
    talkative.reportedErrors = {String("collected")};
    ScriptedTask& fine = add("fine");
    // The task succeeds, so the error it reported must not become its text.
    fine.reportedErrors = {String("ignored")};
    EXPECT_FALSE(list.run("Copy"));
    EXPECT_TRUE(silent.getErrorText() == String("disk full"));
    EXPECT_TRUE(talkative.getErrorText() == String("my own text"));
    EXPECT_TRUE(fine.getErrorText().isEmpty());
    EXPECT_EQ(GetErrorHandler().getCurrentContext(), nullptr) << "every scope of the run closed";
}

TEST_F(TaskListTest, SkippedTasksAreNotRunAndARunOfOnlySkippedTasksSucceeds)
{
    add("a").setState(FileTask::kSkipped);
    add("b").setState(FileTask::kSkipped);
    // Skipped tasks make a successful run that still calls onCompleted, unlike an empty list,
    // which doesn't run at all.
    EXPECT_TRUE(list.run("Copy"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(states(), (std::vector<int32>{3, 3}));
    EXPECT_EQ(list.completed, 1);
    EXPECT_TRUE(list.lastSuccess);
}

TEST_F(TaskListTest, ATaskThatDoesNotPrepareFailsWithoutRunning)
{
    add("a").prepares = false;
    add("b");
    EXPECT_FALSE(list.run("Copy"));
    // Only a fails and b runs as usual. When the list itself doesn't prepare, as below, the whole
    // run is refused and runAsync gives null, not a failed operation.
    EXPECT_EQ(states(), (std::vector<int32>{2, 1}));
    EXPECT_EQ(log, (std::vector<std::string>{"run b"}));

    RecordingList refusing;
    refusing.prepares = false;
    refusing.addTask(new ScriptedTask(log, "never"));
    EXPECT_FALSE(refusing.run("Copy"));
    EXPECT_EQ(refusing.runAsync("Copy"), nullptr);
}

TEST_F(TaskListTest, AnAsynchronousTaskThatStartsNoOperationFailsAndTheRunGoesOn)
{
    add("a");
    add("b").startsOperation = false;
    add("c");
    auto operation = runAsync();
    ASSERT_TRUE(operation);
    // One call does three things: a succeeds, b fails because it gives no operation, and c is
    // started.
    tasks[0]->complete();
    EXPECT_EQ(states(), (std::vector<int32>{1, 2, 0}));
    ASSERT_TRUE(tasks[2]->operation) << "the third task started";
    tasks[2]->complete();
    EXPECT_EQ(states(), (std::vector<int32>{1, 2, 1}));
    // The later success of c doesn't hide the failure of b.
    EXPECT_EQ(operation->getState(), IAsyncInfo::kFailed);
    EXPECT_EQ(resultOf(*operation), kResultFailed);
}

TEST_F(TaskListTest, OnlyTheCurrentTasksOperationMovesTheRunAndOnlyOnce)
{
    add("a");
    add("b");
    add("c");
    auto operation = runAsync();
    ASSERT_TRUE(operation);

    // A stranger's completion changes no state and starts no task.
    auto stranger = makeShared<AsyncOperation>();
    stranger->setState(IAsyncInfo::kCompleted);
    list.onCompletion(stranger.get());
    EXPECT_EQ(states(), (std::vector<int32>{0, 0, 0}));
    // Only a has been started: the list runs one task at a time and waits for its operation.
    EXPECT_EQ(log, (std::vector<std::string>{"start a"}));

    tasks[0]->complete();
    EXPECT_EQ(states(), (std::vector<int32>{1, 0, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"start a", "start b"}));

    // The first task's operation again, directly and through a new final state.
    list.onCompletion(tasks[0]->operation.get());
    tasks[0]->operation->setState(IAsyncInfo::kFailed);
    // Taken for the completion of b, either call would have marked b and started c. The state of a
    // also stays 1, though its operation now says failed.
    EXPECT_EQ(states(), (std::vector<int32>{1, 0, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"start a", "start b"}));
    EXPECT_EQ(operation->getState(), IAsyncInfo::kStarted);

    tasks[1]->complete();
    tasks[2]->complete();
    EXPECT_EQ(states(), (std::vector<int32>{1, 1, 1}));
    EXPECT_EQ(operation->getState(), IAsyncInfo::kCompleted);
    EXPECT_EQ(resultOf(*operation), kResultOk);
}

TEST_F(TaskListTest, TasksThatCompleteAtOnceRunTheWholeListInsideRunAsync)
{
    // An operation finished before the list attaches its handler.
    class DoneTask : public ScriptedTask
    {
    public:
        using ScriptedTask::ScriptedTask;
        IAsyncOperation* start() override
        {
            IAsyncOperation* started = ScriptedTask::start();
            // Final before the list has seen the operation, so the list can't count on a state
            // change that comes after it attaches its handler.
            complete();
            return started;
        }
    };
    RecordingList immediate;
    std::vector<DoneTask*> done;
    for (const char* name : {"x", "y"})
    {
        done.push_back(new DoneTask(log, name));
        immediate.addTask(done.back());
    }
    auto operation = SharedPtr<IAsyncOperation>::adopt(immediate.runAsync("Now"));
    ASSERT_TRUE(operation);
    // The test completes nothing itself, so both tasks must have run before runAsync returned.
    EXPECT_EQ(operation->getState(), IAsyncInfo::kCompleted);
    EXPECT_EQ(done[0]->getState(), FileTask::kSucceeded);
    EXPECT_EQ(done[1]->getState(), FileTask::kSucceeded);
}

TEST(FileTaskText, TheItemNameFillsTheTemplate)
{
    std::vector<std::string> log;
    ScriptedTask task(log, "t");
    task.setSourceUrl(Url("file:///home/user/Presets/LiveSet.preset", IUrl::kFile));
    // The item name is the last part of the source URL, and it replaces %(1) in the text.
    EXPECT_TRUE(task.formatText("Copying %(1)") == String("Copying LiveSet.preset"));
    EXPECT_TRUE(formatWithItemName("Deleting %(1)", Url("file:///a/b.txt", IUrl::kFile)) ==
                String("Deleting b.txt"));
}

TEST(MultiProgress, StepsMoveTheLineByTheirWeightsAndReportOnASubProgress)
{
    class Recorder : public RefCounted<IProgressNotify>
    {
    public:
        std::vector<std::string> events;
        SharedPtr<Recorder> parent;
        std::string name = "top";

        void setTitle(const String&) override {}
        void setProgressText(const String& text) override
        {
            // Written to the object's own events and not through log(), so the texts and values of
            // a sub-progress don't appear in the parent's list; only its begin and end do.
            events.push_back(name + " text " + MutableCString(text).str());
        }
        void updateProgress(double value, int32) override
        {
            events.push_back(name + " value " + std::to_string(int(value * 100)));
        }
        bool isCanceled() override { return false; }
        void beginProgress() override { log().push_back(name + " begin"); }
        void endProgress() override { log().push_back(name + " end"); }
        IProgressNotify* createSubProgress() override
        {
            auto* sub = new Recorder;
            // The sub-progress holds its parent, so the list it writes to lives as long as it
            // does.
            sub->parent = SharedPtr<Recorder>(this);
            sub->name = "sub";
            return sub;
        }
        std::vector<std::string>& log() { return parent ? parent->events : events; }
    };
    auto progress = makeShared<Recorder>();
    MultiProgress steps(progress.get());
    // The four here is the total weight as well as the number in the text. The first step has
    // weight 1 and starts at 0; the second starts at 1 / 4, noted as 25, and its weight of 3
    // covers the rest.
    steps.setStepCount(4);
    {
        // The step ends its sub-progress when it goes out of scope, so each has a block of its own
        // to finish before the next begins.
        MultiProgress::Step first(steps, 1);
    }
    {
        MultiProgress::Step second(steps, 3);
        EXPECT_NE(second.getProgress(), progress.get());
    }
    EXPECT_EQ(progress->events,
              (std::vector<std::string>{"top text Step 1 of 4", "top value 0", "sub begin", "sub end",
                                        "top text Step 2 of 4", "top value 25", "sub begin", "sub end"}));

    MultiProgress single(progress.get());
    single.setStepCount(0);
    // A count of zero is raised to one.
    EXPECT_EQ(single.getStepCount(), 1);
    MultiProgress::Step only(single);
    EXPECT_EQ(only.getProgress(), progress.get()) << "a single step reports on the progress itself";

    // A missing progress is allowed: the step then gives null, and the task has to cope with that.
    MultiProgress none(nullptr);
    MultiProgress::Step nothing(none);
    EXPECT_EQ(nothing.getProgress(), nullptr);
}

TEST(UrlTaskList, DeletesEveryUrlAndNamesTheOneItCouldNot)
{
    // The test creates and deletes real files in a folder under HOME, so the variable has to be
    // set.
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const std::filesystem::path folder = std::filesystem::path(home) / "urltasklist";
    std::filesystem::create_directories(folder / "sub");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // list deletes it.
    std::ofstream(folder / "a.txt") << "a";
    std::ofstream(folder / "sub" / "b.txt") << "b";

    UrlTaskList list(UrlTaskList::kDelete);
    EXPECT_TRUE(list.isEmpty());
    Url file;
    file.setNativePath(String::fromUTF8((folder / "a.txt").c_str()), IUrl::kFile);
    Url subFolder;
    // This folder still holds b.txt, so deleting it has to take its contents along.
    subFolder.setNativePath(String::fromUTF8((folder / "sub").c_str()), IUrl::kFolder);
    Url missing;
    // Never created, which makes the third task fail.
    missing.setNativePath(String::fromUTF8((folder / "missing.txt").c_str()), IUrl::kFile);
    for (const Url* url : {&file, &subFolder, &missing})
        EXPECT_TRUE(list.addUrl(*url));
    EXPECT_FALSE(list.isEmpty());

    // False because of the missing file alone; the other two are deleted all the same.
    EXPECT_FALSE(list.run("Delete"));
    EXPECT_FALSE(std::filesystem::exists(folder / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "sub"));
    auto iterator = SharedPtr<Iterator>::adopt(list.newTaskIterator());
    std::vector<int32> states;
    String lastError;
    while (Object* object = iterator->next())
    {
        states.push_back(static_cast<FileTask*>(object)->getState());
        // Overwritten on each pass, so after the loop it holds the text of the last task, the one
        // for missing.txt.
        lastError = static_cast<FileTask*>(object)->getErrorText();
    }
    EXPECT_EQ(states, (std::vector<int32>{1, 1, 2}));
    EXPECT_TRUE(lastError == String("Could not delete missing.txt"));
    std::filesystem::remove_all(folder);

    UrlTaskList other(7);
    // The file is gone from the disk by now, but that isn't why it is refused: the missing file
    // above was accepted.
    EXPECT_FALSE(other.addUrl(file)) << "a mode without a task";
}
