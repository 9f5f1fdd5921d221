// The monitor in the program: started in developer mode with the real plug-ins, the settings
// menu's "Network Activity" opens the monitor's window, the C32 demo and its panel start, and
// their live traffic fills the list and the counters; the window is rendered to a PNG in the
// build folder (networkactivity/).
#include "app/devices/demodevicemanager.h"
#include "app/launcher/controlpanelitem.h"
#include "app/launcher/controlpanelmanager.h"
#include "app/program/qxapplication.h"
#include "app/tests/programtestsupport.h"
#include "app/windows/programwindows.h"
#include "componenttree/client/icontrolpanel.h"
#include "framework/core/containers/objectnode.h"
#include "platform/base/icontroller.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;
namespace fs = std::filesystem;

namespace
{

// The application reads the developer-mode file when it is made, which the test environment
// does before the first test: the file is put in place while the program's statics start.
[[maybe_unused]] const bool developerModeFile = []
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (!config)
        return false;
    const fs::path folder = fs::path(config) / QXApplication::kVendor / QXApplication::kTitle;
    fs::create_directories(folder);
    std::ofstream(folder / "developermode").put('\n');
    return true;
}();

// The parameter at a path below the running C32 demo ("line/ch1", "volume").
IParameter* demoParameter(const char* channelPath, const char* name)
{
    DemoDeviceManager& demos = DemoDeviceManager::instance();
    DemoDevice* device = demos.getDevice(demos.findDevice(String(kC32DemoEntry)));
    UnknownPtr<IObjectNode> root{device ? device->getInstance() : nullptr};
    IObjectNode* channel = root ? root->lookupChild(String(channelPath)) : nullptr;
    UnknownPtr<IController> controller{channel};
    return controller ? controller->findParameter(CString(name)) : nullptr;
}

std::string textOf(IController& controller, const char* name)
{
    IParameter* parameter = controller.findParameter(CString(name));
    if (!parameter)
        return "<none>";
    Variant value;
    parameter->getValue(value);
    return value.asString().toUtf8();
}

// The program lives as long as the process: the test leaves it as it found it (no panel, no
// demo running, the monitor's window closed), so choosing the demo again starts it again.
class MonitorProgramTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int32 i = 0; i < launcher().countItems(); ++i)
            launcher().getItem(i)->close(true);
        DemoDeviceManager& demos = DemoDeviceManager::instance();
        for (int32 i = 0; i < demos.countDevices(); ++i)
            demos.getDevice(i)->setEnabled(false);
        EXPECT_TRUE(pumpUntil([] { return launcher().countItems() == 0; }));
        if (ProgramWindow* window = ProgramWindows::instance().find("NetworkActivity"))
            ProgramWindows::instance().close(window);
    }
};

} // namespace

TEST_F(MonitorProgramTest, DeveloperMenuOpensTheMonitorOverTheRunningC32Demo)
{
    ASSERT_TRUE(application().isDeveloperMode());
    const std::vector<std::string> settings = menuTitles(QXApplication::kSettingsMenu);
    ASSERT_NE(std::find(settings.begin(), settings.end(), "Network Activity"), settings.end());
    ASSERT_TRUE(chooseMenuEntry(QXApplication::kSettingsMenu, "Network Activity"));
    ProgramWindows& windows = ProgramWindows::instance();
    ProgramWindow* window = windows.find("NetworkActivity");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(windows.isShown(window));
    UnknownPtr<IController> monitor{GetObjectTable().getObjectByUrl("object://NetworkActivityMonitor")};
    ASSERT_TRUE(monitor);
    UnknownPtr<IItemModel> events{monitor->getObject(CString("eventList"))};
    ASSERT_TRUE(events);

    // The C32 demo and its panel, which subscribes and is synchronised; then a fader moves on
    // the demo and the panel follows.
    ASSERT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, kC32DemoEntry));
    ASSERT_TRUE(pumpUntil([] { return findEntry(kC32DemoName) != nullptr; }));
    ControlPanelItem* item = findEntry(kC32DemoName);
    item->open();
    ASSERT_TRUE(pumpUntil([&] { return item->getSyncState() == IControlPanel::kSyncCompleted; }));
    IParameter* volume = demoParameter("line/ch1", "volume");
    ASSERT_NE(volume, nullptr);
    volume->setValue(Variant(0.25), true);

    std::vector<std::string> bodies;
    const auto listed = [&](const std::string& prefix)
    {
        return std::any_of(bodies.begin(), bodies.end(),
                           [&](const std::string& body) { return body.rfind(prefix, 0) == 0; });
    };
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            bodies.clear();
            for (int32 row = 0; row < events->countFlatItems(); ++row)
            {
                String title;
                events->getItemTitle(title, ItemIndex::fromRow(row));
                bodies.push_back(title.toUtf8());
            }
            return listed("id:\"Subscribe\"") && listed("line/ch1/volume ");
        }))
        << bodies.size() << " rows";
    EXPECT_NE(textOf(*monitor.get(), "@numEventsReceived[1]"), "0");
    EXPECT_NE(textOf(*monitor.get(), "@numEventsSend[2]"), "0");

    const fs::path png = fs::path(QXNETMONITOR_PNG_DIR) / "networkactivity.png";
    fs::create_directories(png.parent_path());
    ASSERT_TRUE(windows.writePng(window, png.string()));
    EXPECT_GT(fs::file_size(png), 1000u);

    // Running the command again brings the same window forward.
    ASSERT_TRUE(chooseMenuEntry(QXApplication::kSettingsMenu, "Network Activity"));
    EXPECT_EQ(windows.find("NetworkActivity"), window);
}
