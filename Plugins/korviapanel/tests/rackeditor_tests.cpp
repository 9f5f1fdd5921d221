// The rack editor view as a user sees it on the R32 demo: the panel synchronises with the demo,
// then its editor form from the module's theme is rendered in a headless window, with one strip
// per channel of the template, each bound to its channel's parameters and its fader to the mix
// the flex source chooses.
#include "Plugins/korviapanel/channels/kvchannelclasses.h"
#include "Plugins/korviapanel/rack/kvdcagroupmanager.h"
#include "Plugins/korviapanel/rack/kvfiltergroupcomponent.h"
#include "Plugins/korviapanel/rack/kvnextchannelinfo.h"
#include "Plugins/korviapanel/rack/kvnextfirmwareupdatecomponent.h"
#include "Plugins/korviapanel/rack/kvnextworkspaceparams.h"
#include "Plugins/korviapanel/setup/networksetupmanager.h"
#include "Plugins/korviapanel/tests/racktestsupport.h"
#include "Plugins/korviapanel/views/kvchannelinfoview.h"
#include "Plugins/korviapanel/views/kvchannelstripsview.h"
#include "Plugins/korviapanel/views/kvdeviceiconview.h"
#include "dspkit/views/levelmeterdisplay.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;

namespace
{

// The R32 template's channel groups in the order the strips show them.
constexpr GroupSize kStripGroups[] = {{"line", 32}, {"return", 4}, {"fxreturn", 4}, {"talkback", 1},
                                      {"aux", 16},  {"fxbus", 4},  {"main", 1},     {"mono", 1}};

// The parameters the controls of a strip are bound to, by name.
void collectBound(View& view, std::map<std::string, IParameter*>& found)
{
    if (auto* control = dynamic_cast<Control*>(&view); control && control->getParameter())
        found[control->getParameter()->getName().str()] = control->getParameter();
    for (int32 i = 0; i < view.countChildren(); i++)
        collectBound(*view.getChild(i), found);
}

std::map<std::string, IParameter*> boundParameters(View& strip)
{
    std::map<std::string, IParameter*> found;
    collectBound(strip, found);
    return found;
}

// The controls of a strip by the name of their parameter.
void collectControls(View& view, std::map<std::string, Control*>& found)
{
    if (auto* control = dynamic_cast<Control*>(&view); control && control->getParameter())
        found[control->getParameter()->getName().str()] = control;
    for (int32 i = 0; i < view.countChildren(); i++)
        collectControls(*view.getChild(i), found);
}

double numberOf(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    return value.asDouble();
}

// The level meter a strip's view holds; null when none.
DSPKit::LevelMeterDisplay* findMeter(View& view)
{
    UnknownPtr<IUserControlHost> host(static_cast<IView*>(&view));
    if (auto* meter = host ? unknown_cast<DSPKit::LevelMeterDisplay>(host->getUserControl()) : nullptr)
        return meter;
    for (int32 i = 0; i < view.countChildren(); i++)
        if (DSPKit::LevelMeterDisplay* meter = findMeter(*view.getChild(i)))
            return meter;
    return nullptr;
}

// Scrolls the strips so that the strip starts at their left edge.
void scrollToStrip(KVChannelStripsView& strips, View& strip)
{
    int32 x = 0;
    for (View* up = &strip; up && up != &strips; up = up->getParent())
        x += up->getRect().left;
    strips.scrollTo(x + strips.getScrollOffset());
}

// The host program's tab bar of the rack mixers as the editor form reaches it: the family the
// host publishes as "hostapp/DeviceTabs/RackMixer", which makes the view "TabSelector".
class HostRackTabs final : public Component
{
public:
    static constexpr const char* kPublishedName = "hostapp/DeviceTabs/RackMixer";

    HostRackTabs() : Component(String("RackMixer")) {}
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override
    {
        if (!(name == "TabSelector"))
            return Component::createView(name, data, bounds);
        auto* bar = new View;
        bar->setName("TabSelector");
        bar->setRect(bounds);
        ++made;
        return bar;
    }
    int32 made = 0;
};

class RackEditorTest : public RackDemoTest
{
protected:
    SharedPtr<HostRackTabs> hostTabs = makeShared<HostRackTabs>();
    SharedPtr<IView> made;
    KVChannelStripsView* strips = nullptr;
    HeadlessWindow window{1024, 800};

