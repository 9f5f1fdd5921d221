// The system library's IPlugInManager. Internal; reached through GetPlugInManager.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"

#include <memory>
#include <string>
#include <vector>

namespace Zyk
{

class PlugInManager final : public Uncounted<IPlugInManager>
{
public:
    static PlugInManager& instance();

    int32 scanFolder(const char* path, const char* kind) override;
    tresult registerFactory(IClassFactory* factory) override;
    // Takes out a factory that registerFactory added (its reference released), so that a
    // factory whose code belongs to a module can go before the module does: the service
    // manager's for the classes a service offers while it runs. kResultFalse when it is not
    // registered.
    tresult unregisterFactory(IClassFactory* factory);
    int32 countClasses() override;
    bool getClassDescription(ClassDesc& description, int32 index) override;
    bool findClassDescription(ClassDesc& description, const UIDBytes& classID) override;
    bool getClassAttributes(IUnknown& list, const UIDBytes& classID) override;
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override;
    tresult releaseInstance(IUnknown* object) override;
    tresult unloadModule(const char* path) override;
    void unloadAll() override;
    int32 countModules() override;
    int32 countRefusals() override { return int32(refusals.size()); }
    bool getRefusal(int32 index, char* buffer, int32 size) override;
    void clearRefusals() override { refusals.clear(); }
    tresult registerExtension(const char* name, const UIDBytes& iid, IExtensionFactory* factory) override;
    tresult unregisterExtension(IExtensionFactory* factory) override;
    tresult createExtension(IUnknown* outer, const UIDBytes& iid, void** object) override;

    // Why a module file or folder may not be loaded; empty when it may.
    static std::string checkOwnership(const std::string& path);

private:
    struct Module
    {
        std::string path; // empty for a layer's factory
        void* handle;     // dlopen handle, null for a layer's factory
        SharedPtr<IClassFactory> factory;
    };
    // An instance of a scanned module, which must die before its module's code goes. The
    // record holds a reference of its own, so the address stays the instance's while it is
    // recorded and a later object can never be taken for it.
    struct Instance
    {
        SharedPtr<IUnknown> object;
        Module* module;
    };
    struct Extension
    {
        std::string name;
        UIDBytes iid;
        SharedPtr<IExtensionFactory> factory;
    };
    struct ClassRef
    {
        Module* module;
        int32 index; // in the module's factory
        UIDBytes classID;
    };

    // The dlopen handle of a module file not loaded yet that passes the checks, or null (a
    // refusal is recorded where the file was refused).
    void* openModule(const std::string& path);
    bool loadModule(const std::string& path);
    bool loadCoreModule(const std::string& path);
    void refuse(const std::string& path, const std::string& reason);
    void rebuildClasses();
    const ClassRef* findClass(const UIDBytes& classID) const;
    void closeModule(Module& module);

    std::vector<std::unique_ptr<Module>> modules; // load order
    std::vector<ClassRef> classes;
    std::vector<Instance> instances; // only those of scanned modules
    std::vector<std::string> refusals;
    std::vector<Extension> extensions; // registration order
};

} // namespace Zyk
