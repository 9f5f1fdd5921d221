// TaskListComponent: the confirmation before a task list runs. Its dialog, the form
// "Zyk/TaskListDialog" of the module's theme, shows the parameter "headerText" over the list
// "taskList": one row per task with a check box, so the user can leave tasks out; an unchecked
// task gets the skipped state and the run passes it over. Without the form the header text is
// asked as a yes/no question. Main thread only.
#pragma once

#include "framework/components/component.h"
#include "framework/components/gui/listviewmodel.h"

namespace Zyk
{

class FileTask;
class TaskList;

// The rows of the task-list dialog: a "check" column 18 pixels wide and a "title" column 200
// pixels wide, one row per task in list order. A row's title is the task's source as a native
// path; it is checked while its task is not skipped. Whenever a check mark changes (a click into
// the check column, with or without modifier keys, or setChecked) every task takes the state of
// its row (checked pending, unchecked skipped) before the model's "itemChecked" goes out.
class TaskListModel final : public ListViewModel
{
    ZYK_DECLARE_CLASS(TaskListModel, ListViewModel)

    struct Column
    {
        const char* id;
        int32 width;
    };
    static constexpr Column kColumns[] = {{"check", 18}, {"title", 200}};

    explicit TaskListModel(const TaskList& list);
    ~TaskListModel() override;

    int32 countRows() const { return countItems(); }
    // Empty for a row out of range.
    const String& getTitle(int32 row) const;
    bool isChecked(int32 row) const;
    FileTask* getTask(int32 row) const;
    // A check box changed: the row takes the state, and every task the state of its row. False
    // for a row out of range.
    bool setChecked(int32 row, bool state);

    void signalItemChecked(ListViewItem* row) override;
    // The copy shares the rows, and so the tasks.
    Object* clone() const override { return new TaskListModel(*this); }
};

class TaskListComponent : public Component
{
public:
    static constexpr const char* kDefaultForm = "Zyk/TaskListDialog";

    // The list is not retained: it outlives the component.
    explicit TaskListComponent(TaskList& list);
    ~TaskListComponent() override;

    // "taskList": the model as an item model (made on first request); any other name: nothing.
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