    void prepare() override
    {
        registerChannelClasses();
        RuntimeEnvironment::instance().setApplicationId("korviapanelracktest");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8((std::string("file://") + KORVIAPANEL_THEME_SOURCE + "/").c_str()),
                Url::kFolder)));
    }
    void SetUp() override
    {
        GetObjectTable().registerObject(static_cast<IObject*>(hostTabs.get()), UIDBytes(),
                                        HostRackTabs::kPublishedName, 0);
        RackDemoTest::SetUp();
        connectPanel();
    }
    void TearDown() override
    {
        window.setContent(nullptr);
        made = nullptr;
        RackDemoTest::TearDown();
        GetObjectTable().unregisterObject(static_cast<IObject*>(hostTabs.get()));
    }

    void openEditor()
    {
        made = SharedPtr<IView>::adopt(panel->createView("Editor", Variant(), Rect()));
        View* editor = View::fromIView(made.get());
        ASSERT_NE(editor, nullptr);
        window.setContent(editor);
        strips = dynamic_cast<KVChannelStripsView*>(editor->findChild(KVChannelStripsView::kViewName));
        ASSERT_NE(strips, nullptr);
    }

    std::vector<View*> stripsOf(const char* groupName) const { return stripsOfGroup(*strips, groupName); }

    Component* channelAt(const char* groupName, int32 index) const
    {
        ObjectNode* group = panel->findChild(String(groupName));
        return group ? unknown_cast<Component>(static_cast<IObjectNode*>(group->getChild(index))) : nullptr;
    }

    KVDCAGroupManager* groupManager() const
    {
        Object* found =
            unknown_cast<Object>(static_cast<IObjectNode*>(panel->findChild(String("DCAGroupManager"))));
        return found && found->isKindOf(KVDCAGroupManager::kClass) ? static_cast<KVDCAGroupManager*>(found)
                                                                   : nullptr;
    }
    // The control of the editor bound to the parameter of that name.
    Control* controlFor(const char* name) const
    {
        std::map<std::string, Control*> found;
        collectControls(*View::fromIView(made.get()), found);
        return found.count(name) ? found[name] : nullptr;
    }
    // A click on the control, as a user's.
    void click(Control& control)
    {
        const Rect place = control.getWindowRect();
        const Point middle{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
        window.dispatchMouseDown(middle);
        window.dispatchMouseUp(middle);
        settle();
    }
    // The renames the mixer echoes, then the group list's rebuild and selection 100 ms later.
    void nameGroup(const char* path, const char* text)
    {
        panel->findParameterByPath(String(path))->fromString(String(text), true);
    }
    bool groupsListed(int32 rows)
    {
        advance(KVFilterGroupModel::kRebuildDelayMilliseconds);
        return pumpUntil([&] { return groupManager()->getList().countItems() == rows; });
    }
    static void writePng(HeadlessWindow& shown, const char* name)
    {
        const std::filesystem::path file = std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / name;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::remove(file);
        ASSERT_TRUE(shown.renderToPng(file.c_str()));
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
    }
};

} // namespace

TEST_F(RackEditorTest, OneStripPerChannelOfTheTemplateBoundToItsParametersRendersToPng)
{
    openEditor();
    int32 total = 0;
    for (const GroupSize& expected : kStripGroups)
    {
        SCOPED_TRACE(expected.group);
        const std::vector<View*> views = stripsOf(expected.group);
        ASSERT_EQ(int32(views.size()), expected.channels);
        total += int32(views.size());
        for (int32 i = 0; i < expected.channels; i++)
        {
            SCOPED_TRACE(i);
            Component* channel = channelAt(expected.group, i);
            ASSERT_NE(channel, nullptr);
            std::map<std::string, IParameter*> bound = boundParameters(*views[i]);
            for (const char* name : {"username", "volume", "mute", "select"})
            {
                ASSERT_TRUE(bound.count(name)) << name;
                EXPECT_EQ(bound[name], channel->findParameter(name)) << name;
            }
        }
    }
    EXPECT_EQ(total, 63);
    // The header shows the model's picture.
    auto* icon =
        dynamic_cast<KVDeviceIconView*>(View::fromIView(made.get())->findChild(KVDeviceIconView::kViewName));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getImage(), RuntimeEnvironment::instance().getTheme()->getImage("DeviceIcon:Velk"));
    EXPECT_NE(icon->getImage(), nullptr);
    EXPECT_EQ(strips->findChild("sub"), nullptr);
    // The header holds the host's tab bar of the rack mixers.
    EXPECT_EQ(hostTabs->made, 1);
    EXPECT_NE(View::fromIView(made.get())->findChild("TabSelector"), nullptr);
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;

    const std::filesystem::path file = std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / "r32-editor.png";
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    ASSERT_TRUE(window.renderToPng(file.c_str()));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

