#include "platform/zyksystem/pluginmanager.h"

#include "platform/base/observer.h"
#include "platform/zyksystem/coreclassfactory.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zyk
{

namespace
{

constexpr const char* kNativeKind = "Native";
// Modules that export CoreGetClassInfoBundle in place of a class factory (hardware access).
constexpr const char* kCoreKind = "Core";
constexpr const char* kNativeSuffix = ".so";
// Group and other write permission: whoever has it could put code into the program.
constexpr mode_t kForeignWriteBits = S_IWGRP | S_IWOTH;

bool hasSuffix(const std::string& name, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return name.size() > length && name.compare(name.size() - length, length, suffix) == 0;
}

} // namespace

PlugInManager& PlugInManager::instance()
{
    static PlugInManager* manager = new PlugInManager;
    return *manager;
}

IPlugInManager& GetPlugInManager()
{
    return PlugInManager::instance();
}

std::string PlugInManager::checkOwnership(const std::string& path)
{
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0)
        return std::string("cannot be read (") + std::strerror(errno) + ")";
    if (info.st_mode & kForeignWriteBits)
        return "writable by group or others";
    if (info.st_uid != 0 && info.st_uid != ::geteuid())
        return "owned by neither root nor the running user";
    return {};
}

void PlugInManager::refuse(const std::string& path, const std::string& reason)
{
    std::string text = path + ": " + reason;
    refusals.push_back(text);
    DebugPrintCString(("Plug-in refused: " + text + "\n").c_str());
}

bool PlugInManager::getRefusal(int32 index, char* buffer, int32 size)
{
    if (index < 0 || index >= countRefusals() || !buffer || size <= 0)
        return false;
    const std::string& text = refusals[size_t(index)];
    const size_t count = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = 0;
    return true;
}

int32 PlugInManager::scanFolder(const char* path, const char* kind)
{
    if (!path || !kind)
        return -1;
    const bool core = std::strcmp(kind, kCoreKind) == 0;
    if (!core && std::strcmp(kind, kNativeKind) != 0)
        return -1;
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (std::string reason = checkOwnership(folder); !reason.empty())
    {
        refuse(folder, reason);
        return -1;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
    {
        refuse(folder, std::string("cannot be listed (") + std::strerror(errno) + ")");
        return -1;
    }
    std::vector<std::string> files;
    while (dirent* item = ::readdir(dir))
        if (hasSuffix(item->d_name, kNativeSuffix))
            files.push_back(folder + "/" + item->d_name);
    ::closedir(dir);
    // The order of a directory listing is the file system's; sorting makes loading repeatable.
    std::sort(files.begin(), files.end());
    int32 loaded = 0;
    for (const std::string& file : files)
        if (core ? loadCoreModule(file) : loadModule(file))
            loaded++;
    rebuildClasses();
    return loaded;
}

void* PlugInManager::openModule(const std::string& path)
{
    for (const auto& module : modules)
        if (module->path == path)
            return nullptr;
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    if (std::string reason = checkOwnership(path); !reason.empty())
    {
        refuse(path, reason);
        return nullptr;
    }
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* error = ::dlerror();
        refuse(path, std::string("cannot be loaded (") + (error ? error : "unknown error") + ")");
    }
    return handle;
}

bool PlugInManager::loadModule(const std::string& path)
{
    void* handle = openModule(path);
    if (!handle)
        return false;
    auto entry = reinterpret_cast<GetClassFactoryFunction>(::dlsym(handle, kClassFactoryEntryName));
    if (!entry)
    {
        ::dlclose(handle);
        refuse(path, std::string("has no entry ") + kClassFactoryEntryName);
        return false;
    }
    // The entry's first call starts the module's kernel; a module that cannot start answers null.
    IClassFactory* factory = entry();
    if (!factory)
    {
        ::dlclose(handle);
        refuse(path, "its entry answered no class factory (the module failed to start)");
        return false;
    }
    modules.push_back(
        std::make_unique<Module>(Module{path, handle, SharedPtr<IClassFactory>::adopt(factory)}));
    return true;
}

