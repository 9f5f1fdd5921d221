/*
 * Gives a component its preset name, menu and commands, and moves presets between their files and
 * the target that the mediator supplies. Commands lead to storePreset, drops to restorePreset;
 * success renews the url, the last meta information, the shown name and the dirty flag, unless a
 * flag forbids it for restores. The next store takes its sub-folder and description from that
 * state. A preset whose data is not there yet is fetched instead, and its progress parameter
 * reports the end of the transfer through notify. load and save keep the url, name and dirty flag.
 */
#include "framework/module/presets/presetcomponent.h"

#include "framework/components/application/alert.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "framework/module/commandregistration.h"
#include "framework/module/presets/memorypreset.h"
#include "framework/module/presets/preset.h"
#include "framework/module/presets/presetdragcontrol.h"
#include "framework/module/presets/presetdraghandler.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presetfolders.h"
#include "framework/module/presets/presethandler.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "framework/module/presets/presettrader.h"
#include "framework/module/presets/storepresetdialog.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <cstring>

namespace Zyk
{

ZYK_DEFINE_CLASS(PresetComponent, Component)
ZYK_DEFINE_CLASS_UID(PresetComponent, 0x54467FA5, 0xA98D, 0x4EDD, 0x9D, 0xE0, 0xC6, 0x35, 0x75, 0xD2, 0x8A,
                     0x7A)
ZYK_DEFINE_CLASS_NAMESPACE(PresetComponent, "Host")

namespace
{

constexpr const char* kMemoryPresetMimeType = "application/x-vantorin-memorypreset";
// Must stay equal to PresetCollection::kMimeType: getPresetHandler picks the collection's handler
// by comparing with this text.
constexpr const char* kCollectionMimeType = "application/x-vantorin-multipreset";
constexpr const char* kPresetManagerAtom = "Zyk.PresetManager";
// Keys under which save writes and load reads; changing one makes load miss the entry in data
// already saved.
constexpr const char* kUrlKey = "url";
constexpr const char* kNameKey = "pname";
constexpr const char* kDirtyKey = "dirty";
// Shown at the end of the name while dirty; getPresetName strips the same character, so both must
// change together.
constexpr const char* kDirtyMark = "*";
// The ask buttons of a yes/no question (the alert service's choice of buttons).
constexpr int32 kYesNoButtons = 0;

ZYK_BEGIN_LOCAL_STRINGS("Presets")
LocalString kDefaultTitle("default");
LocalString kStorePresetTitle("Store Preset...");
LocalString kReplacePresetTitle("Replace Preset");
LocalString kStoreDefaultTitle("Store as Default Preset");
LocalString kStoreDefaultQuestion("Do you want to store the current settings as default preset?");
LocalString kNameMissing("A preset needs a name. Nothing was stored.");
LocalString kReplaceQuestion("A preset named \"%(1)\" already exists. Do you want to replace it?");
LocalString kNoStoreLocation("There is no place to store this preset.");
LocalString kStoreFailed("The preset \"%(1)\" could not be stored.");
LocalString kLoadHelp("Load Preset");
LocalString kOwnDragHelp("Preset:");
ZYK_END_LOCAL_STRINGS

const CommandRegistration kStoreCommand(PresetComponent::kCommandCategory,
                                        PresetComponent::kStorePresetCommand);
const CommandRegistration kReplaceCommand(PresetComponent::kCommandCategory,
                                          PresetComponent::kReplacePresetCommand);
const CommandRegistration kStoreDefaultCommandRegistration(PresetComponent::kCommandCategory,
                                                           PresetComponent::kStoreDefaultCommand);

// The class's commands; an entry without a command name takes every command of its category.
struct CommandEntry
{
    const char* category;
    const char* name;
    bool (PresetComponent::*handler)(const CommandMsg&);
    int32 flags;
};

// The object when it is of class T (or derived), else null.
template <class T>
T* objectAs(Object* object)
{
    return object && object->isKindOf(T::kClass) ? static_cast<T*>(object) : nullptr;
}

String formatText(const LocalString& text, const String& argument)
{
    String result;
    // The argument takes the place of %(1): with "Warm", kReplaceQuestion reads: A preset named
    // "Warm" already exists. Do you want to replace it?
    result.appendFormat(text.getText(), Variant(argument));
    return result;
}

bool isBlank(const String& text)
{
    String trimmed(text);
    trimmed.trimWhitespace();
    return trimmed.isEmpty();
}

} // namespace

PresetComponent::PresetComponent(IPresetMediator* mediator)
    : Component(String(kComponentName)), mediator(mediator)
{
    addParameters();
    addChild(new PresetTrader(this));
}

// The original's trader does not copy itself: it would trade for the original.
PresetComponent::PresetComponent(const PresetComponent& other)
    : Component(other), mimeType(other.mimeType), flags(other.flags), mediator(other.mediator),
      url(other.url), lastMetaInfo(other.lastMetaInfo), dirty(other.dirty)
{
    addChild(new PresetTrader(this));
}

PresetComponent::~PresetComponent() = default;

void PresetComponent::addParameters()
{
    ParamContainer& params = getParams();
    IParameter* name = params.addString(CString("presetName"), kPresetNameTag);
    name->fromString(kDefaultTitle.getText(), false);
    name->enable(false);
    params.addMenu(CString("presetMenu"), kPresetMenuTag);
    params.addCommand(CString(kCommandCategory), CString(kStorePresetCommand), CString("storePreset"),
                      kStorePresetTag);
    params.addParam(CString("transferring"), kTransferringTag);
    // The preset that fetches its data disables the progress when it is done, which reports
    // "changed" here rather than an edit.
    params.addFloat(0., 1., CString("transferProgress"), kTransferProgressTag)
        ->setState(IParameter::kNotifyController, true);
}

void PresetComponent::setPresetName(const String& name)
{
    if (IParameter* parameter = getParameterByTag(kPresetNameTag))
        parameter->fromString(name, false);
}

String PresetComponent::getPresetName() const
{
    String name;
    if (IParameter* parameter = const_cast<PresetComponent*>(this)->getParameterByTag(kPresetNameTag))
        parameter->getString(name);
    // The mark is removed only while dirty, and only once: a dirty "Warm*" gives "Warm", while a
    // clean preset really named "Warm*" keeps its star.
    if (dirty && name.length() > 0 && name.charAt(name.length() - 1) == u'*')
        name.truncate(name.length() - 1);
    return name;
}

void PresetComponent::setDirty(bool state)
{
    if (state == dirty)
        return;
    dirty = state;
    if (!dirty)
        return;
    String name;
    if (IParameter* parameter = getParameterByTag(kPresetNameTag))
        parameter->getString(name);
    name.append(kDirtyMark);
    setPresetName(name);
}

Attributes* PresetComponent::makeMetaInfo()
{
    // A new list that belongs to the caller, who adopts it; without a mediator it is empty, not
    // null.
    auto* metaInfo = new Attributes;
    if (mediator)
        mediator->getPresetMetaInfo(*metaInfo);
    return metaInfo;
}

IUnknown* PresetComponent::getPresetTarget()
{
    return mediator ? mediator->getPresetTarget() : nullptr;
}

IPresetFileHandler& PresetComponent::getPresetHandler()
{
    if (mimeType == CString(kDefaultMimeType))
        return PresetPackageHandler::instance();
    // When no memory handler exists, the search goes on below and ends with the package handler if
    // the registry knows none either. Callers therefore get a handler for any type and need no
    // check.
    if (mimeType == CString(kMemoryPresetMimeType))
        if (MemoryPresetHandler* memory = MemoryPresetHandler::peekInstance())
            return *memory;
    if (mimeType == CString(kCollectionMimeType))
        return PresetCollectionHandler::instance();
    if (IPresetFileHandler* handler = getPresetFileRegistry().findHandlerForMimeType(mimeType))
        return *handler;
    return PresetPackageHandler::instance();
}

bool PresetComponent::storePresetToUrl(const Url& target, IAttributes* metaInfo, IPresetFileHandler& handler,
                                       int32 flag)
{
    return mediator && PresetFileRegistry::storePresetToUrl(target, metaInfo, handler, *mediator, flag);
}

void PresetComponent::completeMetaInfo(Attributes& metaInfo)
{
    // Holds the opened preset until the end of the method: source points into it, as getMetaInfo
    // hands out no reference.
    SharedPtr<IPreset> current;
    IAttributes* source = lastMetaInfo.get();
    // The cached list from the last store or restore wins; the preset is opened only when there is
    // none but a url is known, as after load in a new component.
    if (!source && !url.isEmpty())
    {
        current = SharedPtr<IPreset>::adopt(getPresetManager().openPreset(url));
        source = current ? current->getMetaInfo() : nullptr;
    }
    if (!source)
        return;
    PresetMetaAttributes target(metaInfo);
    PresetMetaAttributes from(*source);
    if (target.getDescription().isEmpty())
        target.setDescription(from.getDescription());
    String subFolder = from.getSubFolder();
    if (subFolder.isEmpty())
    {
        Url relative(url);
        if (!relative.isEmpty() && PresetFileRegistry::findPresetLocation(relative, source))
        {
            // The folder is taken from the path as it stands after the lookup: "Bass/Warm.x" has
            // its last slash at 4, which gives "Bass". A path with no slash, or only a leading
            // one, gives no folder.
            const String& path = relative.getPath();
            const int32 slash = path.lastIndex(String("/"));
            if (slash > 0)
                subFolder = path.subString(0, slash);
        }
    }
    // Set even when empty: with a source at hand, the sub-folder of the current preset replaces
    // whatever the list held.
    target.setSubFolder(subFolder);
}

bool PresetComponent::askName(String& name, Attributes& metaInfo)
{
    // The full dialog works on the list, so the name is read back from its title; the short one
    // works on the name alone, so the title is written from it. Either way name and title agree
    // afterwards, and a dialog that returns false ends the store.
    PresetMetaAttributes meta(metaInfo);
    if ((flags & kFullStoreDialog) != 0)
    {
        if (!StorePresetDialog::run(metaInfo))
            return false;
        name = meta.getTitle();
    }
    else
    {
        if (!StorePresetDialog::runName(name))
            return false;
        meta.setTitle(name);
    }
    return true;
}

bool PresetComponent::presetExistsAt(const Url& presetUrl)
{
    // The file system knows no memory presets: their handler does.
    if (presetUrl.getProtocol().compare(String(MemoryPresetHandler::kProtocol), false) == 0)
    {
        // Without a memory handler there is no memory preset to find, so the answer is false. The
        // opened preset only proves that it exists and is released at once.
        MemoryPresetHandler* memory = MemoryPresetHandler::peekInstance();
        return memory && SharedPtr<IPreset>::adopt(memory->openPreset(presetUrl, nullptr));
    }
    return GetFileSystem().fileExists(NativeUrl(presetUrl));
}

// Works in a fixed order: write location, proposed name, meta information, dialog, final path,
// question, store, and only then the component's own state. Every early return comes before the
// url, the name and the dirty flag are assigned, so a cancelled or failed store does not set them.
bool PresetComponent::storePreset(int32 mode)
{
    auto metaInfo = SharedPtr<Attributes>::adopt(makeMetaInfo());
    IPresetFileHandler& handler = getPresetHandler();
    Url target;
    if (!handler.getWriteLocation(target, metaInfo.get()))
    {
        Alert::error(kNoStoreLocation.getText());
        return false;
    }

    String name;
    if (mode == kDefaultPreset)
        name = String(kDefaultPresetName);
    else if (mode == kReplacePreset)
        name = getPresetName();
    else
    {
        // Only a new preset gets a proposed name made unique; the default and replace modes must
        // keep the name they stand for.
        auto nameMeta = SharedPtr<Attributes>::adopt(makeMetaInfo());
        PresetFileRegistry::makeUniquePresetName(name, getPresetName(), nameMeta.get());
    }
    // Runs before the title is set and the dialog opens, so that the full dialog starts with
    // description, sub-folder and proposed title.
    completeMetaInfo(*metaInfo);
    PresetMetaAttributes meta(*metaInfo);
    meta.setTitle(name);

    if (mode == kNewPreset)
    {
        if (!askName(name, *metaInfo))
            return false;
        // A name of nothing but blanks would make a file of no name; the user hears why
        // nothing happened.
        if (isBlank(name))
        {
            Alert::warn(kNameMissing.getText());
            return false;
        }
    }

    PresetFolders::descendSubFolder(target, *metaInfo);
    if (!PresetFolders::descendPresetFile(target, name, handler.getFileType(), false))
    {
        Alert::error(formatText(kStoreFailed, name));
        return false;
    }

    // A typed name that belongs to another preset replaces it only when the user agrees; the
    // replace and default commands mean to store over.
    if (mode == kNewPreset && presetExistsAt(target) &&
        Alert::ask(formatText(kReplaceQuestion, name), kYesNoButtons) != Alert::kConfirm)
        return false;

    // The preset at the old url is opened and reported before the store, which may write over it;
    // the new preset need not land at the same url.
    if (mode == kReplacePreset && !url.isEmpty())
        if (auto old = SharedPtr<IPreset>::adopt(getPresetManager().openPreset(url)))
            getPresetManager().onPresetRemoved(url, *old);

    // The first preset of a class or a sub-folder goes where no folder is yet.
    if (target.isNativePath())
    {
        Url folder(target);
        if (folder.ascend())
            GetFileSystem().createFolder(NativeUrl(folder));
    }
    if (!storePresetToUrl(target, metaInfo.get(), handler, 0))
    {
        Alert::error(formatText(kStoreFailed, name));
        return false;
    }

    // Reached only after a successful store; from here on the component stands for the new preset,
    // and the next replace or completeMetaInfo starts from these values.
    url = target;
    lastMetaInfo = makeShared<Attributes>(*metaInfo);
    setPresetName(name);
    dirty = false;
    return true;
}

IPreset* PresetComponent::getDefaultPreset()
{
    auto metaInfo = SharedPtr<Attributes>::adopt(makeMetaInfo());
    return getPresetManager().openDefaultPreset(getPresetHandler(), metaInfo.get());
}

bool PresetComponent::restorePreset(IPreset* preset)
{
    IParameter* transferring = getParameterByTag(kTransferringTag);
    IParameter* progress = getParameterByTag(kTransferProgressTag);
    transferring->setValue(Variant(0), false);
    progress->setValue(Variant(0.), false);

    // Takes a reference of its own for the whole restore; a null preset means the default one.
    SharedPtr<IPreset> chosen(preset);
    if (!chosen)
        chosen = SharedPtr<IPreset>::adopt(getDefaultPreset());
    if (!chosen)
        return false;

    Url presetUrl;
    chosen->getUrl(presetUrl);
    if (presetExistsAt(presetUrl))
    {
        if (!mediator)
            return false;
        // The target hears of the restore before the mediator carries it out and, through
        // onPresetRestored, after it. With kNoUpdateOnRestore set, the url, name and meta
        // information stay as they were and the second call is left out.
        UnknownPtr<IPresetTargetNotify> notify(mediator->getPresetTarget());
        if (notify)
            notify->willRestorePreset(*chosen);
        const bool restored = mediator->restorePreset(*chosen);
        if (restored && (flags & kNoUpdateOnRestore) == 0)
            onPresetRestored(*chosen);
        return restored;
    }
    // The preset has to fetch its data first; it drives "transferProgress" and disables it
    // when it is done.
    transferring->setValue(Variant(1), false);
    // The transferring parameter is already 1 here, so a transfer that ends during the restore
    // call below still has paramChanged set it back to 0.
    progress->enable(true);
    chosen->restore(static_cast<IObject*>(this));
    // False although the transfer may have begun: the mediator has restored nothing, and
    // onPresetRestored has not run.
    return false;
}

bool PresetComponent::restorePresetByUrl(const IUrl& presetUrl)
{
    auto preset = SharedPtr<IPreset>::adopt(getPresetManager().openPreset(presetUrl));
    // A url that opens nothing fails here; passing null on would load the default preset instead.
    return preset && restorePreset(preset.get());
}

void PresetComponent::onPresetRestored(IPreset& preset)
{
    // Read into an empty url rather than into the member: getUrl leaves its argument unchanged for
    // a preset without a file, and the old url would stay.
    Url presetUrl;
    preset.getUrl(presetUrl);
    url = presetUrl;
    // Replaced even when the preset has no meta information: the empty list then keeps
    // completeMetaInfo from opening the preset.
    lastMetaInfo = makeShared<Attributes>();
    if (IAttributes* metaInfo = preset.getMetaInfo())
        lastMetaInfo->copyFrom(*metaInfo);
    const String& name = preset.getName();
    // The order matters: with the flag cleared first, setDirty sees a change for a modified preset
    // and adds the mark to the name just set.
    dirty = false;
    setPresetName(name.isEmpty() ? kDefaultTitle.getText() : name);
    setDirty(preset.isModified());
    if (UnknownPtr<IPresetTargetNotify> notify(getPresetTarget()); notify)
        notify->presetRestored(preset);
}

bool PresetComponent::load(const Storage& storage)
{
    Attributes& attributes = storage.getAttributes();
    if (auto* stored = objectAs<Attributes>(attributes.getObject(CString(kUrlKey))))
    {
        Storage nested(*stored, storage);
        url.load(nested);
    }
    String name;
    attributes.getString(CString(kNameKey), name);
    // Same order as in onPresetRestored: save wrote the name without the mark, so "Warm" with a
    // flag of 1 is set as "Warm" and then becomes "Warm*".
    dirty = false;
    setPresetName(name);
    setDirty(attributes.getInt64(kDirtyKey) != 0);
    return true;
}

bool PresetComponent::save(const Storage& storage) const
{
    Attributes& attributes = storage.getAttributes();
    if (!url.isEmpty())
    {
        auto stored = makeShared<Attributes>();
        Storage nested(*stored, storage);
        url.save(nested);
        attributes.setObject(CString(kUrlKey), stored.get(), IAttributes::kShare);
    }
    attributes.setAttribute(CString(kNameKey), Variant::held(getPresetName()), 0);
    attributes.setAttribute(CString(kDirtyKey), Variant(int32(dirty ? 1 : 0)), 0);
    return true;
}

void PresetComponent::notify(ISubject* subject, IMessage& message)
{
    UnknownPtr<IParameter> parameter(subject);
    if (!parameter)
        return;
    if (isMessage(message, "extendMenu") && parameter->getTag() == kPresetMenuTag)
        extendMenu(subject, message, getArg(message, 0).getObject());
    else if (isMessage(message, "changed") && parameter->getTag() == kTransferProgressTag)
        paramChanged(parameter.get());
}

void PresetComponent::extendMenu(ISubject* subject, IMessage& message, IUnknown* menuObject)
{
    UnknownPtr<IContextMenu> menu(menuObject);
    if (!menu)
        return;
    auto* handler = static_cast<ICommandHandler*>(this);
    menu->addCommandItem(kStorePresetTitle.getText().getChars(), kCommandCategory, kStorePresetCommand,
                         handler);
    if ((flags & kReplaceItem) != 0)
        menu->addCommandItem(kReplacePresetTitle.getText().getChars(), kCommandCategory,
                             kReplacePresetCommand, handler);
    if ((flags & kStoreDefaultItem) != 0)
        menu->addCommandItem(kStoreDefaultTitle.getText().getChars(), kCommandCategory, kStoreDefaultCommand,
                             handler);
    // The component's own items come first, then its children and last the listeners of the
    // manager atom get the menu to extend.
    for (int32 i = 0; i < countChildren(); ++i)
        if (Object* child = getChild(i))
            child->notify(subject, message);
    Message extend(kExtendPresetMenu, Variant::borrowedObject(menuObject),
                   Variant::borrowedObject(static_cast<IComponent*>(this)));
    AtomSignal(kPresetManagerAtom).signal(extend);
}

tresult PresetComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IDataTarget, iid, object)
    return Component::queryInterface(iid, object);
}

