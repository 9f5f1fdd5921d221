// The measurement client manager with the C32 demo and a C32 panel on loopback: a measurement
// server announced under the demo's name is found, gets a client that subscribes to it, and is
// linked to the open panel of that mixer for as long as both are there. The server here is a
// stand-in that keeps what reaches it.
#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxclientmanager.h"
#include "Plugins/korviapanel/measurement/sonalyxdefinitions.h"
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/processing/eqspectrumcomponent.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/core/files/url.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
using Vantorin::QX::IControlPanel;

namespace
{

constexpr const char* kDemoTitle = "Korvia C32NX Demo";

// A measurement server of the network's kind "VQE" under a name; it keeps the messages' names
// and counts the keep-alives that reach it.
class StandInServer : public QxTest::PacketLog
{
public:
    int32 id = 0;

    explicit StandInServer(const std::string& identifier, const char* type = "VQE") : identifier(identifier)
    {
        onPacket = [this](void*, const Vantorin::QX::Packet* packet)
        {
            if (packet->code == Vantorin::QX::kJsonMessage || packet->code == Vantorin::QX::kZipMessage)
                messages.push_back(SharedPtr<Vantorin::QX::MessageAttributes>::adopt(
                                       new Vantorin::QX::MessageAttributes(*packet))
                                       ->getId());
        };
        Vantorin::QX::ServerDescriptor descriptor;
        descriptor.title = "Sonalyx Server";
        descriptor.type = type;
        descriptor.identifier = this->identifier.c_str();
        EXPECT_EQ(QXGetNetworkManager()->addServer(&id, this, &descriptor, Vantorin::QX::kServerAnnounced),
                  kResultOk);
    }
    ~StandInServer() { leave(); }
    void leave()
    {
        if (id)
            QXGetNetworkManager()->removeServer(this);
        id = 0;
    }

    std::vector<std::string> messages;

private:
    std::string identifier;
};

std::string pathOfDefinitions()
{
    return SONALYX_DEFINITIONS;
}

class MeasurementClientTest : public DemoTest
{
protected:
    SharedPtr<Discovery> discovery;
    SharedPtr<ZarnDemoServerComponent> demo;
    SharedPtr<ZarnMixerComponent> panel;

    void SetUp() override
    {
        DemoTest::SetUp();
        Url url;
        url.fromUtf8Path(pathOfDefinitions().c_str(), IUrl::kFile);
        ASSERT_TRUE(loadSonalyxDefinitions(url));
        discovery = makeShared<Discovery>();
        QXGetNetworkManager()->addListener(discovery.get());
        demo = makeShared<ZarnDemoServerComponent>();
        ASSERT_EQ(demo->initialize(nullptr), kResultOk);
        panel = makeShared<ZarnMixerComponent>();
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
        ASSERT_TRUE(pumpUntil([&] { return discovery->find(kDemoTitle) != nullptr; }));
    }
    void TearDown() override
    {
        switchOff(panel.get(), demo.get());
        QXGetNetworkManager()->removeListener(discovery.get());
        panel.reset();
        demo.reset();
        discovery.reset();
        DemoTest::TearDown();
    }

    void connectPanel()
    {
        ASSERT_EQ(panel->connect(discovery->find(kDemoTitle)), kResultOk);
        ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncCompleted; }));
    }
    static SonalyxClientManager& manager() { return SonalyxClientManager::instance(); }
    int32 available()
    {
        Variant value;
        EXPECT_TRUE(panel->getProperty(value, "isSonalyxAvailable"));
        return value.asInt();
    }
    EQSpectrumComponent* eqOfInput1()
    {
        return unknown_cast<EQSpectrumComponent>(
            static_cast<IObjectNode*>(panel->lookupChild(String("line/ch1/eq"))));
    }
};

} // namespace

// The server comes after the panel: it gets a client linked to the panel, which hands it to its
// blocks; it goes, and so does the client, everywhere.
TEST_F(MeasurementClientTest, AServerNamedAfterTheMixerIsLinkedToItsPanelWhileBothAreThere)
{
    connectPanel();
    EXPECT_EQ(available(), 0);
    EXPECT_EQ(panel->findChild(String("sonalyxClient")), nullptr);

    StandInServer server(std::string(kDemoTitle) + ".vqe");
    ASSERT_TRUE(pumpUntil([&] { return panel->getSonalyxClient() != nullptr; }));
    SonalyxClientComponent* client = panel->getSonalyxClient();
    EXPECT_EQ(client->getServerName().toUtf8(), kDemoTitle);
    EXPECT_EQ(client->getPanel(), panel.get());
    EXPECT_EQ(available(), 1);
    EXPECT_EQ(panel->findChild(String("sonalyxClient")), client);
    ASSERT_NE(eqOfInput1(), nullptr);
    EXPECT_EQ(eqOfInput1()->getSonalyxSpectrum()->getClient(), client) << "the blocks were told";
    ASSERT_TRUE(pumpUntil([&] { return !server.messages.empty(); }));
    EXPECT_EQ(server.messages.front(), "Subscribe");
    // The wizard's parameters mirror the server's model.
    EXPECT_NE(client->findParameter(CString("active")), nullptr);
    EXPECT_NE(client->getParameterByTag(SonalyxClientComponent::kInputMeterTag), nullptr);

    server.leave();
    ASSERT_TRUE(pumpUntil([&] { return manager().countClients() == 0; }));
    EXPECT_EQ(panel->getSonalyxClient(), nullptr);
    EXPECT_EQ(available(), 0);
    EXPECT_EQ(eqOfInput1()->getSonalyxSpectrum()->getClient(), nullptr);
}

