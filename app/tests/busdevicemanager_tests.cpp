// The bus device manager and its audio properties without the program around them: device
// families bound from classes this test registers with the plug-in manager (the mixer family
// on a stepped simulated bus, and scripted families with scripted devices), the main loop on a
// fake clock, and a network stand-in that records the servers. The mixer's link over its
// mailboxes runs against the simulated firmware, on the same fake clock. Every family is wrapped by a
// spy that logs what the manager does to it and when the family reports.
#include "app/devices/audiopropertycomponent.h"
#include "app/devices/busdevicemanager.h"
#include "componenttree/model/modeltext.h"
#include "framework/core/messaging/message.h"
#include "hwaccess/korviadevice/family/korviamanager.h"
#include "nullnetworkmanager.h"
#include "platform/base/coreclassinfo.h"
#include "platform/base/iparamtypes.h"
#include "platform/firewire/firmware/simulatedmixerfirmware.h"
#include "platform/firewire/simulateddriver.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iscriptedservice.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;
using Zyk::FireWire::BusSetting;
using Zyk::FireWire::SimulatedDriver;

namespace
{

constexpr uint32 kBus = 0;
constexpr uint64 kMixerGuid = 0x00130E0105001234ull; // model code 0x14: a C32
constexpr int32 kTickMs = 10;                        // the GUI's idle tick

// Time stands still until a test writes to now, so a delay can be checked to the millisecond and
// no test has to sleep.
class FakeClock final : public Uncounted<ITickSource>
{
public:
    uint64 now = 500000;
    uint64 getTicks() override { return now; }
};

// One clock serves all tests of the process and is not set back between them. A test therefore
// measures from a moment it has read, such as reported + 1000, and does not expect a fixed clock
// value.
FakeClock fakeClock;

// What happened, in order, across the families, devices, servers and the audio properties.
std::vector<std::string> events;

void record(std::string event)
{
    events.push_back(std::move(event));
}

// One GUI tick: the clock moves on and the loop delivers what is due.
void tick(int32 milliseconds = kTickMs)
{
    // The clock has to move before the pump, or what falls due at the new time would wait for the
    // next call. There is one pump however large the step: tick(2000) is a single poll two seconds
    // later, not 200 polls.
    fakeClock.now += uint64(milliseconds);
    GetMainLoop().pump(0);
}

// The device network stand-in: registrations and removals are recorded.
class RecordingNetwork final : public NullNetworkManager
{
public:
    using NullNetworkManager::removeServer;
    // While this is an error, addServer still logs the attempt but keeps no descriptor, writes no
    // id and uses up no number.
    tresult result = kResultOk;
    // The first accepted server gets 40 and the next one 41. Starting away from 0 keeps a real id
    // apart from the 0 a device is given when its server is withdrawn.
    int32 nextId = 40;
    ServerDescriptor last;
    std::string lastTitle, lastType, lastModel, lastIdentifier;

    tresult addServer(int32* outId, IEventHandler*, const ServerDescriptor* descriptor, int32 flags) override
    {
        // Logged before the result is looked at, so a refused registration leaves its trace in the
        // events too.
        record("addServer " + std::string(descriptor->title) + " flags " + std::to_string(flags));
        if (result != kResultOk)
            return result;
        // This copies the descriptor's pointers, not the text behind them. The strings are
        // therefore copied one by one below, and the tests read just the plain numbers, flags and
        // size, from last.
        last = *descriptor;
        lastTitle = descriptor->title;
        lastType = descriptor->type;
        // A missing model or identifier is kept as an empty string, because a std::string must not
        // be built from a null pointer.
        lastModel = descriptor->modelClassId ? descriptor->modelClassId : "";
        lastIdentifier = descriptor->identifier ? descriptor->identifier : "";
        *outId = nextId++;
        return kResultOk;
    }
    tresult removeServer(IEventHandler*) override
    {
        // The log does not say whose server goes. Where that matters, the tests read it from the
        // device's own "setServerId 0" entry that follows.
        record("removeServer");
        return kResultOk;
    }
};

struct SilentHandler final : IEventHandler
{
    tresult handleEvent(void*, const Packet*) override { return kResultOk; }
};

// A device whose answers the test sets: its lists, its settings and its online state.
class ScriptedDevice final : public IDevice
{
public:
    explicit ScriptedDevice(std::string name) : name(std::move(name)) {}

    std::string name;
    bool online = true;
    // Decides the server's title: an indexed device is announced as name/index, here "Korvia
    // C32NX/1", and one that is not indexed by its bare name.
    bool indexed = true;
    uint32 index = 1;
    SilentHandler handler;
    // When false, getEventHandler answers null, and the manager is expected to list the device but
    // not to register a server for it.
    bool hasHandler = true;
    std::vector<uint32> bufferSizes{64, 128, 256, 512, 1024, 2048};
    std::vector<uint32> sampleRates{44100, 48000, 88200, 96000};
    std::vector<std::string> clockSources{"Internal", "External"};
    std::vector<std::string> modes{"Normal", "Safe Mode 1", "Safe Mode 2", "Safe Mode 3"};
    // After the header come buffer size, sample rate, clock source index, mode index and flags.
    // With the lists above this shows as 256, 48.0 kHz, "Internal" and "Safe Mode 1", with nothing
    // fixed.
    AudioSettings current{{kAudioSettingsCode, sizeof(AudioSettings)}, 256, 48000, 0, 1, 0};
    // Writes are collected here and do not change current, so the device goes on reporting its old
    // settings after a write. A test that wants the device to follow must set current itself.
    std::vector<AudioSettings> written;
    // Counts reads of the lists alone, not of the settings, which lets a test tell a reload from a
    // mere refresh of the selections.
    int32 listReads = 0;

