// A Korvia C32 on the simulated FireWire bus, the whole road without hardware: the simulated
// firmware behind the mixer's mailboxes serving the C32 demo's tree, the mixer family of the
// build's "hwaccess" plug-in polling it, the bus device manager registering the mixer's server
// with the device network library, the launcher listing it on FireWire and its panel mirroring
// the firmware's tree through the mailbox channel in both directions. Silent for 6000 ms on the
// main loop's fake clock (handed to the loaded plug-in), the mixer keeps its server, the
// panel subscribes again and its next change reaches the firmware once the tokens come.
// Unplugged, the mixer's server goes one update delay after the family's report, and its entry
// with it. The launcher's and the panel's pictures stay in the build folder
// (screenshots/firewiremixer-*.png).
#include "app/devices/busdevicemanager.h"
#include "app/devices/demodevicemanager.h"
#include "app/devices/simulatedmixer.h"
#include "app/launcher/controlpanelitem.h"
#include "app/launcher/controlpanelmanager.h"
#include "app/programnames.h"
#include "app/tests/programtestsupport.h"
#include "app/windows/programwindows.h"
#include "componenttree/client/icontrolpanel.h"
#include "componenttree/client/serverdescription.h"
#include "framework/core/containers/objectnode.h"
#include "platform/base/icomponent.h"
#include "platform/base/icontroller.h"
#include "platform/firewire/firewiredriver.h"
#include "platform/firewire/simulateddriver.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

constexpr uint64 kMixerGuid = 0x00130E0105001234ull; // the C32 the test's environment plugs
constexpr const char* kMixerTitle = "Korvia C32NX";

// The main loop's clock, which the test's fake clock drives, as the loaded plug-in's device
// clock: the mixer's link deadline then moves with the host's timers. It goes on from the
// plug-in's steady clock where that stood at the switch, so the deadlines taken before it keep
// their meaning: read as the loop's ticks, they would lapse at once or lie far ahead, by how
// long the machine has been up and how far the tests before this one moved the loop's clock.
class LoopTicks final : public Uncounted<ITickSource>
{
public:
    LoopTicks()
        : offset(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count() -
                 int64(GetMainLoop().getTicks()))
    {
    }
    uint64 getTicks() override { return uint64(int64(GetMainLoop().getTicks()) + offset); }

private:
    int64 offset;
};

