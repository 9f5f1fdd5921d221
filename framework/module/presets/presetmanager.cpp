/*
 * Opens, lists, renames and removes presets by combining the handler registry with a store that
 * keeps records of preset files. openPreset finds the handler for a URL, and openWithHandler gives
 * it the stored record or adds one for a new file in a preset folder. File changes pass through
 * onPresetCreated and onPresetRemoved, which update the store before they signal observers, while
 * rescan refreshes the store as a whole. Convert filters make presets from URLs and file
 * descriptors. The constructor makes the manager known to worker tasks and the registry, and the
 * destructor withdraws it once its users are done.
 */
#include "framework/module/presets/presetmanager.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/files/filedescriptor.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/uid.h"
#include "framework/core/settings/settings.h"
#include "framework/core/text/localstring.h"
#include "framework/module/commandregistration.h"
#include "framework/module/objects/objectconverter.h"
#include "framework/module/presets/memorypreset.h"
#include "framework/module/presets/objectpreset.h"
#include "framework/module/presets/objectpresetcollection.h"
#include "framework/module/presets/presetscanner.h"
#include "framework/module/presets/presetsystem.h"
#include "framework/module/presets/presetworker.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/isyncprimitive.h"
#include "platform/zyksystem/zyksystem.h"

#include <climits>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace Zyk
{

namespace
{

constexpr int32 kConverterPriority = 800;
constexpr const char* kPresetParameter = "preset";
constexpr const char* kClassProtocol = "class";
constexpr const char* kPlugInsAtom = "Zyk.PlugIns";
constexpr const char* kRescanPlugIns = "RescanPlugIns";
constexpr const char* kFileSystemAtom = "Zyk.FileSystem";
constexpr const char* kFileCreated = "FileCreated";

// Declared so that menus and key bindings can offer them.
const CommandRegistration kReindexCommandRegistration(PresetManager::kCommandCategory,
                                                      PresetManager::kReindexCommand);
const CommandRegistration kUpdatePlugInsCommandRegistration(PresetManager::kCommandCategory,
                                                            PresetManager::kUpdatePlugInsCommand);

ZYK_BEGIN_LOCAL_STRINGS("Presets")
LocalString kScanningPresets("Scanning Presets...");
LocalString kScanningPlugIns("Scanning Plug-Ins...");
ZYK_END_LOCAL_STRINGS

// The module's current manager. The worker's thread reads it, so it changes only under the
// mutex, and a manager that goes waits until no worker task uses it any more.
std::mutex currentMutex;
std::condition_variable currentIdle;
PresetManager* currentManager = nullptr;
// Counts the CurrentUse objects that hold a manager. It changes only under currentMutex, and
// reaching zero wakes a waiting destructor.
int32 currentUsers = 0;

// Set by getPresetManager alone, whereas currentManager is taken over by whichever manager was
// constructed last.
PresetManager* moduleManager = nullptr;

// The url's "preset" parameter, when it has one.
bool findPresetParameter(const IUrl& url, String& value)
{
    // Reads a copy, so the caller's url stays untouched. Without a matching entry, value keeps
    // what it held.
    Url copy(url);
    IStringDictionary& parameters = copy.getParameters();
    for (int32 i = 0; i < parameters.countEntries(); ++i)
        if (String(parameters.getKeyAt(i)) == String(kPresetParameter))
        {
            value = String(parameters.getValueAt(i));
            return true;
        }
    return false;
}

bool modificationDate(const IUrl& url, DateTime& date)
{
    return getFileModificationDate(GetFileSystem(), url, date);
}

// Urls of the "class" protocol become presets of the class they name; urls of preset files
// are opened by the module's manager.
class PresetUrlFilter : public Unknown, public IConvertFilter
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IConvertFilter, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    bool canConvert(IUnknown* object, const UID& target) override
    {
        UnknownPtr<IUrl> url(object);
        if (!(target == IPreset::iid) || !url)
            return false;
        // A class URL needs no file type; another URL passes only when a registered handler knows
        // its type. Asking may create the module's manager.
        return isClassUrl(*url.get()) || getPresetManager().isPresetFileType(url->getFileType());
    }

    IUnknown* convert(IUnknown* object, const UID& target) override
    {
        if (!canConvert(object, target))
            return nullptr;
        UnknownPtr<IUrl> url(object);
        if (isClassUrl(*url.get()))
        {
            UID classID;
            ClassDesc description;
            String path = url->getPath();
            // The class ID is the path without its leading slashes.
            while (!path.isEmpty() && path.charAt(0) == u'/')
                path = path.subString(1);
            // A class URL whose ID cannot be read or names no known class goes on to openPreset
            // below, like any other URL.
            if (classID.fromString(path) && GetPlugInManager().findClassDescription(description, classID))
                return static_cast<IPreset*>(new ObjectPreset(&description));
        }
        return getPresetManager().openPreset(*url.get());
    }

private:
    static bool isClassUrl(const IUrl& url)
    {
        return url.getProtocol().compare(String(kClassProtocol), false) == 0;
    }
};

SharedPtr<IConvertFilter> urlFilter;
SharedPtr<IConvertFilter> descriptorFilter;

bool registerConvertFilters()
{
    urlFilter = SharedPtr<IConvertFilter>::adopt(new PresetUrlFilter);
    ObjectConverter::instance().addConvertFilter(urlFilter.get());
    // The descriptor filter forwards to the manager published in the object table, which serves
    // modules other than the main one.
    if (!PresetSystem::isMainModule())
    {
        descriptorFilter = SharedPtr<IConvertFilter>::adopt(new PresetDescriptorFilter);
        ObjectConverter::instance().addConvertFilter(descriptorFilter.get());
    }
    return true;
}

// The converter goes with the kernel's objects; the filters' references go with the module.
void releaseConvertFilters()
{
    urlFilter = {};
    descriptorFilter = {};
}

const KernelInitializer converterInitializer(registerConvertFilters, kConverterPriority, "PresetManager");
const KernelTerminator converterTerminator(releaseConvertFilters, kConverterPriority);

} // namespace