    void setProperty(PropertyRecord* record) override
    {
        if (auto* settings = recordAs<AudioSettings>(record, kAudioSettingsCode))
            written.push_back(*settings);
    }
    void getProperty(PropertyRecord* record) override
    {
        // One entry point serves two kinds of record, told apart by the code in the record's
        // header. A record of neither kind is left as it came.
        if (auto* lists = recordAs<AudioParameters>(record, kAudioParametersCode))
        {
            listReads++;
            fill(lists->bufferSizes, lists->bufferSizeCount, bufferSizes);
            fill(lists->sampleRates, lists->sampleRateCount, sampleRates);
            fillNames(lists->clockSources, lists->clockSourceCount, clockSources);
            fillNames(lists->modes, lists->modeCount, modes);
        }
        else if (auto* settings = recordAs<AudioSettings>(record, kAudioSettingsCode))
            *settings = current;
    }
    // Does nothing because the fixture's scriptedDevices list owns the devices; deleting here
    // would destroy a list element a second time.
    void release() override {}
    void getInfo(DeviceInfo* info) override
    {
        // The title points into name, so it holds as long as this device lives and its name is not
        // changed.
        info->title = name.c_str();
        info->modelClassUID = "{BB9778E4-DF19-53E6-BCF3-8030F2435095}";
        info->identifier = "5366730234024500";
        // 0x31 & 0x0F = 1, which is the flags value the server test expects in the registered
        // descriptor; the 0x30 must not get through.
        info->flags = 0x31; // only the low four bits are the interface type
        info->index = index;
    }
    bool isOnline() override { return online; }
    bool isIndexed() override { return indexed; }
    int32 reserved(uint32, uint32) override { return 0; }
    IEventHandler* getEventHandler() override { return hasHandler ? &handler : nullptr; }
    void setServerId(uint32 id) override { record(name + " setServerId " + std::to_string(id)); }
    void poll() override {}
    void getSettings(AudioSettings*) override {}
    bool applySettings(const AudioSettings*) override { return true; }

private:
    // A device that has more than the record's ten slots fills them and tells its real count.
    static void fill(uint32* slots, int32& count, const std::vector<uint32>& values)
    {
        // With twelve sizes, 16 to 32768, the slots take 16 to 8192 and count still says 12.
        // Whoever reads the record must limit the count to the slots, or it would read past the
        // array.
        for (size_t i = 0; i < values.size() && i < kAudioParameterSlots; ++i)
            slots[i] = values[i];
        count = int32(values.size());
    }
    static void fillNames(char (*slots)[kAudioParameterNameBytes], int32& count,
                          const std::vector<std::string>& names)
    {
        for (size_t i = 0; i < names.size() && i < kAudioParameterSlots; ++i)
            std::strncpy(slots[i], names[i].c_str(), kAudioParameterNameBytes - 1);
        count = int32(names.size());
    }
};

// A family with scripted devices; idle reports the codes the test queued.
class ScriptedFamily final : public IDeviceFamilyManager
{
public:
    // Zero lets the family start. Any other value makes the manager release it without calling
    // terminate.
    int32 initializeResult = 0;
    // Borrowed pointers to devices of the fixture. The same device may appear twice, which one
    // test uses to check that it ends up as one entry.
    std::vector<ScriptedDevice*> devices;
    std::vector<int32> pending;
    IDeviceFamilyListener* host = nullptr;

    void setProperty(PropertyRecord*) override {}
    void getProperty(PropertyRecord*) override {}
    // Families are made with new in offerScriptedFamilies and owned through this call: the manager
    // releases the spy, and the spy releases this object.
    void release() override { delete this; }
    int32 initialize(IDeviceFamilyListener* listener) override
    {
        host = listener;
        return initializeResult;
    }
    void terminate() override { host = nullptr; }
    void idle() override
    {
        // The queue is emptied before the first report goes out. A code queued while the host
        // handles a report waits for the next idle, and the vector being walked cannot change
        // underneath the loop. The host is checked before each code, since a report could lead to
        // terminate.
        for (int32 code : std::exchange(pending, {}))
            if (host)
                host->devicesChanged(this, code);
    }
    int32 countDevices() override { return int32(devices.size()); }
    IDevice* getDevice(int32 index) override { return devices.at(size_t(index)); }
};

// Stands between the manager and a family: logs the manager's calls and the family's reports
// with the clock at which they came.
class SpyFamily final : public IDeviceFamilyManager, public IDeviceFamilyListener
{
public:
    SpyFamily(std::string name, IDeviceFamilyManager* inner) : name(std::move(name)), inner(inner) {}

    std::string name;
    // Owned: release passes the call on to it. The tests also reach through this pointer to steer
    // a scripted family.
    IDeviceFamilyManager* inner;
    IDeviceFamilyListener* host = nullptr;
    std::vector<std::pair<int32, uint64>> reports; // code, clock
    int32 listings = 0;                            // countDevices calls: the manager's updates