bool PresetComponent::canInsertData(IUnknown* data, IUnknown*, IView* view, const DataTargetIndex&)
{
    UnknownPtr<IDragSession> drag{data};
    if (!drag)
        return false;
    UnknownPtr<IObject> source{drag->getSource()};
    // Both sides are compared as IObject, since pointers to different bases of one object need not
    // be equal.
    const bool own = source && source.get() == static_cast<IObject*>(this);
    return PresetComponentDropHandler::attach(*this, *drag.get(), view,
                                              own ? kOwnDragHelp.getText() : kLoadHelp.getText(),
                                              own ? IDragSession::kDropNone : IDragSession::kDropMove);
}

bool PresetComponent::insertData(IUnknown* data, IUnknown*, const DataTargetIndex&)
{
    // Accepts a list, a drag session or a preset itself; of several items only the first is
    // restored, and anything that is no preset returns false.
    IUnknown* first = data;
    if (UnknownPtr<IUnknownList> list{data})
        first = list->getFirst();
    else if (UnknownPtr<IDragSession> drag{data})
        first = drag->getItem(0);
    UnknownPtr<IPreset> preset{first};
    return preset && restorePreset(preset.get());
}

IView* PresetComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (name == PresetDragControl::kViewName)
        return UserControl::handOverView(new PresetDragControl(*this, bounds));
    return Component::createView(name, data, bounds);
}