tresult PresetDescriptorFilter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IConvertFilter, iid, object)
    return Unknown::queryInterface(iid, object);
}

bool PresetDescriptorFilter::canConvert(IUnknown* object, const UID& target)
{
    UnknownPtr<IFileDescriptor> descriptor(object);
    FileType type;
    // The order of the tests matters: getFileType fills in type, and only then can the manager be
    // asked about it.
    return target == IPreset::iid && descriptor && descriptor->getFileType(type) &&
           getPresetManager().isPresetFileType(type);
}

IUnknown* PresetDescriptorFilter::convert(IUnknown* object, const UID& target)
{
    if (!canConvert(object, target))
        return nullptr;
    UnknownPtr<IPresetManager> published(GetObjectTable().getObjectByName(PresetManager::kObjectName));
    // Refuses when the published manager is this module's own. Its convertToPreset would ask the
    // same converter, reach this filter again and never come to an end.
    if (!published || published.get() == static_cast<IPresetManager*>(moduleManager))
        return nullptr;
    UnknownPtr<IFileDescriptor> descriptor(object);
    return published->convertToPreset(descriptor.get());
}

ZYK_DEFINE_CLASS(PresetManager, Component)

PresetManager::PresetManager() : PresetManager(DataStore::instance(), getPresetFileRegistry()) {}

// Reads the store setting into storeEnabled. setStoreEnabledSetting writes only the setting, so an
// existing manager keeps the state it started with.
PresetManager::PresetManager(DataStore& dataStore, IPresetFileRegistry& registry)
    : Component(String(kObjectName)), registry(registry), store(dataStore),
      storeEnabled(isStoreEnabledSetting())
{
    {
        std::lock_guard<std::mutex> guard(currentMutex);
        currentManager = this;
    }
    PresetFileRegistry::setPresetManager(this);
}

PresetManager::~PresetManager()
{
    {
        std::unique_lock<std::mutex> guard(currentMutex);
        // The pointer is cleared before the wait, so no new CurrentUse can pick this manager up
        // while the earlier ones finish. A newer manager that took the pointer over is left in
        // place.
        if (currentManager == this)
            currentManager = nullptr;
        // The wait gives up the mutex, which the CurrentUse destructors need in order to count
        // down. A thread that holds a CurrentUse itself must not destroy the manager, because the
        // count would then never reach zero.
        currentIdle.wait(guard, [] { return currentUsers == 0; });
    }
    // Withdraws only its own registration, so a manager registered later stays known to the
    // registry.
    if (PresetFileRegistry::getPresetManager() == this)
        PresetFileRegistry::setPresetManager(nullptr);
    if (moduleManager == this)
        moduleManager = nullptr;
}

// Pins the current manager for the lifetime of this object. The mutex is held only while the
// pointer is read and the count raised; after that the count keeps the manager's destructor
// waiting. The manager may be null, and then nothing is counted here or in the destructor.
PresetManager::CurrentUse::CurrentUse()
{
    std::lock_guard<std::mutex> guard(currentMutex);
    manager = currentManager;
    if (manager)
        ++currentUsers;
}