    void setProperty(PropertyRecord* record) override { inner->setProperty(record); }
    void getProperty(PropertyRecord* record) override { inner->getProperty(record); }
    void release() override
    {
        // The entry is written first, because name is gone after delete this.
        record(name + " release");
        inner->release();
        delete this;
    }
    int32 initialize(IDeviceFamilyListener* listener) override
    {
        // Must be set before the inner family starts: a family may report from within its
        // initialize, and devicesChanged passes the report to host without checking it.
        host = listener;
        // The spy hands in itself as the listener instead of the manager, which is how the
        // family's reports come through devicesChanged below.
        const int32 result = inner->initialize(this);
        record(name + " initialize " + std::to_string(result));
        return result;
    }
    void terminate() override
    {
        record(name + " terminate");
        inner->terminate();
    }
    void idle() override { inner->idle(); }
    int32 countDevices() override
    {
        listings++;
        return inner->countDevices();
    }
    // Devices are passed through unwrapped, so a test may cast what the manager lists back to the
    // concrete device class.
    IDevice* getDevice(int32 index) override { return inner->getDevice(index); }
    int32 devicesChanged(IDeviceFamilyManager*, int32 code) override
    {
        // Noted before the manager hears of it, so the recorded clock is the moment the manager's
        // delay is counted from.
        reports.emplace_back(code, fakeClock.now);
        // Passes the spy as the sender, not the inner family, since the spy is the family object
        // the manager was given.
        return host->devicesChanged(this, code);
    }
};

// The families the registered classes make, one class per entry; set by each test.
struct FamilyClass
{
    std::function<IDeviceFamilyManager*()> make; // null: the class answers no family
};
// Looked up by class index when an instance is asked to make its family, so it must be filled
// before the manager starts. An index past its end makes no family.
std::vector<FamilyClass> familyClasses;
// Holds the families actually made, in that order, so positions can differ from class indices: if
// class 0 makes none, spies[0] is "family1". The spies delete themselves on release, so the
// pointers must not be used after the manager has let the families go.
std::vector<SpyFamily*> spies;

// ClassInfo holds a plain function pointer that is told nothing but a code, so the class index has
// to be part of the function itself. The template gives each class its own function.
template <int Index>
void* createFamily(uint32 code)
{
    if (code != kFamilyManagerCode || size_t(Index) >= familyClasses.size() || !familyClasses[Index].make)
        return nullptr;
    auto* spy = new SpyFamily("family" + std::to_string(Index), familyClasses[Index].make());
    spies.push_back(spy);
    // The spy has two interface bases, and a void pointer cannot be adjusted later by whoever
    // receives it. The cast makes sure that the address handed out is that of the
    // IDeviceFamilyManager part.
    return static_cast<IDeviceFamilyManager*>(spy);
}

constexpr Core::Plugins::ClassInfo kClassInfos[] = {
    {0, "HardwareDeviceFamilyManager", "Test Family 0", "{5D1E0C3A-0000-4A00-8000-000000000000}", "",
     &createFamily<0>},
    {0, "HardwareDeviceFamilyManager", "Test Family 1", "{5D1E0C3A-0000-4A00-8000-000000000001}", "",
     &createFamily<1>},
    {0, "HardwareDeviceFamilyManager", "Test Family 2", "{5D1E0C3A-0000-4A00-8000-000000000002}", "",
     &createFamily<2>},
};
// The same ids as the text in kClassInfos, in the same order; one index is used for both arrays
// and for createFamily, so a change must be made in all of them.
const UIDBytes kClassIDs[] = {UIDBytes{0x5D1E0C3A, 0x0000, 0x4A00, 0x80, 0x00, 0, 0, 0, 0, 0, 0},
                              UIDBytes{0x5D1E0C3A, 0x0000, 0x4A00, 0x80, 0x00, 0, 0, 0, 0, 0, 1},
                              UIDBytes{0x5D1E0C3A, 0x0000, 0x4A00, 0x80, 0x00, 0, 0, 0, 0, 0, 2}};
// The length of both arrays above and the upper limit for registeredClasses, which createInstance
// uses as its loop bound over kClassIDs without a further check.
constexpr int32 kClassCount = 3;
// How many of the classes make instances now; the plug-in manager lists all of them from the
// start, as it lists a module's classes once.
int32 registeredClasses = 0;

// The manager's hold on one class instance. Its destructor writes to the log, so a test can see
// that the instance is given back, and that this happens after its family was released.
class Holder final : public RefCounted<IClassInfoHolder>
{
public:
    Holder(const Core::Plugins::ClassInfo& info, int32 index) : info(info), index(index) {}
    ~Holder() override { record("instance" + std::to_string(index) + " given back"); }
    const Core::Plugins::ClassInfo* getClassInfo() override { return &info; }

private:
    const Core::Plugins::ClassInfo& info;
    int32 index;
};

// The test's class factory, registered once with the plug-in manager.
class FamilyFactory final : public RefCounted<IClassFactory>
{
public:
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override
    {
        // Classes from registeredClasses on are refused although getClassDescription lists them.
        // That is how a test offers fewer than three families without registering another factory.
        for (int32 i = 0; i < registeredClasses; ++i)
            if (classID == kClassIDs[i])
            {
                // adopt takes over the reference that new created, and the local pointer drops it
                // on return. The holder then lives on the reference that queryInterface gave the
                // caller, and is destroyed when that one is released.
                auto holder = SharedPtr<Holder>::adopt(new Holder(kClassInfos[i], i));
                return holder->queryInterface(iid, object);
            }
        return kClassNotRegistered;
    }
    void getVersion(ModuleVersion&) override {}
    int32 getNumClasses() override { return kClassCount; }
    bool getClassDescription(ClassDesc& description, int32 index) override
    {
        if (index < 0 || index >= kClassCount)
            return false;
        description.classID = kClassIDs[index];
        description.category = String(kClassInfos[index].category);
        description.name = String(kClassInfos[index].name);
        return true;
    }
    bool getClassAttributes(IUnknown&, const UIDBytes&, int32) override { return false; }
};

class BusDeviceEnvironment final : public ::testing::Environment
{
public:
    // Runs once before the first test. The thread that runs the tests becomes the main thread,
    // which the test of a report from another thread depends on.
    void SetUp() override
    {
        GetMainLoop().setMainThread();
        GetMainLoop().setTickSource(&fakeClock);
        auto factory = SharedPtr<FamilyFactory>::adopt(new FamilyFactory);
        GetPlugInManager().registerFactory(factory.get());
    }
    void TearDown() override { GetMainLoop().setTickSource(nullptr); }
};

// The initializer runs while the program loads, since an environment has to be added before the
// tests are run. GoogleTest takes ownership of the object, so nothing here deletes it; the
// variable exists for its initializer alone.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new BusDeviceEnvironment);

// Records the audio properties' "propertyChanged" with what they show then.
class PropertyRecorder final : public Uncounted<IObserver>
{
public:
    void notify(ISubject* subject, IMessage& message) override
    {
        if (!isMessage(message, AudioPropertyComponent::kPropertyChanged))
            return;
        Variant focused;
        // The cast goes down in two steps, from the subject to Component and from there to the
        // concrete class. It holds because the fixture attaches this recorder to the audio
        // properties and to nothing else.
        static_cast<AudioPropertyComponent*>(static_cast<Component*>(subject))
            ->getProperty(focused, CString(AudioPropertyComponent::kHasFocusDevice));
        record(std::string("audio properties ") + (focused.asInt() ? "focused" : "cleared"));
    }
};

class BusDeviceManagerTest : public ::testing::Test
{
protected:
    // The member order matters: members are destroyed in reverse, so the driver and the network
    // outlive the manager that works with them. With stepped delivery, a change on the bus reaches
    // the family after deliverPending, which lets a test choose the moment.
    SimulatedDriver driver{SimulatedDriver::Delivery::stepped}; // outlives the families
    RecordingNetwork network;
    SharedPtr<BusDeviceManager> manager = SharedPtr<BusDeviceManager>::adopt(new BusDeviceManager(&network));
    PropertyRecorder recorder;
    // A folder that does not exist keeps plug-ins on the disk out of the test; the families come
    // from the registered test classes.
    const String noFolder = String("/nonexistent/hwaccess");
    // A list, not a vector, because makeDevice hands out references and the families keep
    // pointers: adding another device must not move the earlier ones.
    std::list<ScriptedDevice> scriptedDevices; // stay until the manager stopped