TEST_F(RackEditorTest, TheInputFadersFollowTheFlexSourceWhileTheEditorIsOpen)
{
    struct Case
    {
        int32 flex;
        const char* fader;
    };
    const Case cases[] = {{3, "aux3"}, {18, "FXB"}, {100, "volume"}, {16, "aux16"}};
    panel->findParameter("flexSource")->setValue(Variant(int32(5)), true);
    openEditor();
    const std::vector<View*> inputs = stripsOf("line");
    ASSERT_EQ(inputs.size(), 32u);
    EXPECT_TRUE(boundParameters(*inputs[0]).count("aux5"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flex);
        panel->findParameter("flexSource")->setValue(Variant(c.flex), true);
        settle();
        for (int32 i : {0, 31})
        {
            std::map<std::string, IParameter*> bound = boundParameters(*inputs[i]);
            ASSERT_TRUE(bound.count(c.fader)) << i;
            EXPECT_EQ(bound[c.fader], channelAt("line", i)->findParameter(c.fader)) << i;
        }
        // The main bus has no sends of its own: its fader stays on its volume.
        EXPECT_TRUE(boundParameters(*stripsOf("main").at(0)).count("volume"));
    }
}

// A rack strip as a user meets it while dragging its fader: the value with its unit where the
// name was, its pan, SOLO and Mem A/B, and the level meter with its scale's numbers, each bound
// to the strip's channel; the picture stays in the build folder.
TEST_F(RackEditorTest, ARackStripShowsItsValueWhileDraggingBesidePanSoloAndTheMetersScale)
{
    openEditor();
    Component* channel = channelAt("line", 0);
    ASSERT_NE(channel, nullptr);
    View& strip = *stripsOf("line").at(0);
    std::map<std::string, Control*> bound;
    collectControls(strip, bound);
    for (const char* name : {"pan", "resetPan", "solo", "memab", "editValue", "openPlenstripNext",
                             "reduction", "gatereduction", "compreduction", "limiterreduction"})
    {
        ASSERT_TRUE(bound.count(name)) << name;
        EXPECT_EQ(bound[name]->getParameter(), channel->findParameter(name)) << name;
    }
    DSPKit::LevelMeterDisplay* meter = findMeter(strip);
    ASSERT_NE(meter, nullptr);
    EXPECT_GT(meter->getScaleSize(), 0);
    channel->findParameter("solo")->setValue(Variant(int32(1)), true);
    channel->findParameter("pan")->setValue(Variant(0.8), true);

    auto* display = dynamic_cast<VariantView*>(bound["editValue"]->getParent());
    ASSERT_NE(display, nullptr);
    Control* fader = bound["volume"];
    ASSERT_NE(fader, nullptr);
    const Rect place = fader->getWindowRect();
    const int32 x = (place.left + place.right) / 2;
    window.dispatchMouseDown({x, place.bottom - 2});
    window.dispatchMouseMove({x, place.top + place.getHeight() / 3});
    ASSERT_TRUE(pumpUntil([&] { return display->getSelected() == 1; }));
    String volumeText;
    channel->findParameter("volume")->getString(volumeText);
    EXPECT_EQ(bound["editValue"]->displayText(), volumeText.toUtf8() + " dB");
    const std::filesystem::path file =
        std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / "r32-strip-editing.png";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(window.renderToPng(file.c_str()));
    window.dispatchMouseUp({x, place.top + place.getHeight() / 3});
}

