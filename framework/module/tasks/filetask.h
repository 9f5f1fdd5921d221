// FileTask: the base of the file tasks that a TaskList runs one after the other (copy, move,
// delete, transfer, import ...). Its user makes the task with its URLs; the list reads and
// writes its state and error text and calls the operations below. Main thread only.
#pragma once

#include "framework/core/files/url.h"
#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

struct IAsyncOperation;
struct IProgressNotify;

class FileTask : public Object
{
    ZYK_DECLARE_CLASS(FileTask, Object)

public:
    enum State : int32
    {
        kPending = 0,
        kSucceeded = 1,
        kFailed = 2,
        kSkipped = 3, // left out by the user: never run
    };

    FileTask() = default;

    const Url& getSourceUrl() const { return sourceUrl; }
    void setSourceUrl(const IUrl& url) { sourceUrl.assign(url); }
    const Url& getDestinationUrl() const { return destinationUrl; }
    void setDestinationUrl(const IUrl& url) { destinationUrl.assign(url); }
    // Gives the destination a name its folder does not hold yet; false when none is found.
    bool makeDestinationUnique() { return destinationUrl.makeUnique(); }
    int32 getState() const { return state; }
    void setState(int32 newState) { state = newState; }
    const String& getErrorText() const { return errorText; }
    void setErrorText(const String& text) { errorText = text; }
    IUnknown* getCompletionHandler() const { return completionHandler.get(); }
    void setCompletionHandler(IUnknown* handler) { completionHandler = SharedPtr<IUnknown>(handler); }
    // Whether the task reports its own progress below the list's line, so that the progress
    // window shows a second level.
    bool hasDetailedProgress() const { return detailedProgress; }
    void setDetailedProgress(bool state) { detailedProgress = state; }

    // The text of the task's progress line; empty by default.
    virtual void getDescription(String& text) const;
    // False fails the task without running it.
    virtual bool prepare() { return true; }
    // Does the work, reporting on progress (may be null).
    virtual bool run(IProgressNotify* progress) = 0;
    // Starts the work asynchronously: the operation (one reference for the caller) completes on
    // the main thread. Null when the task cannot run so.
    virtual IAsyncOperation* start() { return nullptr; }
    // Told once the whole run has ended, without or with cancel.
    virtual void onRunCompleted() {}
    virtual void onRunCanceled() {}

    // The template with %(1) replaced by the source URL's file name with its extension.
    String formatText(const String& format) const;

private:
    Url sourceUrl;
    Url destinationUrl;
    int32 state = kPending;
    String errorText;
    SharedPtr<IUnknown> completionHandler;
    bool detailedProgress = true;
};

// The template with %(1) replaced by the URL's file name with its extension ("Copying %(1)").
String formatWithItemName(const String& format, const IUrl& url);

} // namespace Zyk