    ScriptedDevice& makeDevice(const char* name) { return scriptedDevices.emplace_back(name); }

    void SetUp() override
    {
        // The log, the spies and the family classes are globals that the previous test has filled,
        // so they are emptied before this test offers anything.
        events.clear();
        spies.clear();
        familyClasses.clear();
        manager->getAudioProperties().addObserver(&recorder);
    }
    void TearDown() override
    {
        // The manager must stop here, while the scripted devices still exist: they are declared
        // after it and so are destroyed before it. A test that has already stopped the manager
        // comes through stop a second time.
        manager->stop();
        manager->getAudioProperties().removeObserver(&recorder);
        registeredClasses = 0;
    }

    // Families of the scripted kind, each with the given devices.
    void offerScriptedFamilies(std::vector<std::vector<ScriptedDevice*>> devicesPerFamily,
                               std::vector<int32> initializeResults = {})
    {
        // The families are appended to what is already offered. A family without an entry in
        // initializeResults starts with 0, that is, successfully.
        for (size_t i = 0; i < devicesPerFamily.size(); ++i)
        {
            const int32 result = i < initializeResults.size() ? initializeResults[i] : 0;
            // The lambda runs later, when the manager starts, and by then this function's
            // arguments are gone; it therefore captures its own copies of the pointers and of the
            // result.
            std::vector<ScriptedDevice*> devices = devicesPerFamily[i];
            familyClasses.push_back({[devices, result]
                                     {
                                         auto* family = new ScriptedFamily;
                                         family->devices = devices;
                                         family->initializeResult = result;
                                         return family;
                                     }});
        }
        registeredClasses = int32(familyClasses.size());
    }
    // The mixer family on the stepped simulated bus, with a C32 plugged.
    void offerTheMixerFamily()
    {
        driver.addBus(kBus, true);
        driver.plugDevice(kBus, kMixerGuid);
        familyClasses.push_back({[this] { return new KorviaManager(driver); }});
        registeredClasses = 1;
    }
    // Valid for families made by offerScriptedFamilies, since the cast is not checked. The index
    // counts the spies, not the classes.
    ScriptedFamily& scripted(size_t index) { return *static_cast<ScriptedFamily*>(spies.at(index)->inner); }