PresetManager::CurrentUse::~CurrentUse()
{
    if (!manager)
        return;
    std::lock_guard<std::mutex> guard(currentMutex);
    if (--currentUsers == 0)
        currentIdle.notify_all();
}

bool PresetManager::isStoreEnabledSetting()
{
    Variant value;
    Attributes& section = XmlSettings::getUserSettings().getSectionAttributes(String(kSettingsSection));
    // Absent means on: preset lists come from the store unless the user turned it off.
    return !section.getAttribute(value, CString(kUseStoreKey)) || value.asInt() != 0;
}

void PresetManager::setStoreEnabledSetting(bool state)
{
    Attributes& section = XmlSettings::getUserSettings().getSectionAttributes(String(kSettingsSection));
    section.setAttribute(CString(kUseStoreKey), Variant(int32(state ? 1 : 0)), 0);
}

tresult PresetManager::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IPresetManager, iid, object)
    return Component::queryInterface(iid, object);
}

IPreset* PresetManager::convertToPreset(IUnknown* object)
{
    if (!object)
        return nullptr;
    IUnknown* converted = ObjectConverter::instance().convert(object, UID(IPreset::iid));
    if (!converted)
        return nullptr;
    // UnknownPtr holds a reference of its own. The result is retained for the caller and the
    // converter's reference is released, so exactly one new reference leaves this method. An
    // object that does not answer IPreset is released and gives null.
    UnknownPtr<IPreset> preset(converted);
    IPreset* result = preset.get();
    if (result)
        result->retain();
    converted->release();
    return result;
}

IPreset* PresetManager::openPreset(const IUrl& url)
{
    IPresetFileHandler* handler = registry.findHandlerForUrl(url);
    IPreset* preset = handler ? openWithHandler(*handler, url) : nullptr;
    // A memory preset's address is typed or kept by someone: one that leads nowhere is said,
    // where a file that is gone would be plain from the folder.
    if (!preset && url.getProtocol().compare(String(MemoryPresetHandler::kProtocol), false) == 0)
    {
        String text;
        url.getUrl(text, true);
        std::fprintf(stderr, "Presets: no memory preset at \"%s\"\n", text.toUtf8().c_str());
    }
    return preset;
}

// Opens the file with its stored record, brings the store up to date, then picks the part that the
// URL asks for. For a collection URL whose "preset" parameter is "2", the store is asked about the
// bare file, the handler opens the collection, and getPart(2) is the result.
IPreset* PresetManager::openWithHandler(IPresetFileHandler& handler, const IUrl& url)
{
    SharedPtr<PresetDescriptor> descriptor;
    // The store describes files: parameters (a part, anything else) name no other file, so
    // they never make a second record of the same one.
    Url fileUrl(url);
    fileUrl.getParameters().removeAll();
    String partText;
    const bool hasPartParameter = findPresetParameter(url, partText);
    if (storeEnabled)
        descriptor = store.findByUrl(fileUrl);
    auto preset = SharedPtr<IPreset>::adopt(
        handler.openPreset(url, descriptor ? static_cast<IPresetDataItem*>(descriptor.get()) : nullptr));
    if (!preset)
        return nullptr;
    if (storeEnabled)
    {
        DateTime modified;
        // A file that already has a record is not inserted again. A new one is recorded only when
        // it lies in a preset folder and its modification date can be read.
        if (descriptor)
            PresetStore::copySubFolder(*descriptor, *preset);
        else if (isInPresetFolder(fileUrl) && modificationDate(fileUrl, modified))
            store.insertPreset(fileUrl, *preset, modified);
    }

    UnknownPtr<IMultiPreset> parts(preset.get());
    // A preset without parts is returned whole, even when the URL carries parameters.
    if (!parts)
        return preset.detach();
    int64 index = -1;
    // The range is tested before the cast: 4294967298 would otherwise shrink to 2 and open the
    // wrong part. Text that is no number goes on to the check below and ends in null there,
    // because its parameter still counts.
    if (hasPartParameter && partText.getIntValue(index))
        return index >= 0 && index <= INT32_MAX ? parts->getPart(int32(index)) : nullptr;
    Url withParameters(url);
    if (withParameters.getParameters().countEntries() > 0)
        return nullptr; // a part named by other parameters: no collection of this system has one
    return preset.detach();
}

