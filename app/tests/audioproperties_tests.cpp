// The FireWire side of the program: the hardware-access plug-in of the build's "hwaccess"
// folder bound by the bus device manager at start-up, on the simulated bus with a C32 plugged
// (the test's environment names it), and the launcher's audio-properties view showing the
// mixer's settings and writing a change back to the bus. The view's picture stays in the build
// folder (screenshots/audioproperties.png).
#include "app/devices/audiopropertycomponent.h"
#include "app/devices/busdevicemanager.h"
#include "app/programnames.h"
#include "app/tests/programtestsupport.h"
#include "app/windows/programwindows.h"
#include "componenttree/model/modeltext.h"
#include "platform/firewire/firewiredriver.h"
#include "platform/firewire/simulateddriver.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;
using Zyk::FireWire::BusSetting;

namespace
{

constexpr uint32 kSimulatedBus = 0;
constexpr uint64 kMixerGuid = 0x00130E0105001234ull; // the C32 the test's environment plugs
const char* const kAudioControls[] = {"sampleRate", "clockSource", "safeMode", "blockSize", "noDevice"};

// The audio-properties controls of the launcher's window, by name.
std::map<std::string, Control*> audioControls()
{
    std::map<std::string, Control*> found;
    ProgramWindow* window = ProgramWindows::instance().find(ProgramNames::kLauncherWindow);
    if (!window || !window->window || !window->window->getContent())
        return found;
    forEachView(*window->window->getContent(),
                [&](View& view)
                {
                    for (const char* name : kAudioControls)
                        if (view.getName() == name)
                            found[name] = dynamic_cast<Control*>(&view);
                });
    return found;
}

// Shown: the control and the Variant's page that holds it.
bool isShown(Control* control)
{
    return control && control->isVisible() && control->getParent() && control->getParent()->isVisible();
}

int32 busSetting(BusSetting setting)
{
    int32 value = -1;
    Zyk::FireWire::getFireWireDriver().getSetting(kSimulatedBus, setting, &value);
    return value;
}

std::string shownText(Control* control)
{
    String text;
    control->getParameter()->getString(text);
    return text.toUtf8();
}

// The simulated bus and the launcher live as long as the process: each test gives the bus back
// the settings it found and waits until the launcher shows them again, so the next test (or the
// next repetition of the run) starts from the mixer's own state.
class AudioPropertiesView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (BusSetting setting : kRestored)
            before.push_back(busSetting(setting));
        BusDeviceManager* bus = BusDeviceManager::peekInstance();
        if (bus && pumpUntil([&] { return bus->getAudioProperties().getFocusDevice() != nullptr; }))
            shownBefore = shownSettings();
    }
    void TearDown() override
    {
        auto& simulation = static_cast<Zyk::FireWire::SimulatedDriver&>(Zyk::FireWire::getFireWireDriver());
        // The rate goes last: its news makes the family report every setting.
        for (size_t i = 0; i < std::size(kRestored); ++i)
            simulation.driverChangesSetting(kSimulatedBus, kRestored[i], before[i]);
        if (!shownBefore.empty())
        {
            EXPECT_TRUE(pumpUntil([&] { return shownSettings() == shownBefore; }));
        }
    }

    static std::map<std::string, std::string> shownSettings()
    {
        std::map<std::string, std::string> shown;
        for (const auto& [name, control] : audioControls())
            if (isShown(control))
                shown[name] = shownText(control);
        return shown;
    }

    static constexpr BusSetting kRestored[] = {BusSetting::clockSource, BusSetting::bufferSize,
                                               BusSetting::operatingMode, BusSetting::sampleRate};
    std::vector<int32> before;
    std::map<std::string, std::string> shownBefore;
};

