/*
 * Keeps the module's list of preset file handlers and finds the right one by target, URL, file
 * type, MIME type or mediator. Handlers enter through addHandler, either from the caller or, in
 * the main module, from the plug-in classes that initialize creates; terminate empties the list
 * and hands each back the way it came. The list is changed under the exclusive lock. Above the
 * lookups sit helpers that resolve preset folders, make names unique and store a preset, telling
 * the target and the preset manager afterwards. The registry and the manager are kept in two
 * pointers shared across the module.
 */
#include "framework/module/presets/presetfileregistry.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/module/presets/memorypreset.h"
#include "framework/module/presets/objectpresetcollection.h"
#include "framework/module/presets/presethandler.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/presetsystem.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/isyncprimitive.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{

namespace
{

constexpr const char* kRegistryName = "PresetFileRegistry";
constexpr const char* kDefaultPresetName = "Preset";
constexpr const char* kLocationsChanged = "LocationsChanged";

// Set by instance() and cleared by the destructor, so a later instance() makes a new registry
// instead of returning a dead one.
PresetFileRegistry* moduleRegistry = nullptr;
// A plain pointer without a reference: whoever sets a manager must set null before that object
// goes. Null is allowed, and the code here then leaves out rescans, name checks and creation
// notices.
PresetManagerLink* presetManager = nullptr;

SharedPtr<IAdvancedLock> makeRegistryLock()
{
    void* created = nullptr;
    CreateAdvancedLock(kReadWriteLockClass, IAdvancedLock::iid, &created);
    return SharedPtr<IAdvancedLock>::adopt(static_cast<IAdvancedLock*>(created));
}

ISubject* subjectOf(IPresetFileHandler* handler)
{
    UnknownPtr<ISubject> subject(handler);
    return subject.get();
}

void registerFileType(const FileType& type)
{
    // The converted strings are locals because info is filled from their str(); they have to live
    // until registerFileType has returned.
    MutableCString description(type.getDescription(), kEncodingUTF8);
    MutableCString extension(type.getExtension(), kEncodingUTF8);
    MutableCString mimeType(type.getMimeType(), kEncodingUTF8);
    FileTypeInfo info;
    info.description = description.str();
    info.extension = extension.str();
    info.mimeType = mimeType.str();
    info.macType = type.getMacType();
    info.macCreator = type.getMacCreator();
    GetFileTypeRegistry().registerFileType(info);
}

} // namespace

ZYK_DEFINE_CLASS_HIDDEN(PresetFileRegistry, Component)

PresetFileRegistry::PresetFileRegistry() : Component(String(kRegistryName)), lock(makeRegistryLock()) {}

PresetFileRegistry::~PresetFileRegistry()
{
    if (moduleRegistry == this)
        moduleRegistry = nullptr;
}

PresetFileRegistry& PresetFileRegistry::instance()
{
    if (!moduleRegistry)
    {
        moduleRegistry = new PresetFileRegistry;
        // The new registry becomes a child of the runtime environment, which ties it into the
        // component tree.
        RuntimeEnvironment::instance().addChild(moduleRegistry);
    }
    return *moduleRegistry;
}

IPresetFileRegistry& getPresetFileRegistry()
{
    return PresetFileRegistry::instance();
}

tresult PresetFileRegistry::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IPresetFileRegistry, iid, object)
    ZYK_QUERY_INTERFACE(ILockProvider, iid, object)
    return Component::queryInterface(iid, object);
}

void PresetFileRegistry::setPresetManager(PresetManagerLink* manager)
{
    presetManager = manager;
}

PresetManagerLink* PresetFileRegistry::getPresetManager()
{
    return presetManager;
}

void PresetFileRegistry::notify(ISubject* subject, IMessage& message)
{
    // Sent by handlers that are subjects, which addHandler observes. The message ends here and is
    // not passed on to Component; without a manager it has no effect.
    if (isMessage(message, kLocationsChanged))
    {
        if (presetManager)
            presetManager->rescan(true);
        return;
    }
    Component::notify(subject, message);
}

tresult PresetFileRegistry::initialize(IUnknown* context)
{
    // Plug-in handlers serve the whole program: only the main module's registry takes them.
    if (PresetSystem::isMainModule())
    {
        IPlugInManager& plugIns = GetPlugInManager();
        for (int32 i = 0, count = plugIns.countClasses(); i < count; ++i)
        {
            ClassDesc description;
            if (!plugIns.getClassDescription(description, i) ||
                description.category != String(kHandlerCategory))
                continue;
            // A plug-in that gives no class ID is created by the interface's own ID instead.
            const UIDBytes classID =
                description.classID.isNull() ? IPresetFileHandler::iid : description.classID;
            void* created = nullptr;
            if (plugIns.createInstance(classID, IPresetFileHandler::iid, &created) != kResultOk || !created)
                continue;
            auto* handler = static_cast<IPresetFileHandler*>(created);
            // This list holds plain pointers and only marks which handlers came from plug-ins. The
            // reference itself goes to addHandler, so it must not be released here as well.
            pluginHandlers.push_back(handler);
            addHandler(handler, false);
        }
    }
    return Component::initialize(context);
}