bool PlugInManager::loadCoreModule(const std::string& path)
{
    void* handle = openModule(path);
    if (!handle)
        return false;
    auto entry = reinterpret_cast<GetClassInfoBundleFunction>(::dlsym(handle, kClassInfoBundleEntryName));
    const Core::Plugins::ClassInfoBundle* bundle = entry ? entry(kCoreClassInfoVersion) : nullptr;
    if (!bundle)
    {
        ::dlclose(handle);
        refuse(path, entry ? "its entry answered no class-info bundle for version " +
                                 std::to_string(kCoreClassInfoVersion)
                           : std::string("has no entry ") + kClassInfoBundleEntryName);
        return false;
    }
    std::vector<std::string> skipped;
    SharedPtr<CoreClassFactory> factory = CoreClassFactory::create(*bundle, skipped);
    for (const std::string& reason : skipped)
        refuse(path, reason);
    if (!factory)
    {
        ::dlclose(handle);
        return false;
    }
    modules.push_back(
        std::make_unique<Module>(Module{path, handle, SharedPtr<IClassFactory>(factory.get())}));
    return true;
}

tresult PlugInManager::registerFactory(IClassFactory* factory)
{
    if (!factory)
        return kResultFailed;
    modules.push_back(std::make_unique<Module>(Module{{}, nullptr, SharedPtr<IClassFactory>(factory)}));
    rebuildClasses();
    return kResultOk;
}

tresult PlugInManager::unregisterFactory(IClassFactory* factory)
{
    auto found = std::find_if(modules.begin(), modules.end(),
                              [&](const auto& m) { return !m->handle && m->factory.get() == factory; });
    if (!factory || found == modules.end())
        return kResultFalse;
    // Released after the list no longer names it: its release may run a module's code that asks
    // the manager again.
    std::unique_ptr<Module> module = std::move(*found);
    modules.erase(found);
    rebuildClasses();
    return kResultOk;
}

void PlugInManager::rebuildClasses()
{
    classes.clear();
    for (const auto& module : modules)
    {
        const int32 count = module->factory->getNumClasses();
        for (int32 i = 0; i < count; i++)
        {
            ClassDesc description;
            if (!module->factory->getClassDescription(description, i) || findClass(description.classID))
                continue;
            classes.push_back({module.get(), i, description.classID});
        }
    }
}

const PlugInManager::ClassRef* PlugInManager::findClass(const UIDBytes& classID) const
{
    for (const ClassRef& ref : classes)
        if (ref.classID == classID)
            return &ref;
    return nullptr;
}

int32 PlugInManager::countClasses()
{
    return int32(classes.size());
}

bool PlugInManager::getClassDescription(ClassDesc& description, int32 index)
{
    if (index < 0 || index >= countClasses())
        return false;
    const ClassRef& ref = classes[size_t(index)];
    return ref.module->factory->getClassDescription(description, ref.index);
}

bool PlugInManager::findClassDescription(ClassDesc& description, const UIDBytes& classID)
{
    const ClassRef* ref = findClass(classID);
    return ref && ref->module->factory->getClassDescription(description, ref->index);
}

bool PlugInManager::getClassAttributes(IUnknown& list, const UIDBytes& classID)
{
    const ClassRef* ref = findClass(classID);
    return ref && ref->module->factory->getClassAttributes(list, classID, 0);
}

tresult PlugInManager::createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object)
{
    if (!object)
        return kResultFailed;
    *object = nullptr;
    const ClassRef* ref = findClass(classID);
    if (!ref)
        return kClassNotRegistered;
    const tresult result = ref->module->factory->createInstance(classID, iid, object);
    if (result != kResultOk || !*object)
    {
        *object = nullptr;
        return result == kResultOk ? kClassNotRegistered : result;
    }
    // A layer's code stays for the whole run: its instances are their callers' alone, so host
    // views and tooltips made by the thousand leave no trace here.
    if (ref->module->handle)
        instances.push_back({SharedPtr<IUnknown>(static_cast<IUnknown*>(*object)), ref->module});
    return kResultOk;
}

