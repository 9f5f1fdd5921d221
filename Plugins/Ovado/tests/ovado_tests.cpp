// The service "ASIO Driver Support": the driver classes it offers through itself once
// initialised, and the module's one export.
#include "Plugins/Ovado/asio/asiodrivermanager.h"
#include "Plugins/Ovado/asio/asiodriverservice.h"
#include "Plugins/Ovado/asio/asiomixerdevice.h"
#include "Plugins/Ovado/audio/hardwaremixerdevice.h"
#include "Plugins/Ovado/audio/iaudiodevice.h"
#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

using namespace Zyk;

namespace
{

// The "AudioDevice" classes a factory lists, as name|sub-category.
std::vector<std::string> audioDevices(IClassFactory& factory)
{
    // An index whose description cannot be read is skipped. The order of the factory is kept,
    // which the comparison with a whole vector relies on.
    std::vector<std::string> found;
    for (int32 i = 0; i < factory.getNumClasses(); i++)
    {
        ClassDesc description;
        if (factory.getClassDescription(description, i) && description.category.toUtf8() == "AudioDevice")
            found.push_back(description.name.toUtf8() + "|" + description.subCategory.toUtf8());
    }
    return found;
}

// Gives each test a driver list made of the built-in drivers with a settings text applied. The
// list is set through a static function and so would outlive the test; TearDown therefore replaces
// it with null.
class AsioDriverServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto list = std::make_unique<Asio::AsioDriverList>(Asio::AsioDriverList::builtIn());
        // The section points the generic entry at the driver "loopback" under a CLSID of its own.
        // The device is still expected to be listed as "Vantorin Loopback", not by the Description
        // given here.
        list->applySettings(
            "[Generic]\nDriver = \"loopback\"\nCLSID = \"{A5A5A5A5-0000-4000-8000-000000000001}\"\n"
            "Description = \"Generic Low Latency ASIO Driver\"\n",
            nullptr);
        AsioDriverManager::setDriverList(std::move(list));
    }
    void TearDown() override { AsioDriverManager::setDriverList(nullptr); }
};

} // namespace

TEST_F(AsioDriverServiceTest, InitializedServiceListsTheLoopbackDriverAsAudioDeviceClass)
{
    auto service = SharedPtr<IComponent>::adopt(
        static_cast<IComponent*>(AsioDriverService::create(AsioDriverService::kClassID, nullptr)));
    ASSERT_TRUE(service);
    // Only one service lives at a time.
    EXPECT_EQ(AsioDriverService::create(AsioDriverService::kClassID, nullptr), nullptr);
    // A non-null start value makes the next check meaningful: a refused query has to write null,
    // not just leave the pointer alone. Before initialize the service does not offer its class
    // registry.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(service->queryInterface(IClassFactory::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(service->initialize(nullptr), kResultOk);
    IClassFactory* registry = nullptr;
    ASSERT_EQ(service->queryInterface(IClassFactory::iid, reinterpret_cast<void**>(&registry)), kResultOk);
    // The query handed out a reference, which adopt takes over without adding another.
    auto registryHolder = SharedPtr<IClassFactory>::adopt(registry);
    // The driver class comes at index 0 and the mixer class at index 1; the lookups by index below
    // depend on that order.
    EXPECT_EQ(audioDevices(*registry), (std::vector<std::string>{"Vantorin Loopback|ASIO"}));
    ClassDesc mixerClass;
    ASSERT_TRUE(registry->getClassDescription(mixerClass, 1));
    EXPECT_EQ(mixerClass.name.toUtf8(), "ASIO Mixer Device");
    EXPECT_EQ(mixerClass.category.toUtf8(), "HardwareMixer");
    EXPECT_EQ(UIDBytes(mixerClass.classID), AsioMixerDevice::kClassID);
    // A second initialize registers again; every class ID is refused and nothing doubles.
    ASSERT_EQ(service->initialize(nullptr), kResultOk);
    EXPECT_EQ(registry->getNumClasses(), 2);

    // A driver class makes the audio device of its driver, the mixer class the mixer; a class
    // whose driver has left the list makes nothing.
    ClassDesc loopbackClass;
    ASSERT_TRUE(registry->getClassDescription(loopbackClass, 0));
    object = nullptr;
    ASSERT_EQ(registry->createInstance(loopbackClass.classID, Devices::IAudioDevice::iid, &object),
              kResultOk);
    auto device = SharedPtr<Devices::IAudioDevice>::adopt(static_cast<Devices::IAudioDevice*>(object));
    EXPECT_TRUE(device->hasControlPanel());
    EXPECT_EQ(AsioDriverService::createDriverDevice(UIDBytes{}, nullptr), nullptr);
    object = nullptr;
    ASSERT_EQ(registry->createInstance(AsioMixerDevice::kClassID, Devices::IHardwareMixer::iid, &object),
              kResultOk);
    // The temporary gives its reference back at the end of the statement, so the test no longer
    // holds the mixer when the service terminates.
    SharedPtr<Devices::IHardwareMixer>::adopt(static_cast<Devices::IHardwareMixer*>(object));
    EXPECT_EQ(service->terminate(), kResultOk);
    // The registry is withdrawn from the service again, although registryHolder still keeps a
    // reference to it.
    EXPECT_EQ(service->queryInterface(IClassFactory::iid, &object), kNoInterface);
}

TEST(OvadoModule, ExportAnswersOneFactoryWithTheServiceRegisteredOnce)
{
    // RTLD_NOW resolves the module's symbols at load time, so a missing one fails here and not in
    // a later call. RTLD_LOCAL keeps them out of the symbol lookup of libraries loaded afterwards.
    void* module = ::dlopen(OVADO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    using Entry = IClassFactory* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, "ZykGetClassFactory"));
    ASSERT_NE(entry, nullptr);
    {
        // The inner scope ends before dlclose: both references must be released while the module's
        // code is still mapped, because the release runs in it.
        auto first = SharedPtr<IClassFactory>::adopt(entry());
        auto second = SharedPtr<IClassFactory>::adopt(entry());
        ASSERT_TRUE(first);
        EXPECT_EQ(first.get(), second.get());
        // Two calls of the entry have been made by now, so a count of 1 shows that the second did
        // not register the class again.
        ASSERT_EQ(first->getNumClasses(), 1);
        ClassDesc description;
        ASSERT_TRUE(first->getClassDescription(description, 0));
        EXPECT_EQ(description.name.toUtf8(), "ASIO Driver Support");
        EXPECT_EQ(description.category.toUtf8(), "UserService");
        EXPECT_EQ(UIDBytes(description.classID), AsioDriverService::kClassID);
        ModuleVersion version;
        first->getVersion(version);
        EXPECT_EQ(version.vendor.toUtf8(), "Vantorin");
    }
    ::dlclose(module);
}