// The DCA groups as a user meets them on the R32 demo: "Add" on the group page names the first
// free group, the groups the mixer names join the list and show as strips after the buses, the
// steps move through the list, and a linked input pair shows the width of the aux pair the
// faders show. The picture, scrolled to the groups, stays in the build folder.
TEST_F(RackEditorTest, TheGroupPageListsTheGroupsWhoseStripsFollowTheBusesAndRendersToPng)
{
    openEditor();
    KVDCAGroupManager* manager = groupManager();
    ASSERT_NE(manager, nullptr);
    auto* list = dynamic_cast<ListView*>(View::fromIView(made.get())->findChild("filtergrouplist"));
    ASSERT_NE(list, nullptr);
    Control* add = controlFor("groupAdd");
    ASSERT_NE(add, nullptr);
    click(*add);
    nameGroup("filtergroup/ch2/name", "Vocals");
    nameGroup("autofiltergroup/ch1/name", "~Drums");
    ASSERT_TRUE(groupsListed(4));
    EXPECT_EQ(list->countRows(), 4);
    EXPECT_EQ(manager->getList().getItemAt(0)->getTitle().toUtf8(), "New Filter DCA");
    EXPECT_EQ(manager->getList().getFirstSelectedIndex(), 0);
    EXPECT_EQ(manager->getCurrentGroup(), channelAt("filtergroup", 0));
    click(*controlFor("nextGroup"));
    click(*controlFor("nextGroup"));
    EXPECT_EQ(manager->getCurrentGroup(), channelAt("autofiltergroup", 0));

    // The named groups show as strips, bound to the groups; the unused ones show none.
    const std::vector<View*> users = stripsOf("filtergroup");
    ASSERT_EQ(users.size(), 30u);
    EXPECT_TRUE(pumpUntil([&] { return users[0]->isVisible() && users[1]->isVisible(); }));
    EXPECT_FALSE(users[2]->isVisible());
    std::map<std::string, IParameter*> bound = boundParameters(*users[1]);
    for (const char* name : {"name", "volume", "mute", "solo", "select"})
        EXPECT_EQ(bound[name], channelAt("filtergroup", 1)->findParameter(name)) << name;
    EXPECT_TRUE(stripsOf("autofiltergroup").at(0)->isVisible());

    // Inputs 1 and 2 linked, the faders on aux 3: the first input's pan and width are aux 3-4's.
    channelAt("line", 0)->findParameter("linkmaster")->setValue(Variant(int32(1)), true);
    for (int32 i : {0, 1})
        channelAt("line", i)->findParameter("link")->setValue(Variant(int32(1)), true);
    panel->findParameter("flexSource")->setValue(Variant(int32(3)), true);
    settle();
    EXPECT_TRUE(stripsOf("line").at(0)->isVisible());
    bound = boundParameters(*stripsOf("line").at(0));
    for (const char* name : {"aux34_pan", "aux34_stereopan"})
    {
        ASSERT_TRUE(bound.count(name)) << name;
        EXPECT_EQ(bound[name], channelAt("line", 0)->findParameter(name)) << name;
    }
    channelAt("line", 0)->findParameter("aux34_stereopan")->setValue(Variant(0.5), true);
    settle();
    EXPECT_DOUBLE_EQ(numberOf(channelAt("line", 0)->findParameter("aux34_pan")), 0.25);
    EXPECT_DOUBLE_EQ(numberOf(channelAt("line", 1)->findParameter("aux34_pan")), 0.75);

    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;
    strips->scrollTo(strips->getContentWidth());
    writePng(window, "r32-editor-groups.png");
    strips->scrollTo(0);
    writePng(window, "r32-editor-linked.png");
}