// Hands the source to the loaded hardware-access module; false when it is not loaded.
bool setPlugInTickSource(ITickSource* source)
{
    void* module = ::dlopen(ZYK_KORVIADEVICE_MODULE, RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return false;
    auto hook = reinterpret_cast<void (*)(ITickSource*)>(::dlsym(module, "KorviaSetTickSource"));
    if (hook)
        hook(source);
    ::dlclose(module);
    return hook != nullptr;
}

// A parameter of the firmware's tree ("line/ch1", "volume").
IParameter* firmwareParameter(SimulatedMixer& mixer, const char* channelPath, const char* name)
{
    UnknownPtr<IObjectNode> root{mixer.getServer()};
    IObjectNode* channel = root ? root->lookupChild(String(channelPath)) : nullptr;
    UnknownPtr<IController> controller{channel};
    return controller ? controller->findParameter(CString(name)) : nullptr;
}

void savePicture(HeadlessWindow& window, const char* name)
{
    std::vector<uint8> png;
    ASSERT_TRUE(window.renderToPng(png));
    std::filesystem::create_directories(ZYK_SCREENSHOT_DIR);
    std::ofstream(std::string(ZYK_SCREENSHOT_DIR) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

double valueOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

TEST(FireWireMixer, TheSimulatedC32IsServedOverItsMailboxesListedOnFireWireAndMirroredBothWays)
{
    BusDeviceManager* bus = BusDeviceManager::peekInstance();
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(bus->countFamilies(), 1);
    DemoDeviceManager& demos = DemoDeviceManager::instance();
    ASSERT_EQ(demos.countSimulatedMixers(), 1);
    SimulatedMixer& mixer = *demos.getSimulatedMixer(0);
    EXPECT_EQ(mixer.getFirmware().getGuid(), kMixerGuid);

    // One "AUD" server for the device, listed on FireWire with the C32's panel class.
    ASSERT_TRUE(pumpUntil([] { return findEntry(kMixerTitle) != nullptr; }));
    ASSERT_EQ(bus->countDevices(), 1);
    EXPECT_TRUE(bus->getDevice(0)->isRegistered());
    ControlPanelItem* item = findEntry(kMixerTitle);
    const ServerDescription* description = item->getDescription();
    EXPECT_EQ(description->getType().toUtf8(), "AUD");
    EXPECT_EQ(description->getInterfaceType(), int32(kInterfaceFireWire));
    EXPECT_EQ(description->getVersion().toUtf8(), "1");
    EXPECT_FALSE(item->isIncompatible());
    settle();
    savePicture(*static_cast<HeadlessWindow*>(
                    ProgramWindows::instance().find(ProgramNames::kLauncherWindow)->window.get()),
                "firewiremixer-launcher.png");

    // The panel subscribes over FireWire and synchronises with the firmware's tree.
    item->open();
    ASSERT_TRUE(pumpUntil([&] { return item->getSyncState() == IControlPanel::kSyncCompleted; }));
    auto* window = static_cast<HeadlessWindow*>(item->getWindow()->window.get());
    window->render();
    const std::vector<View*> strips = inputStrips(*window);
    ASSERT_EQ(strips.size(), 32u);
    std::map<std::string, Control*> first = boundControls(*strips[0]);
    ASSERT_TRUE(first.count("volume") && first.count("mute") && first.count("username"));
    EXPECT_EQ(first["username"]->getTooltipText(), "Ch. 1");
    savePicture(*window, "firewiremixer-panel.png");

    // A fader moved in the panel reaches the firmware's tree.
    IParameter* volume = firmwareParameter(mixer, "line/ch1", "volume");
    ASSERT_NE(volume, nullptr);
    const double before = valueOf(*volume);
    Control* fader = first["volume"];
    const Rect place = fader->getWindowRect();
    const int32 x = (place.left + place.right) / 2;
    window->drag({x, place.bottom - 2}, {x, place.top + place.getHeight() / 4});
    const double moved = valueOf(*fader->getParameter());
    EXPECT_GT(moved, before);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(valueOf(*volume) - moved) < 1e-4; })) << valueOf(*volume);

    // A mute changed on the mixer reaches the panel.
    IParameter* mute = firmwareParameter(mixer, "line/ch1", "mute");
    ASSERT_NE(mute, nullptr);
    const double shown = valueOf(*first["mute"]->getParameter());
    mute->setValue(Variant(int32(shown > 0.5 ? 0 : 1)), true);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(valueOf(*first["mute"]->getParameter()) - shown) > 0.5; }));

    // The firmware falls silent: the link holds for 6000 ms after the last token, is lost
    // once, the host's update keeps the server by the mixer's presence on the bus, and the panel,
    // told its subscription went with the link (the mixer has dropped it by then), subscribes
    // again: once the tokens come, its next change reaches the firmware. The plug-in's devices
    // run on the main loop's clock meanwhile, continued from their steady clock.
    LoopTicks ticks;
    ASSERT_TRUE(setPlugInTickSource(&ticks));
    struct Restore
    {
        ~Restore() { setPlugInTickSource(nullptr); }
    } restore;
    advanceClock(2 * BusDeviceManager::kUpdateDelayMs);
    settle();
    ASSERT_TRUE(pumpUntil([&] { return bus->countDevices() == 1 && bus->getDevice(0)->isRegistered(); }));
    ASSERT_TRUE(pumpUntil([&] { return item->getSyncState() == IControlPanel::kSyncCompleted; }));
    // The idle of this round polls the mixer and takes its last token at t.
    advanceClock(100);
    GetMainLoop().pump(0);
    mixer.getFirmware().setSendsTokens(false);
    IDevice* device = bus->getDevice(0)->getDevice();
    advanceClock(5999); // t + 5999
    EXPECT_TRUE(device->isOnline());
    advanceClock(1); // t + 6000
    EXPECT_FALSE(device->isOnline());
    EXPECT_TRUE(device->isOnline()) << "once; then bus presence answers";
    // The family reports at its next idle; the host's update a second later finds the mixer on
    // the bus and keeps its server, and the launcher its entry.
    advanceClock(1);
    GetMainLoop().pump(0);
    advanceClock(BusDeviceManager::kUpdateDelayMs);
    settle();
    ASSERT_EQ(bus->countDevices(), 1);
    EXPECT_TRUE(bus->getDevice(0)->isRegistered());
    EXPECT_EQ(findEntry(kMixerTitle), item);
    EXPECT_TRUE(pumpUntil([&] { return item->getSyncState() == IControlPanel::kSyncPending; }));
    // Its subscription waits for the tokens; with them the panel is mirrored again and the fader
    // dragged to its bottom reaches the firmware, which keeps it.
    mixer.getFirmware().setSendsTokens(true);
    EXPECT_TRUE(pumpUntil([&] { return item->getSyncState() == IControlPanel::kSyncCompleted; }));
    window->drag({x, place.top + place.getHeight() / 4}, {x, place.bottom + 40});
    const double bottom = valueOf(*fader->getParameter());
    EXPECT_LT(bottom, moved);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(valueOf(*volume) - bottom) < 1e-4; }))
        << valueOf(*volume) << " dB in the firmware, " << bottom << " dB in the panel";
    // Past the panel's hold-off of echoes the firmware still holds it, and the panel follows
    // the echoes of the drag (which the mailbox paces) to it.
    advanceClock(2000);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(valueOf(*fader->getParameter()) - bottom) < 1e-4; }))
        << valueOf(*fader->getParameter());
    EXPECT_NEAR(valueOf(*volume), bottom, 1e-4);

    // Unplugged: the family reports at its next idle, the host updates a second later (the
    // bus device manager's tests time that exactly), the server goes and the launcher no longer
    // lists the mixer.
    item->close(true);
    auto& simulation = *Zyk::FireWire::getSimulatedDriver();
    simulation.unplugDevice(Zyk::FireWire::kSimulationBus, kMixerGuid);
    ASSERT_TRUE(pumpUntil([&] { return !bus->getDevice(0)->isRegistered(); }));
    EXPECT_TRUE(pumpUntil([] { return findEntry(kMixerTitle) == nullptr; }));

    // Plugged again, the same mixer is served and listed again.
    simulation.plugDevice(Zyk::FireWire::kSimulationBus, kMixerGuid);
    EXPECT_TRUE(pumpUntil([] { return findEntry(kMixerTitle) != nullptr; }));
}

} // namespace
