// The WDM channel map: the bus device manager's "WDMSetup" component on the program's family
// (the simulated bus), and, opened from the settings menu, on a scripted device in place of it
// (its channel counts, names, speaker mask and map), worked as a user works the window:
// dropping rows of its lists onto the device channels, "Reset", the direction switch. The window's pictures
// stay in the build folder (screenshots/wdmsetup-*.png).
#include "app/devices/busdevicemanager.h"
#include "app/devices/wdmchmapcomponent.h"
#include "app/program/qxapplication.h"
#include "app/tests/programtestsupport.h"
#include "app/windows/programwindows.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/firewire/firewiredriver.h"
#include "platform/firewire/simulateddriver.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

constexpr int32 kUnmapped = -1;

// A FireWire interface's driver as the records show it: 'WDMb', 'WDMi', 'WDMs', 'AChn'.
class ScriptedWdmDevice final : public Core::Plugins::IPropertyHandler
{
public:
    std::vector<std::string> inputNames{"Mic 1", "Mic 2", "", "Line 4"};
    std::vector<std::string> outputNames{"Main L", "Main R", "Aux 1", "Aux 2"};
    int32 speakerMask = 0x3;
    // [direction][WDM channel]: direction 0 inputs, 1 outputs.
    std::array<std::array<int32, 8>, 2> map{};
    std::vector<WdmChannelMapEntry> written;

    ScriptedWdmDevice()
    {
        for (auto& direction : map)
            direction.fill(kUnmapped);
    }

    void setProperty(PropertyRecord* record) override
    {
        auto* entry = recordAs<WdmChannelMapEntry>(record, kWdmChannelMapCode);
        if (!entry)
            return;
        written.push_back(*entry);
        if (entry->endpoint < 8 && entry->direction < 2)
            map[entry->direction][entry->endpoint] = entry->channel;
    }
    void getProperty(PropertyRecord* record) override
    {
        if (auto* counts = recordAs<WdmChannelCounts>(record, kWdmChannelCountsCode))
        {
            counts->falseListLength = uint32(inputNames.size()); // +12: the inputs
            counts->trueListLength = uint32(outputNames.size()); // +16: the outputs
        }
        else if (auto* mask = recordAs<WdmSpeakerMask>(record, kWdmSpeakerMaskCode))
            mask->speakerMask = speakerMask;
        else if (auto* entry = recordAs<WdmChannelMapEntry>(record, kWdmChannelMapCode))
            entry->channel = entry->endpoint < 8 && entry->direction < 2
                                 ? map[entry->direction][entry->endpoint]
                                 : kUnmapped;
        else if (auto* name = recordAs<ChannelNameRecord>(record, kChannelNameCode))
        {
            // 'AChn' kind 0 is an output, 1 an input.
            const std::vector<std::string>& names = name->direction == 0 ? outputNames : inputNames;
            if (name->channelIndex < names.size())
                std::strncpy(name->name, names[name->channelIndex].c_str(), kChannelNameBytes - 1);
        }
    }
};

class WdmSetupTest : public ::testing::Test
{
protected:
    WdmChMapComponent& wdm = BusDeviceManager::instance().getWdmSetup();
    ScriptedWdmDevice device;
    Core::Plugins::IPropertyHandler* familyHandler = nullptr;

    void SetUp() override
    {
        familyHandler = wdm.getPropertyHandler();
        wdm.setPropertyHandler(&device);
        setDirection(WdmChMapComponent::kOutputs);
    }
    void TearDown() override
    {
        if (ProgramWindow* window = ProgramWindows::instance().find(WdmChMapComponent::kName))
            ProgramWindows::instance().close(window);
        wdm.setPropertyHandler(familyHandler);
        wdm.refresh();
    }

    void setDirection(int32 direction)
    {
        IParameter* parameter = wdm.getParameterByTag(WdmChMapComponent::kDirection);
        parameter->beginEdit();
        parameter->setValue(Variant(direction), true);
        parameter->endEdit();
    }

