// A platform layer hands its class factory to the plug-in manager directly, without a module
// file: its classes are listed and created like a module's.
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

using namespace Zyk;

namespace
{

struct IProbe : IUnknown
{
    // {5B0E3C51-9A1D-4F2B-8E6C-3D7A1F0B9C22}
    ZYK_DECLARE_IID(0x5B0E3C51, 0x9A1D, 0x4F2B, 0x8E, 0x6C, 0x3D, 0x7A, 0x1F, 0x0B, 0x9C, 0x22)
};

int alive = 0;

struct Probe final : RefCounted<IProbe>
{
    Probe() { ++alive; }
    ~Probe() override { --alive; }
};

// {0D4F8A3E-6B21-4C7D-9E15-A2B3C4D5E6F7}
constexpr UIDBytes kProbeClass{0x0D4F8A3E, 0x6B21, 0x4C7D, 0x9E, 0x15, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7};
// {7C1E2D3F-4A5B-4C6D-8E9F-0A1B2C3D4E5F}
constexpr UIDBytes kOtherInterface{0x7C1E2D3F, 0x4A5B, 0x4C6D, 0x8E, 0x9F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

struct LayerFactory final : RefCounted<IClassFactory>
{
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override
    {
        if (classID != kProbeClass)
            return kClassNotRegistered;
        auto probe = SharedPtr<Probe>::adopt(new Probe);
        return probe->queryInterface(iid, object);
    }
    void getVersion(ModuleVersion& version) override { version.title = String("layer"); }
    int32 getNumClasses() override { return 1; }
    bool getClassDescription(ClassDesc& description, int32 index) override
    {
        if (index != 0)
            return false;
        description.classID = kProbeClass;
        description.category = String("UserService");
        description.name = String("LayerProbe");
        return true;
    }
    bool getClassAttributes(IUnknown&, const UIDBytes&, int32) override { return false; }
};

} // namespace

TEST(PlugInManagerLayer, AFactoryRegisteredByALayerIsListedAndCreatesWithoutAModuleFile)
{
    IPlugInManager& manager = GetPlugInManager();
    EXPECT_EQ(manager.registerFactory(nullptr), kResultFailed);

    auto factory = SharedPtr<LayerFactory>::adopt(new LayerFactory);
    const int32 before = manager.countClasses();
    ASSERT_EQ(manager.registerFactory(factory.get()), kResultOk);
    EXPECT_EQ(manager.countClasses(), before + 1);
    EXPECT_EQ(manager.countModules(), 0) << "a layer's factory is no scanned module";

    ClassDesc description;
    ASSERT_TRUE(manager.findClassDescription(description, kProbeClass));
    EXPECT_TRUE(description.name == String("LayerProbe"));
    EXPECT_TRUE(description.category == String("UserService"));

    void* object = nullptr;
    ASSERT_EQ(manager.createInstance(kProbeClass, IProbe::iid, &object), kResultOk);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(manager.releaseInstance(static_cast<IProbe*>(object)), kResultOk);
    EXPECT_EQ(alive, 0);

    object = nullptr;
    EXPECT_EQ(manager.createInstance(kProbeClass, kOtherInterface, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(alive, 0) << "an instance without the interface is not left alive";
}
