// A platform layer hands its class factory to the plug-in manager directly, without a module
// file: its classes are listed and created like a module's. The manager keeps a reference of
// its own only on a scanned module's instances, which must die before the module's code goes.
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/tests/slotmodule/slotprobe.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <new>
#include <string>
#include <sys/stat.h>

using namespace Zyk;
using namespace Zyk::SlotTest;
namespace fs = std::filesystem;

namespace
{

int alive = 0;

struct Counted final : RefCounted<IProbe>
{
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

// {7C1E2D3F-4A5B-4C6D-8E9F-0A1B2C3D4E5F}
constexpr UIDBytes kOtherInterface{0x7C1E2D3F, 0x4A5B, 0x4C6D, 0x8E, 0x9F, 0x0A,
                                   0x1B,       0x2C,   0x3D,   0x4E, 0x5F};
// {0D4F8A3E-6B21-4C7D-9E15-A2B3C4D5E6F7}
constexpr UIDBytes kSlotLayerClass{0x0D4F8A3E, 0x6B21, 0x4C7D, 0x9E, 0x15, 0xA2,
                                   0xB3,       0xC4,   0xD5,   0xE6, 0xF7};

// A layer's factory of one class. A layer's factory stays registered until the process ends,
// so each registration takes a class UID of its own and a repeated test finds its class new.
class LayerFactory final : public RefCounted<IClassFactory>
{
public:
    explicit LayerFactory(const UIDBytes& classID, bool inSlot = false) : classID(classID), inSlot(inSlot) {}

