/*
 * Stores and restores one preset along two routes chosen by the location. A native path is handled
 * here: the target's state goes through a file stream, either written by the target itself or as a
 * JSON attribute list. Any other location only sends a request to the mixer through the control
 * panel found from the component, so true then says nothing about whether the mixer has carried it
 * out.
 */
#include "Plugins/korviapanel/presets/kvpreset.h"

#include "Plugins/korviapanel/presets/kvpresetfilestream.h"
#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "Plugins/korviapanel/presets/kvpresetmessages.h"
#include "componenttree/client/remotecomponent.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/archives/storage.h"
#include "framework/core/files/nativeurl.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/safefilewriter.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVPreset, Preset)

namespace
{

QX::RemoteComponent* remoteComponentOf(IUnknown* target)
{
    return target ? unknown_cast<QX::RemoteComponent>(target) : nullptr;
}

String fileNameOf(const Url& location)
{
    String name;
    location.getName(name, false);
    return name;
}

// The part of a larger file (a scene) that holds the component's own state, when the
// component's mediator is of another kind than the file; else the whole file.
Attributes* chooseRestoredList(Attributes& loaded, QX::RemoteComponent& component, int32 fileType)
{
    auto* mediator = unknown_cast<KVPresetMediator>(
        static_cast<IObjectNode*>(component.findChild(String(KVPresetMediator::kName))));
    if (!mediator || mediator->getPresetType() == fileType)
        return &loaded;
    // The part is looked up by the component's name in ASCII; a name that does not convert, or an
    // entry that is no attribute list, falls back to the whole file.
    char name[256] = {};
    if (!component.getName().toASCII(name, int32(sizeof(name))))
        return &loaded;
    Object* part = loaded.getObject(CString(name));
    if (part && part->isKindOf(Attributes::kClass))
        return static_cast<Attributes*>(part);
    return &loaded;
}

} // namespace

// Only the address of type is kept, and clones copy it, so the type must outlive the preset and
// its clones.
KVPreset::KVPreset(const KVPresetType& type, const Url& location)
    : Preset(fileNameOf(location), 0), type(&type), location(location)
{
}

// The first entry with an equal file type wins; a result of 0 can mean either the first entry or
// no match.
int32 KVPreset::getTypeIndex() const
{
    for (int32 i = 0; i < KVPresetType::kCount; ++i)
        if (getPresetType(i).fileType == type->fileType)
            return i;
    return 0;
}

bool KVPreset::isRemote() const
{
    return !location.isNativePath();
}

bool KVPreset::getUrl(Url& url) const
{
    url = location;
    return true;
}

bool KVPreset::store(IUnknown* target)
{
    QX::RemoteComponent* component = remoteComponentOf(target);
    if (!isRemote())
        return storeLocal(target);
    if (!component)
        return false;
    QX::ControlPanel* panel = KVPresetMessages::findPanel(*component);
    if (!panel)
        return false;
    // The mixer writes its own current state of the component; nothing is awaited.
    KVPresetMessages::sendStorePreset(*panel, KVPresetMessages::componentPath(*component),
                                      location.getPath());
    return true;
}

bool KVPreset::storeLocal(IUnknown* target)
{
    // A target that stores itself takes precedence; the Object view is needed only for the
    // attribute list below.
    UnknownPtr<IStorable> storable(target);
    Object* object = storable ? nullptr : Object::castFrom(target);
    if (!storable && !remoteComponentOf(target))
        return false;
    // An existing preset keeps its content until the new one is whole on the disk.
    SafeFileWriter file{NativeUrl(location)};
    IStream* written = file.getStream();
    if (!written)
        return false;
    SharedPtr<KVPresetFileStream> stream = KVPresetFileStream::over(*written, location);
    bool saved = false;
    if (storable)
        saved = storable->saveToStream(*stream);
    else
    {
        auto state = makeShared<Attributes>();
        storePresetNameAttribute(static_cast<IStream*>(stream.get()), *state);
        JsonArchive archive(*stream, nullptr, CString());
        saved = object->save(Storage(*state, &archive)) && archive.saveAttributes(CString(), *state);
    }
    // The wrapper is released before the commit, so it no longer holds the written stream when the
    // file is put in place. A failed save skips commit, and the existing preset stays.
    stream = nullptr;
    return saved && file.commit();
}

bool KVPreset::restore(IUnknown* target)
{
    return isRemote() ? restoreRemote(target) : restoreLocal(target);
}

bool KVPreset::restoreRemote(IUnknown* target)
{
    QX::RemoteComponent* component = remoteComponentOf(target);
    bool channelNames = false;
    if (!component)
    {
        // The channel names are restored through the names target of the mixer root.
        auto* mediator = target ? unknown_cast<KVPresetMediator>(target) : nullptr;
        if (!mediator || mediator->getPresetType() != KVPresetType::kChannelNames)
            return true;
        // Here the target is a mediator, and its parent is the component whose path is sent to the
        // mixer. A mediator of another kind, or no target, has already ended without a request.
        component = unknown_cast<QX::RemoteComponent>(static_cast<IObjectNode*>(mediator->getParent()));
        if (!component)
            return true;
        channelNames = true;
    }
    QX::ControlPanel* panel = KVPresetMessages::findPanel(*component);
    if (!panel)
        return true;
    KVPresetMessages::sendRestorePreset(*panel, KVPresetMessages::componentPath(*component),
                                        location.getPath(), channelNames);
    return true;
}

bool KVPreset::restoreLocal(IUnknown* target)
{
    QX::RemoteComponent* component = remoteComponentOf(target);
    UnknownPtr<IStorable> storable(component ? static_cast<IUnknown*>(static_cast<Unknown*>(component))
                                             : target);
    if (!component && !storable)
        return false;
    SharedPtr<KVPresetFileStream> stream = KVPresetFileStream::open(location, IFileSystem::kOpenModeRead);
    if (!stream)
        return false;
    if (storable)
        return storable->loadFromStream(*stream);
    JsonArchive archive(*stream, nullptr, CString());
    auto loaded = makeShared<Attributes>();
    // The whole document is parsed before the component is touched, so unreadable JSON leaves its
    // state as it was.
    if (!archive.loadAttributes(CString(), *loaded))
        return false;
    // component is not null here: without one the guard above demands a storable, and that case
    // has returned. For a scene file and a component whose mediator is of the channel kind, the
    // kinds differ, so the list stored under the component's name is loaded if there is one.
    Attributes* chosen = chooseRestoredList(*loaded, *component, getTypeIndex());
    return component->load(Storage(*chosen, &archive));
}

SharedPtr<KVPreset> createPresetForLocation(const Url& location)
{
    // The search is limited by kListedCount, so a file of a kind past that limit gives a negative
    // index and no preset.
    const int32 index = findPresetTypeIndex(location, KVPresetType::kListedCount);
    if (index < 0)
        return nullptr;
    return makeShared<KVPreset>(getPresetType(index), location);
}

} // namespace Vantorin::Quillon