TEST_F(AudioPropertiesView, TheSimulatedC32IsBoundAndItsSettingsShowAndChangeInTheLauncher)
{
    BusDeviceManager* bus = BusDeviceManager::peekInstance();
    ASSERT_NE(bus, nullptr);
    EXPECT_TRUE(bus->isStarted());
    ASSERT_EQ(bus->countFamilies(), 1);
    ASSERT_TRUE(pumpUntil([&] { return bus->getAudioProperties().getFocusDevice() != nullptr; }));
    AudioPropertyComponent& audio = bus->getAudioProperties();

    std::map<std::string, Control*> controls = audioControls();
    ASSERT_EQ(controls.size(), std::size(kAudioControls));
    EXPECT_FALSE(isShown(controls["noDevice"]));
    for (const char* name : {"sampleRate", "clockSource", "safeMode", "blockSize"})
    {
        EXPECT_TRUE(isShown(controls[name])) << name;
        // The view is bound to the bus device manager's component.
        EXPECT_EQ(controls[name]->getParameter(), audio.findParameter(CString(name))) << name;
    }
    EXPECT_EQ(shownText(controls["sampleRate"]), "48.0 kHz");
    EXPECT_EQ(shownText(controls["clockSource"]), "External");
    EXPECT_EQ(shownText(controls["safeMode"]), "Normal");
    EXPECT_EQ(shownText(controls["blockSize"]), "512");
    // The mixer keeps its sample rate to itself ('ASet' flag 2): its box takes no edit.
    EXPECT_FALSE(controls["sampleRate"]->getParameter()->isEnabled());
    EXPECT_TRUE(controls["blockSize"]->getParameter()->isEnabled());
    EXPECT_FALSE(controls["sampleRate"]->onWheel(WheelEvent{{10, 10}, -1.f, 0}));
    EXPECT_EQ(busSetting(BusSetting::sampleRate), 2);

    ProgramWindow* window = ProgramWindows::instance().find(ProgramNames::kLauncherWindow);
    auto* headless = static_cast<HeadlessWindow*>(window->window.get());
    std::vector<uint8> png;
    ASSERT_TRUE(headless->renderToPng(png));
    std::filesystem::create_directories(ZYK_SCREENSHOT_DIR);
    std::ofstream(std::string(ZYK_SCREENSHOT_DIR) + "/audioproperties.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    // The wheel steps the block size down the list: 'ASet' sets the bus's buffer size.
    controls["blockSize"]->onWheel(WheelEvent{{10, 10}, -1.f, 0});
    EXPECT_EQ(busSetting(BusSetting::bufferSize), 1024);
    // A change of the sample rate list is written as 'ASet' too; the bus takes the new rate
    // (code 3: 88.2 kHz), and the family's report brings the list's selection along.
    IParameter* sampleRate = audio.getParameterByTag(AudioPropertyComponent::kSampleRate);
    sampleRate->beginEdit();
    sampleRate->setValue(Variant(int64(2)), true);
    sampleRate->endEdit();
    EXPECT_EQ(busSetting(BusSetting::sampleRate), 3);
    ASSERT_TRUE(pumpUntil([&] { return shownText(controls["sampleRate"]) == "88.2 kHz"; }));
    EXPECT_EQ(shownText(controls["blockSize"]), "1024");

    // Unplugged, the view shows that there is no device (its picture beside the first), and
    // plugged again the mixer is back.
    auto& simulation = static_cast<Zyk::FireWire::SimulatedDriver&>(Zyk::FireWire::getFireWireDriver());
    simulation.unplugDevice(kSimulatedBus, kMixerGuid);
    ASSERT_TRUE(pumpUntil([&] { return audio.getFocusDevice() == nullptr; }));
    settle(); // the view hears the change from the main loop
    EXPECT_TRUE(isShown(controls["noDevice"]));
    EXPECT_FALSE(isShown(controls["blockSize"]));
    ASSERT_TRUE(headless->renderToPng(png));
    std::ofstream(std::string(ZYK_SCREENSHOT_DIR) + "/audioproperties-nodevice.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    simulation.plugDevice(kSimulatedBus, kMixerGuid);
    ASSERT_TRUE(pumpUntil([&] { return audio.getFocusDevice() != nullptr; }));
    settle();
    EXPECT_TRUE(isShown(controls["blockSize"]));
}

int32 entriesOf(Control* control)
{
    Variant maximum;
    control->getParameter()->getMax(maximum);
    return maximum.asInt() + 1;
}

int32 selectedIn(Control* control)
{
    Variant selected;
    control->getParameter()->getValue(selected);
    return selected.asInt();
}

// The mixer running at a rate it cannot name (the bus at 32 kHz, code 0: the device reports -1)
// or at a buffer size off its list shows that value as its own last entry, and a change the user
// makes in the launcher to another setting leaves the bus's rate and size as they were.
TEST_F(AudioPropertiesView, AValueOffTheMixersListIsShownAsTheDevicesAndAnotherChangeKeepsIt)
{
    BusDeviceManager* bus = BusDeviceManager::peekInstance();
    ASSERT_NE(bus, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return bus->getAudioProperties().getFocusDevice() != nullptr; }));
    auto& simulation = static_cast<Zyk::FireWire::SimulatedDriver&>(Zyk::FireWire::getFireWireDriver());
    std::map<std::string, Control*> controls = audioControls();
    ASSERT_EQ(controls.size(), std::size(kAudioControls));
    const int32 rateBefore = busSetting(BusSetting::sampleRate);
    const int32 sizeBefore = busSetting(BusSetting::bufferSize);
    const int32 modeBefore = busSetting(BusSetting::operatingMode);
    ASSERT_EQ(modeBefore, 0);

    simulation.driverChangesSetting(kSimulatedBus, BusSetting::sampleRate, 0);
    ASSERT_TRUE(pumpUntil([&] { return shownText(controls["sampleRate"]) == "unknown (device)"; }));
    EXPECT_EQ(entriesOf(controls["sampleRate"]), 5);
    EXPECT_EQ(selectedIn(controls["sampleRate"]), 4);
    // The wheel on the safe mode box: the bus takes the mode and keeps its rate.
    controls["safeMode"]->onWheel(WheelEvent{{10, 10}, -1.f, 0});
    EXPECT_EQ(busSetting(BusSetting::operatingMode), 1);
    EXPECT_EQ(busSetting(BusSetting::sampleRate), 0);
    EXPECT_EQ(busSetting(BusSetting::bufferSize), sizeBefore);

    // The family reports the settings on news of the rate, the clock or the configuration: the
    // rate's news brings the new size along.
    simulation.driverChangesSetting(kSimulatedBus, BusSetting::bufferSize, 300);
    simulation.driverChangesSetting(kSimulatedBus, BusSetting::sampleRate, 0);
    ASSERT_TRUE(pumpUntil([&] { return shownText(controls["blockSize"]) == "300 (device)"; }));
    EXPECT_EQ(entriesOf(controls["blockSize"]), 7);
    EXPECT_EQ(selectedIn(controls["blockSize"]), 6);
    controls["safeMode"]->onWheel(WheelEvent{{10, 10}, 1.f, 0});
    EXPECT_EQ(busSetting(BusSetting::operatingMode), 0);
    EXPECT_EQ(busSetting(BusSetting::bufferSize), 300);
    EXPECT_EQ(busSetting(BusSetting::sampleRate), 0);

    // A size the user picks from the list is set; with the rate back on the list, the next
    // report takes both of the device's own entries away.
    controls["blockSize"]->onWheel(WheelEvent{{10, 10}, 1.f, 0});
    EXPECT_EQ(busSetting(BusSetting::bufferSize), 2048);
    EXPECT_EQ(busSetting(BusSetting::sampleRate), 0);
    simulation.driverChangesSetting(kSimulatedBus, BusSetting::sampleRate, rateBefore);
    ASSERT_TRUE(pumpUntil([&] { return entriesOf(controls["sampleRate"]) == 4; }));
    EXPECT_EQ(entriesOf(controls["blockSize"]), 6);
    EXPECT_EQ(shownText(controls["blockSize"]), "2048");
    EXPECT_NE(shownText(controls["sampleRate"]).find("kHz"), std::string::npos);
    EXPECT_EQ(shownText(controls["sampleRate"]).find("(device)"), std::string::npos);
    simulation.driverChangesSetting(kSimulatedBus, BusSetting::bufferSize, sizeBefore);
    simulation.driverChangesSetting(kSimulatedBus, BusSetting::sampleRate, rateBefore);
    EXPECT_TRUE(pumpUntil([&] { return shownText(controls["blockSize"]) == std::to_string(sizeBefore); }));

    // A clock source past the device's names shows as the device's own, and a change of the
    // safe mode writes the clock back as it was, not as the last name of the list.
    const int32 clockBefore = busSetting(BusSetting::clockSource);
    const int32 clockNames = entriesOf(controls["clockSource"]);
    const int32 unnamedClock = clockNames + 3;
    simulation.driverChangesSetting(kSimulatedBus, BusSetting::clockSource, unnamedClock);
    ASSERT_TRUE(pumpUntil([&] { return shownText(controls["clockSource"]) == "unknown (device)"; }));
    EXPECT_EQ(entriesOf(controls["clockSource"]), clockNames + 1);
    controls["safeMode"]->onWheel(WheelEvent{{10, 10}, -1.f, 0});
    EXPECT_EQ(busSetting(BusSetting::operatingMode), 1);
    EXPECT_EQ(busSetting(BusSetting::clockSource), unnamedClock);
    controls["safeMode"]->onWheel(WheelEvent{{10, 10}, 1.f, 0});
    EXPECT_EQ(busSetting(BusSetting::clockSource), unnamedClock);
    // A named source the user picks is set; with a named source reported, the device's own
    // entry goes.
    controls["clockSource"]->onWheel(WheelEvent{{10, 10}, 1.f, 0});
    EXPECT_EQ(busSetting(BusSetting::clockSource), clockNames - 1);
    simulation.driverChangesSetting(kSimulatedBus, BusSetting::clockSource, clockBefore);
    ASSERT_TRUE(pumpUntil([&] { return entriesOf(controls["clockSource"]) == clockNames; }));
    EXPECT_EQ(shownText(controls["clockSource"]).find("(device)"), std::string::npos);
    EXPECT_EQ(busSetting(BusSetting::clockSource), clockBefore);
}

} // namespace