    tresult createInstance(const UIDBytes& id, const UIDBytes& iid, void** object) override
    {
        if (id != classID)
            return kClassNotRegistered;
        if (inSlot)
            return SharedPtr<Probe>::adopt(new Probe)->queryInterface(iid, object);
        return SharedPtr<Counted>::adopt(new Counted)->queryInterface(iid, object);
    }
    void getVersion(ModuleVersion& version) override { version.title = String("layer"); }
    int32 getNumClasses() override { return 1; }
    bool getClassDescription(ClassDesc& description, int32 index) override
    {
        if (index != 0)
            return false;
        description.classID = classID;
        description.category = String("UserService");
        description.name = String("LayerProbe");
        return true;
    }
    bool getClassAttributes(IUnknown&, const UIDBytes&, int32) override { return false; }

private:
    UIDBytes classID;
    bool inSlot;
};

UIDBytes freshClassID()
{
    static uint32 registrations = 0;
    return UIDBytes{
        0x41C0FFEE, 0x2B7A, 0x4E11, 0x93, 0x5D, 0x6A, 0x0C, 0x8F, 0x27, 0xD4, uint8(++registrations)};
}

int32 referencesOf(IUnknown& object)
{
    const int32 count = object.retain();
    object.release();
    return count - 1;
}

} // namespace

TEST(PlugInManagerLayer, AFactoryRegisteredByALayerIsListedAndCreatesWithoutAModuleFile)
{
    IPlugInManager& manager = GetPlugInManager();
    EXPECT_EQ(manager.registerFactory(nullptr), kResultFailed);

    const UIDBytes classID = freshClassID();
    auto factory = SharedPtr<LayerFactory>::adopt(new LayerFactory(classID));
    const int32 before = manager.countClasses();
    ASSERT_EQ(manager.registerFactory(factory.get()), kResultOk);
    EXPECT_EQ(manager.countClasses(), before + 1);
    EXPECT_EQ(manager.countModules(), 0) << "a layer's factory is no scanned module";

    ClassDesc description;
    ASSERT_TRUE(manager.findClassDescription(description, classID));
    EXPECT_TRUE(description.name == String("LayerProbe"));
    EXPECT_TRUE(description.category == String("UserService"));

    void* object = nullptr;
    ASSERT_EQ(manager.createInstance(classID, IProbe::iid, &object), kResultOk);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(referencesOf(*static_cast<IProbe*>(object)), 1)
        << "the manager keeps nothing of a layer's instance";
    EXPECT_EQ(manager.releaseInstance(static_cast<IProbe*>(object)), kResultOk);
    EXPECT_EQ(alive, 0);

    // A layer's instance dropped by its caller leaves nothing behind either.
    ASSERT_EQ(manager.createInstance(classID, IProbe::iid, &object), kResultOk);
    static_cast<IProbe*>(object)->release();
    EXPECT_EQ(alive, 0);

    object = nullptr;
    EXPECT_EQ(manager.createInstance(classID, kOtherInterface, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(alive, 0) << "an instance without the interface is not left alive";
}

namespace
{

ProbeSlot slot;

// What is left of a dead probe: every call that reaches it is counted.
struct Tombstone final : IUnknown
{
    tresult queryInterface(const UIDBytes&, void** object) override
    {
        slot.callsAfterDeath++;
        *object = nullptr;
        return kNoInterface;
    }
    int32 retain() override
    {
        slot.callsAfterDeath++;
        return 1;
    }
    int32 release() override
    {
        slot.callsAfterDeath++;
        return 1;
    }
};

void bury(ProbeSlot& dead)
{
    new (dead.memory) Tombstone;
}

// The slot module, copied into a private folder (mode 0700, ours) so the ownership checks see
// the modes the test sets whatever the build tree's umask was, and scanned there.
class PlugInManagerSlots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool layerRegistered = []
        {
            auto factory = SharedPtr<LayerFactory>::adopt(new LayerFactory(kSlotLayerClass, true));
            return GetPlugInManager().registerFactory(factory.get()) == kResultOk;
        }();
        ASSERT_TRUE(layerRegistered);
        slot = ProbeSlot{};
        slot.bury = bury;
        currentSlot = &slot;

        char pattern[] = "/tmp/zyk-slotmodule-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/slotmodule.so";
        fs::copy_file(ZYK_SLOT_MODULE_PATH, path);
        ::chmod(path.c_str(), 0755);
    }
    void TearDown() override
    {
        GetPlugInManager().unloadAll();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        currentSlot = nullptr;
    }

    // Scans the folder and hands the module (its copy loaded now) the slot.
    void loadModule()
    {
        ASSERT_EQ(GetPlugInManager().scanFolder(folder.c_str(), "Native"), 1);
        // The module's own entry for its slot, reached through the handle the manager holds.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr);
        auto useSlot = reinterpret_cast<UseSlotFunction>(::dlsym(handle, kUseSlotEntryName));
        ASSERT_NE(useSlot, nullptr);
        useSlot(&slot);
        ::dlclose(handle);
    }

    IProbe* create(const UIDBytes& classID)
    {
        void* object = nullptr;
        EXPECT_EQ(GetPlugInManager().createInstance(classID, IProbe::iid, &object), kResultOk);
        EXPECT_EQ(object, static_cast<void*>(slot.memory));
        return static_cast<IProbe*>(object);
    }

    std::string folder;
    std::string path;
};

} // namespace

// A layer instance dropped by its caller, then a module instance at the same address given
// back: the unload that follows reaches no destroyed instance.
TEST_F(PlugInManagerSlots, AModuleInstanceAtADroppedLayerInstancesAddressIsReleasedOnce)
{
    IPlugInManager& manager = GetPlugInManager();
    ASSERT_NO_FATAL_FAILURE(loadModule());
    create(kSlotLayerClass)->release();
    EXPECT_EQ(slot.alive, 0);

    IProbe* module = create(kModuleProbeClassID);
    EXPECT_EQ(slot.alive, 1);
    EXPECT_EQ(manager.releaseInstance(module), kResultOk);
    EXPECT_EQ(slot.alive, 0);

    manager.unloadAll();
    EXPECT_EQ(slot.callsAfterDeath, 0) << "the unload reached a destroyed instance";
}

// The manager's own reference keeps a module instance until it is given back or its module
// unloads, whether its caller dropped it, kept it or gave it back.
TEST_F(PlugInManagerSlots, AModuleInstanceLivesUntilItIsGivenBackOrItsModuleUnloads)
{
    IPlugInManager& manager = GetPlugInManager();
    enum Ending
    {
        kDropped,
        kKept,
        kGivenBack
    };
    for (Ending ending : {kDropped, kKept, kGivenBack})
    {
        SCOPED_TRACE(ending);
        ASSERT_NO_FATAL_FAILURE(loadModule());
        IProbe* module = create(kModuleProbeClassID);
        EXPECT_EQ(referencesOf(*module), 2) << "the caller's and the manager's";
        if (ending == kDropped)
            module->release();
        if (ending == kGivenBack)
            manager.releaseInstance(module);
        EXPECT_EQ(slot.alive, ending == kGivenBack ? 0 : 1);
        manager.unloadAll();
        EXPECT_EQ(slot.alive, 0);
        EXPECT_EQ(slot.callsAfterDeath, 0);
    }
}
