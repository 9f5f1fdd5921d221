// The class factory that stands for a "Core" plug-in module in the plug-in manager: it lists the
// classes of the module's class-info bundle and creates, for each, an instance that holds the
// class's record (IClassInfoHolder), through whose create function the host makes the module's
// objects. Internal to the plug-in manager.
//
// Owner: the plug-in manager's module record. Threads: the main thread.
#pragma once

#include "platform/base/coreclassinfo.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iclassfactory.h"

#include <string>
#include <vector>

namespace Zyk
{

class CoreClassFactory final : public RefCounted<IClassFactory>
{
public:
    // The categories of "Core" classes the program asks for; classes of others are skipped.
    static constexpr const char* kKnownCategories[] = {"HardwareDeviceFamilyManager"};

    // A factory for the bundle's classes; each class skipped (null, of another category, with a
    // malformed class UID) adds its reason to skipped. Null when no class is left.
    static SharedPtr<CoreClassFactory> create(const Core::Plugins::ClassInfoBundle& bundle,
                                              std::vector<std::string>& skipped);

    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override;
    void getVersion(ModuleVersion& version) override;
    int32 getNumClasses() override { return int32(classes.size()); }
    bool getClassDescription(ClassDesc& description, int32 index) override;
    bool getClassAttributes(IUnknown&, const UIDBytes&, int32) override { return false; }

    // The identifier of a braced UID text ("{8-4-4-4-12}" in hexadecimal); false when malformed.
    static bool parseClassUID(const char* text, UIDBytes& classID);

private:
    struct CoreClass
    {
        const Core::Plugins::ClassInfo* info;
        UIDBytes classID;
    };
    std::vector<CoreClass> classes;
    std::string vendor; // from the bundle's "vendor=" attribute
};

} // namespace Zyk
