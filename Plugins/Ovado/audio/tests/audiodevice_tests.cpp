/*
 * Checks the AudioDevice base class through TestDevice, a subclass that overrides nothing and only
 * adds ports to the inherited lists. Ports go in first, then initialize derives their short names
 * and asks the given context for its host interfaces, and the tests read the results back through
 * the public calls. TestHost plays that context and can be told to refuse one interface. The
 * remaining checks cover the activity masks, which are stored in the ports and read back per
 * medium, and the answers a device gives when nothing is overridden.
 */
#include "Plugins/Ovado/audio/audiodevice.h"
#include "Plugins/Ovado/audio/mediatypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Devices;
using Zyk::SharedPtr;
using Zyk::String;

namespace
{

// Copies into a fixed buffer of 128 bytes, so names compared here have to be shorter. The buffer
// starts zeroed, which keeps the result an empty string if nothing is written.
std::string ascii(const String& text)
{
    char buffer[128] = {};
    text.toASCII(buffer, sizeof(buffer));
    return buffer;
}

// An audio device whose port lists the test fills.
class TestDevice : public AudioDevice
{
public:
    void addPort(int32 direction, const char* name, const char* shortName = "")
    {
        // adopt takes over the reference the new object starts with, so once this local pointer
        // goes the port lives through the list entry.
        auto port = SharedPtr<DevicePort>::adopt(new DevicePort);
        port->info.name = String(name);
        port->info.shortName = String(shortName);
        (direction == kOutput ? outputPorts : inputPorts).push_back(port);
    }
    // Appends a null reference. It still takes up an index, so a port added after it keeps the
    // next higher one.
    void addMissingPort(int32 direction) { (direction == kOutput ? outputPorts : inputPorts).emplace_back(); }
    // Answers "(none)" when the lookup fails, which keeps a refused index apart from a port whose
    // short name is empty.
    std::string shortName(int32 direction, int32 index)
    {
        PortInfo info;
        const bool found = direction == kOutput ? getOutputPortInfo(info, index, Zyk::MediaType::kAudio)
                                                : getInputPortInfo(info, index, Zyk::MediaType::kAudio);
        return found ? ascii(info.shortName) : "(none)";
    }
    // These three hand out plain pointers without retaining them. The tests compare them for
    // identity or null and must not release them.
    IDeviceHost* getDeviceHost() const { return deviceHost.get(); }
    IAudioDeviceHost* getAudioDeviceHost() const { return audioDeviceHost.get(); }
    IAudioDeviceProcessCallback* getProcessCallback() const { return processCallback.get(); }
};

// A host that answers the host interfaces it is given.
class TestHost : public Zyk::Unknown,
                 public IDeviceHost,
                 public IAudioDeviceHost,
                 public IAudioDeviceProcessCallback
{
public:
    bool answersDeviceHost = true;

    Zyk::tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        // With the flag off, a query for IDeviceHost matches neither of the two interfaces below
        // and ends in Unknown, while those two are still answered.
        if (answersDeviceHost)
            ZYK_QUERY_INTERFACE(IDeviceHost, iid, object)
        ZYK_QUERY_INTERFACE(IAudioDeviceHost, iid, object)
        ZYK_QUERY_INTERFACE(IAudioDeviceProcessCallback, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    // Whichever interface base a caller holds, its retain and release arrive at Unknown, so one
    // count decides how long the host lives.
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    Zyk::tresult requestReset(IAudioPortDevice*) override { return 0; }
    Zyk::tresult reservedHostOperation1() override { return Zyk::kNotImplemented; }
    Zyk::tresult reservedHostOperation2() override { return Zyk::kNotImplemented; }
    Zyk::tresult reservedHostOperation3() override { return Zyk::kNotImplemented; }
    Zyk::tresult reservedHostOperation4() override { return Zyk::kNotImplemented; }
    Zyk::tresult sampleRateChanged(IAudioDevice*, float) override { return 0; }
    Zyk::tresult latenciesChanged(IAudioDevice*) override { return 0; }
    Zyk::tresult reservedNotification() override { return 0; }
    Zyk::tresult process(const ProcessTimeInfo*, const PortBufferSet*) override { return 0; }
    Zyk::tresult reservedCallback() override { return 0; }
};

} // namespace

// Short names come from cutting the beginning that all names in a list share. "Korvia NX In Mic
// Left" and "Korvia NX In Line Right" share "Korvia NX In " (13 characters), which leaves "Mic
// Left" and "Line Right". The cut applies to the whole list or not at all: "Line" with 4
// characters leaves both names empty, while "Aux 1" with 5 is long enough.
TEST(AudioDevice, ShortPortNames)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> names;
        std::vector<const char*> expected;
    };
    // A single port has no second name to share a beginning with, and identical names have nothing
    // left after it, so both cases end without short names.
    const Case cases[] = {
        {"nine characters, differing in the last digit", {"Channel 1", "Channel 2"}, {"", ""}},
        {"a shared 13-character prefix",
         {"Korvia NX In Mic Left", "Korvia NX In Line Right"},
         {"Mic Left", "Line Right"}},
        {"one ending of 4 characters suppresses all",
         {"Korvia NX In Mic Left", "Korvia NX In Line"},
         {"", ""}},
        {"one port", {"Korvia NX In Mic Left"}, {""}},
        {"identical names", {"Korvia NX In Mic Left", "Korvia NX In Mic Left"}, {"", ""}},
        // A space or digit among the last three shared characters ends the prefix before it,
        // which leaves too little of a name to stand alone.
        {"a channel number at the end", {"Korvia NX Analog In 11", "Korvia NX Analog In 12"}, {"", ""}},
        {"three lists of a mixer",
         {"Korvia Mixer Bus 12", "Korvia Mixer Bus 13", "Korvia Mixer Aux 1"},
         {"Bus 12", "Bus 13", "Aux 1"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A new device for each case, because ports left from an earlier case would change the
        // shared beginning.
        auto device = SharedPtr<TestDevice>::adopt(new TestDevice);
        for (const char* name : test.names)
            device->addPort(Device::kInput, name);
        // The names are derived here, so every port must be in its list before this call. A null
        // context is enough for it.
        device->initialize(nullptr);
        for (size_t i = 0; i < test.expected.size(); ++i)
            EXPECT_EQ(device->shortName(Device::kInput, int32(i)), test.expected[i]) << i;
    }

    // A short name already set stays; ports without a reference are passed over.
    auto device = SharedPtr<TestDevice>::adopt(new TestDevice);
    // This port keeps "ML", yet its full name still counts: port 2 only gets "Phones Right"
    // because both names share "Korvia NX Out ". Alone it would get nothing, as in the one-port
    // case.
    device->addPort(Device::kOutput, "Korvia NX Out Main Left", "ML");
    device->addMissingPort(Device::kOutput);
    device->addPort(Device::kOutput, "Korvia NX Out Phones Right");
    device->initialize(nullptr);
    EXPECT_EQ(device->shortName(Device::kOutput, 0), "ML");
    EXPECT_EQ(device->shortName(Device::kOutput, 1), "(none)");
    EXPECT_EQ(device->shortName(Device::kOutput, 2), "Phones Right");
}

TEST(AudioDevice, ActivePortMasks)
{
    auto device = SharedPtr<TestDevice>::adopt(new TestDevice);
    for (const char* name : {"Out 1", "Out 2", "Out 3"})
        device->addPort(Device::kOutput, name);
    for (const char* name : {"In 1", "In 2"})
        device->addPort(Device::kInput, name);

    // One byte per port, outputs and inputs apart. The output mask covers two of three ports and
    // the input mask has two bytes more than there are ports. Any value other than 0 means active,
    // so the 7 comes back as 1 below.
    uint8 outputs[2] = {1, 0};
    uint8 inputs[4] = {0, 7, 1, 1};
    EXPECT_EQ(device->setActivePorts(PortMasks{2, 4, outputs, inputs}, Zyk::MediaType::kAudio), 0);

    // Masks shorter than the lists fill what exists; longer ones are 0 beyond the ports.
    uint8 shortOutputs[2] = {9, 9};
    // The 9s are neither 0 nor 1, so a byte that getActivePorts fails to write shows up in the
    // comparison.
    uint8 longInputs[4] = {9, 9, 9, 9};
    PortMasks masks{2, 4, shortOutputs, longInputs};
    EXPECT_EQ(device->getActivePorts(masks, Zyk::MediaType::kAudio), 0);
    EXPECT_EQ(std::vector<uint8>(shortOutputs, shortOutputs + 2), (std::vector<uint8>{1, 0}));
    EXPECT_EQ(std::vector<uint8>(longInputs, longInputs + 4), (std::vector<uint8>{0, 1, 0, 0}));
    uint8 threeOutputs[3] = {9, 9, 9};
    // A count of 0 goes with the null pointer, so the input side is not touched.
    PortMasks all{3, 0, threeOutputs, nullptr};
    device->getActivePorts(all, Zyk::MediaType::kAudio);
    EXPECT_EQ(threeOutputs[2], 0); // beyond the mask it was set with

    // Another medium has no ports: counts 0, no information, masks zeroed or left alone.
    EXPECT_EQ(device->countOutputPorts(Zyk::MediaType::kVideo), 0);
    EXPECT_EQ(device->countInputPorts(Zyk::MediaType::kVideo), 0);
    EXPECT_EQ(device->countOutputPorts(Zyk::MediaType::kAudio), 3);
    PortInfo info;
    EXPECT_FALSE(device->getOutputPortInfo(info, 0, Zyk::MediaType::kVideo));
    // Valid indexes are 0 to 2 here, so 3 is the first one past the end.
    EXPECT_FALSE(device->getOutputPortInfo(info, 3, Zyk::MediaType::kAudio));
    EXPECT_FALSE(device->getOutputPortInfo(info, -1, Zyk::MediaType::kAudio));
    // If this video mask reached the audio ports it would switch output 0 off. The kActive flag
    // read afterwards, still set from the first mask, shows that it did not.
    uint8 untouched[3] = {0, 0, 0};
    device->setActivePorts(PortMasks{3, 0, untouched, nullptr}, Zyk::MediaType::kVideo);
    EXPECT_TRUE(device->getOutputPortInfo(info, 0, Zyk::MediaType::kAudio));
    EXPECT_EQ(info.flags & PortInfo::kActive, uint32(PortInfo::kActive));
    uint8 videoMask[2] = {9, 9};
    PortMasks video{2, 0, videoMask, nullptr};
    device->getActivePorts(video, Zyk::MediaType::kVideo);
    EXPECT_EQ(videoMask[0], 0);
}

TEST(AudioDevice, HostInterfacesAndDefaults)
{
    auto device = SharedPtr<TestDevice>::adopt(new TestDevice);
    auto host = SharedPtr<TestHost>::adopt(new TestHost);
    // TestHost has several interface bases, so the cast names the one through which it is handed
    // over as the context.
    EXPECT_EQ(device->initialize(static_cast<IDeviceHost*>(host.get())), 0);
    EXPECT_EQ(device->getDeviceHost(), static_cast<IDeviceHost*>(host.get()));
    EXPECT_EQ(device->getAudioDeviceHost(), static_cast<IAudioDeviceHost*>(host.get()));
    EXPECT_EQ(device->getProcessCallback(), static_cast<IAudioDeviceProcessCallback*>(host.get()));

    // A context that does not answer leaves that reference null.
    host->answersDeviceHost = false;
    // Initializing again without terminate replaces the earlier references: the device host found
    // the first time becomes null instead of being kept.
    device->initialize(static_cast<IDeviceHost*>(host.get()));
    EXPECT_EQ(device->getDeviceHost(), nullptr);
    EXPECT_NE(device->getProcessCallback(), nullptr);
    // terminate drops the host references, which the callback pointer shows by turning null.
    EXPECT_EQ(device->terminate(), 0);
    EXPECT_EQ(device->getProcessCallback(), nullptr);
    EXPECT_TRUE(device->canTerminate());

    // TestDevice overrides none of these, so the answers are the base class's own. Setting the
    // current buffer size of 1024 succeeds with 0, while another size or sample rate is answered
    // with 1 and not with an error code.
    IAudioDevice& audio = *device;
    EXPECT_EQ(audio.getBufferSize(), 1024);
    EXPECT_EQ(audio.setBufferSize(1024), 0);
    EXPECT_EQ(audio.setBufferSize(512), 1);
    EXPECT_EQ(audio.getSampleRate(), 44100.0);
    EXPECT_EQ(audio.setSampleRate(48000.0), 1);
    EXPECT_EQ(audio.getBufferSizeAt(0), 0);
    EXPECT_EQ(audio.getSampleRateAt(-1), 0.0);
    EXPECT_EQ(audio.getBitDepth(), 16);
    EXPECT_TRUE(audio.isPrecisionSupported(0));
    EXPECT_FALSE(audio.isPrecisionSupported(1));
    EXPECT_EQ(audio.setPrecision(0), 0);
    EXPECT_EQ(audio.setPrecision(1), kInvalidArgument);
    EXPECT_EQ(audio.showControlPanel(), 1);

    IAudioPortDevice& ports = *device;
    EXPECT_EQ(ports.prepare(), 0);
    EXPECT_EQ(ports.reservedStreamOperation(), Zyk::kNotImplemented);
    EXPECT_FALSE(ports.isRunning());

    // Each successful query adds a reference that the caller owns, so it is released at once to
    // keep the count balanced.
    for (const UIDBytes& iid : {IAudioDevice::iid, IAudioPortDevice::iid, Zyk::IComponent::iid,
                                Zyk::IPluginInstance::iid, Zyk::IUnknown::iid})
    {
        void* object = nullptr;
        ASSERT_EQ(device->queryInterface(iid, &object), Zyk::kResultOk);
        static_cast<Zyk::IUnknown*>(object)->release();
    }
    // Starting from null, the pointer must still be null after the refused query, so a caller
    // cannot mistake it for a usable object.
    void* object = nullptr;
    EXPECT_EQ(device->queryInterface(IDeviceHost::iid, &object), Zyk::kNoInterface);
    EXPECT_EQ(object, nullptr);
}
