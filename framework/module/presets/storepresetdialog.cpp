/*
 * Shows one form for storing a preset, either with name, description and sub-folder or with the
 * name alone. Each call puts the starting texts into a fresh parameter container, which serves as
 * the form's controller, and reads them back only once the user has confirmed. The blocking calls
 * report the outcome as a bool; the asynchronous one returns an operation that a completion
 * handler finishes when the dialog ends.
 */
#include "framework/module/presets/storepresetdialog.h"

#include "framework/components/paramcontainer.h"
#include "framework/core/archives/iattributes.h"
#include "framework/core/text/localstring.h"
#include "framework/module/asynccompletionhandler.h"
#include "framework/module/gui/dialogbuilder.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/base/iparameter.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("Presets")
LocalString kStorePresetTitle("Store Preset");
ZYK_END_LOCAL_STRINGS

IParameter* addText(ParamContainer& container, const char* name, const String& text)
{
    IParameter* parameter = container.addString(CString(name), 0);
    if (parameter)
        parameter->fromString(text, false);
    return parameter;
}

String textOf(ParamContainer& container, const char* name)
{
    // Stays empty when the container has no parameter of that name.
    String text;
    if (IParameter* parameter = container.lookup(CString(name)))
        parameter->getString(text);
    return text;
}

int32 runForm(ParamContainer& container)
{
    DialogBuilder builder;
    return builder.runDialog(String(StorePresetDialog::kFormName), static_cast<IController*>(&container),
                             kStorePresetTitle.getText());
}

// The dialog's result as an integer, as a dialog builder of any kind may hand it.
int32 resultOf(IAsyncOperation& operation)
{
    Variant result;
    operation.getResult(result);
    return result.asInt();
}

} // namespace

bool StorePresetDialog::run(IAttributes& metaInfo)
{
    PresetMetaAttributes meta(metaInfo);
    auto container = makeShared<ParamContainer>();
    addText(*container, kNameParam, meta.getTitle());
    addText(*container, kDescriptionParam, meta.getDescription());
    addText(*container, kSubfolderParam, meta.getSubFolder());
    if (runForm(*container) != DialogBuilder::kConfirmed)
        return false;
    // Written only after confirmation, so a canceled dialog leaves metaInfo as it came.
    meta.setTitle(textOf(*container, kNameParam));
    meta.setDescription(textOf(*container, kDescriptionParam));
    meta.setSubFolder(textOf(*container, kSubfolderParam));
    return true;
}

bool StorePresetDialog::runName(String& name)
{
    auto container = makeShared<ParamContainer>();
    addText(*container, kNameParam, name);
    if (runForm(*container) != DialogBuilder::kConfirmed)
        return false;
    name = textOf(*container, kNameParam);
    return true;
}

IAsyncOperation* StorePresetDialog::runNameAsync(const String& name)
{
    auto container = makeShared<ParamContainer>();
    SharedPtr<IParameter> nameParam(addText(*container, kNameParam, name));
    // Separate from the dialog's own operation: this one's result is the entered text, while the
    // dialog's is only the code that tells how it ended.
    auto operation = makeShared<AsyncOperation>();
    operation->setState(AsyncOperation::kStarted);

    DialogBuilder builder;
    auto dialog = SharedPtr<IAsyncOperation>::adopt(builder.runDialogAsync(
        String(kFormName), static_cast<IController*>(container.get()), kStorePresetTitle.getText()));
    // Without a dialog no handler would ever finish the operation, so the caller gets null and not
    // something to wait for.
    if (!dialog)
        return nullptr;
    // The handler keeps the container alive until the dialog ends.
    auto finish = [container, nameParam, operation](IAsyncOperation* ended)
    {
        if (!ended)
            return;
        int32 state = ended->getState();
        if (resultOf(*ended) == DialogBuilder::kConfirmed)
        {
            String text;
            nameParam->getString(text);
            // The text goes in before setState below, so that whoever reacts to the new state can
            // already read it.
            operation->setResult(Variant::held(text));
        }
        else if (state == IAsyncInfo::kCompleted)
            // A dialog that ended without being confirmed was canceled, whatever its builder says.
            state = IAsyncInfo::kCanceled;
        operation->setState(state);
    };
    dialog->setCompletionHandler(makeShared<LambdaCompletionHandler<decltype(finish)>>(finish).get());
    IAsyncOperation* result = nullptr;
    // The reference counted here belongs to the caller. The handler's copy holds another, so the
    // operation lasts until the dialog has ended even if the caller lets go early.
    operation->queryInterface(IAsyncOperation::iid, reinterpret_cast<void**>(&result));
    return result;
}

} // namespace Zyk
