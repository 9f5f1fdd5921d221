/*
 * Works in two phases around one drag. While the drag is prepared, each accepted object becomes a
 * mediator with a label and a sprite row, and the finished sprite is made once the rows are
 * complete. After the drop, storePresets walks the kept mediators and storePreset takes each from
 * write location through unique name and file name to the stored file. Meta information is fetched
 * again at that point, so nothing gathered for the labels ends up in a preset.
 */
#include "framework/module/presets/storepresetdraghandler.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "framework/module/objects/objectconverter.h"
#include "framework/module/pluginclass.h"
#include "framework/module/presets/presetdraghandler.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presetfolders.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT(StorePresetDragHandler, DragHandler)

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("Presets")
LocalString kStorePresetHeader("Store Preset");
ZYK_END_LOCAL_STRINGS

} // namespace

StorePresetDragHandler::StorePresetDragHandler(IView* view, IObjectFilter* filter)
    : DragHandler(view), filter(filter)
{
    sprite.setView(view);
}

SharedPtr<IPresetMediator> StorePresetDragHandler::toPresetMediator(IUnknown* object)
{
    if (!object)
        return nullptr;
    // convert's result is adopted, so its reference is released when this function returns; the
    // pointer handed back therefore holds a reference of its own.
    auto converted =
        SharedPtr<IUnknown>::adopt(ObjectConverter::instance().convert(object, UID(IPresetMediator::iid)));
    UnknownPtr<IPresetMediator> mediator(converted.get());
    return SharedPtr<IPresetMediator>(mediator.get());
}

SharedPtr<IUnknown> StorePresetDragHandler::prepareItem(IUnknown* item, IDragSession&)
{
    SharedPtr<IPresetMediator> mediator = toPresetMediator(item);
    // The filter is shown the mediator, not the object that was dragged.
    if (!mediator || (filter && !filter->accept(mediator.get())))
        return nullptr;
    String name;
    mediator->makePresetName(name, false);
    auto metaInfo = SharedPtr<Attributes>::adopt(new Attributes);
    PlugInClass description;
    // The order matters: describeClass reads the attributes that getPresetMetaInfo has just
    // filled. If either step fails, the row shows the bare preset name without an icon.
    const bool described = mediator->getPresetMetaInfo(*metaInfo) &&
                           PresetDragHandler::describeClass(description, metaInfo.get());
    labels.push_back(described ? PresetDragHandler::makeLabel(description.getName(), name) : name);
    sprite.addItem(described ? description.getIcon(true) : nullptr, labels.back(), 1);
    return SharedPtr<IUnknown>(static_cast<IUnknown*>(mediator.get()));
}

void StorePresetDragHandler::finishPrepare()
{
    if (countItems() > 0)
    {
        // The item labels are already in the list by now, so the header has to be inserted at the
        // front.
        labels.insert(labels.begin(), kStorePresetHeader.getText());
        sprite.addHeader(kStorePresetHeader.getText(), 0);
    }
    sprite.createDragSprite(*this, 0);
}

bool StorePresetDragHandler::afterDrop(const GUIDragEvent& event)
{
    // The number stored is not used here: the answer to the drop comes from the base class, even
    // when nothing could be stored.
    storePresets();
    return DragHandler::afterDrop(event);
}

int32 StorePresetDragHandler::storePresets()
{
    // Cleared first, so that a run which stores nothing does not leave the url of an earlier one
    // behind.
    firstStored = Url();
    SharedPtr<Attributes> firstMetaInfo;
    int32 stored = 0;
    for (int32 i = 0; i < countItems(); ++i)
    {
        UnknownPtr<IPresetMediator> mediator(getItem(i));
        if (!mediator)
            continue;
        SharedPtr<Attributes> metaInfo;
        Url url;
        if (!storePreset(*mediator.get(), metaInfo, url))
            continue;
        // Counts successes, not positions: if item 0 fails and items 1 and 2 are stored, item 1 is
        // the one revealed and the answer is 2.
        if (stored++ == 0)
        {
            firstStored = url;
            firstMetaInfo = metaInfo;
        }
    }
    if (stored > 0)
    {
        // Both arguments are borrowed: firstStored is a member and firstMetaInfo holds the
        // attributes until this function returns, so both outlive the signal call.
        Message reveal(kRevealPreset, Variant::borrowedObject(static_cast<IUrl*>(&firstStored)),
                       Variant::borrowedObject(static_cast<IAttributes*>(firstMetaInfo.get())));
        AtomSignal(PresetManager::kSignalAtom).signal(reveal);
    }
    return stored;
}

bool StorePresetDragHandler::storePreset(IPresetMediator& mediator, SharedPtr<Attributes>& storedMetaInfo,
                                         Url& stored)
{
    auto metaInfo = SharedPtr<Attributes>::adopt(new Attributes);
    mediator.getPresetMetaInfo(*metaInfo);
    IPresetFileHandler& handler = PresetFileRegistry::getHandlerForMediator(&mediator);
    Url url;
    if (!handler.getWriteLocation(url, metaInfo.get()))
        return false;

    PresetMetaAttributes meta(*metaInfo);
    // The name comes from the first source that has one: the title in the meta information, then
    // the mediator's own suggestion, then the class name.
    String name = meta.getTitle();
    if (name.isEmpty())
        mediator.makePresetName(name, false);
    PlugInClass description;
    if (name.isEmpty() && PresetDragHandler::describeClass(description, metaInfo.get()))
        name = description.getName();
    String unique;
    PresetFileRegistry::makeUniquePresetName(unique, name, metaInfo.get());
    // The unique name goes back into the attributes before the store, so the title handed over is
    // the one the file name is built from.
    meta.setTitle(unique);

    // The sub-folder comes before the file name, because both steps extend the same url.
    PresetFolders::descendSubFolder(url, *metaInfo);
    if (!PresetFolders::descendPresetFile(url, unique, handler.getFileType(), true))
        return false;
    // The first preset of a class or a sub-folder goes where no folder is yet.
    if (url.isNativePath())
    {
        // ascend works on a copy, since url must keep its file name for the store below.
        Url folder(url);
        if (folder.ascend())
            GetFileSystem().createFolder(NativeUrl(folder));
    }
    if (!PresetFileRegistry::storePresetToUrl(url, metaInfo.get(), handler, mediator, 0))
        return false;
    // The outputs are set only after a successful store; on every earlier return the caller's
    // values stay untouched.
    storedMetaInfo = metaInfo;
    stored = url;
    return true;
}

} // namespace Zyk
