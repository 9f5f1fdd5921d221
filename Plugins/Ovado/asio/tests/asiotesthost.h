// What the device and mixer tests share: a host that records what an audio device tells it, and
// a fixture that lists one loopback driver, configured by the test, and opens a device over it.
#pragma once

#include "Plugins/Ovado/asio/asioaudiodevice.h"
#include "Plugins/Ovado/asio/asiodrivermanager.h"
#include "Plugins/Ovado/audio/mediatypes.h"
#include "platform/asio/loopbackdriver.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace AsioTest
{

using namespace Zyk;

constexpr const char* kDriverID = "{A5A5A5A5-0000-4000-8000-000000000001}";

inline UIDBytes driverID()
{
    UID id;
    id.fromCString(kDriverID);
    return id;
}

// The newest warning of the debug channel, or "" when there is none.
inline std::string lastWarning()
{
    char text[256] = {};
    return DebugGetWarning(0, text, sizeof(text), nullptr) == kResultOk ? text : "";
}

// A host of the three host interfaces. process runs on the driver's thread; the test reads
// what it recorded after the thread has been joined or stopped.
class TestHost : public Unknown,
                 public Devices::IDeviceHost,
                 public Devices::IAudioDeviceHost,
                 public Devices::IAudioDeviceProcessCallback
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(Devices::IDeviceHost, iid, object)
        ZYK_QUERY_INTERFACE(Devices::IAudioDeviceHost, iid, object)
        ZYK_QUERY_INTERFACE(Devices::IAudioDeviceProcessCallback, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    tresult requestReset(Devices::IAudioPortDevice*) override
    {
        resets++;
        return kResultOk;
    }
    tresult reservedHostOperation1() override { return kNotImplemented; }
    tresult reservedHostOperation2() override { return kNotImplemented; }
    tresult reservedHostOperation3() override { return kNotImplemented; }
    tresult reservedHostOperation4() override { return kNotImplemented; }
    tresult sampleRateChanged(Devices::IAudioDevice*, float rate) override
    {
        changedRates.push_back(rate);
        return kResultOk;
    }
    tresult latenciesChanged(Devices::IAudioDevice*) override
    {
        latencyChanges++;
        return kResultOk;
    }
    tresult reservedNotification() override { return kNotImplemented; }
    tresult process(const Devices::ProcessTimeInfo* time, const Devices::PortBufferSet* ports) override
    {
        blocks.push_back(*time);
        lastPorts = ports;
        if (onProcess)
            onProcess(*time, *ports);
        return kResultOk;
    }
    tresult reservedCallback() override { return kNotImplemented; }

    int32 resets = 0;
    int32 latencyChanges = 0;
    std::vector<float> changedRates;
    std::vector<Devices::ProcessTimeInfo> blocks;
    const Devices::PortBufferSet* lastPorts = nullptr;
    std::function<void(const Devices::ProcessTimeInfo&, const Devices::PortBufferSet&)> onProcess;
};

// Lists one loopback driver with the given settings lines ("Name = value\n"), and makes the
// device of it on demand.
class DeviceFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (device)
        {
            device->stop();
            device->dispose();
            device->terminate();
        }
        device.reset();
        AsioDriverManager::destroyInstance();
        AsioDriverManager::setDriverList(nullptr);
    }

    static void listDriver(const std::string& values)
    {
        auto list = std::make_unique<Asio::AsioDriverList>();
        std::vector<std::string> errors;
        list->applySettings(std::string("[Test Loopback]\nDriver = \"loopback\"\nCLSID = \"") + kDriverID +
                                "\"\nDescription = \"Test Loopback\"\n" + values,
                            &errors);
        EXPECT_TRUE(errors.empty()) << errors.front();
        AsioDriverManager::destroyInstance();
        AsioDriverManager::setDriverList(std::move(list));
    }

    // A new device over a new driver of the settings, initialised with the host.
    tresult openDevice(const std::string& values)
    {
        if (device)
        {
            device->terminate();
            device.reset();
        }
        listDriver(values);
        device = SharedPtr<AsioAudioDevice>::adopt(new AsioAudioDevice(driverID()));
        return device->initialize(static_cast<Devices::IDeviceHost*>(&host));
    }

    // The driver the device opened.
    Asio::LoopbackDriver* loopback() const
    {
        AsioDriverDescription* description = AsioDriverManager::instance().findDriver(driverID());
        return description ? static_cast<Asio::LoopbackDriver*>(description->openInstance) : nullptr;
    }

    void setActive(std::vector<uint8> outputs, std::vector<uint8> inputs)
    {
        Devices::PortMasks masks{int32(outputs.size()), int32(inputs.size()), outputs.data(), inputs.data()};
        device->setActivePorts(masks, MediaType::kAudio);
    }

    TestHost host;
    SharedPtr<AsioAudioDevice> device;
};

} // namespace AsioTest