    // Opens the window from the settings menu; null when it did not open.
    HeadlessWindow* openWindow()
    {
        if (!chooseMenuEntry(QXApplication::kSettingsMenu, "WDM Setup"))
            return nullptr;
        ProgramWindow* window = ProgramWindows::instance().find(WdmChMapComponent::kName);
        return window && window->window ? static_cast<HeadlessWindow*>(window->window.get()) : nullptr;
    }
    static View* viewNamed(HeadlessWindow& window, const char* name)
    {
        View* found = nullptr;
        forEachView(*window.getContent(),
                    [&](View& view)
                    {
                        if (view.getName() == name)
                            found = &view;
                    });
        return found;
    }
    ListView* listView(HeadlessWindow& window, const char* name)
    {
        return dynamic_cast<ListView*>(viewNamed(window, name));
    }
    // The middle of a row of a list, in window coordinates.
    static Point rowPoint(ListView& list, int32 row)
    {
        const Rect cell = list.getCellRect(row, 0);
        const Rect placed = list.getWindowRect();
        return {placed.left + 40, placed.top + (cell.top + cell.bottom) / 2};
    }
    static Point belowRows(ListView& list)
    {
        const Rect placed = list.getWindowRect();
        return {placed.left + 40, placed.bottom - 6};
    }

    // What the channel list shows, row by row: "col1|col2|col3".
    ZYK_BEGIN_GCC12_STRING_BUILDING
    std::vector<std::string> channelRows()
    {
        std::vector<std::string> rows;
        WdmChannelListModel& list = wdm.getChannelList();
        for (int32 i = 0; i < list.countItems(); ++i)
        {
            std::string row;
            for (const char* column : {"col1", "col2", "col3"})
            {
                Variant value;
                String text;
                list.getItemAt(i)->getDetail(value, CString(column));
                value.toString(text);
                row += (column == std::string("col1") ? "" : "|") + text.toUtf8();
            }
            rows.push_back(row);
        }
        return rows;
    }
    ZYK_END_GCC12_STRING_BUILDING
    std::vector<std::string> speakerRows()
    {
        std::vector<std::string> rows;
        WdmSpeakerListModel& list = wdm.getSpeakerList();
        for (int32 i = 0; i < list.countItems(); ++i)
            rows.push_back(list.getItemAt(i)->getTitle().toUtf8());
        return rows;
    }
    void saveScreenshot(HeadlessWindow& window, const char* name)
    {
        settle(); // the views hear their parameters' changes from the main loop
        std::filesystem::create_directories(ZYK_SCREENSHOT_DIR);
        EXPECT_TRUE(window.renderToPng((std::string(ZYK_SCREENSHOT_DIR) + "/" + name).c_str()));
    }
};

TEST_F(WdmSetupTest, FourOutputsWithTwoMappedAndMaskThreeShowTheirLabelsArrowsAndSpeakers)
{
    device.map[1][0] = 0;
    device.map[1][1] = 1;
    wdm.refresh();
    EXPECT_EQ(channelRows(),
              (std::vector<std::string>{"WDM 1 (Front Left)|>>|Main L", "WDM 2 (Front Right)|>>|Main R",
                                        "||Aux 1", "||Aux 2"}));
    EXPECT_EQ(speakerRows(), (std::vector<std::string>{"WDM 1 (Front Left)", "WDM 2 (Front Right)", "WDM 3",
                                                       "WDM 4", "WDM 5", "WDM 6", "WDM 7", "WDM 8"}));
    // A row's title is its label: the empty rows are not dragged.
    EXPECT_EQ(wdm.getChannelList().getItemAt(0)->getTitle().toUtf8(), "WDM 1 (Front Left)");
    EXPECT_EQ(SharedPtr<IUnknown>::adopt(wdm.getChannelList().getItemObject(ItemIndex::fromRow(2))), nullptr);
    EXPECT_NE(SharedPtr<IUnknown>::adopt(wdm.getChannelList().getItemObject(ItemIndex::fromRow(0))), nullptr);

    HeadlessWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getTitle(), "WDM Setup");
    ASSERT_NE(listView(*window, "channelList"), nullptr);
    EXPECT_EQ(listView(*window, "channelList")->countRows(), 4);
    EXPECT_EQ(listView(*window, "speakerList")->countRows(), 8);
    saveScreenshot(*window, "wdmsetup-outputs.png");
}