// "Edit" on the group page opens the group's editor window, bound to the group: its name, master
// and members; "Done" closes it. The window's picture stays in the build folder.
TEST_F(RackEditorTest, EditingAGroupOpensItsEditorWindowUntilDone)
{
    openEditor();
    KVDCAGroupManager* manager = groupManager();
    ASSERT_NE(manager, nullptr);
    click(*controlFor("groupAdd"));
    ASSERT_TRUE(groupsListed(2));
    Component* group = channelAt("filtergroup", 0);
    ASSERT_EQ(manager->getCurrentGroup(), group);
    group->findParameter("line3")->setValue(Variant(int32(1)), true);
    // Adding switches the page to editing without opening the window; "Edit" opens it anew.
    Control* edit = controlFor("groupEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(valueOf(edit->getParameter()), 1);
    EXPECT_EQ(manager->getEditWindow(), nullptr);
    click(*edit);
    click(*edit);
    auto* editor = dynamic_cast<HeadlessWindow*>(manager->getEditWindow());
    ASSERT_NE(editor, nullptr);
    std::map<std::string, IParameter*> bound = boundParameters(*editor->getContent());
    for (const char* name : {"name", "volume", "mute", "line1", "line32", "return4", "fxreturn4"})
    {
        ASSERT_TRUE(bound.count(name)) << name;
        EXPECT_EQ(bound[name], group->findParameter(name)) << name;
    }
    writePng(*editor, "r32-group-editor.png");
    click(*controlFor("groupStore"));
    EXPECT_EQ(manager->getEditWindow(), nullptr);
    EXPECT_EQ(valueOf(controlFor("groupEdit")->getParameter()), 0);
}

// A rack strip's DSP button opens the racks' Plenstrip of its channel; a stereo line, which has
// no processing blocks, shows its strip in the same window.
TEST_F(RackEditorTest, ARackStripsDspButtonOpensTheRacksPlenstripOfItsChannel)
{
    openEditor();
    Component* input = channelAt("line", 0);
    ASSERT_NE(input, nullptr);
    std::map<std::string, Control*> strip;
    collectControls(*stripsOf("line").at(0), strip);
    ASSERT_TRUE(strip.count("openPlenstripNext"));
    click(*strip["openPlenstripNext"]);
    auto* plenstrip = dynamic_cast<HeadlessWindow*>(panel->getWorkspace().find("PlenstripNext"));
    ASSERT_NE(plenstrip, nullptr);
    std::map<std::string, IParameter*> bound = boundParameters(*plenstrip->getContent());
    for (const char* name : {"username", "volume", "mute"})
        EXPECT_EQ(bound[name], input->findParameter(name)) << name;
    View* eqSection = plenstrip->getContent()->findChild("eq");
    ASSERT_NE(eqSection, nullptr);
    auto* eq = unknown_cast<Component>(static_cast<IObjectNode*>(input->findChild(String("eq"))));
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(boundParameters(*eqSection)["eqgain1"], eq->findParameter("eqgain1"));
    writePng(*plenstrip, "r32-line1-plenstrip.png");

    Component* stereo = channelAt("return", 0);
    ASSERT_NE(stereo, nullptr);
    stereo->findParameter("openPlenstripNext")->setValue(Variant(int32(1)), true);
    settle();
    EXPECT_EQ(panel->getWorkspace().find("PlenstripNext"), plenstrip);
    EXPECT_EQ(boundParameters(*plenstrip->getContent())["volume"], stereo->findParameter("volume"));
    EXPECT_EQ(plenstrip->getContent()->findChild("eq"), nullptr);
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;
}

// The racks' channel editor copies and pastes through the panel's clipboards: a channel's header
// through "ChannelClipboardNext", an aux bus's also its aux mix ("FlexChannelClipboard") and its
// graphic EQ ("GEQClipboard"), an FX bus's its effect ("FXClipboard"); the grip in the header is
// the channel's preset mediator's.
TEST_F(RackEditorTest, TheRacksChannelEditorShowsTheClipboardsOfItsChannelKind)
{
    openEditor();
    const auto copiesOf = [](View& view)
    {
        std::set<std::string> clipboards;
        std::function<void(View&)> visit = [&](View& each)
        {
            auto* control = dynamic_cast<Control*>(&each);
            if (control && control->getParameter() && control->getParameter()->getName() == CString("copy"))
                if (auto* owner = unknown_cast<Component>(control->getParameter()->getController()))
                    clipboards.insert(owner->getName().toUtf8());
            for (int32 i = 0; i < each.countChildren(); i++)
                visit(*each.getChild(i));
        };
        visit(view);
        return clipboards;
    };
    const struct
    {
        const char* group;
        std::set<std::string> clipboards;
    } cases[] = {{"line", {"ChannelClipboardNext"}},
                 {"aux", {"ChannelClipboardNext", "FlexChannelClipboard", "GEQClipboard"}},
                 {"fxbus", {"ChannelClipboardNext", "FXClipboard"}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.group);
        Component* channel = channelAt(c.group, 0);
        ASSERT_NE(channel, nullptr);
        channel->findParameter("openPlenstripNext")->setValue(Variant(int32(1)), true);
        settle();
        auto* plenstrip = dynamic_cast<HeadlessWindow*>(panel->getWorkspace().find("PlenstripNext"));
        ASSERT_NE(plenstrip, nullptr);
        EXPECT_EQ(copiesOf(*plenstrip->getContent()), c.clipboards);
        EXPECT_NE(plenstrip->getContent()->findChild("DragControl"), nullptr);
        writePng(*plenstrip, (std::string("r32-") + c.group + "1-plenstrip.png").c_str());
    }
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;
}

// The header's page buttons swap the strips for the mixer's setup pages: "Wi-Fi" shows the
// networks the R32 demo lists, "Firmware" the update page with its check, "Mixer" the strips
// again. The pictures of the panel with each page open stay in the build folder.
TEST_F(RackEditorTest, ThePageButtonsShowTheWifiAndFirmwarePagesInPlaceOfTheStrips)
{
    using Vantorin::NetworkSetupManager;
    openEditor();
    NetworkSetupManager* wifi = panel->getNetworkSetup();
    ASSERT_NE(wifi, nullptr);
    advance(KVDemoServerComponent::kIdlePeriodMs);
    ASSERT_TRUE(pumpUntil([&] { return propertyText(*panel, "anyWifiVisible") == "1"; }));
    advance(KVNextMixerComponent::kWifiRefreshDelayMs + NetworkSetupManager::kTimerPeriodMs);
    ASSERT_TRUE(pumpUntil([&] { return wifi->countNetworks() == 4; }));

    // The header's buttons in their order: "Mixer", "Wi-Fi", "Firmware".
    IParameter* page = panel->getParameterByTag(KVNextMixerComponent::kRackPageTag);
    ASSERT_NE(page, nullptr);
    std::vector<Control*> pageButtons;
    std::vector<View*> pending{View::fromIView(made.get())};
    while (!pending.empty())
    {
        View* view = pending.front();
        pending.erase(pending.begin());
        if (auto* control = dynamic_cast<Control*>(view); control && control->getParameter() == page)
            pageButtons.push_back(control);
        for (int32 i = 0; i < view->countChildren(); i++)
            pending.push_back(view->getChild(i));
    }
    ASSERT_EQ(pageButtons.size(), 3u);
    View* editor = View::fromIView(made.get());
    auto* list = dynamic_cast<ListView*>(editor->findChild("wifiList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(isShown(*strips));
    EXPECT_FALSE(isShown(*list));

    click(*pageButtons[KVNextMixerComponent::kWifiPage]);
    EXPECT_EQ(valueOf(page), KVNextMixerComponent::kWifiPage);
    EXPECT_FALSE(isShown(*strips));
    ASSERT_TRUE(isShown(*list));
    ASSERT_EQ(list->countRows(), 4);
    const char* names[] = {"Backline Guest", "Catering", "FOH Office", "Stage Left"};
    for (int32 row = 0; row < 4; ++row)
        EXPECT_EQ(wifi->getList().getItemAt(row)->getTitle().toUtf8(), names[row]);
    // The page is the manager's: picking a network there opens its pop-up.
    window.click(middleOfCell(*list, 2, NetworkSetupManager::kNameColumn));
    settle();
    EXPECT_EQ(textOf(wifi->getParameterByTag(NetworkSetupManager::kSsidTag)), "FOH Office");
    writePng(window, "r32-editor-wifi.png");
    click(*controlFor("passwordCancel"));
    EXPECT_EQ(valueOf(wifi->getParameterByTag(NetworkSetupManager::kShowPasswordTag)), 0);

    auto* update = unknown_cast<KVNextFirmwareUpdateComponent>(
        static_cast<IObjectNode*>(panel->lookupChild(String("firmwareupdate"))));
    ASSERT_NE(update, nullptr);
    click(*pageButtons[KVNextMixerComponent::kFirmwarePage]);
    EXPECT_FALSE(isShown(*list));
    Control* check = controlFor("checkUpdate");
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(isShown(*check));
    click(*check);
    EXPECT_EQ(update->getState(), KVNextFirmwareUpdateComponent::kConfirm);
    writePng(window, "r32-editor-firmware.png");

    click(*pageButtons[KVNextMixerComponent::kStripsPage]);
    EXPECT_TRUE(isShown(*strips));
    EXPECT_FALSE(isShown(*check));
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;
}

// A strip's INFO on the R32 demo shows that channel's info page over the strips, bound to the
// channel: what the page shows follows the mixer, and what the user sets there reaches it. Done
// closes the page; INFO on another strip shows that one's, and a channel selected meanwhile
// takes the page over. The picture stays in the build folder.
TEST_F(RackEditorTest, AStripsInfoShowsItsChannelsInfoPageOverTheStripsUntilDone)
{
    openEditor();
    View* editor = View::fromIView(made.get());
    auto* page = dynamic_cast<KVChannelInfoView*>(editor->findChild(KVChannelInfoView::kViewName));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(isShown(*page));
    // The workspace's flag, published where the channels raise it.
    UnknownPtr<IController> workspace(GetObjectTable().getObjectByUrl(KVNextWorkspaceParams::kUrl));
    ASSERT_TRUE(workspace);
    IParameter* infoShown = workspace->findParameter(KVNextWorkspaceParams::kInfoPanel);
    ASSERT_NE(infoShown, nullptr);

    // The shown control of the page bound to the parameter of that name, and its text.
    const auto pageControl = [&](const char* name, const char* kind = nullptr) -> Control*
    {
        Control* found = nullptr;
        std::function<void(View&)> visit = [&](View& view)
        {
            auto* control = dynamic_cast<Control*>(&view);
            if (!found && control && control->getParameter() && isShown(*control) &&
                control->getParameter()->getName() == CString(name) && (!kind || control->getKind() == kind))
                found = control;
            for (int32 i = 0; i < view.countChildren(); i++)
                visit(*view.getChild(i));
        };
        visit(*page);
        return found;
    };
    const auto shownText = [&](const char* name)
    {
        Control* control = pageControl(name);
        return control ? control->displayText() : std::string("(nothing shows ") + name + ")";
    };

    // INFO on input 5.
    Component* input = channelAt("line", 4);
    ASSERT_NE(input, nullptr);
    std::map<std::string, Control*> strip;
    collectControls(*stripsOf("line").at(4), strip);
    ASSERT_TRUE(strip.count("openInfoPanel"));
    click(*strip["openInfoPanel"]);
    EXPECT_EQ(valueOf(infoShown), 1);
    ASSERT_TRUE(isShown(*page));
    EXPECT_EQ(page->getChannel(), input);
    // Its number, its name and the mixer's name for it, its source and preamp.
    EXPECT_EQ(shownText("chnum"), textOf(input->findParameter("chnum")));
    EXPECT_EQ(shownText("chnum"), "05");
    EXPECT_EQ(shownText("username"), textOf(input->findParameter("username")));
    EXPECT_EQ(shownText("name"), textOf(input->findParameter("name")));
    EXPECT_NE(page->findChild("channelIcon"), nullptr);
    parameterAt(*demo, "line/ch5/preampgain")->setValue(Variant(42.0), true);
    parameterAt(*demo, "line/ch5/sclabel")->fromString(String("Kick In"), true);
    ASSERT_TRUE(pumpUntil([&] { return shownText("sclabel") == "Kick In"; }));
    String gainText;
    input->findParameter("preampgain")->getString(gainText);
    Control* gainLabel = pageControl("preampgain", "Label");
    ASSERT_NE(gainLabel, nullptr);
    EXPECT_EQ(gainLabel->displayText(), gainText.toUtf8());
    EXPECT_NE(pageControl("preampgain", "Knob"), nullptr);
    // DIGITAL, 48V and polarity set here go to the mixer.
    Control* digital = nullptr;
    std::function<void(View&)> findDigital = [&](View& view)
    {
        if (auto* radio = dynamic_cast<Control*>(&view);
            radio && radio->getKind() == "RadioButton" && radio->getParameter() &&
            radio->getParameter()->getName() == CString("digitalin") && radio->getTitle() == "DIGITAL")
            digital = radio;
        for (int32 i = 0; i < view.countChildren(); i++)
            findDigital(*view.getChild(i));
    };
    findDigital(*page);
    ASSERT_NE(digital, nullptr);
    click(*digital);
    ASSERT_NE(pageControl("48v"), nullptr);
    click(*pageControl("48v"));
    click(*pageControl("polarity"));
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            return valueOf(parameterAt(*demo, "line/ch5/digitalin")) == 1 &&
                   valueOf(parameterAt(*demo, "line/ch5/48v")) == 1 &&
                   valueOf(parameterAt(*demo, "line/ch5/polarity")) == 1;
        }));
    // The page covers the strips: a click where the first strip's INFO is lands on the page.
    Control* firstInfo = nullptr;
    {
        std::map<std::string, Control*> first;
        collectControls(*stripsOf("line").at(0), first);
        firstInfo = first["openInfoPanel"];
    }
    ASSERT_NE(firstInfo, nullptr);
    click(*firstInfo);
    EXPECT_EQ(page->getChannel(), input);
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;
    writePng(window, "r32-channel-info.png");

    // Done in the page's header closes the page; the strips are the user's again.
    Control* done = controlFor("infoDone");
    ASSERT_NE(done, nullptr);
    ASSERT_TRUE(isShown(*done));
    click(*done);
    EXPECT_EQ(valueOf(infoShown), 0);
    EXPECT_FALSE(isShown(*page));

    // INFO on the second return, scrolled into view: its page, which has no input source.
    View* returnStrip = stripsOf("return").at(1);
    scrollToStrip(*strips, *returnStrip);
    std::map<std::string, Control*> returned;
    collectControls(*returnStrip, returned);
    ASSERT_TRUE(returned.count("openInfoPanel"));
    ASSERT_GT(returned["openInfoPanel"]->getWindowRect().getWidth(), 0);
    click(*returned["openInfoPanel"]);
    ASSERT_TRUE(isShown(*page));
    EXPECT_EQ(page->getChannel(), channelAt("return", 1));
    EXPECT_EQ(shownText("username"), textOf(channelAt("return", 1)->findParameter("username")));
    EXPECT_EQ(pageControl("digitalin"), nullptr);

    // A channel selected on the mixer meanwhile takes the page over.
    parameterAt(*demo, "aux/ch2/select")->setValue(Variant(int32(1)), true);
    ASSERT_TRUE(pumpUntil([&] { return page->getChannel() == channelAt("aux", 1); }));
    EXPECT_EQ(shownText("username"), textOf(channelAt("aux", 1)->findParameter("username")));
    // The page's flag is shared by every rack panel of the process: Done leaves it lowered.
    click(*done);
    EXPECT_FALSE(isShown(*page));
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;
}