// A server that is there before the panel connects is linked by the connect; the disconnect
// unlinks it, and the client stays for the next panel.
TEST_F(MeasurementClientTest, APanelConnectingLaterFindsTheClientAndLeavesItWhenItDisconnects)
{
    StandInServer server(std::string(kDemoTitle) + ".vqe");
    StandInServer other("Front Desk.vqe");
    StandInServer withoutSuffix(kDemoTitle);
    StandInServer mixer(std::string(kDemoTitle) + ".vqe", "AUD");
    // Nothing listens before the first panel comes.
    settle();
    EXPECT_EQ(manager().countClients(), 0);

    connectPanel();
    ASSERT_TRUE(pumpUntil([&] { return manager().countClients() == 2 && panel->getSonalyxClient(); }));
    settle();
    EXPECT_EQ(manager().countClients(), 2) << "only the two servers of the kind and the suffix";
    EXPECT_EQ(panel->getSonalyxClient()->getServerName().toUtf8(), kDemoTitle);
    EXPECT_NE(manager().findClient(String("Front Desk")), nullptr);
    EXPECT_EQ(manager().findClient(String("Front Desk"))->getPanel(), nullptr);

    SonalyxClientComponent* client = panel->getSonalyxClient();
    panel->disconnect(true);
    EXPECT_EQ(panel->getSonalyxClient(), nullptr);
    EXPECT_EQ(client->getPanel(), nullptr);
    EXPECT_EQ(manager().countPanels(), 0);
    server.leave();
    other.leave();
    // The manager no longer listens: its clients stay until a panel makes it listen again.
    connectPanel();
    ASSERT_TRUE(pumpUntil([&] { return manager().countClients() == 0; }));
}

// The clients' idle work runs on the manager's timer: the keep-alive reaches the server once
// every 1500 ms however often the timer ticks.
TEST_F(MeasurementClientTest, KeepAlivesAreSentNoMoreOftenThanEvery1500Ms)
{
    connectPanel();
    StandInServer server(std::string(kDemoTitle) + ".vqe");
    ASSERT_TRUE(pumpUntil([&] { return panel->getSonalyxClient() != nullptr; }));
    settle();
    const std::size_t before = server.count(Vantorin::QX::kKeepAlive);
    for (int32 step = 0; step < 120; ++step)
    {
        advance(25);
        settle();
    }
    // 3000 ms: two keep-alives at most, and at least one.
    const std::size_t sent = server.count(Vantorin::QX::kKeepAlive) - before;
    EXPECT_GE(sent, 1u);
    EXPECT_LE(sent, 2u);
    server.leave();
    ASSERT_TRUE(pumpUntil([&] { return manager().countClients() == 0; }));
}

// The network's report that a session was lost (1002) for the server's address makes its client
// subscribe again; other reports, and reports for other addresses, change nothing.
TEST_F(MeasurementClientTest, ALostSubscriptionReportedForTheServerSubscribesAgain)
{
    connectPanel();
    StandInServer server(std::string(kDemoTitle) + ".vqe");
    ASSERT_TRUE(pumpUntil([&] { return panel->getSonalyxClient() != nullptr && !server.messages.empty(); }));
    const std::string address = panel->getSonalyxClient()->getAddress().toUtf8();
    const std::string name = address.substr(0, address.rfind(':'));
    const auto key = Zyk::uint16(std::stoi(address.substr(address.rfind(':') + 1)));
    auto subscribes = [&] { return std::count(server.messages.begin(), server.messages.end(), "Subscribe"); };
    struct Report
    {
        int32 code;
        std::string name;
        Zyk::uint16 key;
        long subscribesAfter;
    };
    const Report reports[] = {{1001, name, key, 1},
                              {1002, name + "x", key, 1},
                              {1002, name, Zyk::uint16(key + 1), 1},
                              {1002, name, key, 2}};
    for (const Report& report : reports)
    {
        Vantorin::QX::NetworkErrorReport error;
        error.code = report.code;
        error.text = report.name.c_str();
        error.key = report.key;
        manager().reportError(&error);
        settle();
        settle();
        EXPECT_EQ(subscribes(), report.subscribesAfter)
            << report.code << " " << report.name << " " << report.key;
    }
    server.leave();
    ASSERT_TRUE(pumpUntil([&] { return manager().countClients() == 0; }));
}

// Hiding the wizard's page ends the wizard on the server and on the mixer.
TEST_F(MeasurementClientTest, HidingTheWizardPageStopsTheWizard)
{
    connectPanel();
    StandInServer server(std::string(kDemoTitle) + ".vqe");
    ASSERT_TRUE(pumpUntil([&] { return panel->getSonalyxClient() != nullptr; }));
    SonalyxClientComponent* client = panel->getSonalyxClient();
    IParameter* active = client->findParameter(CString("active"));
    IParameter* wizard = parameterAt(*panel, "global/sonalyxwizardactive");
    ASSERT_NE(active, nullptr);
    ASSERT_NE(wizard, nullptr);
    active->setValue(Variant(int32(1)), false);
    wizard->setValue(Variant(int32(1)), false);
    EXPECT_TRUE(client->setProperty(CString("pageVisible"), Variant(int32(1))));
    EXPECT_EQ(valueText(*active), "1");
    EXPECT_TRUE(client->setProperty(CString("pageVisible"), Variant(int32(0))));
    EXPECT_EQ(valueText(*active), "0");
    EXPECT_EQ(valueText(*wizard), "0");
    EXPECT_FALSE(client->setProperty(CString("somethingElse"), Variant(int32(0))));
    server.leave();
    ASSERT_TRUE(pumpUntil([&] { return manager().countClients() == 0; }));
}