TEST_F(WdmSetupTest, DroppingASpeakerRowOnADeviceChannelMapsItAndBelowTheRowsUnmapsIt)
{
    device.speakerMask = 0x7; // WDM 3 carries the front centre
    wdm.refresh();
    HeadlessWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    ListView* channels = listView(*window, "channelList");
    ListView* speakers = listView(*window, "speakerList");
    ASSERT_TRUE(channels && speakers);
    ASSERT_EQ(speakerRows()[2], "WDM 3 (Front Center)");

    window->drag(rowPoint(*speakers, 2), rowPoint(*channels, 2));
    ASSERT_EQ(device.written.size(), 1u);
    EXPECT_EQ(device.written[0].endpoint, 2u);
    EXPECT_EQ(device.written[0].channel, 2);
    EXPECT_EQ(device.written[0].direction, uint32(WdmChMapComponent::kOutputs));
    EXPECT_EQ(channelRows()[2], "WDM 3 (Front Center)|>>|Aux 1");
    saveScreenshot(*window, "wdmsetup-mapped.png");

    // The mapped row dragged out of the rows (onto the list's empty part) unmaps it.
    window->drag(rowPoint(*channels, 2), belowRows(*channels));
    ASSERT_EQ(device.written.size(), 2u);
    EXPECT_EQ(device.written[1].endpoint, 2u);
    EXPECT_EQ(device.written[1].channel, kUnmapped);
    EXPECT_EQ(device.written[1].direction, uint32(WdmChMapComponent::kOutputs));
    EXPECT_EQ(channelRows()[2], "||Aux 1");
}