tresult PresetFileRegistry::terminate()
{
    std::vector<SharedPtr<IPresetFileHandler>> list;
    std::vector<IPresetFileHandler*> fromPlugIns;
    {
        // Both lists are swapped out under the lock and worked through after it is released, so no
        // handler or plug-in code runs while it is held. Lookups find an empty list from then on.
        AdvancedLockGuard guard(*lock, IAdvancedLock::kExclusive);
        list.swap(handlers);
        fromPlugIns.swap(pluginHandlers);
    }
    for (SharedPtr<IPresetFileHandler>& handler : list)
    {
        // The observer is removed before the handler is let go, since the handler may outlive this
        // registry through other references.
        if (ISubject* subject = subjectOf(handler.get()))
            subject->removeObserver(static_cast<IObserver*>(this));
        bool isPlugIn = false;
        for (IPresetFileHandler* made : fromPlugIns)
            isPlugIn = isPlugIn || made == handler.get();
        // A plug-in's instance goes back through the plug-in manager, which made it.
        if (isPlugIn)
            GetPlugInManager().releaseInstance(handler.detach());
    }
    list.clear();
    return Component::terminate();
}

void PresetFileRegistry::addHandler(IPresetFileHandler* handler, bool isDefault)
{
    if (!handler)
        return;
    // Takes over the caller's reference, so the caller must not release the handler afterwards.
    auto held = SharedPtr<IPresetFileHandler>::adopt(handler);
    {
        AdvancedLockGuard guard(*lock, IAdvancedLock::kExclusive);
        // The lookups walk the list from the front and stop at the first match, so a handler added
        // as default is asked before those already present.
        if (isDefault)
            handlers.insert(handlers.begin(), held);
        else
            handlers.push_back(held);
    }
    if (ISubject* subject = subjectOf(handler))
        subject->addObserver(static_cast<IObserver*>(this));
    // Handlers without a valid file type stay in the list and can still be found by target.
    if (handler->getFileType().isValid())
        registerFileType(handler->getFileType());
}

IPresetFileHandler* PresetFileRegistry::getHandler(int32 index)
{
    return index >= 0 && index < countHandlers() ? handlers[std::size_t(index)].get() : nullptr;
}

IPresetFileHandler* PresetFileRegistry::findHandlerForTarget(IUnknown* target)
{
    // The first handler that accepts the target wins, so list order decides when several would.
    for (const SharedPtr<IPresetFileHandler>& handler : handlers)
        if (handler->canHandle(target))
            return handler.get();
    return nullptr;
}

IPresetFileHandler* PresetFileRegistry::findHandlerForUrl(const IUrl& url)
{
    // A memory preset's address names its category and its name, no file: its protocol alone
    // says whose it is. The first such request makes the handler.
    if (url.getProtocol().compare(String(MemoryPresetHandler::kProtocol), false) == 0)
        return &MemoryPresetHandler::instance();
    return findHandlerForFileType(url.getFileType());
}

IPresetFileHandler* PresetFileRegistry::findHandlerForFileType(const FileType& fileType)
{
    // Refused before the search, so an invalid type cannot match a handler whose own type is just
    // as empty.
    if (!fileType.isValid())
        return nullptr;
    for (const SharedPtr<IPresetFileHandler>& handler : handlers)
        if (handler->getFileType() == fileType)
            return handler.get();
    return nullptr;
}

IPresetFileHandler* PresetFileRegistry::findHandlerForMimeType(const CString& mimeType)
{
    // An empty name would otherwise match the first handler that states no MIME type.
    if (mimeType.isEmpty())
        return nullptr;
    const String wanted(mimeType.str());
    for (const SharedPtr<IPresetFileHandler>& handler : handlers)
        if (handler->getFileType().getMimeType() == wanted)
            return handler.get();
    return nullptr;
}

void PresetFileRegistry::collectFileTypes(IFileTypeCollector& collector, IUnknown* target, int32 required)
{
    // Without a target and without required flags nothing is filtered: each valid type is listed,
    // in list order, the default's included.
    if (!target && required == 0)
    {
        for (const SharedPtr<IPresetFileHandler>& handler : handlers)
            if (handler->getFileType().isValid())
                collector.addFileType(handler->getFileType());
        return;
    }
    IPresetFileHandler* defaultHandler = getDefaultHandler();
    bool defaultQualifies = false;
    for (const SharedPtr<IPresetFileHandler>& handler : handlers)
    {
        // All the required bits must be set, not just one: with kCanImport | kCanExport (3), a
        // handler with flags 1 is passed over.
        if ((handler->getFlags() & required) != required || !handler->canHandle(target))
            continue;
        // The default handler is held back so that its type comes after the more specific ones.
        if (handler.get() == defaultHandler)
            defaultQualifies = true;
        else if (handler->getFileType().isValid())
            collector.addFileType(handler->getFileType());
    }
    constexpr int32 kImportOrExport = IPresetFileHandler::kCanImport | IPresetFileHandler::kCanExport;
    // The default's type is added only when import or export was asked for. With a target and
    // required 0, or kScanReadLocations (4) alone, it is left out even though it qualifies.
    if (defaultQualifies && (required & kImportOrExport) != 0)
        collector.addFileType(defaultHandler->getFileType());
}

