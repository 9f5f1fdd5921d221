// The mixer panels' local settings in the program, with the real panel plug-in and both demo
// mixers: each panel the launcher opens is named after its device and keeps its settings in a
// folder of that name, and its strips follow their own mixer's settings.
#include "app/devices/demodevicemanager.h"
#include "app/launcher/controlpanelitem.h"
#include "app/launcher/controlpanelmanager.h"
#include "app/program/qxapplication.h"
#include "app/tests/programtestsupport.h"
#include "app/windows/programwindows.h"
#include "componenttree/client/icontrolpanel.h"
#include "framework/core/containers/objectnode.h"
#include "platform/base/icontroller.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

double valueOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

// The view and every view around it are visible.
bool isShown(View& view)
{
    for (View* each = &view; each; each = each->getParent())
        if (!each->isVisible())
            return false;
    return true;
}

class PanelSettingsTest : public ::testing::Test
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
    }

    static ControlPanelItem* switchDemoOn(const char* entry, const char* name)
    {
        EXPECT_TRUE(chooseMenuEntry(QXApplication::kDemoMenu, entry));
        EXPECT_TRUE(pumpUntil([&] { return findEntry(name) != nullptr; }));
        return findEntry(name);
    }
};

constexpr const char* kR32DemoEntry = "Korvia R32 NX";
constexpr const char* kR32DemoName = "Korvia R32 NX Demo";

// The parameter at a path below the entry's open panel ("line/ch1", "volume").
IParameter* panelParameter(ControlPanelItem& item, const char* path, const char* name)
{
    UnknownPtr<IObjectNode> root{item.getPanel()};
    IObjectNode* node = root ? root->lookupChild(String(path)) : nullptr;
    UnknownPtr<IController> controller{node};
    return controller ? controller->findParameter(CString(name)) : nullptr;
}

// The folder the panels keep their local settings in, one folder per mixer.
std::filesystem::path localSettingsFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return std::filesystem::path(config ? config : "") / "Vantorin" / "Korvia NX" / "Local";
}

std::vector<std::string> folderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The C32 and R32 demos open at once, each panel named after its device as the launcher lists
// it: fader link switched on in one and off in the other is kept in a settings folder of each,
// a fader drag in each window moves the linked partner only where that panel's own switch is
// on, and opened again both panels bring back their own switch from their own folder.
TEST_F(PanelSettingsTest, TwoDemoPanelsKeepTheirOwnFaderLinkInTheirOwnFoldersAndGetItBackWhenReopened)
{
    std::filesystem::remove_all(localSettingsFolder());
    ControlPanelItem* c32 = switchDemoOn(kC32DemoEntry, kC32DemoName);
    ControlPanelItem* r32 = switchDemoOn(kR32DemoEntry, kR32DemoName);
    ASSERT_TRUE(c32 && r32);

    struct Panel
    {
        ControlPanelItem* item;
        const char* name;
        int32 faderLink;
    };
    const Panel panels[] = {{c32, kC32DemoName, 1}, {r32, kR32DemoName, 0}};
    const auto openBoth = [&]
    {
        for (const Panel& panel : panels)
            panel.item->open();
        const bool synchronised = pumpUntil(
            [&]
            {
                return c32->getSyncState() == IControlPanel::kSyncCompleted &&
                       r32->getSyncState() == IControlPanel::kSyncCompleted;
            });
        settle(); // the windows the pending opens bring forward
        return synchronised;
    };
    // Inputs 1 and 2 linked as a mixer links them: input 1 leads, its strip shows the pair.
    const auto linkInputs = [](ControlPanelItem& item)
    {
        for (const auto& [input, name, value] : {std::tuple{"line/ch1", "link", 1},
                                                 {"line/ch2", "link", 1},
                                                 {"line/ch1", "linkmaster", 1},
                                                 {"line/ch2", "linkmaster", 0}})
            if (IParameter* parameter = panelParameter(item, input, name))
                parameter->setValue(Variant(int32(value)), true);
            else
                ADD_FAILURE() << input << " " << name;
    };
    // A drag on the fader the window shows of the linked pair of inputs 1 and 2 (the pair shows
    // one strip); true when the other input's fader followed it.
    const auto dragMovesThePartner = [&](ControlPanelItem& item)
    {
        linkInputs(item);
        IParameter* first = panelParameter(item, "line/ch1", "volume");
        IParameter* second = panelParameter(item, "line/ch2", "volume");
        EXPECT_TRUE(first && second);
        if (!first || !second)
            return false;
        auto* headless = static_cast<HeadlessWindow*>(item.getWindow()->window.get());
        headless->render();
        Control* fader = nullptr;
        forEachView(*headless->getContent(),
                    [&](View& view)
                    {
                        if (auto* control = dynamic_cast<Control*>(&view);
                            !fader && control &&
                            (control->getParameter() == first || control->getParameter() == second) &&
                            isShown(*control))
                            fader = control;
                    });
        EXPECT_NE(fader, nullptr);
        if (!fader)
            return false;
        IParameter* volume = fader->getParameter();
        IParameter* partner = volume == first ? second : first;
        volume->setValue(Variant(0.1), true);
        partner->setValue(Variant(0.2), true);
        const Rect place = fader->getWindowRect();
        const int32 x = (place.left + place.right) / 2;
        headless->drag({x, place.bottom - 2}, {x, place.top + place.getHeight() / 4});
        EXPECT_GT(valueOf(*volume), 0.2);
        return std::abs(valueOf(*partner) - valueOf(*volume)) < 1e-6;
    };

    ASSERT_TRUE(openBoth());
    for (const Panel& panel : panels)
    {
        SCOPED_TRACE(panel.name);
        UnknownPtr<IObjectNode> node{panel.item->getPanel()};
        ASSERT_TRUE(node);
        EXPECT_EQ(node->getName().toUtf8(), panel.name);
        IParameter* faderLink = panelParameter(*panel.item, "mixersettings", "faderlink");
        ASSERT_NE(faderLink, nullptr);
        // Switched on and, in the second panel, off again: each panel writes its file.
        faderLink->setValue(Variant(int32(1)), true);
        faderLink->setValue(Variant(panel.faderLink), true);
    }
    EXPECT_EQ(folderNames(localSettingsFolder()), (std::vector<std::string>{kC32DemoName, kR32DemoName}));
    for (const Panel& panel : panels)
    {
        SCOPED_TRACE(panel.name);
        EXPECT_TRUE(std::filesystem::is_regular_file(localSettingsFolder() / panel.name / "settings"));
        EXPECT_EQ(dragMovesThePartner(*panel.item), panel.faderLink == 1);
    }

    // Closed and opened again, each panel reads its own folder.
    for (const Panel& panel : panels)
        panel.item->close(true);
    ASSERT_TRUE(openBoth());
    for (const Panel& panel : panels)
    {
        SCOPED_TRACE(panel.name);
        IParameter* faderLink = panelParameter(*panel.item, "mixersettings", "faderlink");
        ASSERT_NE(faderLink, nullptr);
        EXPECT_EQ(valueOf(*faderLink), panel.faderLink);
    }
    std::filesystem::remove_all(localSettingsFolder());
}
