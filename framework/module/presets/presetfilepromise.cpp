/*
 * Turns what is dragged into files through two kinds of export item. PresetDragProvider::collect
 * looks at the dragged object first: one that converts to a mediator with a target gives a
 * promise, a preset already kept in a file gives an item that copies that file. The promise takes
 * its name from the mediator, its type and extension from the handler the registry picks for that
 * mediator, and writes nothing before exportTo is called.
 */
#include "framework/module/presets/presetfilepromise.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/module/presets/preset.h"
#include "framework/module/presets/presetfilehandler.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/storepresetdraghandler.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT(PresetFilePromise, Object)

namespace
{

// A promise's file is written as the store of an export, which the target hears so.
constexpr int32 kStoredForUrl = 1;

} // namespace

PresetFilePromise::PresetFilePromise(IPresetMediator* mediator) : mediator(mediator) {}

tresult PresetFilePromise::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IFileDescriptor, iid, object)
    ZYK_QUERY_INTERFACE(IExportItem, iid, object)
    return Object::queryInterface(iid, object);
}

bool PresetFilePromise::getTitle(String& title) const
{
    // Cleared first, so without a mediator the title is empty and the answer is false.
    title = String();
    if (mediator)
        mediator->makePresetName(title, true);
    return !title.isEmpty();
}

bool PresetFilePromise::getFileName(String& name) const
{
    FileType type;
    // The title is written straight into name, so after a failure name may still hold a title
    // without an extension. On success a title "Lead" and an extension "abc" give "Lead.abc".
    if (!getTitle(name) || !getFileType(type))
        return false;
    name.append(String("."));
    name.append(type.getExtension());
    return true;
}

bool PresetFilePromise::getFileType(FileType& type) const
{
    if (!mediator)
        return false;
    // The same choice of handler is made in exportTo, so the type announced here is the type of
    // the file written there.
    type = PresetFileRegistry::getHandlerForMediator(mediator.get()).getFileType();
    return true;
}

tresult PresetFilePromise::exportTo(const IUrl& destination, IProgressNotify*)
{
    if (!mediator)
        return kResultFailed;
    // The mediator fills a fresh list at the time of the drop, so the file carries the meta
    // information as it is then, not as it was when the drag began.
    auto metaInfo = SharedPtr<Attributes>::adopt(new Attributes);
    mediator->getPresetMetaInfo(*metaInfo);
    IPresetFileHandler& handler = PresetFileRegistry::getHandlerForMediator(mediator.get());
    return PresetFileRegistry::storePresetToUrl(Url(destination), metaInfo.get(), handler, *mediator,
                                                kStoredForUrl)
               ? kResultOk
               : kResultFailed;
}

PresetFileExportItem::PresetFileExportItem(IPreset& preset) : preset(&preset) {}

PresetFileExportItem::~PresetFileExportItem() = default;

tresult PresetFileExportItem::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IExportItem, iid, object)
    return Unknown::queryInterface(iid, object);
}

bool PresetFileExportItem::getName(String& name)
{
    name = preset->getName();
    return true;
}

bool PresetFileExportItem::getFileType(FileType& type)
{
    Url file;
    if (!preset->getUrl(file))
        return false;
    // The registered handler's type comes first; the type derived from the URL serves only when no
    // handler claims the file. A type without an extension counts as a failure.
    if (IPresetFileHandler* handler = PresetFileRegistry::instance().findHandlerForUrl(file))
        type = handler->getFileType();
    else
        type = file.getFileType();
    return !type.getExtension().isEmpty();
}

tresult PresetFileExportItem::exportTo(const IUrl& destination, IProgressNotify*)
{
    Url file;
    if (!preset->getUrl(file))
        return kResultFailed;
    // The destination is the first argument, the source the second.
    return GetFileSystem().copyFile(NativeUrl(Url(destination)), NativeUrl(file), 0);
}

tresult PresetDragProvider::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IImportFilter, iid, object)
    return Unknown::queryInterface(iid, object);
}

bool PresetDragProvider::collect(IUnknownList& result, IUnknown* data, int32)
{
    // A mediator settles the matter here: without a target the answer is false, and data is not
    // tried as a preset.
    if (SharedPtr<IPresetMediator> mediator = StorePresetDragHandler::toPresetMediator(data))
        return mediator->getPresetTarget() &&
               result.add(static_cast<IExportItem*>(new PresetFilePromise(mediator.get())), false);
    UnknownPtr<IPreset> preset{data};
    Url file;
    // The export item copies one file, so folders and files that no longer exist are turned away
    // before an item is made.
    if (!preset || !preset->getUrl(file) || file.getType() == IUrl::kFolder ||
        !GetFileSystem().fileExists(NativeUrl(file)))
        return false;
    return result.add(static_cast<IExportItem*>(new PresetFileExportItem(*preset.get())), false);
}

} // namespace Zyk
