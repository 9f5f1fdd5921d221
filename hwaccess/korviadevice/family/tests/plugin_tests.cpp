// The korviadevice module loaded as the host loads it: its one export answers version 100 only,
// the plug-in manager's "Core" scan of a "hwaccess" folder lists its class under
// "HardwareDeviceFamilyManager", and the family it creates finds the mixer that the simulated
// bus was told to have plugged through ZYK_FIREWIRE_SIMULATION.
#include "hwaccess/korviadevice/family/idevicefamilymanager.h"
#include "platform/base/coreclassinfo.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

using namespace Vantorin::QX;
using Zyk::int32;
namespace fs = std::filesystem;

// The low 32 bits, 0x05001234, shifted right by 22 give 0x14. The tests pass the whole value on as
// decimal text and expect the same text back as the device identifier.
constexpr Zyk::uint64 kMixerGuid = 0x00130E0105001234ull; // model code 0x14

// Keeps the codes in the order they arrive, so a test can check which came first.
class RecordingHost final : public IDeviceFamilyListener
{
public:
    std::vector<int32> codes;
    int32 devicesChanged(IDeviceFamilyManager*, int32 code) override
    {
        codes.push_back(code);
        return 0;
    }
};

// Gives each test its own temporary folder holding a copy of the built module, so the folder scan
// meets that one file and nothing else.
class KorviaDevicePlugIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/zyk-korviadevice-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        folder = root + "/hwaccess";
        fs::create_directory(folder);
        ::chmod(folder.c_str(), 0755);
        module = folder + "/korviadevice.so";
        fs::copy_file(ZYK_KORVIADEVICE_PATH, module);
        ::chmod(module.c_str(), 0755);
        // Read when the module first asks for the driver.
        ::setenv("ZYK_FIREWIRE_SIMULATION", std::to_string(kMixerGuid).c_str(), 1);
    }
    void TearDown() override
    {
        // Unloading comes first, so that no module is still loaded from the folder when its files
        // are deleted.
        Zyk::GetPlugInManager().unloadAll();
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing out of the teardown.
        fs::remove_all(root, ignored);
    }

    std::string root, folder, module;
};

TEST_F(KorviaDevicePlugIn, TheHostFindsTheFamilyClassAndTheMixerOnTheSimulatedBus)
{
    {
        // RTLD_NOW resolves undefined functions at load, so a missing one fails here and not at a
        // later call.
        void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr);
        auto entry =
            reinterpret_cast<Zyk::GetClassInfoBundleFunction>(::dlsym(handle, "CoreGetClassInfoBundle"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry(99), nullptr);
        EXPECT_EQ(entry(101), nullptr);
        // The bundle is read before dlclose, since what it points to may lie inside the module.
        const Core::Plugins::ClassInfoBundle* bundle = entry(100);
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->count, 1);
        EXPECT_STREQ(bundle->attributes, "vendor=Vantorin");
        ::dlclose(handle);
    }

    Zyk::IPlugInManager& manager = Zyk::GetPlugInManager();
    ASSERT_EQ(manager.scanFolder(folder.c_str(), "Core"), 1);
    Zyk::UIDBytes familyClass;
    int32 found = 0;
    for (int32 i = 0; i < manager.countClasses(); i++)
    {
        Zyk::ClassDesc description;
        ASSERT_TRUE(manager.getClassDescription(description, i));
        // Other categories are skipped, not failed; the check on found after the loop guarantees
        // that familyClass was set exactly once.
        if (description.category.toUtf8() != "HardwareDeviceFamilyManager")
            continue;
        found++;
        familyClass = description.classID;
        EXPECT_EQ(description.name.toUtf8(), "KV Mixer Device Manager");
    }
    ASSERT_EQ(found, 1);

    void* object = nullptr;
    ASSERT_EQ(manager.createInstance(familyClass, Zyk::IClassInfoHolder::iid, &object), Zyk::kResultOk);
    auto* holder = static_cast<Zyk::IClassInfoHolder*>(object);
    // The create call yields an untyped pointer, so the cast must match the interface that
    // kFamilyManagerCode selects.
    auto* family = static_cast<IDeviceFamilyManager*>(holder->getClassInfo()->create(kFamilyManagerCode));
    ASSERT_NE(family, nullptr);
    // Lives on the stack, so terminate must run before this scope ends.
    RecordingHost host;
    ASSERT_EQ(family->initialize(&host), 0);

    ASSERT_EQ(family->countDevices(), 1);
    DeviceInfo info{nullptr, nullptr, nullptr, 1, 0};
    family->getDevice(0)->getInfo(&info);
    EXPECT_STREQ(info.title, "Korvia C32NX");
    EXPECT_EQ(std::string(info.identifier), std::to_string(kMixerGuid));
    // The device at position 0 reports index 1.
    EXPECT_EQ(info.index, 1u);
    EXPECT_TRUE(family->getDevice(0)->isOnline());
    family->idle();
    // Stops the test here if nothing was recorded, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(host.codes.empty());
    EXPECT_EQ(host.codes.front(), IDeviceFamilyListener::kDevicesChanged);

    // Both fields start at 7, so the zeros expected below prove that getProperty wrote them.
    WdmSpeakerMask mask{{kWdmSpeakerMaskCode, sizeof(WdmSpeakerMask)}, 7, 7};
    family->getProperty(&mask.header);
    EXPECT_EQ(mask.status, 0u);
    EXPECT_EQ(mask.speakerMask, 0);

    // Teardown runs from the inside out: the family is terminated, then released, and the holder
    // that created it goes back to the manager last.
    family->terminate();
    family->release();
    EXPECT_EQ(manager.releaseInstance(holder), Zyk::kResultOk);
}

} // namespace
