/*
 * Shared steps behind the rack tests, each of which gets a fresh demo and a fresh panel from
 * SetUp. startDemo waits for the network announcement, connectPanel builds on it and returns once
 * the panel has synchronised, and openPage then binds a themed view to a controller and puts it in
 * the window. Teardown runs the other way: page first, then panel and demo, then the base fixture.
 * The free functions at the end turn views and list cells into points a test can click.
 */
#include "Plugins/korviapanel/tests/racktestsupport.h"

#include "componenttree/client/icontrolpanel.h"
#include "componenttree/client/serverdescription.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Vantorin::Quillon::Test
{

void deliverSignals()
{
    // Several passes, so that a signal posted while one pass delivers can go out in a later one;
    // the fixed count keeps observers that go on posting from holding the test up.
    for (int i = 0; i < 3; ++i)
        Zyk::GetMainLoop().pump(0);
}

using namespace Zyk;

QX::tresult TracedR32Panel::handleEvent(void* context, const QX::Packet* packet)
{
    // Recorded before the base class acts on the packet, so the trace holds it whatever the
    // handler returns.
    trace.record(*packet);
    return VelkMixerComponent::handleEvent(context, packet);
}

void RackDemoTest::SetUp()
{
    DemoTest::SetUp();
    // Runs ahead of the panel's creation, so an override can load what the panel needs.
    prepare();
    demo = makeShared<VelkDemoServerComponent>();
    panel = makeShared<TracedR32Panel>();
    ASSERT_EQ(panel->initialize(nullptr), kResultOk);
}

void RackDemoTest::TearDown()
{
    switchOff(panel.get(), demo.get());
    panel.reset();
    demo.reset();
    DemoTest::TearDown();
}

std::string RackDemoTest::demoTitle() const
{
    return std::string(demo->getTitle().str()) + KVDemoServerComponent::kTitleVersion;
}

void RackDemoTest::startDemo()
{
    ASSERT_EQ(demo->initialize(nullptr), kResultOk);
    ASSERT_TRUE(pumpUntil([&] { return discovered.find(demoTitle()) != nullptr; }));
}

void RackDemoTest::connectPanel()
{
    startDemo();
    auto device = makeShared<QX::ServerDescription>();
    // The id comes from the announcement, not from the demo object, so the connection rests on
    // what discovery found.
    device->setServerId(discovered.find(demoTitle())->id);
    ASSERT_EQ(panel->connect(device.get()), kResultOk);
    // A successful connect is only the start; the state arrives while the loop is pumped.
    ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == QX::IControlPanel::kSyncCompleted; }));
    settle();
}

void RackPageTest::prepare()
{
    RuntimeEnvironment::instance().setApplicationId("korviapanelracktest");
    ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(Url(
        String::fromUTF8((std::string("file://") + KORVIAPANEL_THEME_SOURCE + "/").c_str()), Url::kFolder)));
}

void RackPageTest::TearDown()
{
    // The window lets go of the view before the page is released, and both go before the base
    // teardown ends the panel.
    window.setContent(nullptr);
    page = nullptr;
    RackDemoTest::TearDown();
}

void RackPageTest::openPage(const char* formName, IController& controller)
{
    page =
        SharedPtr<IView>::adopt(RuntimeEnvironment::instance().getTheme()->createView(formName, &controller));
    ASSERT_NE(View::fromIView(page.get()), nullptr);
    window.setContent(View::fromIView(page.get()));
}

View* RackPageTest::find(const char* name) const
{
    return View::fromIView(page.get())->findChild(name);
}

namespace
{

Control* findControl(View& view, IParameter* parameter)
{
    // Depth first with the parent ahead of its children; the first control holding this very
    // parameter object wins.
    if (auto* control = dynamic_cast<Control*>(&view); control && control->getParameter() == parameter)
        return control;
    for (int32 i = 0; i < view.countChildren(); i++)
        if (Control* found = findControl(*view.getChild(i), parameter))
            return found;
    return nullptr;
}

} // namespace

Control* RackPageTest::controlFor(IParameter* parameter) const
{
    // Null is caught here because the search would otherwise match a control that has no
    // parameter.
    return parameter ? findControl(*View::fromIView(page.get()), parameter) : nullptr;
}

void RackPageTest::writePng(const char* name)
{
    const std::filesystem::path file = std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / name;
    std::filesystem::create_directories(file.parent_path());
    // An older picture is removed so that the size check below can only see this run's.
    std::filesystem::remove(file);
    ASSERT_TRUE(window.renderToPng(file.c_str()));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

void RackPageTest::expectNoThemeWarnings() const
{
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;
}

bool isShown(View& view)
{
    for (View* at = &view; at; at = at->getParent())
        if (!at->isVisible())
            return false;
    return true;
}

Point middleOf(const Rect& rect)
{
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

Point middleOfCell(const ListView& list, int32 row, int32 column)
{
    const Rect place = list.getWindowRect();
    // The sums below treat the cell as relative to the list: a list at left 100 with a cell from
    // 20 to 60 gives 120 to 160, so the middle is 140.
    const Rect cell = list.getCellRect(row, column);
    return middleOf(
        {place.left + cell.left, place.top + cell.top, place.left + cell.right, place.top + cell.bottom});
}

} // namespace Vantorin::Quillon::Test