TEST_F(WdmSetupTest, ResetMapsEachWdmChannelToItsDeviceChannelForTheCurrentDirectionOnly)
{
    device.map[0] = {3, 2, kUnmapped, 0, kUnmapped, kUnmapped, kUnmapped, kUnmapped};
    device.map[1] = {1, 0, kUnmapped, kUnmapped, kUnmapped, kUnmapped, kUnmapped, kUnmapped};
    const auto inputsBefore = device.map[0];
    // The user's click on "Reset": the toggle flips its parameter, and any change resets, so a
    // second click (here: the next repetition of the run) resets again.
    HeadlessWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    View* button = viewNamed(*window, "reset");
    ASSERT_NE(button, nullptr);
    const Rect placed = button->getWindowRect();
    window->click({(placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2});
    EXPECT_EQ(device.map[1], (std::array<int32, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(device.map[0], inputsBefore);
    for (const WdmChannelMapEntry& entry : device.written)
        EXPECT_EQ(entry.direction, uint32(WdmChMapComponent::kOutputs));
    // Channels past the device's four are mapped too, but not shown.
    EXPECT_EQ(channelRows(),
              (std::vector<std::string>{"WDM 1 (Front Left)|>>|Main L", "WDM 2 (Front Right)|>>|Main R",
                                        "WDM 3|>>|Aux 1", "WDM 4|>>|Aux 2"}));
}

TEST_F(WdmSetupTest, InputsShowTheirOwnMapUnnamedChannelsByNumberAndPlainSpeakerLabels)
{
    device.map[0][0] = 3;
    device.map[0][5] = 1;
    device.map[0][6] = 9; // past the device's channels: not shown
    setDirection(WdmChMapComponent::kInputs);
    EXPECT_EQ(channelRows(),
              (std::vector<std::string>{"||Mic 1", "WDM 6|<<|Mic 2", "||CH 3", "WDM 1|<<|Line 4"}));
    EXPECT_EQ(speakerRows(), (std::vector<std::string>{"WDM 1", "WDM 2", "WDM 3", "WDM 4", "WDM 5", "WDM 6",
                                                       "WDM 7", "WDM 8"}));
    HeadlessWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    saveScreenshot(*window, "wdmsetup-inputs.png");
}

TEST_F(WdmSetupTest, ADropOfARowNotNamingAWdmChannelIsRefusedAndWithoutAFamilyNothingChanges)
{
    wdm.refresh();
    auto foreign = SharedPtr<ListViewItem>::adopt(new ListViewItem(String("Main L")));
    auto session = makeShared<DragSession>();
    session->addItem(static_cast<IObject*>(foreign.get()));
    EXPECT_FALSE(wdm.getChannelList().insertData(ItemIndex::fromRow(1), *session));
    auto wdm9 = SharedPtr<ListViewItem>::adopt(new ListViewItem(String("WDM 9")));
    auto second = makeShared<DragSession>();
    second->addItem(static_cast<IObject*>(wdm9.get()));
    EXPECT_FALSE(wdm.getChannelList().insertData(ItemIndex::fromRow(1), *second));
    EXPECT_TRUE(device.written.empty());

    const std::vector<std::string> shown = channelRows();
    wdm.setPropertyHandler(nullptr);
    device.map[1][0] = 0;
    wdm.refresh();
    wdm.resetMapping();
    EXPECT_EQ(channelRows(), shown);
    EXPECT_TRUE(device.written.empty());
}

} // namespace

namespace
{

// The program's own family: the hardware-access plug-in on the simulated bus (the test's
// environment plugs a C32), whose driver changes its speaker mask and map on its own.
TEST(WdmSetupOnTheBus, TheFamilysChannelMapReportsRefreshTheListsAndAMapIsWrittenToTheBus)
{
    auto& simulation = static_cast<Zyk::FireWire::SimulatedDriver&>(Zyk::FireWire::getFireWireDriver());
    constexpr uint32 kBus = 0;
    const char* const outputs[] = {"Main L", "Main R", "Aux 1", "Aux 2"};
    const char* const inputs[] = {"In 1", "In 2"};
    simulation.setChannelNames(kBus, true, outputs, 4);
    simulation.setChannelNames(kBus, false, inputs, 2);
    simulation.setWdmMapSize(kBus, true, WdmChMapComponent::kWdmChannels);
    WdmChMapComponent& wdm = BusDeviceManager::instance().getWdmSetup();
    ASSERT_NE(wdm.getPropertyHandler(), nullptr);
    int32 maskBefore = 0;
    ASSERT_EQ(simulation.getSetting(kBus, Zyk::FireWire::BusSetting::speakerMask, &maskBefore), kResultOk);
    IParameter* direction = wdm.getParameterByTag(WdmChMapComponent::kDirection);
    direction->setValue(Variant(int32(WdmChMapComponent::kOutputs)), true);

    // The driver's new speaker mask and map entry reach the lists through the family's report.
    simulation.driverChangesSetting(kBus, Zyk::FireWire::BusSetting::speakerMask, 0x7);
    // A new map starts as WDM channel i on device channel i: WDM 1 moves onto WDM 4's channel,
    // which leaves it.
    simulation.driverChangesWdmChannel(kBus, true, 3, kUnmapped);
    simulation.driverChangesWdmChannel(kBus, true, 0, 3);
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            return wdm.getSpeakerList().countItems() == 8 &&
                   wdm.getSpeakerList().getItemAt(2)->getTitle().toUtf8() == "WDM 3 (Front Center)" &&
                   wdm.getChannelLabel(3) == "WDM 1 (Front Left)";
        }));
    EXPECT_EQ(wdm.getChannelList().countItems(), 4);
    EXPECT_EQ(wdm.getChannelName(2), "Aux 1");

    wdm.mapChannel(2, 1);
    int32 mapped = kUnmapped;
    ASSERT_EQ(simulation.getWdmChannel(kBus, true, 2, &mapped), kResultOk);
    EXPECT_EQ(mapped, 1);
    EXPECT_EQ(wdm.getChannelLabel(1), "WDM 3 (Front Center)");

    simulation.setChannelNames(kBus, true, nullptr, 0);
    simulation.setChannelNames(kBus, false, nullptr, 0);
    simulation.driverChangesSetting(kBus, Zyk::FireWire::BusSetting::speakerMask, maskBefore);
    settle(); // the family hears the driver's news from the main loop
    wdm.refresh();
}

} // namespace
