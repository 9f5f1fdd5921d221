/*
 * Presents the file tasks of a TaskList as rows with check marks and writes the marks back into
 * the tasks. The component makes one model on first request and hands it to the dialog under
 * "taskList". Rows share the tasks themselves, so a mark takes effect while the dialog is open,
 * not on confirmation. The rows are collected once, in the model's constructor; tasks added to the
 * list later get no row.
 */
#include "framework/module/gui/tasklistcomponent.h"

#include "framework/components/application/alert.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/containers/iterator.h"
#include "framework/module/gui/dialogbuilder.h"
#include "framework/module/tasks/filetask.h"
#include "framework/module/tasks/tasklist.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

namespace
{

constexpr const char* kHeaderText = "headerText";
constexpr const char* kTaskList = "taskList";

// A row that holds its task.
class TaskListItem final : public ListViewItem
{
public:
    TaskListItem(const String& title, FileTask* task) : ListViewItem(title), task(task) {}
    FileTask* getTask() const { return task.get(); }
    // The copied row refers to the same FileTask, not to a copy of it.
    Object* clone() const override { return new TaskListItem(*this); }

private:
    SharedPtr<FileTask> task;
};

} // namespace

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(TaskListModel, ListViewModel)

TaskListModel::TaskListModel(const TaskList& list)
{
    if (IColumnHeaderList* columns = getColumns())
        for (const Column& column : kColumns)
            columns->addColumn(column.width, "", column.id, 0);
    // The iterator arrives with a reference that adopt takes over; a null iterator ends the loop
    // at once and leaves the model empty.
    auto tasks = SharedPtr<Iterator>::adopt(list.newTaskIterator());
    while (Object* object = tasks ? tasks->next() : nullptr)
    {
        auto* task = dynamic_cast<FileTask*>(object);
        // Objects of other types get no row, so a row number need not equal the position in the
        // task list.
        if (!task)
            continue;
        String title;
        task->getSourceUrl().getNativePath(title);
        auto row = SharedPtr<TaskListItem>::adopt(new TaskListItem(title, task));
        // Set directly on the row, without signalItemChecked, so filling the model changes no
        // task's state.
        row->setChecked(task->getState() != FileTask::kSkipped);
        addItem(row.get());
    }
}

TaskListModel::~TaskListModel() = default;

const String& TaskListModel::getTitle(int32 row) const
{
    // Static because the method returns a reference, which must outlive the call.
    static const String none;
    const ListViewItem* item = getItemAt(row);
    return item ? item->getTitle() : none;
}

bool TaskListModel::isChecked(int32 row) const
{
    const ListViewItem* item = getItemAt(row);
    return item && item->isChecked();
}

FileTask* TaskListModel::getTask(int32 row) const
{
    auto* item = dynamic_cast<TaskListItem*>(getItemAt(row));
    return item ? item->getTask() : nullptr;
}

bool TaskListModel::setChecked(int32 row, bool state)
{
    ListViewItem* item = getItemAt(row);
    if (!item)
        return false;
    // The row has to change before the signal, because signalItemChecked reads the marks back from
    // the rows to set the tasks.
    item->setChecked(state);
    invalidateRow(row);
    signalItemChecked(item);
    return true;
}

// Goes over all rows, not just the given one, since one action may change several marks. Rows
// marked on, off, on leave their tasks pending, skipped, pending, whatever state they had before.
// The base class signals last, so listeners already find the new states. getTask needs no null
// test: the constructor makes rows only for tasks it found.
void TaskListModel::signalItemChecked(ListViewItem* row)
{
    for (int32 i = 0; i < countItems(); ++i)
        if (auto* item = dynamic_cast<TaskListItem*>(getItemAt(i)))
            item->getTask()->setState(item->isChecked() ? FileTask::kPending : FileTask::kSkipped);
    ListViewModel::signalItemChecked(row);
}

TaskListComponent::TaskListComponent(TaskList& list) : Component(String("TaskList")), list(list)
{
    getParams().addString(CString(kHeaderText), 0);
}

TaskListComponent::~TaskListComponent() = default;

IUnknown* TaskListComponent::getObject(const CString& name)
{
    if (name != CString(kTaskList))
        return nullptr;
    // The list view asks the answer for its item model interface.
    return static_cast<IItemModel*>(getTaskListModel());
}

TaskListModel* TaskListComponent::getTaskListModel()
{
    if (!model)
        model = SharedPtr<TaskListModel>::adopt(new TaskListModel(list));
    return model.get();
}

bool TaskListComponent::showDialog(const String& formName, const String& headerText)
{
    // Set before the view is created, so the form finds the text in place from the start; the
    // parameter exists because the constructor added it.
    if (IParameter* header = findParameter(CString(kHeaderText)))
        header->setValue(Variant(headerText), true);
    MutableCString form(formName.isEmpty() ? String(kDefaultForm) : formName, kEncodingUTF8);
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    auto view = SharedPtr<IView>::adopt(theme ? theme->createView(form.str(), static_cast<IController*>(this))
                                              : nullptr);
    // Reached both without a theme and without the form. No model is made on this path, so the
    // tasks keep their states.
    if (!view)
        return Alert::ask(headerText, 0) == Alert::kConfirm;
    DialogBuilder builder;
    return builder.showDialog(view.get(), DialogBuilder::kStandardButtons) == DialogBuilder::kConfirmed;
}

} // namespace Zyk
