// The R32 demo mixer and an R32 rack panel in one process, as the host puts them together: the
// demo is switched on, the network library announces it, the panel connects, is told its
// permissions and synchronises; then the panel's permissions page and the demo's names.
#include "Plugins/korviapanel/mixer/kvpermissionscomponent.h"
#include "Plugins/korviapanel/tests/racktestsupport.h"
#include "componenttree/client/icontrolpanel.h"
#include "componenttree/model/consolocomponent.h"
#include "framework/core/objects/uid.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;

namespace
{

// The class ID that the demo's announcement has to carry as its modelClassId.
constexpr const char* kVelkPanelClass = "{49B355DA-B611-40A0-9955-EAB6F6DEACC7}";

// The R32 template's channel groups: no subgroups.
constexpr GroupSize kDraskoGroups[] = {{"line", 32},  {"aux", 16},     {"fxbus", 4},    {"main", 1},
                                       {"return", 4}, {"fxreturn", 4}, {"talkback", 1}, {"mono", 1}};

} // namespace

// The expected handshake is checked in order: the permissions message comes first, then the
// synchronise request, then the subscription reply.
TEST_F(RackDemoTest, TheRackPanelIsToldItsPermissionsThenSynchronisesToState2)
{
    connectPanel();
    EXPECT_EQ(panel->getSyncState(), Vantorin::QX::IControlPanel::kSyncCompleted);
    // Pins the numeric value as well as the enumerator, so renumbering the sync states fails here
    // even though the check above would still pass.
    EXPECT_EQ(int32(panel->getSyncState()), 2);
    const std::vector<std::string> handshake{"BO perm 01 01 00 00 00 00 00", "ZM Synchronize",
                                             "JM SubscriptionReply"};
    // Has to stop the test when fewer lines were traced, because the range below reads begin() to
    // begin() + 3 unconditionally. That 3 is the size of the handshake list, so a fourth expected
    // line means changing both. Traffic after the first three lines is not compared.
    ASSERT_GE(panel->trace.lines.size(), handshake.size());
    EXPECT_EQ(std::vector<std::string>(panel->trace.lines.begin(), panel->trace.lines.begin() + 3),
              handshake);
    const QxTest::Recorder::Server& server = *discovered.find(demoTitle());
    EXPECT_EQ(server.title, "Korvia R32 NX Demo/1");
    EXPECT_EQ(server.type, "AUD");
    EXPECT_EQ(server.modelClassId, kVelkPanelClass);

    // All mixes and renaming allowed: the page is open, every aux mix may change and every
    // channel the rack lets the user name takes a name.
    KVPermisssionsComponent* permissions = panel->getPermissions();
    ASSERT_NE(permissions, nullptr);
    EXPECT_EQ(valueOf(permissions->findParameter("permissionsAccess")), 1);
    // Asks for 32 mixes although the R32 has 16 aux channels (see kDraskoGroups), so the property
    // has to answer, and answer 1, for aux17 to aux32 too. The return value of getProperty
    // separates a name that isn't answered from a mix that is denied.
    for (int32 n = 1; n <= 32; ++n)
    {
        Variant allowed;
        ASSERT_TRUE(permissions->getProperty(allowed, CString(("aux" + std::to_string(n)).c_str()))) << n;
        EXPECT_EQ(allowed.asInt(), 1) << n;
    }
    // Samples the ends of the groups: the first and last line channel, the last aux and fxbus
    // channel, and the single main.
    for (const char* name : {"line/ch1/username", "line/ch32/username", "aux/ch16/username",
                             "fxbus/ch4/username", "main/ch1/username"})
        EXPECT_TRUE(parameterAt(*panel, name)->isEnabled()) << name;
}

