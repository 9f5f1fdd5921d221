// TaskListComponent: the confirmation before a task list runs. Its dialog, the form
// "Zyk/TaskListDialog" of the module's theme, shows the parameter "headerText" over the list
// "taskList": one row per task with a check box, so the user can leave tasks out; an unchecked
// task gets the skipped state and the run passes it over. Without the form the header text is
// asked as a yes/no question. Main thread only.
#pragma once

#include "framework/components/component.h"
#include "platform/base/refcounted.h"

#include <vector>

namespace Zyk
{

class FileTask;
class TaskList;

// The rows of the task-list dialog: a "check" column 18 pixels wide and a "title" column 200
// pixels wide, one row per task in list order. A row's title is the task's source as a native
// path; it is checked while its task is not skipped.
class TaskListModel final : public RefCounted<IUnknown>
{
public:
    struct Column
    {
        const char* id;
        int32 width;
    };
    static constexpr Column kColumns[] = {{"check", 18}, {"title", 200}};

    explicit TaskListModel(const TaskList& list);
    ~TaskListModel() override;

    int32 countRows() const { return int32(rows.size()); }
    const String& getTitle(int32 row) const;
    bool isChecked(int32 row) const;
    FileTask* getTask(int32 row) const;
    // A check box changed: the row takes the state, and every task the state of its row
    // (checked pending, unchecked skipped). False for a row out of range.
    bool setChecked(int32 row, bool state);

private:
    struct Row
    {
        String title;
        FileTask* task; // retained
        bool checked;
    };
    std::vector<Row> rows;
};

class TaskListComponent : public Component
{
public:
    static constexpr const char* kDefaultForm = "Zyk/TaskListDialog";

    // The list is not retained: it outlives the component.
    explicit TaskListComponent(TaskList& list);
    ~TaskListComponent() override;

    // "taskList": the model (made on first request); any other name: nothing.
    IUnknown* getObject(const CString& name) override;
    TaskListModel* getTaskListModel();

    // Shows the form (kDefaultForm when the name is empty) as a modal dialog under the header
    // text; true when the user confirmed. Without the form, asks the header text as a question
    // and answers whether the user agreed.
    bool showDialog(const String& formName, const String& headerText);

private:
    TaskList& list;
    SharedPtr<TaskListModel> model;
};

} // namespace Zyk
