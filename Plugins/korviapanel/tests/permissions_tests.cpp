// What a mixer lets a panel do: the permission record and the skins' questions about it, the
// record applied by the panel (only when its subscribed server sends it), unlocking the
// permissions page with the access code and changing that code.
#include "Plugins/korviapanel/mixer/kvmixercomponent.h"
#include "Plugins/korviapanel/mixer/kvpermissionscomponent.h"
#include "Plugins/korviapanel/model/permissionrecord.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelgroup.h"
#include "componenttree/model/channelinspector.h"
#include "framework/components/stringparam.h"
#include "framework/core/messaging/message.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;

namespace
{

int32 property(IObject& object, const char* name)
{
    Variant value;
    EXPECT_TRUE(object.getProperty(value, CString(name))) << name;
    return value.asInt();
}

// Unlike property(), this has no check of its own: the parameter must exist.
std::string text(IParameter* parameter)
{
    String value;
    parameter->getString(value);
    return MutableCString(value, kEncodingUTF8).str();
}

// Bytes left out of the list keep the record's defaults, and a list longer than the record would
// write past its end. The first byte is the mode; the aux mask starts at the fourth byte, lowest
// bit first.
PermissionRecord recordOf(std::initializer_list<uint8> bytes)
{
    PermissionRecord record;
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    return record;
}

} // namespace