bool PresetComponent::setProperty(const CString& name, const Variant& value)
{
    if (name == CString(kMediatorProperty))
    {
        // A value that is no mediator sets null; stores then fail, and getPresetTarget returns
        // null.
        UnknownPtr<IPresetMediator> newMediator(value.getObject());
        mediator = newMediator.get();
        return true;
    }
    return Component::setProperty(name, value);
}

bool PresetComponent::paramChanged(IParameter* parameter)
{
    // A change while the progress is still enabled leaves the transferring parameter alone; only
    // the disabled progress ends the transfer.
    if (parameter && parameter->getTag() == kTransferProgressTag && !parameter->isEnabled())
        if (IParameter* transferring = getParameterByTag(kTransferringTag))
            transferring->setValue(Variant(0), false);
    return true;
}

bool PresetComponent::onStoreCommand(const CommandMsg& message)
{
    if (message.checkOnly())
        return true;
    // Serves two commands and tells them apart by name, so the replace command's name must contain
    // "Replace" and the store command's must not. The result is true even when the user cancels,
    // since the command was handled.
    const bool replace = std::strstr(message.name.str(), "Replace") != nullptr;
    storePreset(replace ? kReplacePreset : kNewPreset);
    return true;
}

bool PresetComponent::onStoreDefaultCommand(const CommandMsg& message)
{
    if (message.checkOnly())
        return true;
    // Asked here because storePreset itself puts no question in the default mode.
    if (Alert::ask(kStoreDefaultQuestion.getText(), kYesNoButtons) == Alert::kConfirm)
        storePreset(kDefaultPreset);
    return true;
}

bool PresetComponent::checkCommandCategory(const CommandMsg& message)
{
    return message.category == CString(kCommandCategory) || Component::checkCommandCategory(message);
}

bool PresetComponent::interpretCommand(const CommandMsg& message)
{
    // A new preset command needs an entry here; the first match wins, and commands without one go
    // to Component.
    static const CommandEntry kCommands[] = {
        {kCommandCategory, kStorePresetCommand, &PresetComponent::onStoreCommand, 0},
        {kCommandCategory, kReplacePresetCommand, &PresetComponent::onStoreCommand, 0},
        {kCommandCategory, kStoreDefaultCommand, &PresetComponent::onStoreDefaultCommand, 0},
    };
    for (const CommandEntry& entry : kCommands)
        if (message.category == CString(entry.category) &&
            (*entry.name == 0 || message.name == CString(entry.name)))
            return (this->*entry.handler)(message);
    return Component::interpretCommand(message);
}

} // namespace Zyk