tresult PlugInManager::releaseInstance(IUnknown* object)
{
    if (!object)
        return kResultFalse;
    // The caller's reference keeps the object alive here, and a recorded one cannot have been
    // freed: the same address is the same instance.
    auto found = std::find_if(instances.begin(), instances.end(),
                              [&](const Instance& i) { return i.object.get() == object; });
    // Taken out of the list before anything is released: a dying instance may give back
    // instances of its own.
    SharedPtr<IUnknown> record;
    if (found != instances.end())
    {
        record = std::move(found->object);
        instances.erase(found);
    }
    object->release();
    return kResultOk;
}

void PlugInManager::closeModule(Module& module)
{
    // Instances not given back die before their code goes away.
    std::vector<SharedPtr<IUnknown>> left;
    for (auto it = instances.begin(); it != instances.end();)
    {
        if (it->module == &module)
        {
            left.push_back(std::move(it->object));
            it = instances.erase(it);
        }
        else
            ++it;
    }
    // Messages already due may be addressed to the module's objects: deliver them while the
    // module's code is still mapped; what waits for later is dropped for the instances.
    GetSignalHandler().dispatchPending(GetMainLoop().getTicks());
    for (SharedPtr<IUnknown>& object : left)
    {
        if (UnknownPtr<IObserver> observer(object.get()); observer)
            GetSignalHandler().cancelMessages(observer.get());
        if (UnknownPtr<ISubject> subject(object.get()); subject)
            GetSignalHandler().cancelSignals(subject.get());
        // A caller that dropped its instance left only the record's reference; one that kept
        // it still holds its own, which the unload gives back for it.
        IUnknown* instance = object.detach();
        if (instance->release() > 0)
            instance->release();
    }
    module.factory.reset();
    if (module.handle)
        ::dlclose(module.handle); // runs the module's ELF destructors, which stop its kernel
    module.handle = nullptr;
}

tresult PlugInManager::unloadModule(const char* path)
{
    if (!path)
        return kResultFalse;
    auto found = std::find_if(modules.begin(), modules.end(),
                              [&](const auto& m) { return m->handle && m->path == path; });
    if (found == modules.end())
        return kResultFalse;
    std::unique_ptr<Module> module = std::move(*found);
    modules.erase(found);
    rebuildClasses();
    closeModule(*module);
    return kResultOk;
}

int32 PlugInManager::countModules()
{
    // A layer's factory has no module file behind it.
    return int32(std::count_if(modules.begin(), modules.end(),
                               [](const auto& module) { return module->handle != nullptr; }));
}

void PlugInManager::unloadAll()
{
    for (size_t i = modules.size(); i-- > 0;)
        if (modules[i]->handle)
            unloadModule(modules[i]->path.c_str());
}

tresult PlugInManager::registerExtension(const char* name, const UIDBytes& iid, IExtensionFactory* factory)
{
    if (!factory)
        return kResultFailed;
    extensions.push_back({name ? name : "", iid, SharedPtr<IExtensionFactory>(factory)});
    return kResultOk;
}

tresult PlugInManager::unregisterExtension(IExtensionFactory* factory)
{
    const auto before = extensions.size();
    std::erase_if(extensions, [factory](const Extension& entry) { return entry.factory.get() == factory; });
    return extensions.size() < before ? kResultOk : kResultFalse;
}

tresult PlugInManager::createExtension(IUnknown* outer, const UIDBytes& iid, void** object)
{
    if (!object)
        return kResultFailed;
    *object = nullptr;
    for (auto entry = extensions.rbegin(); entry != extensions.rend(); ++entry)
    {
        if (entry->iid != iid)
            continue;
        // The factory stays alive through the call even when the extension unregisters it.
        SharedPtr<IExtensionFactory> factory = entry->factory;
        auto extension = SharedPtr<IUnknown>::adopt(factory->createExtension(outer));
        return extension && extension->queryInterface(iid, object) == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

} // namespace Zyk