// Tries one code that is too short and one that is too long. Each has to set its own status text
// and leave the code unchanged on both the panel and the demo.
TEST_F(RackDemoTest, ANewAccessCodeOfTheWrongLengthIsRefusedWithItsStatusText)
{
    connectPanel();
    KVPermisssionsComponent* permissions = panel->getPermissions();
    ASSERT_NE(permissions, nullptr);
    ASSERT_NE(permissions->getAccessCode(), nullptr);
    // Read once before the loop, so the second case is also measured against the code from before
    // any attempt.
    const std::string current = textOf(permissions->getAccessCode());
    // 26 characters, all '7'. The string has to outlive the cases table, which keeps only its
    // c_str() pointer.
    const std::string tooLong(26, '7');
    struct Case
    {
        const char* newCode;
        const char* status;
    };
    const Case cases[] = {{"1234", KVPermisssionsComponent::kCodeTooShort},
                          {tooLong.c_str(), KVPermisssionsComponent::kCodeTooLong}};
    const auto type = [&](const char* name, const std::string& value)
    { permissions->findParameter(CString(name))->setValue(Variant(String(value.c_str())), true); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.newCode);
        // The old code is right and the confirmation matches the new code, which leaves the length
        // as the only reason to refuse.
        type("permissionsChangeCodeOld", current);
        type("permissionsChangeCodeNew", c.newCode);
        type("permissionsChangeCodeConfirm", c.newCode);
        permissions->changeCode();
        // Read before settle(), so the status has to be in place when changeCode() returns. The
        // settle() after it gives a wrongly sent change time to reach the demo before the codes
        // are compared.
        EXPECT_EQ(textOf(permissions->findParameter("permissionsChangeCodeStatusString")), c.status);
        settle();
        EXPECT_EQ(textOf(parameterAt(*demo, "permissions/access_code")), current);
        EXPECT_EQ(textOf(permissions->getAccessCode()), current);
    }
}

// The code only guards against accidental edits, but no run serves the model's printed one.
TEST_F(RackDemoTest, EachDemoRunServesItsOwnAccessCodeAndThePanelUnlocksWithIt)
{
    connectPanel();
    const std::string served = textOf(parameterAt(*demo, "permissions/access_code"));
    EXPECT_EQ(served.size(), 5u);
    // find_first_not_of also gives npos for an empty string, so this proves five digits only
    // together with the size check above.
    EXPECT_EQ(served.find_first_not_of("0123456789"), std::string::npos) << served;
    KVPermisssionsComponent* permissions = panel->getPermissions();
    ASSERT_NE(permissions, nullptr);
    ASSERT_NE(permissions->getAccessCode(), nullptr);
    EXPECT_EQ(textOf(permissions->getAccessCode()), served);
    // The page locked again (the demo grants all mixes, which opens it on its own).
    IParameter* access = permissions->findParameter("permissionsAccess");
    // Without this the final check would hold before any code was typed.
    access->setValue(Variant(int32(0)), false);
    const auto type = [&](const std::string& code)
    { permissions->findParameter("permissionsAccessCode")->setValue(Variant(String(code.c_str())), true); };
    // A run may draw this very code by chance. Typing it would then rightly unlock the page, so
    // the wrong-code step is skipped.
    if (served != "59817")
    {
        type("59817");
        EXPECT_EQ(valueOf(access), 0);
    }
    type(served);
    EXPECT_EQ(valueOf(access), 1);

    // Later runs draw again: among a few starts the code changes (a repeat of one draw in
    // 90,000 is allowed once).
    std::vector<std::string> codes{served};
    for (int run = 0; run < 3; ++run)
    {
        // A separate demo beside the connected one. Its code is read between initialize() and
        // terminate().
        auto again = makeShared<VelkDemoServerComponent>();
        ASSERT_EQ(again->initialize(nullptr), kResultOk);
        codes.push_back(textOf(parameterAt(*again, "permissions/access_code")));
        EXPECT_EQ(again->terminate(), kResultOk);
    }
    // std::unique drops only adjacent repeats, hence the sort. Draws A, B, A, A sort to A, A, A, B
    // and reduce to A, B, which counts 2 and passes; only four equal codes give 1 and fail.
    std::sort(codes.begin(), codes.end());
    EXPECT_GE(std::unique(codes.begin(), codes.end()) - codes.begin(), 2);
}