TEST(PermissionRecord, AnswersTheSkinsQuestions)
{
    struct Case
    {
        const char* name;
        PermissionRecord record;
        const char* property;
        int32 expected;
    };
    // 0x05 is binary 101, so bits 0 and 2 are set and the mask allows aux1 and aux3 but not aux2.
    const PermissionRecord individual = recordOf({2, 0, 0, 0x05, 0, 0, 0});
    const PermissionRecord all = recordOf({1, 1, 0, 0, 0, 0, 0});
    // 0x80 in the seventh byte is bit 31 of the mask, which belongs to aux32.
    const PermissionRecord lastAux = recordOf({2, 0, 0, 0, 0, 0, 0x80});
    const Case cases[] = {
        {"individual: the mode", individual, "mixFlags", 2},
        {"individual: individualAux", individual, "individualAux", 1},
        {"individual: any", individual, "any", 1},
        {"individual: all", individual, "all", 0},
        {"individual: none", individual, "none", 0},
        {"individual: aux1 in the mask", individual, "aux1", 1},
        {"individual: aux2 not in the mask", individual, "aux2", 0},
        {"individual: aux3 in the mask", individual, "aux3", 1},
        {"individual: aux33 beyond the mask", individual, "aux33", 0},
        {"individual: aux0", individual, "aux0", 0},
        {"individual: renaming not allowed", individual, "renameChannels", 0},
        {"the last bit of the mask", lastAux, "aux32", 1},
        {"all: aux outside the mask", all, "aux7", 1},
        {"all: renaming allowed", all, "renameChannels", 1},
        {"nothing: none", PermissionRecord{}, "none", 1},
        {"nothing: any", PermissionRecord{}, "any", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No case expects -1, so an answer that returns true without writing the value fails the
        // comparison.
        int32 value = -1;
        ASSERT_TRUE(c.record.answer(c.property, value));
        EXPECT_EQ(value, c.expected);
    }
    // These names are refused outright: no number, characters after the number, a longer word that
    // begins with "aux", and an unknown word. That differs from aux0 and aux33 above, which are
    // understood but answered with 0.
    int32 value = 0;
    EXPECT_FALSE(individual.answer("aux", value));
    EXPECT_FALSE(individual.answer("aux1x", value));
    EXPECT_FALSE(individual.answer("auxiliary", value));
    EXPECT_FALSE(individual.answer("volume", value));
}

TEST(PermissionRecord, ARecordShorterThanSevenBytesIsRefusedAndTheOldOneStays)
{
    PermissionRecord record = recordOf({2, 1, 0, 0x01, 0, 0, 0});
    // Each of the first three bytes or the mask would show a partial copy, since the mode here is
    // 1 and the kept record has 2.
    const uint8 shortRecord[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(record.assign(shortRecord, sizeof(shortRecord)));
    // The length is sufficient here, so the null pointer alone must cause the refusal.
    EXPECT_FALSE(record.assign(nullptr, 7));
    EXPECT_EQ(record, recordOf({2, 1, 0, 0x01, 0, 0, 0}));
    // The two trailing nines lie beyond the seventh byte and must be dropped, not cause a refusal.
    const uint8 longer[9] = {1, 0, 0, 0, 0, 0, 0, 9, 9};
    EXPECT_TRUE(record.assign(longer, sizeof(longer)));
    EXPECT_EQ(record, recordOf({1, 0, 0, 0, 0, 0, 0}));
}

// Tests the permissions component alone, without a panel or network: a plain StringParam plays the
// mixer's access code. Members are destroyed in reverse order, accessCode before permissions, so
// TearDown unbinds the code while both still exist.
class PermissionsTest : public ::testing::Test
{
protected:
    SharedPtr<KVPermisssionsComponent> permissions = makeShared<KVPermisssionsComponent>();
    SharedPtr<StringParam> accessCode = makeShared<StringParam>(CString("access_code"));

    void SetUp() override
    {
        // The code is set before it is bound, so the component starts with "Secret1" in place and
        // sees no change of code afterwards.
        accessCode->setValue(Variant(String("Secret1")), false);
        permissions->bindAccessCode(accessCode.get());
    }
    void TearDown() override { permissions->bindAccessCode(nullptr); }

    IParameter* own(const char* name) { return permissions->findParameter(CString(name)); }
    // Passes true as the second argument, as for an edit by the user; the tests read the outcome
    // straight after, without dispatching signals.
    void type(const char* name, const char* value) { own(name)->setValue(Variant(String(value)), true); }
    int32 access() { return permissions->isAccessGranted() ? 1 : 0; }
    void runCommand(const char* name)
    {
        CommandMsg command;
        command.category = KVPermisssionsComponent::kCommandCategory;
        command.name = name;
        // The command must be reported as handled even when the new code is refused; the refusal
        // shows only in the status text.
        EXPECT_TRUE(permissions->interpretCommand(command));
    }
    // Fills all three fields before sending the command, because the check compares them with each
    // other and with the current code. Returns the status text the attempt left behind.
    std::string tryNewCode(const char* old, const char* newCode, const char* confirm)
    {
        type("permissionsChangeCodeOld", old);
        type("permissionsChangeCodeNew", newCode);
        type("permissionsChangeCodeConfirm", confirm);
        runCommand("ChangeCodeOk");
        return text(own("permissionsChangeCodeStatusString"));
    }
};

TEST_F(PermissionsTest, TheRightCodeUnlocksAndTheTypedCodeNeverStays)
{
    // Differs from the real code only in the case of its first letter, so the comparison must be
    // case-sensitive. The field is emptied after a wrong code as well as after the right one.
    type("permissionsAccessCode", "secret1");
    EXPECT_EQ(access(), 0);
    EXPECT_EQ(text(own("permissionsAccessCode")), "");
    type("permissionsAccessCode", "Secret1");
    EXPECT_EQ(access(), 1);
    EXPECT_EQ(text(own("permissionsAccessCode")), "");
}

TEST_F(PermissionsTest, ANewCodeIsCheckedBeforeItGoesToTheMixer)
{
    struct Case
    {
        const char* old;
        const char* newCode;
        const char* confirm;
        const char* status;
        const char* codeAfter;
    };
    // One character over the limit: 26 are refused, while the 25 letters of the last case are
    // accepted. At the lower end "Four" with 4 is refused and "Fresh" with 5 passes. The string
    // must outlive the table, which keeps pointers into it.
    const std::string tooLong(26, 'x');
    // The cases share one component and run in order. The first four are refused and leave
    // "Secret1"; the fifth changes it to "Fresh", which the sixth must then give as its old code,
    // so reordering them breaks the expectations.
    const Case cases[] = {
        {"secret1", "Fresh", "Fresh", KVPermisssionsComponent::kWrongCurrentCode, "Secret1"},
        {"Secret1", "Fresh", "Fresh!", KVPermisssionsComponent::kCodesDiffer, "Secret1"},
        {"Secret1", "Four", "Four", KVPermisssionsComponent::kCodeTooShort, "Secret1"},
        {"Secret1", tooLong.c_str(), tooLong.c_str(), KVPermisssionsComponent::kCodeTooLong, "Secret1"},
        {"Secret1", "Fresh", "Fresh", KVPermisssionsComponent::kCodeChanged, "Fresh"},
        {"Fresh", "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy",
         KVPermisssionsComponent::kCodeChanged, "abcdefghijklmnopqrstuvwxy"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.newCode);
        EXPECT_EQ(tryNewCode(c.old, c.newCode, c.confirm), c.status);
        EXPECT_EQ(text(accessCode.get()), c.codeAfter);
        // The typed codes must be gone after a refusal as well as after a success, which also
        // gives the next case empty fields.
        for (const char* field :
             {"permissionsChangeCodeOld", "permissionsChangeCodeNew", "permissionsChangeCodeConfirm"})
            EXPECT_EQ(text(own(field)), "") << field;
    }
}

TEST_F(PermissionsTest, AChangedCodeLocksThePageUnlessAllMixesAreAllowed)
{
    type("permissionsAccessCode", "Secret1");
    ASSERT_EQ(access(), 1);
    // Another client changed the code on the mixer.
    accessCode->setValue(Variant(String("Other12")), false);
    // Delivers signals still queued after the parameter changed, so the check below sees the
    // component's reaction to the new code.
    GetSignalHandler().dispatchPending(GetSystemTicks());
    EXPECT_EQ(access(), 0);

    // Mode 1 allows all mixes. Access was just locked, so the final check shows both that this
    // record grants it and that another change of code doesn't take it away.
    permissions->storeRecord(recordOf({1, 0, 0, 0, 0, 0, 0}));
    accessCode->setValue(Variant(String("Third12")), false);
    GetSignalHandler().dispatchPending(GetSystemTicks());
    EXPECT_EQ(access(), 1);
}

TEST_F(PermissionsTest, CancellingClearsThePage)
{
    // A refused attempt leaves a status text, and the next two lines open the page and half fill a
    // field, so that cancelling has something to reset in each place.
    tryNewCode("wrong", "Fresh", "Fresh");
    own("permissionsChangeCode")->setValue(Variant(int32(1)), false);
    type("permissionsChangeCodeOld", "Sec");
    runCommand("ChangeCodeCancel");
    EXPECT_EQ(text(own("permissionsChangeCodeStatusString")), "");
    EXPECT_EQ(text(own("permissionsChangeCodeOld")), "");
    Variant page;
    own("permissionsChangeCode")->getValue(page);
    EXPECT_EQ(page.asInt(), 0);
}

// A console panel with a server of this process: the record applies only from the server the
// panel subscribed to.
class PanelPermissionsTest : public ::testing::Test
{
protected:
    // Accepts whatever the network delivers and does nothing with it: the tests send records in
    // its name and look only at the panel's state.
    struct SilentServer final : Vantorin::QX::IEventHandler
    {
        tresult handleEvent(void*, const Vantorin::QX::Packet*) override { return kResultOk; }
        int32 id = 0;
    };
    SilentServer subscribed, other;
    SharedPtr<KVMixerComponent> panel;

    // The manager must run before servers can be added, and the subscribed server needs its id
    // before the panel can connect to it. Both servers get the same title and type, so only their
    // ids tell them apart.
    void SetUp() override
    {
        Vantorin::QX::INetworkManager* manager = QXGetNetworkManager();
        manager->setSettings(QxTest::loopbackSettings(QxTest::testPort(13)));
        ASSERT_EQ(manager->start(), 0);
        for (SilentServer* server : {&subscribed, &other})
        {
            Vantorin::QX::ServerDescriptor descriptor;
            descriptor.title = "Mixer";
            descriptor.type = "AUD";
            ASSERT_EQ(manager->addServer(&server->id, server, &descriptor, Vantorin::QX::kServerLocalOnly),
                      0);
        }
        panel = makeShared<KVMixerComponent>();
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
        // Only the id is filled in, and it names the server subscribed; this is what makes the
        // other one a stranger to the panel.
        auto description = makeShared<Vantorin::QX::ServerDescription>();
        description->setServerId(subscribed.id);
        panel->connect(description.get());
    }
    // The panel disconnects and is released before the servers it talks to are removed. The
    // servers are fixture members, so they must leave the manager before the fixture is destroyed.
    void TearDown() override
    {
        panel->disconnect(false);
        panel->terminate();
        panel.reset();
        Vantorin::QX::INetworkManager* manager = QXGetNetworkManager();
        manager->removeServer(&subscribed);
        manager->removeServer(&other);
        manager->processPeriodic();
        manager->stop();
    }
    // A failed assertion here only leaves this helper, not the calling test; the caller's
    // following check with arrived() stops the test then.
    void sendRecord(const SilentServer& from, const PermissionRecord& record)
    {
        Vantorin::QX::BinaryPacket packet;
        packet.init(PermissionRecord::kSubtype, record.bytes.data(), uint32(record.bytes.size()));
        packet.sourceId = from.id;
        packet.destinationId = panel->getClientId();
        ASSERT_EQ(QXGetNetworkManager()->send(&packet, Vantorin::QX::kSendReliable), 0);
    }
    // Compares the whole record, so it returns at once if the panel already holds an equal one. A
    // test must therefore send a record that differs from the current one to prove a delivery.
    bool arrived(const PermissionRecord& record)
    {
        return QxTest::pumpUntil([&] { return panel->getPermissions()->getRecord() == record; }, 2000);
    }
};

TEST_F(PanelPermissionsTest, TheDemosRecordGrantsAccessAndEveryAuxMix)
{
    ASSERT_NE(panel->getPermissions(), nullptr);
    const PermissionRecord demo = recordOf({1, 1, 0, 0, 0, 0, 0});
    sendRecord(subscribed, demo);
    ASSERT_TRUE(arrived(demo));
    EXPECT_EQ(property(*panel->getPermissions(), "all"), 1);
    EXPECT_TRUE(panel->getPermissions()->isAccessGranted());
    // The mask of this record is all zero, so each of these answers has to come from the mode.
    for (int n = 1; n <= PermissionRecord::kMaxAux; n++)
        EXPECT_EQ(property(*panel->getPermissions(), ("aux" + std::to_string(n)).c_str()), 1) << n;
}

TEST_F(PanelPermissionsTest, ARecordFromAnotherPeerIsIgnored)
{
    // Every record the panel keeps, in order.
    struct History final : Zyk::Uncounted<IObserver>
    {
        KVPermisssionsComponent& permissions;
        std::vector<PermissionRecord> records;
        // Registers itself for its own lifetime. It lives in the test's body, so it is removed
        // before TearDown releases the panel.
        explicit History(KVPermisssionsComponent& permissions) : permissions(permissions)
        {
            permissions.addObserver(this);
        }
        ~History() { permissions.removeObserver(this); }
        void notify(ISubject*, IMessage& message) override
        {
            // Copies the record at the moment of the change; a later record would otherwise hide
            // one that was kept only briefly.
            if (isMessage(message, "propertyChanged"))
                records.push_back(permissions.getRecord());
        }
    } history(*panel->getPermissions());
    // Three different records, so that the history shows exactly which were kept. The one from the
    // other server has mode 1 and would grant access if it were applied.
    const PermissionRecord first = recordOf({2, 0, 0, 0x01, 0, 0, 0});
    const PermissionRecord fromOther = recordOf({1, 1, 0, 0, 0, 0, 0});
    const PermissionRecord last = recordOf({2, 0, 0, 0x02, 0, 0, 0});
    sendRecord(subscribed, first);
    ASSERT_TRUE(arrived(first));
    // The network library refuses to route it, so it is handed to the panel's handler directly,
    // as a session that mixed up its peers would.
    Vantorin::QX::BinaryPacket stray;
    stray.init(PermissionRecord::kSubtype, fromOther.bytes.data(), uint32(fromOther.bytes.size()));
    stray.sourceId = other.id;
    stray.destinationId = panel->getClientId();
    panel->handleEvent(nullptr, &stray);
    // Serves as an end mark: it is sent after the stray one, so once it has arrived the history is
    // complete. Looking only at the final record would miss a stray that was applied and then
    // replaced.
    sendRecord(subscribed, last);
    ASSERT_TRUE(arrived(last));
    EXPECT_EQ(history.records, (std::vector<PermissionRecord>{first, last}));
    EXPECT_FALSE(panel->getPermissions()->isAccessGranted());
}

TEST_F(PanelPermissionsTest, AChangedRecordWithoutAllMixesLocksThePage)
{
    const PermissionRecord all = recordOf({1, 1, 0, 0, 0, 0, 0});
    sendRecord(subscribed, all);
    ASSERT_TRUE(arrived(all));
    // 0x03 still allows aux1 and aux2, but the mode is no longer 1, and that alone must take back
    // the access granted by the first record.
    const PermissionRecord individual = recordOf({2, 1, 0, 0x03, 0, 0, 0});
    sendRecord(subscribed, individual);
    ASSERT_TRUE(arrived(individual));
    EXPECT_FALSE(panel->getPermissions()->isAccessGranted());
}

// Needs no server: the record is handed straight to applyPermissions on a panel with four aux
// channels.
TEST(PanelPermissions, IndividualAuxMixesShowTheFirstAllowedAuxMix)
{
    auto panel = makeShared<KVMixerComponent>();
    auto aux = makeShared<Vantorin::QX::ChannelGroupComponent>(String("aux"));
    for (int i = 1; i <= 4; i++)
    {
        auto channel = makeShared<Vantorin::QX::ChannelComponent>(String("ch").appendIntValue(i));
        ASSERT_TRUE(aux->addChild(channel.get()));
        // The group keeps the reference after addChild, so the SharedPtr must let go of it or the
        // channel would be released twice. The aux group is handed to the panel in the same way
        // below.
        channel.detach();
    }
    // Kept for the comparisons below, since aux gives up its pointer when it is detached.
    Vantorin::QX::ChannelGroupComponent* group = aux.get();
    ASSERT_TRUE(panel->addChild(aux.get()));
    aux.detach();
    ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    Vantorin::QX::ChannelInspector* inspector = panel->findChannelInspector(String("ChannelInspectorAux"));
    ASSERT_NE(inspector, nullptr);
    // The focus starts on the first channel, which the next record doesn't allow, so the panel has
    // to move it.
    ASSERT_EQ(inspector->getFocusChannel(), group->getChild(0));

    // 0x0C is binary 1100: bits 2 and 3 stand for aux3 and aux4. The first allowed one is aux3,
    // which is child 2 counted from zero.
    panel->applyPermissions(recordOf({2, 0, 0, 0x0C, 0, 0, 0}));
    EXPECT_EQ(inspector->getFocusChannel(), group->getChild(2));
    // All mixes allowed: the focus stays where the user left it.
    inspector->setFocusChannel(inspector->getChannelAt(1));
    // The mask still leaves out aux2, where the focus now is; with mode 1 it must not matter, and
    // the focus stays on child 1.
    panel->applyPermissions(recordOf({1, 0, 0, 0x0C, 0, 0, 0}));
    EXPECT_EQ(inspector->getFocusChannel(), group->getChild(1));
    // No fixture cleans up here, so the test ends what initialize began before the panel is
    // released.
    panel->terminate();
}
