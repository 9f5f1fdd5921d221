#include "framework/module/gui/tasklistcomponent.h"

#include "framework/components/application/alert.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/containers/iterator.h"
#include "framework/module/gui/dialogbuilder.h"
#include "framework/module/tasks/filetask.h"
#include "framework/module/tasks/tasklist.h"
#include "platform/zykgui/itheme.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

namespace
{

constexpr const char* kHeaderText = "headerText";
constexpr const char* kTaskList = "taskList";

} // namespace

TaskListModel::TaskListModel(const TaskList& list)
{
    auto tasks = SharedPtr<Iterator>::adopt(list.newTaskIterator());
    while (Object* object = tasks ? tasks->next() : nullptr)
    {
        auto* task = dynamic_cast<FileTask*>(object);
        if (!task)
            continue;
        Row row{String(), task, task->getState() != FileTask::kSkipped};
        task->getSourceUrl().getNativePath(row.title);
        task->retain();
        rows.push_back(std::move(row));
    }
}

TaskListModel::~TaskListModel()
{
    for (Row& row : rows)
        row.task->release();
}

const String& TaskListModel::getTitle(int32 row) const
{
    static const String none;
    return row >= 0 && row < countRows() ? rows[size_t(row)].title : none;
}

bool TaskListModel::isChecked(int32 row) const
{
    return row >= 0 && row < countRows() && rows[size_t(row)].checked;
}

FileTask* TaskListModel::getTask(int32 row) const
{
    return row >= 0 && row < countRows() ? rows[size_t(row)].task : nullptr;
}

bool TaskListModel::setChecked(int32 row, bool state)
{
    if (row < 0 || row >= countRows())
        return false;
    rows[size_t(row)].checked = state;
    for (Row& each : rows)
        each.task->setState(each.checked ? FileTask::kPending : FileTask::kSkipped);
    return true;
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
    return getTaskListModel();
}

TaskListModel* TaskListComponent::getTaskListModel()
{
    if (!model)
        model = makeShared<TaskListModel>(list);
    return model.get();
}

bool TaskListComponent::showDialog(const String& formName, const String& headerText)
{
    if (IParameter* header = findParameter(CString(kHeaderText)))
        header->setValue(Variant(headerText), true);
    MutableCString form(formName.isEmpty() ? String(kDefaultForm) : formName, kEncodingUTF8);
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    auto view = SharedPtr<IView>::adopt(theme ? theme->createView(form.str(), static_cast<IController*>(this))
                                              : nullptr);
    if (!view)
        return Alert::ask(headerText, 0) == Alert::kConfirm;
    DialogBuilder builder;
    return builder.showDialog(view.get(), DialogBuilder::kStandardButtons) == DialogBuilder::kConfirmed;
}

} // namespace Zyk
