/*
 * Turns URLs into delete tasks. addUrl only queues a task; the removal happens when the list runs
 * it, and a failure is reported to the error handler, where the list's error scope around the task
 * picks it up as the task's error text.
 */
#include "framework/module/tasks/urltasklist.h"

#include "framework/core/files/nativeurl.h"
#include "framework/core/text/localstring.h"
#include "framework/module/tasks/filetask.h"
#include "platform/zyksystem/ierrorhandler.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("FileTask")
static LocalString kDeleting("Deleting %(1)");
static LocalString kCouldNotDelete("Could not delete %(1)");
ZYK_END_LOCAL_STRINGS

namespace
{

class DeleteFileTask : public FileTask
{
public:
    explicit DeleteFileTask(const IUrl& url) { setSourceUrl(url); }

    void getDescription(String& text) const override { text = formatText(kDeleting.getText()); }
    bool run(IProgressNotify*) override
    {
        const Url& url = getSourceUrl();
        IFileSystem& files = GetFileSystem();
        // A folder is removed with everything in it; a URL of another type goes as a single file.
        const tresult result = url.getType() == IUrl::kFolder
                                   ? files.removeFolder(NativeUrl(url), IFileSystem::kRemoveRecursive)
                                   : files.removeFile(NativeUrl(url), 0);
        // The list keeps the first error of the task's scope, so one reported earlier during the
        // removal takes precedence over this text.
        if (result != kResultOk)
            GetErrorHandler().reportError(formatText(kCouldNotDelete.getText()));
        return result == kResultOk;
    }
};

} // namespace

bool UrlTaskList::addUrl(const IUrl& url)
{
    // In another mode no task is made, and false tells the caller so.
    if (mode != kDelete)
        return false;
    // addTask takes over the new task's reference, so there is nothing to release here.
    addTask(new DeleteFileTask(url));
    return true;
}

} // namespace Zyk