// Tries the file "default" in each read location, in order, and returns the first that opens. With
// a folder handler the user folder is index 0, so a default found there wins over one in the
// deployment folder. A file that exists but does not open is passed over and the search goes on.
IPreset* PresetManager::openDefaultPreset(IPresetFileHandler& handler, IAttributes* metaInfo)
{
    Url location;
    // The location is reset each round so that nothing of the previous folder remains in the next
    // answer.
    for (int32 index = 0; handler.getReadLocation(location, metaInfo, index); ++index, location = Url())
    {
        Url file(location);
        file.descend(String("default"), IUrl::kFile);
        file.setFileType(handler.getFileType(), false);
        if (!GetFileSystem().fileExists(NativeUrl(file)))
            continue;
        if (IPreset* preset = openWithHandler(handler, file))
            return preset;
    }
    return nullptr;
}

bool PresetManager::isPresetFileType(const FileType& fileType)
{
    return registry.findHandlerForFileType(fileType) != nullptr;
}

IUnknownList* PresetManager::getPresets(IAttributes* query, IProgressNotify*)
{
    if (!storeEnabled)
        return nullptr;
    SharedPtr<IUnknownList> list;
    {
        // The shared lock keeps the handler list from changing during the query. A registry that
        // does not offer ILockProvider is used without it.
        UnknownPtr<ILockProvider> provider(&registry);
        if (provider)
            provider->getLock().lock(IAdvancedLock::kShared);
        {
            // Keeps the query apart from rescan, which reloads the known keys under the same lock.
            CriticalSection::Lock keys(lock);
            list = store.getPresets(query);
        }
        if (provider)
            provider->getLock().unlock(IAdvancedLock::kShared);
    }
    return list.detach();
}

tresult PresetManager::requestPresets(IObserver* observer, IAttributes* query)
{
    return PresetWorker::requestPresets(observer, query);
}

void PresetManager::cancelRequests(IObserver* observer)
{
    PresetWorker::cancelRequests(observer);
}

void PresetManager::rescan(bool locationsChanged)
{
    // With the store off there is nothing to refresh, and observers get no signal either.
    if (!storeEnabled)
        return;
    auto progress =
        SharedPtr<IProgressNotify>::adopt(PresetFileRegistry::createProgressObject(kProgressNotifyClassID));
    // The progress object is optional; without one the scan runs the same way, only unseen.
    if (progress)
    {
        progress->setTitle(kScanningPresets.getText());
        progress->beginProgress();
    }
    {
        // The scan ends by reloading the known keys, which the worker reads under this lock.
        CriticalSection::Lock keys(lock);
        PresetScanner(store, registry).run(progress.get(), locationsChanged);
    }
    if (progress)
        progress->endProgress();
    // Sent after the lock is released, so an observer that reacts by asking for presets, even
    // through another thread, is not held up by this scan.
    signal(kPresetsRefreshed, nullptr);
}

bool PresetManager::presetExists(IAttributes* metaInfo, const String& name)
{
    return storeEnabled && store.presetExists(metaInfo, name);
}

bool PresetManager::hasPresets(IAttributes* metaInfo)
{
    if (!storeEnabled || !metaInfo)
        return false;
    // A scan may be reloading the known keys, so they are read under the lock that rescan holds.
    CriticalSection::Lock keys(lock);
    return store.hasPresets(*metaInfo);
}

bool PresetManager::removePreset(IPreset& preset)
{
    Url url;
    if (!preset.getUrl(url) || url.isEmpty())
        return false;
    // The file goes to the trash first. The store and the observers hear of it only after that
    // worked, so a failed removal leaves the record and the lists as they were.
    if (GetFileSystem().removeFile(NativeUrl(url), IFileSystem::kRemoveToTrash) != kResultOk)
        return false;
    onPresetRemoved(url, preset);
    return true;
}

bool PresetManager::renamePreset(IPreset& preset, const String& newName)
{
    Url url;
    // A preset without a file has nothing to move and counts as renamed, whereas removePreset
    // answers false in the same case.
    if (!preset.getUrl(url) || url.isEmpty())
        return true;
    const FileType& type = url.getFileType();
    Url target(url);
    // The new name is set first and the old file type after it, so the renamed file keeps its
    // extension.
    target.setName(LegalFileName(newName), IUrl::kFile);
    target.setFileType(type, false);
    // The destination is the first argument of moveFile. A file already at the target ends the
    // rename before anything moves, and that includes a new name equal to the present one.
    if (GetFileSystem().fileExists(NativeUrl(target)) ||
        GetFileSystem().moveFile(NativeUrl(target), NativeUrl(url), 0) != kResultOk)
        return false;
    auto renamed = SharedPtr<IPreset>::adopt(openPreset(target));
    if (renamed)
    {
        // The old address is reported as removed before the reopened preset is reported as
        // created, so observers can drop the old entry and then add the new one.
        onPresetRemoved(url, preset);
        onPresetCreated(target, *renamed);
    }
    return true;
}