    AudioPropertyComponent& audio() { return manager->getAudioProperties(); }
    IParameter& parameter(int32 tag) { return *audio().getParameterByTag(tag); }
    std::string text(int32 tag)
    {
        String shown;
        parameter(tag).getString(shown);
        return shown.toUtf8();
    }
    int32 entries(int32 tag)
    {
        Variant maximum;
        parameter(tag).getMax(maximum);
        // The parameter's maximum is the last index, so six entries give a maximum of 5, and an
        // empty list has a maximum of -1 and counts as 0.
        return maximum.asInt() + 1;
    }
    static bool logged(const std::string& event)
    {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

TEST_F(BusDeviceManagerTest, TheMixerFamilyOnTheSimulatedBusIsBoundPolledAndItsC32Focused)
{
    offerTheMixerFamily();

    manager->start(noFolder);
    ASSERT_EQ(manager->countFamilies(), 1);
    EXPECT_TRUE(logged("family0 initialize 0"));
    ASSERT_EQ(manager->countDevices(), 1);
    DeviceInfo info{nullptr, nullptr, nullptr, 1, 0};
    manager->getDevice(0)->getDevice()->getInfo(&info);
    EXPECT_STREQ(info.title, "Korvia C32NX");
    EXPECT_EQ(audio().getFocusDevice(), manager->getDevice(0));
    EXPECT_TRUE(manager->isTimerRunning());

    // The device's lists and current settings (48 kHz on the bus; sample rate fixed).
    EXPECT_EQ(entries(AudioPropertyComponent::kBlockSize), 6);
    EXPECT_EQ(entries(AudioPropertyComponent::kSampleRate), 4);
    EXPECT_EQ(entries(AudioPropertyComponent::kClockSource), 1);
    EXPECT_EQ(entries(AudioPropertyComponent::kSafeMode), 4);
    EXPECT_EQ(text(AudioPropertyComponent::kSampleRate), "48.0 kHz");
    EXPECT_EQ(text(AudioPropertyComponent::kBlockSize), "512");
    EXPECT_EQ(text(AudioPropertyComponent::kClockSource), "External");
    EXPECT_FALSE(parameter(AudioPropertyComponent::kSampleRate).isEnabled());
    EXPECT_TRUE(parameter(AudioPropertyComponent::kBlockSize).isEnabled());

    // Polled at the GUI's ticks: the driver's rate change comes back as a settings report,
    // which the selection follows.
    driver.driverChangesSetting(kBus, BusSetting::sampleRate, 4);
    driver.deliverPending();
    // Drops the reports of the start, so the check below sees what this one tick brought.
    spies[0]->reports.clear();
    tick();
    EXPECT_TRUE(std::any_of(spies[0]->reports.begin(), spies[0]->reports.end(),
                            [](const auto& report)
                            { return report.first == IDeviceFamilyListener::kSettingsChanged; }));
    // The selection has followed within a single 10 ms tick. A settings report takes effect at
    // once, whereas a report of changed devices waits for the update delay.
    EXPECT_EQ(text(AudioPropertyComponent::kSampleRate), "96.0 kHz");

    // A change made in the list is written to the bus as 'ASet'.
    IParameter& blockSize = parameter(AudioPropertyComponent::kBlockSize);
    blockSize.beginEdit();
    blockSize.setValue(Variant(int64(2)), true); // 256
    blockSize.endEdit();
    int32 value = 0;
    driver.getSetting(kBus, BusSetting::bufferSize, &value);
    EXPECT_EQ(value, 256);
}

TEST_F(BusDeviceManagerTest, AnUnpluggedMixerLosesItsServerAndTheFocusExactly1000MsAfterTheFamilysReport)
{
    offerTheMixerFamily();
    manager->start(noFolder);
    // 200 ticks of 10 ms make 2000 ms, twice the update delay, so no update asked for during the
    // start is still outstanding when the mixer is unplugged.
    for (int i = 0; i < 200; ++i) // the start's own reports settle
        tick();
    ASSERT_NE(audio().getFocusDevice(), nullptr);
    spies[0]->reports.clear();

    driver.unplugDevice(kBus, kMixerGuid);
    driver.deliverPending();
    tick();
    ASSERT_EQ(spies[0]->reports.size(), 1u);
    EXPECT_EQ(spies[0]->reports[0].first, IDeviceFamilyListener::kDevicesChanged);
    // The delay counts from the family's report, which comes with the poll in tick and not with
    // the unplugging itself, so the time is taken from the spy.
    const uint64 reported = spies[0]->reports[0].second;

    // The two sides of the limit: 999 ms after the report nothing may have changed, and 1000 ms
    // after it the update must have run. The clock is set outright, as tick would add to it.
    fakeClock.now = reported + BusDeviceManager::kUpdateDelayMs - 1;
    GetMainLoop().pump(0);
    EXPECT_NE(audio().getFocusDevice(), nullptr);
    EXPECT_TRUE(manager->getDevice(0)->isRegistered());
    EXPECT_FALSE(logged("removeServer"));
    fakeClock.now = reported + BusDeviceManager::kUpdateDelayMs;
    GetMainLoop().pump(0);
    EXPECT_EQ(audio().getFocusDevice(), nullptr);
    // The mixer's server goes with it.
    EXPECT_FALSE(manager->getDevice(0)->isRegistered());
    EXPECT_TRUE(logged("removeServer"));
    // The entry stays listed while the family is bound; the view shows no device.
    EXPECT_EQ(manager->countDevices(), 1);
    EXPECT_FALSE(parameter(AudioPropertyComponent::kBlockSize).isEnabled());
    // Without a focused device the lists are emptied, not merely disabled.
    EXPECT_EQ(entries(AudioPropertyComponent::kBlockSize), 0);
}

TEST_F(BusDeviceManagerTest, StopRemovesTheServersBeforeTheFamiliesGoAndThenStopsPolling)
{
    ScriptedDevice& first = makeDevice("Korvia C32NX");
    ScriptedDevice& second = makeDevice("Korvia R16 NX");
    offerScriptedFamilies({{&first}, {&second}});
    manager->start(noFolder);
    ASSERT_EQ(manager->countFamilies(), 2);
    EXPECT_TRUE(manager->getDevice(0)->isRegistered() && manager->getDevice(1)->isRegistered());

    events.clear();
    manager->stop();
    // The order is the point of this test. The focus goes first, then the servers of all families,
    // while the devices can still be told id 0. After that the families go one by one, each
    // terminated, released and followed by its class instance.
    const std::vector<std::string> expected = {
        "audio properties cleared",
        "removeServer",
        "Korvia C32NX setServerId 0",
        "removeServer",
        "Korvia R16 NX setServerId 0",
        "family0 terminate",
        "family0 release",
        "instance0 given back",
        "family1 terminate",
        "family1 release",
        "instance1 given back",
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(manager->countDevices(), 0);
    EXPECT_EQ(manager->countFamilies(), 0);
    EXPECT_FALSE(manager->isTimerRunning());
    EXPECT_FALSE(parameter(AudioPropertyComponent::kSafeMode).isEnabled());
}

TEST_F(BusDeviceManagerTest, AnOnlineDeviceIsServedAsAudServerNamedWithItsVersionAndWithdrawnOffline)
{
    ScriptedDevice& mixer = makeDevice("Korvia C32NX");
    offerScriptedFamilies({{&mixer}});
    manager->start(noFolder);
    ASSERT_TRUE(manager->getDevice(0)->isRegistered());
    EXPECT_EQ(network.lastTitle, "Korvia C32NX/1");
    EXPECT_EQ(network.lastType, "AUD");
    EXPECT_EQ(network.lastModel, "{BB9778E4-DF19-53E6-BCF3-8030F2435095}");
    EXPECT_EQ(network.lastIdentifier, "5366730234024500");
    EXPECT_EQ(network.last.flags, 1u);
    EXPECT_EQ(network.last.size, 24u);
    EXPECT_TRUE(logged("Korvia C32NX setServerId 40"));

    mixer.online = false;
    events.clear();
    // Called directly, so the change is taken in at once, without a family's report and the 1000
    // ms that would follow it.
    manager->updateDevices();
    EXPECT_FALSE(manager->getDevice(0)->isRegistered());
    EXPECT_EQ(events, (std::vector<std::string>{"removeServer", "Korvia C32NX setServerId 0",
                                                "audio properties cleared"}));

    // Back online, the same entry registers a new server; a device that does not ask for its
    // version gets the bare name.
    mixer.online = true;
    mixer.indexed = false;
    manager->updateDevices();
    EXPECT_TRUE(manager->getDevice(0)->isRegistered());
    EXPECT_EQ(manager->countDevices(), 1);
    EXPECT_EQ(network.lastTitle, "Korvia C32NX");
    EXPECT_TRUE(logged("Korvia C32NX setServerId 41"));
}

TEST_F(BusDeviceManagerTest, ARefusedRegistrationOrADeviceWithoutHandlerStaysUnregisteredAndIsRetried)
{
    ScriptedDevice& mixer = makeDevice("Korvia C32NX");
    ScriptedDevice& plain = makeDevice("Interface");
    plain.hasHandler = false;
    network.result = kResultFailed;
    // The third device is the first one again. The manager must recognise it and list two entries,
    // not three.
    offerScriptedFamilies({{&mixer, &plain, &mixer}});
    manager->start(noFolder);
    // The device reported twice is one entry.
    ASSERT_EQ(manager->countDevices(), 2);
    EXPECT_FALSE(manager->getDevice(0)->isRegistered());
    EXPECT_FALSE(manager->getDevice(1)->isRegistered());
    EXPECT_FALSE(logged("Korvia C32NX setServerId 40"));

    network.result = kResultOk;
    // No device has come or gone since the refusal: an update by itself tries again for entries
    // that have no server. The device without a handler stays unregistered this time too.
    manager->updateDevices();
    EXPECT_TRUE(manager->getDevice(0)->isRegistered());
    EXPECT_FALSE(manager->getDevice(1)->isRegistered());
}

TEST_F(BusDeviceManagerTest, FamiliesThatGiveNoManagerOrFailToStartAreLetGoAndTheOthersBound)
{
    ScriptedDevice& mixer = makeDevice("Korvia C32NX");
    offerScriptedFamilies({{&mixer}, {&mixer}}, {IDeviceFamilyManager::kInitializeFailed, 0});
    // Inserting at the front moves the two scripted families to class indices 1 and 2, which is
    // why the log calls them family1 and family2 and why the failing one is family1.
    familyClasses.insert(familyClasses.begin(), FamilyClass{}); // answers no family
    // offerScriptedFamilies had counted two classes before the insertion; without this line the
    // last class would be refused and no family would be bound.
    registeredClasses = 3;
    manager->start(noFolder);
    EXPECT_EQ(manager->countFamilies(), 1);
    // Class 0 makes no family, so its instance goes straight back. family1 fails with 2013 and is
    // released without a terminate. family2 is still bound, and its device is registered before it
    // gets the focus.
    EXPECT_EQ(events, (std::vector<std::string>{"instance0 given back", "family1 initialize 2013",
                                                "family1 release", "instance1 given back",
                                                "family2 initialize 0", "addServer Korvia C32NX/1 flags 0",
                                                "Korvia C32NX setServerId 40", "audio properties focused"}));
}

TEST_F(BusDeviceManagerTest, AReportFromAnotherThreadIsRefusedAndPostsNothing)
{
    ScriptedDevice& mixer = makeDevice("Korvia C32NX");
    offerScriptedFamilies({{}});
    manager->start(noFolder);
    // Added after the start, so the manager can find the device only through another update. The
    // device count below thus shows whether an update ran.
    scripted(0).devices.push_back(&mixer);

    int32 answer = 0;
    // Joined at once, so the answer is written before it is read and the manager is not entered
    // from two threads at the same time.
    std::thread([&] { answer = manager->devicesChanged(nullptr, IDeviceFamilyListener::kDevicesChanged); })
        .join();
    EXPECT_EQ(answer, BusDeviceManager::kWrongThread);
    // One step of 2000 ms, well past the delay an accepted report would have had; no entry means
    // that no update was queued.
    tick(2 * BusDeviceManager::kUpdateDelayMs);
    EXPECT_EQ(manager->countDevices(), 0);

    EXPECT_EQ(manager->devicesChanged(nullptr, IDeviceFamilyListener::kDevicesChanged), 0);
    tick(BusDeviceManager::kUpdateDelayMs);
    EXPECT_EQ(manager->countDevices(), 1);
}

// The mixer family with its devices on the main loop's fake clock and the firmware behind the
// C32's mailboxes.
class MixerLinkTest : public BusDeviceManagerTest
{
protected:
    // Switches the mixer devices to the fake clock while the fixture exists. It is undone in the
    // destructor, which runs after TearDown has stopped the manager, so the devices do not change
    // clocks while they are still in use.
    struct DeviceClock
    {
        DeviceClock() { Korvia::setTickSource(&fakeClock); }
        ~DeviceClock() { Korvia::setTickSource(nullptr); }
    } deviceClock;
    Zyk::FireWire::SimulatedMixerFirmware firmware{driver, kMixerGuid};

    void offerTheMixerFamilyOnTheFakeClock()
    {
        driver.addBus(kBus, true);
        driver.plugDevice(kBus, kMixerGuid);
        familyClasses.push_back({[this] { return new KorviaManager(driver); }});
        registeredClasses = 1;
        firmware.keepReceivedStream(true);
    }
    // The spy passes devices through as they are, and the family here is the real mixer family, so
    // its devices are Korvia objects. There must be at least one listed device.
    Korvia& mixer() { return *static_cast<Korvia*>(manager->getDevice(0)->getDevice()); }
};

TEST_F(MixerLinkTest, AMixerSilentFor6000MsIsReportedOnceKeepsItsServerAndTakesChangesWhenItsTokensCome)
{
    offerTheMixerFamilyOnTheFakeClock();
    manager->start(noFolder);
    for (int i = 0; i < 200; ++i) // the start's own reports settle
        tick();
    ASSERT_TRUE(manager->getDevice(0)->isRegistered());

    // The poll of this tick takes the firmware's last token.
    tick();
    // The moment of the last token, from which the 6000 ms of silence are counted.
    const uint64 t = fakeClock.now;
    firmware.setSendsTokens(false);
    spies[0]->reports.clear();
    events.clear();
    const uint8 change[] = {0x11, 0x22, 0x33};
    // Written after the tokens have stopped: the three bytes have to wait in the device and must
    // be neither lost nor sent early.
    mixer().getEndPoint().write(change, sizeof change);

    // The clock is moved without a pump, so the device is asked directly and no poll gets in
    // between.
    fakeClock.now = t + 5999;
    EXPECT_TRUE(mixer().isOnline());
    EXPECT_TRUE(spies[0]->reports.empty());
    fakeClock.now = t + 6000;
    // The question itself has an effect: the first call after the limit answers offline and uses
    // that answer up, and the next one goes by the bus again. Another isOnline call put in front
    // of this one would break the test.
    EXPECT_FALSE(mixer().isOnline());
    EXPECT_TRUE(mixer().isOnline()) << "once; then bus presence answers";
    // The clock moves to t + 6001 and the poll passes the silence on as a report, hence the time
    // expected below.
    tick(1);
    ASSERT_EQ(spies[0]->reports.size(), 1u);
    EXPECT_EQ(spies[0]->reports[0].first, IDeviceFamilyListener::kDevicesChanged);
    const uint64 reported = spies[0]->reports[0].second;
    EXPECT_EQ(reported, t + 6001);

    // The update the report asked for finds the mixer on the bus: its server stays.
    const int32 listings = spies[0]->listings;
    fakeClock.now = reported + BusDeviceManager::kUpdateDelayMs - 1;
    GetMainLoop().pump(0);
    EXPECT_EQ(spies[0]->listings, listings);
    fakeClock.now = reported + BusDeviceManager::kUpdateDelayMs;
    GetMainLoop().pump(0);
    EXPECT_EQ(spies[0]->listings, listings + 1);
    EXPECT_TRUE(manager->getDevice(0)->isRegistered());
    EXPECT_FALSE(logged("removeServer"));
    EXPECT_TRUE(firmware.receivedStream().empty()) << "nothing goes without a token";

    firmware.setSendsTokens(true);
    // The first tick with tokens again sends all three waiting bytes in their order, and the
    // recovery causes no further report.
    tick();
    EXPECT_EQ(firmware.receivedStream(), (std::vector<uint8>{0x11, 0x22, 0x33}));
    EXPECT_EQ(spies[0]->reports.size(), 1u);
}

TEST_F(BusDeviceManagerTest, CheckFirmwareIsDisabledWithoutDevicesAndOtherwiseSaysTheHardwareIsUpToDate)
{
    UnknownPtr<IScriptedService> alerts{&GetAlertService()};
    ASSERT_TRUE(alerts);
    // The alert service is shared by the whole process, so requests left by earlier tests are
    // dropped before counting.
    alerts->resetScript();
    // The same command in two forms: with kCheckOnly it asks whether the command is available, and
    // with flags 0 it carries it out. Only the second may raise an alert.
    CommandMsg check{CString(BusDeviceManager::kCategory), CString(BusDeviceManager::kCheckFirmware), nullptr,
                     uint32(CommandMsg::kCheckOnly)};
    CommandMsg run{CString(BusDeviceManager::kCategory), CString(BusDeviceManager::kCheckFirmware), nullptr,
                   0};
    offerScriptedFamilies({});
    manager->start(noFolder);
    EXPECT_TRUE(manager->checkCommandCategory(check));
    EXPECT_FALSE(manager->interpretCommand(check));
    EXPECT_FALSE(manager->interpretCommand(run));
    EXPECT_EQ(alerts->countRequests(), 0);
    // The same manager is stopped and started again, this time with a device. No class was offered
    // before, so the new family takes index 0.
    manager->stop();

    ScriptedDevice& mixer = makeDevice("Korvia C32NX");
    offerScriptedFamilies({{&mixer}});
    manager->start(noFolder);
    EXPECT_TRUE(manager->interpretCommand(check));
    EXPECT_EQ(alerts->countRequests(), 0);
    EXPECT_TRUE(manager->interpretCommand(run));
    ASSERT_EQ(alerts->countRequests(), 1);
    char text[256] = {};
    int32 kind = -1;
    alerts->getRequest(0, kind, text, sizeof(text));
    EXPECT_STREQ(text, "The attached hardware is already up-to-date.");
}

// The audio properties over scripted devices.
class AudioPropertyTest : public BusDeviceManagerTest
{
protected:
    ScriptedDevice& first = makeDevice("Korvia C32NX");
    ScriptedDevice& second = makeDevice("Korvia C24NX");

    void SetUp() override
    {
        // The base must go first, since it clears the family classes that are offered below.
        BusDeviceManagerTest::SetUp();
        // The second device differs from the first in its lists and its settings, so what is shown
        // tells which of the two has the focus.
        second.bufferSizes = {128, 256};
        second.sampleRates = {44100};
        second.clockSources = {"Word Clock"};
        second.modes = {"Normal"};
        second.current = {{kAudioSettingsCode, sizeof(AudioSettings)}, 128, 44100, 0, 0, 0};
        offerScriptedFamilies({{&first, &second}});
        manager->start(noFolder);
    }
};

TEST_F(AudioPropertyTest, TheFirstOnlineDeviceIsFocusedAndTheNextTakesOverWithItsListsWhenItGoes)
{
    EXPECT_EQ(audio().getFocusDevice(), manager->getDevice(0));
    EXPECT_EQ(text(AudioPropertyComponent::kBlockSize), "256");
    EXPECT_EQ(text(AudioPropertyComponent::kClockSource), "Internal");
    EXPECT_EQ(text(AudioPropertyComponent::kSafeMode), "Safe Mode 1");

    first.online = false;
    manager->updateDevices();
    EXPECT_EQ(audio().getFocusDevice(), manager->getDevice(1));
    EXPECT_EQ(entries(AudioPropertyComponent::kBlockSize), 2);
    EXPECT_EQ(entries(AudioPropertyComponent::kSampleRate), 1);
    EXPECT_EQ(text(AudioPropertyComponent::kBlockSize), "128");
    EXPECT_EQ(text(AudioPropertyComponent::kSampleRate), "44.1 kHz");
    EXPECT_EQ(text(AudioPropertyComponent::kClockSource), "Word Clock");
    EXPECT_EQ(text(AudioPropertyComponent::kSafeMode), "Normal");
}

TEST_F(AudioPropertyTest, ARefreshWithoutReloadKeepsTheListsAndFollowsSelectionsAndFlags)
{
    const int32 reads = first.listReads;
    first.current.bufferSize = 1024;
    first.current.sampleRate = 96000;
    first.current.flags = AudioSettings::kSampleRateFixed;
    // The device's list now has one entry, but the refresh must not read it: six entries remain,
    // and the unchanged read count confirms it.
    first.bufferSizes = {64};
    // Sent the way a real family would, from idle during the next tick, and not by calling the
    // audio properties directly.
    scripted(0).pending.push_back(IDeviceFamilyListener::kSettingsChanged);
    tick();
    EXPECT_EQ(first.listReads, reads);
    EXPECT_EQ(entries(AudioPropertyComponent::kBlockSize), 6);
    EXPECT_EQ(text(AudioPropertyComponent::kBlockSize), "1024");
    EXPECT_EQ(text(AudioPropertyComponent::kSampleRate), "96.0 kHz");
    EXPECT_FALSE(parameter(AudioPropertyComponent::kSampleRate).isEnabled());
    EXPECT_TRUE(parameter(AudioPropertyComponent::kBlockSize).isEnabled());
    EXPECT_TRUE(parameter(AudioPropertyComponent::kClockSource).isEnabled());
    EXPECT_TRUE(parameter(AudioPropertyComponent::kSafeMode).isEnabled());

    first.current.flags = AudioSettings::kBufferSizeFixed;
    audio().update(false);
    EXPECT_FALSE(parameter(AudioPropertyComponent::kBlockSize).isEnabled());
    EXPECT_TRUE(parameter(AudioPropertyComponent::kSampleRate).isEnabled());
}

TEST_F(AudioPropertyTest, AChangeWritesASetWithTheSelectedValuesAndIndicesAndFlagsZero)
{
    struct Case
    {
        int32 tag;
        int32 index;
        AudioSettings expected;
    };
    // The cases build on each other. Clock source 1 from the first is still expected in the
    // second, and 88200 from the second in the third, as a change writes all the selections
    // together and no refresh comes between them.
    const Case cases[] = {
        {AudioPropertyComponent::kClockSource, 1, {{kAudioSettingsCode, 28}, 256, 48000, 1, 1, 0}},
        {AudioPropertyComponent::kSampleRate, 2, {{kAudioSettingsCode, 28}, 256, 88200, 1, 1, 0}},
        {AudioPropertyComponent::kBlockSize, 5, {{kAudioSettingsCode, 28}, 2048, 88200, 1, 1, 0}},
        {AudioPropertyComponent::kSafeMode, 3, {{kAudioSettingsCode, 28}, 2048, 88200, 1, 3, 0}},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.tag);
        first.written.clear();
        IParameter& changed = parameter(each.tag);
        changed.beginEdit();
        changed.setValue(Variant(int64(each.index)), true);
        changed.endEdit();
        ASSERT_EQ(first.written.size(), 1u);
        // Compares the whole record, header included, so a wrong code or size fails as much as a
        // wrong value.
        EXPECT_EQ(0, std::memcmp(&first.written[0], &each.expected, sizeof(AudioSettings)));
    }
    // The second device is not written to; a refresh writes nothing back.
    EXPECT_TRUE(second.written.empty());
    first.written.clear();
    // The device still reports its first settings, 256 and 48000, as it does not take over what
    // was written. The selections are reloaded from it, and that must not be mistaken for a change
    // by the user.
    audio().update(true);
    EXPECT_TRUE(first.written.empty());
}

// A list holds at most the record's ten slots. A buffer size or sample rate the device runs at
// but does not list is its own last entry, selected, and a change of another setting writes it
// back exactly as the device reported it; a listed value takes the entry away again.
TEST_F(AudioPropertyTest, CountsAboveTenAreReadAsTenAndAnUnlistedCurrentValueIsWrittenBackAsReported)
{
    constexpr uint32 kUnknownRate = 0xFFFFFFFFu; // -1: the device cannot name its rate
    first.bufferSizes = {16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
    first.current.bufferSize = 300;
    first.current.sampleRate = kUnknownRate;
    second.online = false;
    // Taking the focus away makes the next update give it anew, which reads the lists again. A
    // plain refresh would keep the six old buffer sizes.
    audio().setFocusDevice(nullptr);
    manager->updateDevices();
    const auto selected = [&](int32 tag)
    {
        Variant value;
        parameter(tag).getValue(value);
        return value.asInt();
    };

    struct Case
    {
        uint32 bufferSize, sampleRate;
        const char *blockText, *rateText;
        int32 blockEntries, rateEntries;
    };
    // From unlisted to listed and back. An unlisted value makes 10 + 1 = 11 sizes and 4 + 1 = 5
    // rates. The last row repeats the one before it: a second identical report must not add a
    // twelfth entry.
    const Case cases[] = {
        {300, kUnknownRate, "300 (device)", "unknown (device)", 11, 5},
        {256, 48000, "256", "48.0 kHz", 10, 4},
        {96, 32000, "96 (device)", "32.0 kHz (device)", 11, 5},
        {96, 32000, "96 (device)", "32.0 kHz (device)", 11, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blockText);
        first.current.bufferSize = c.bufferSize;
        first.current.sampleRate = c.sampleRate;
        scripted(0).pending.push_back(IDeviceFamilyListener::kSettingsChanged);
        tick();
        EXPECT_EQ(entries(AudioPropertyComponent::kBlockSize), c.blockEntries);
        EXPECT_EQ(entries(AudioPropertyComponent::kSampleRate), c.rateEntries);
        EXPECT_EQ(text(AudioPropertyComponent::kBlockSize), c.blockText);
        EXPECT_EQ(text(AudioPropertyComponent::kSampleRate), c.rateText);
        // The device's own entry is the last one.
        EXPECT_EQ(selected(AudioPropertyComponent::kBlockSize), c.blockEntries > 10 ? 10 : 4);
        // An extra fifth rate is selected at index 4, while 48000 is at index 1 of the device's
        // list. In the same way, an extra size is at index 10 and the listed 256 at index 4.
        EXPECT_EQ(selected(AudioPropertyComponent::kSampleRate), c.rateEntries > 4 ? 4 : 1);

        // The clock source changes; size and rate go back as the device reported them.
        first.written.clear();
        IParameter& clockSource = parameter(AudioPropertyComponent::kClockSource);
        clockSource.beginEdit();
        // 1 minus the selection switches between the two sources, so the value set always differs
        // from the present one and counts as a change.
        clockSource.setValue(Variant(int64(1 - selected(AudioPropertyComponent::kClockSource))), true);
        clockSource.endEdit();
        ASSERT_EQ(first.written.size(), 1u);
        EXPECT_EQ(first.written[0].bufferSize, c.bufferSize);
        EXPECT_EQ(first.written[0].sampleRate, c.sampleRate);
    }
}

} // namespace