IPresetFileHandler& PresetFileRegistry::getHandlerForMediator(IPresetMediator* mediator)
{
    // The choice goes from specific to general: the handler registered for the mediator's type
    // name, then the collection handler when the mediator or its target is a multi-preset target,
    // then the package handler. A type name no handler knows falls through to the later steps, so
    // there is always a result.
    if (!mediator)
        return PresetPackageHandler::instance();
    if (const String& typeName = mediator->getPresetTypeName(); !typeName.isEmpty())
        if (IPresetFileHandler* found =
                getPresetFileRegistry().findHandlerForMimeType(MutableCString(typeName, kEncodingASCII)))
            return *found;
    if (UnknownPtr<IMultiPresetTarget>(mediator).get() ||
        UnknownPtr<IMultiPresetTarget>(mediator->getPresetTarget()).get())
        return PresetCollectionHandler::instance();
    return PresetPackageHandler::instance();
}

bool PresetFileRegistry::getWriteLocationFor(Url& url, const FileType& fileType, IAttributes* metaInfo)
{
    IPresetFileRegistry& registry = getPresetFileRegistry();
    // The default handler also steps in when a matching handler exists but gives no write
    // location.
    if (IPresetFileHandler* handler = registry.findHandlerForFileType(fileType))
        if (handler->getWriteLocation(url, metaInfo))
            return true;
    IPresetFileHandler* fallback = registry.getDefaultHandler();
    return fallback && fallback->getWriteLocation(url, metaInfo);
}

bool PresetFileRegistry::findPresetLocation(Url& url, IAttributes* metaInfo)
{
    IPresetFileRegistry& registry = getPresetFileRegistry();
    for (int32 h = 0; h < registry.countHandlers(); ++h)
    {
        IPresetFileHandler* handler = registry.getHandler(h);
        Url location;
        for (int32 index = 0; handler && handler->getReadLocation(location, metaInfo, index); ++index)
        {
            // Works on a copy because makeRelative changes its URL; url is assigned only on
            // success and keeps its value when no folder contains it. The first folder that
            // matches wins, handlers in list order and each one's folders from index 0.
            Url candidate(url);
            if (candidate.makeRelative(location) && candidate.isRelative())
            {
                url.assign(candidate);
                return true;
            }
        }
    }
    return false;
}

void PresetFileRegistry::makeUniquePresetName(String& name, const String& base, IAttributes* metaInfo)
{
    String stem = base.isEmpty() ? String(kDefaultPresetName) : base;
    int64 counter = 1;
    const int32 open = stem.lastIndex(String(" ("));
    // A trailing number is taken off so that counting goes on from it instead of stacking
    // suffixes. For "Lead (3)" open is 4 and the length 8, so one character from position 6, "3",
    // is read; the counter becomes 4 and the stem "Lead". Text that is no number, as in "Lead
    // (soft)", stays part of the name, and open > 0 keeps the stem from becoming empty.
    if (!base.isEmpty() && open > 0 && stem.charAt(stem.length() - 1) == u')')
    {
        int64 number = 0;
        if (stem.subString(open + 2, stem.length() - open - 3).getIntValue(number))
        {
            counter = number + 1;
            stem.truncate(open);
        }
    }
    // The bare stem is tried first. If "Lead" is taken, "Lead (3)" leads to "Lead (4)", then "Lead
    // (5)", while plain "Lead" leads to "Lead (1)".
    String candidate = stem;
    while (presetManager && presetManager->presetNameExists(candidate, metaInfo))
    {
        candidate = stem;
        candidate.append(" (").appendIntValue(counter).append(")");
        counter++;
    }
    // Assigned last, so name and base may be the same string.
    name = candidate;
}

bool PresetFileRegistry::storePresetToUrl(const Url& url, IAttributes* metaInfo, IPresetFileHandler& handler,
                                          IPresetMediator& mediator, int32 flag)
{
    auto preset = SharedPtr<IPreset>::adopt(handler.createPreset(url, metaInfo));
    // Target and manager hear of the preset only after it has been stored; a failure at either
    // step returns before both notices.
    if (!preset || !mediator.storePreset(*preset))
        return false;
    if (UnknownPtr<IPresetTargetNotify> target(mediator.getPresetTarget()); target)
        target->presetStored(*preset, flag);
    if (presetManager)
        presetManager->onPresetCreated(url, *preset);
    return true;
}

IProgressNotify* PresetFileRegistry::createProgressObject(const UIDBytes& classID)
{
    void* created = nullptr;
    // A null class ID stands for the interface's own ID, as with the plug-in handlers in
    // initialize.
    const UIDBytes& id = classID.isNull() ? IProgressNotify::iid : classID;
    if (GetPlugInManager().createInstance(id, IProgressNotify::iid, &created) != kResultOk)
        return nullptr;
    return static_cast<IProgressNotify*>(created);
}

} // namespace Zyk