// The R16's inputs 17 to 32 are digital only: INFO on one shows a page that says so and offers
// no analog source, where input 16's offers the preamp. The R16 panel here has no mixer.
TEST_F(RackEditorTest, AnR16DigitalOnlyInputsInfoPageOffersNoAnalogSource)
{
    auto r16 = makeShared<MirpMixerComponent>();
    ASSERT_EQ(r16->initialize(nullptr), kResultOk);
    {
        auto editor = SharedPtr<IView>::adopt(r16->createView("Editor", Variant(), Rect()));
        ASSERT_NE(View::fromIView(editor.get()), nullptr);
        HeadlessWindow shown{1024, 800};
        shown.setContent(View::fromIView(editor.get()));
        auto* r16Strips =
            dynamic_cast<KVChannelStripsView*>(shown.getContent()->findChild(KVChannelStripsView::kViewName));
        auto* page =
            dynamic_cast<KVChannelInfoView*>(shown.getContent()->findChild(KVChannelInfoView::kViewName));
        ASSERT_NE(r16Strips, nullptr);
        ASSERT_NE(page, nullptr);
        const auto press = [&](Control& control)
        {
            shown.click(middleOf(control.getWindowRect()));
            settle();
        };
        const struct
        {
            int32 index;
            bool analog;
            const char* source;
        } inputs[] = {{15, true, "ANALOG"}, {19, false, "Digital only: this input has no analog source."}};
        for (const auto& input : inputs)
        {
            SCOPED_TRACE(input.index);
            View* strip = stripsOfGroup(*r16Strips, "line").at(size_t(input.index));
            scrollToStrip(*r16Strips, *strip);
            std::map<std::string, Control*> controls;
            collectControls(*strip, controls);
            ASSERT_TRUE(controls.count("openInfoPanel"));
            press(*controls["openInfoPanel"]);
            ASSERT_TRUE(isShown(*page));
            ObjectNode* line = r16->findChild(String("line"));
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(static_cast<ObjectNode*>(page->getChannel()), line->getChild(input.index));
            std::map<std::string, Control*> shownControls;
            std::vector<std::string> titles;
            std::function<void(View&)> visit = [&](View& view)
            {
                if (auto* control = dynamic_cast<Control*>(&view); control && isShown(*control))
                {
                    if (control->getParameter())
                        shownControls[control->getParameter()->getName().str()] = control;
                    titles.push_back(control->getTitle());
                }
                for (int32 i = 0; i < view.countChildren(); i++)
                    visit(*view.getChild(i));
            };
            visit(*page);
            for (const char* analogControl : {"preampgain", "48v", "digitalin"})
                EXPECT_EQ(shownControls.count(analogControl) == 1, input.analog) << analogControl;
            EXPECT_TRUE(shownControls.count("polarity"));
            EXPECT_NE(std::find(titles.begin(), titles.end(), input.source), titles.end());
            if (!input.analog)
                writePng(shown, "r16-input20-info.png");
            std::map<std::string, Control*> all;
            collectControls(*shown.getContent(), all);
            ASSERT_TRUE(all.count("infoDone"));
            press(*all["infoDone"]);
            EXPECT_FALSE(isShown(*page));
        }
        for (const std::string& warning :
             static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
            ADD_FAILURE() << warning;
        shown.setContent(nullptr);
    }
    r16->terminate();
}