TEST_F(RackDemoTest, TheR32HasNoSubgroupsAndNamesEveryOtherGroup)
{
    connectPanel();
    EXPECT_EQ(demo->findChild(String("sub")), nullptr);
    EXPECT_EQ(panel->findChild(String("sub")), nullptr);
    for (const GroupSize& size : kDraskoGroups)
    {
        ObjectNode* group = panel->findChild(String(size.group));
        ASSERT_NE(group, nullptr) << size.group;
        EXPECT_EQ(group->countChildren(), size.channels) << size.group;
    }
    // Equal to the line group alone; the aux, return and talkback channels are not counted as
    // inputs.
    EXPECT_EQ(demo->getInputCount(), 32);
    struct Named
    {
        const char* channel;
        const char* name;
    };
    // The return group mixes lettered names with individual ones, so its channels are listed
    // singly.
    const Named names[] = {{"line/ch1", "Ch. 1"},       {"line/ch32", "Ch. 32"},   {"aux/ch16", "Aux 16"},
                           {"fxbus/ch2", "FX B"},       {"main/ch1", "Main"},      {"return/ch2", "Return B"},
                           {"return/ch3", "Tape In"},   {"return/ch4", "Dig Ret"}, {"fxreturn/ch4", "FX D"},
                           {"talkback/ch1", "Talkback"}};
    // The casts give both pointers one type, which the braced list needs. Each name is thus
    // checked on the demo and on the panel it was synchronised to.
    for (const Named& named : names)
        for (Vantorin::QX::ConsoloComponent* tree :
             {static_cast<Vantorin::QX::ConsoloComponent*>(demo.get()),
              static_cast<Vantorin::QX::ConsoloComponent*>(panel.get())})
        {
            EXPECT_EQ(textOf(parameterAt(*tree, (std::string(named.channel) + "/name").c_str())), named.name)
                << named.channel;
            EXPECT_EQ(textOf(parameterAt(*tree, (std::string(named.channel) + "/username").c_str())),
                      named.name)
                << named.channel;
        }
    // The channel number is text padded to two digits, so channel 7 reads "07".
    EXPECT_EQ(textOf(parameterAt(*panel, "line/ch7/chnum")), "07");
}

TEST_F(RackDemoTest, TwoDemoStartsPublishTwoDifferentIdentifiers)
{
    startDemo();
    const std::string first = demo->getIdentifier().str();
    UID parsed;
    EXPECT_TRUE(parsed.fromCString(first.c_str())) << first;
    // The id is copied now because the entry is expected to vanish once the demo terminates, and
    // the wait below needs it.
    const int32 firstId = discovered.find(demoTitle())->id;
    EXPECT_EQ(discovered.find(demoTitle())->identifier, first);

    EXPECT_EQ(demo->terminate(), kResultOk);
    ASSERT_TRUE(pumpUntil([&] { return discovered.isGone(firstId); }));
    // Replaces the fixture's reference to the first demo, which is why that one is terminated, and
    // seen to be gone, beforehand.
    demo = makeShared<VelkDemoServerComponent>();
    ASSERT_EQ(demo->initialize(nullptr), kResultOk);
    const std::string second = demo->getIdentifier().str();
    EXPECT_NE(second, first);
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            // Matches by identifier, so an entry left from the first start could not satisfy the
            // wait.
            for (const QxTest::Recorder::Server& server : discovered.available)
                if (server.identifier == second)
                    return true;
            return false;
        }));
}

TEST_F(RackDemoTest, SelectingAnInputOfTheR32DemoDeselectsTheOtherInputsAndLeavesTheBuses)
{
    startDemo();
    for (const char* path : {"line/ch1/select", "aux/ch2/select", "line/ch5/select"})
        parameterAt(*demo, path)->setValue(Variant(int32(1)), true);
    // Nothing is pumped before these reads, so the deselection has to be done by the time setValue
    // returns.
    for (int32 j = 1; j <= 32; ++j)
    {
        const std::string select = "line/ch" + std::to_string(j) + "/select";
        EXPECT_EQ(valueOf(parameterAt(*demo, select.c_str())), j == 5 ? 1 : 0) << select;
    }
    EXPECT_EQ(valueOf(parameterAt(*demo, "aux/ch2/select")), 1);
}

TEST_F(RackDemoTest, AddingAFilterGroupOnTheR32DemoNamesItsFirstFreeGroup)
{
    connectPanel();
    // The group has to start unnamed, or it would not be the first free one that the command
    // picks.
    EXPECT_EQ(textOf(parameterAt(*demo, "filtergroup/ch1/name")), "");
    Object* manager =
        unknown_cast<Object>(static_cast<IObjectNode*>(panel->findChild(String("DCAGroupManager"))));
    ASSERT_NE(manager, nullptr);
    IParameter* add = static_cast<Component*>(manager)->findParameter(CString("groupAdd"));
    ASSERT_NE(add, nullptr);
    add->setValue(Variant(int32(1)), true);
    // The panel's own name changes within the setValue call, while the demo's copy arrives through
    // the connection and has to be waited for.
    EXPECT_EQ(textOf(parameterAt(*panel, "filtergroup/ch1/name")), "New Filter DCA");
    // The demo holds the group's name as any other value.
    EXPECT_TRUE(
        pumpUntil([&] { return textOf(parameterAt(*demo, "filtergroup/ch1/name")) == "New Filter DCA"; }));
}