ISearcher* PresetManager::createSearcher(ISearchDescription& description)
{
    return new PresetSearcher(store.getDataStore(), description);
}

void PresetManager::onPresetCreated(const IUrl& url, IPreset& preset)
{
    // Only presets inside a read location are recorded and signalled as created. One saved
    // elsewhere, such as an export to another folder, is announced just as a new file below.
    if (isInPresetFolder(url))
    {
        DateTime modified;
        // The store needs the date, the observers do not: they are signalled even when the store
        // is off or the date cannot be read.
        if (storeEnabled && modificationDate(url, modified))
            store.presetCreated(url, preset, modified);
        signal(kPresetCreated, &preset);
    }
    if (url.isNativePath())
    {
        // The message only borrows url, so receivers may use it during the signal but must copy it
        // to keep it.
        Message created(kFileCreated, Variant::borrowedObject(const_cast<IUrl*>(&url)));
        AtomSignal(kFileSystemAtom).signal(created);
    }
}

void PresetManager::onPresetRemoved(const IUrl& url, IPreset& preset)
{
    if (storeEnabled)
        store.presetRemoved(url);
    signal(kPresetRemoved, &preset);
}

// Asks every handler for its read locations without meta information. The folders then come
// without class levels, so a preset of any vendor or class below them counts as inside.
bool PresetManager::isInPresetFolder(const IUrl& url)
{
    for (int32 h = 0; h < registry.countHandlers(); ++h)
        if (IPresetFileHandler* handler = registry.getHandler(h))
        {
            // Empty locations are skipped, as when the system has no such folder, but they do not
            // end the loop; only a false answer does.
            Url location;
            for (int32 index = 0; handler->getReadLocation(location, nullptr, index);
                 ++index, location = Url())
                if (!location.isEmpty() && PresetStore::isInsideFolder(url, location))
                    return true;
        }
    return false;
}

void PresetManager::signal(const char* id, IUnknown* argument)
{
    Message message(id);
    // The argument is borrowed for the length of the signal. A null one is left out, so
    // kPresetsRefreshed arrives with no argument at all.
    if (argument)
        message.appendArg(Variant::borrowedObject(argument));
    signals.signal(message);
}

bool PresetManager::checkCommandCategory(const CommandMsg& message)
{
    if (message.category == CString(kCommandCategory))
        return true;
    return Component::checkCommandCategory(message);
}

bool PresetManager::interpretCommand(const CommandMsg& message)
{
    if (message.category == CString(kCommandCategory))
    {
        if (message.name == CString(kReindexCommand))
        {
            // A check only asks whether the command is available, so it gets the answer true
            // without starting a scan.
            if (!message.checkOnly())
                rescan(false);
            return true;
        }
        if (message.name == CString(kUpdatePlugInsCommand))
        {
            if (!message.checkOnly())
            {
                auto progress = SharedPtr<IProgressNotify>::adopt(
                    PresetFileRegistry::createProgressObject(kProgressNotifyClassID));
                if (progress)
                {
                    progress->setTitle(kScanningPlugIns.getText());
                    progress->beginProgress();
                }
                // The scan itself is left to the observers of the plug-ins atom. They borrow the
                // progress object, which may be null, and must be done with it when the signal
                // returns, because progress ends right after.
                Message rescanPlugIns(kRescanPlugIns, Variant::borrowedObject(progress.get()));
                AtomSignal(kPlugInsAtom).signal(rescanPlugIns);
                if (progress)
                    progress->endProgress();
            }
            return true;
        }
    }
    // A command of this category with another name also goes to the base class.
    return Component::interpretCommand(message);
}

IPresetManager& getPresetManager()
{
    if (!moduleManager)
    {
        // The pointer is set before addChild, so a call made while the child is being added finds
        // this manager and does not make a second one. The destructor clears the pointer, after
        // which the next call creates a new manager.
        moduleManager = new PresetManager;
        RuntimeEnvironment::instance().addChild(moduleManager);
    }
    return *moduleManager;
}

} // namespace Zyk
