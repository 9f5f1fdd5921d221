/*
 * Wraps one dialog builder object of the GUI library, obtained from the plug-in manager on
 * construction and given back to it on destruction. The modal calls pass their arguments on and
 * answer canceled or false when there is no builder. The asynchronous call returns an operation
 * instead: a counted handler given to the builder holds that operation and completes it when the
 * dialog reports its result.
 */
#include "framework/module/gui/dialogbuilder.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/messaging/asyncoperation.h"
#include "framework/core/text/localstring.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <vector>

namespace Zyk
{

namespace
{

// Hands the dialog's result to its operation.
class OperationResult final : public RefCounted<IDialogResultHandler>
{
public:
    explicit OperationResult(AsyncOperation* operation) : operation(operation) {}
    void onDialogResult(int32 result) override
    {
        // The result goes in before the state changes, so whoever reacts to completion can already
        // read it.
        operation->setResult(Variant(result));
        operation->setState(AsyncOperation::kCompleted);
    }

private:
    SharedPtr<AsyncOperation> operation;
};

} // namespace

DialogBuilder::DialogBuilder()
{
    IDialogRunner* created = nullptr;
    if (GetPlugInManager().createInstance(kDialogBuilderClassID, IDialogRunner::iid,
                                          reinterpret_cast<void**>(&created)) != kResultOk ||
        !created)
        return;
    // The reference that came with createInstance is adopted, not counted a second time.
    builder = SharedPtr<IDialogRunner>::adopt(created);
    builder->setTheme(RuntimeEnvironment::instance().getTheme());
    builder->setStringTable(LocalString::getStringTable());
}

DialogBuilder::~DialogBuilder()
{
    // The builder came from the plug-in manager, which is given it back.
    if (builder)
        GetPlugInManager().releaseInstance(builder.detach());
}

int32 DialogBuilder::showDialog(IView* view, int32 buttons)
{
    return builder && view ? builder->showDialog(view, buttons) : kCanceled;
}

int32 DialogBuilder::runDialog(const String& formName, IUnknown* controller, const String& title, int32 buttons,
                               int32 options)
{
    return builder ? builder->runDialog(formName.getChars(), controller, title.getChars(), buttons, options)
                   : kCanceled;
}

bool DialogBuilder::runTextDialog(String& text, const CString& fieldName, const String& title,
                                  const String& formName)
{
    if (!builder)
        return false;
    // Room for a line the user may type beyond the given text.
    constexpr int32 kLineRoom = 1024;
    // A 10-character text gives a buffer of 1034 characters, and the same size is passed to the
    // dialog as its limit.
    std::vector<uchar16> buffer(size_t(text.length() + kLineRoom), 0);
    text.copyTo(buffer.data(), int32(buffer.size()));
    if (!builder->runTextDialog(buffer.data(), int32(buffer.size()), fieldName.str(), title.getChars(),
                                formName.getChars()))
        return false;
    // Ends the text even if the dialog filled the buffer to its last place, as assign reads up to
    // the zero.
    buffer.back() = 0;
    text.assign(buffer.data());
    return true;
}

IAsyncOperation* DialogBuilder::runDialogAsync(const String& formName, IUnknown* controller, const String& title,
                                               int32 buttons, int32 options)
{
    if (!builder)
        return nullptr;
    auto operation = makeShared<AsyncOperation>();
    // Set before the dialog opens: set afterwards, it would overwrite the completed state of a
    // dialog that ends during the call.
    operation->setState(AsyncOperation::kStarted);
    auto handler = makeShared<OperationResult>(operation.get());
    if (builder->runDialogAsync(formName.getChars(), controller, title.getChars(), buttons, options,
                                handler.get()) != kResultOk)
        return nullptr;
    IAsyncOperation* result = nullptr;
    // The query adds the caller's reference; the local one goes on return.
    operation->queryInterface(IAsyncOperation::iid, reinterpret_cast<void**>(&result));
    return result;
}

} // namespace Zyk
