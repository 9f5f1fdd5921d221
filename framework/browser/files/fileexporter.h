// FileExporter: writes export items as files into one folder, one task each, in one run of the
// task list with a progress window. Each task takes a free name first, as a copy does; a local
// file written is announced on the file-system channel. When an export fails or the run is
// canceled, a task removes only a file that it wrote itself, never one that was there before.
//
// Made by its user (the export drag handler) for one drop; owns its tasks. Main thread only.
#pragma once

#include "framework/module/objects/iexportitem.h"
#include "framework/module/tasks/filetask.h"
#include "framework/module/tasks/tasklist.h"

#include <vector>

namespace Zyk
{

class FileExporter : public TaskList
{
public:
    explicit FileExporter(const IUrl& targetFolder);

    // Adds a task for item: its legal name ("Exported" when empty) in the target folder with
    // the extension of its type, which replaces an extension the registry knows and is appended
    // to any other. False, and nothing added, when the item has no name or type to give.
    bool addItem(IExportItem& item);
    // Runs the tasks under title ("Exporting" when empty); true when every task succeeded.
    bool run(const String& title);
    // The files of the tasks, in order.
    std::vector<Url> getResults() const;

private:
    Url targetFolder;
};

class ExportTask : public FileTask
{
public:
    ExportTask(IExportItem& item, const IUrl& destination);

    // "Exporting %(1)" with the destination's name.
    void getDescription(String& text) const override;
    // Renames the destination until nothing of that name exists.
    bool prepare() override;
    bool run(IProgressNotify* progress) override;
    // A local file written is announced ("FileCreated").
    void onRunCompleted() override;
    // A local file this task wrote is removed again.
    void onRunCanceled() override;

private:
    SharedPtr<IExportItem> item;
    bool remote = false;
    bool created = false; // the destination did not exist before this task wrote it

    void removeCreated();
};

} // namespace Zyk
