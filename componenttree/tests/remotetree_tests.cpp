// A server tree in a process of its own (componenttree_treeserver, built from a fixture model)
// and a client in this one, on loopback: the client finds the server by discovery, subscribes
// and mirrors the whole tree; list entries and colours travel through the real client and
// server.
#include "componenttree/model/modeltext.h"
#include "componenttree/tests/remotetreefixture.h"
#include "componenttree/tests/sessiontestsupport.h"
#include "componenttree/wire/paramlisttext.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/base/iparamtypes.h"
#include "platform/qxnet/tests/peerprocess.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace Vantorin::QX::Test
{
namespace
{

using namespace Zyk;

// Limit in milliseconds for a single wait, not for a whole test: the list test waits once per row,
// so its four rows can take up to four times as long.
constexpr int kWaitMs = 10000;

std::string textOf(IParameter& parameter)
{
    String text;
    parameter.getString(text);
    return text.toUtf8();
}

// A parameter that does not offer IColorParam gives 0, transparent black, which no comparison with
// the opaque black 0xFF000000 can mistake for a colour that arrived.
uint32 colorOf(IParameter& parameter)
{
    uint32 argb = 0;
    if (UnknownPtr<IColorParam> color{&parameter})
        color->getColor(argb);
    return argb;
}

std::vector<std::string> entriesOf(IParameter& list)
{
    std::vector<std::string> entries;
    ParamListText::forEachEntry(list,
                                [&](int32, const String& text)
                                {
                                    entries.push_back(text.toUtf8());
                                    return true;
                                });
    return entries;
}

// Counts copies of unit, not bytes: 500 times the two-byte "é" makes 1,000 bytes. A count of zero
// or less gives an empty text.
std::string repeated(const std::string& unit, int count)
{
    std::string text;
    while (count-- > 0)
        text += unit;
    return text;
}

class RemoteTree : public ::testing::Test
{
protected:
    // Registered with the network manager by address, so it has to stay alive until TearDown has
    // removed it.
    QxTest::Recorder discovery;
    std::unique_ptr<QxTest::PeerProcess> serverProcess;
    SharedPtr<RecordingClient> client;
    int32 serverId = 0; // the server as this process knows it

    // The order matters: the listener is registered before the server process starts, so its
    // announcement cannot be missed. The id that the process reports only shows that it is ready;
    // the one to subscribe with comes from discovery, because this process knows the server by an
    // id of its own. The client's tree is built without resolving class names, from plain
    // RemoteComponents.
    void SetUp() override
    {
        GetMainLoop().setMainThread();
        const uint16 port = QxTest::testPort(13);
        INetworkManager* manager = QXGetNetworkManager();
        manager->setSettings(QxTest::loopbackSettings(port));
        manager->setLocalName("tree-client");
        ASSERT_EQ(manager->start(), 0);
        manager->addListener(&discovery);

        serverProcess = std::make_unique<QxTest::PeerProcess>(port, modelPath().c_str());
        ASSERT_GT(serverProcess->readyServerId(), 0);
        ASSERT_TRUE(pumpUntil([&] { return discovery.find("Tree Server/1") != nullptr; }));
        serverId = discovery.find("Tree Server/1")->id;

        client = SharedPtr<RecordingClient>::adopt(new RecordingClient);
        ASSERT_TRUE(buildRemoteTree(*client, modelPath().c_str(), RemoteComponent::kClass, false));
    }

    // Also runs when an assertion in SetUp failed, hence the test for a client that was not built
    // yet. The client unsubscribes while the server process and the network manager still run, and
    // the listener goes before the last round of processing, so that round no longer calls it.
    void TearDown() override
    {
        if (client)
        {
            client->unsubscribe(true);
            client.reset();
        }
        serverProcess.reset();
        INetworkManager* manager = QXGetNetworkManager();
        manager->removeListener(&discovery);
        manager->processPeriodic();
        manager->stop();
    }

    // Without ZYK_TEST_DATA the path is relative to the working directory:
    // "./model/remotetree.xml". The server process gets the same path as its argument, so both
    // sides read one document.
    static std::string modelPath()
    {
        const char* data = std::getenv("ZYK_TEST_DATA");
        return std::string(data ? data : ".") + "/model/remotetree.xml";
    }

    // The network library's periodic processing and the main loop, until done holds.
    static bool pumpUntil(const std::function<bool()>& done)
    {
        return QxTest::pumpUntil(
            [&]
            {
                GetMainLoop().pump(0);
                return done();
            },
            kWaitMs);
    }

    // Returns once the reply is the latest message. "Synchronize" comes before it, so by then the
    // client's parameters hold the server's values.
    void subscribe()
    {
        client->subscribe(serverId);
        ASSERT_TRUE(pumpUntil(
            [&] { return !client->messages.empty() && client->messages.back() == "SubscriptionReply"; }));
    }

    IParameter* find(const char* path) { return client->findParameterByPath(String(path)); }
};

// The server's values cannot be read directly from here, so the test builds a second tree from the
// same document and fills it with giveDistinctValues. That works because the function gives equal
// trees equal values; a change that makes it depend on anything else breaks this comparison.
TEST_F(RemoteTree, AClientFindsTheServerOfAnotherProcessAndMirrorsItsWholeTree)
{
    subscribe();
    EXPECT_EQ(client->messages, (std::vector<std::string>{"Synchronize", "SubscriptionReply"}));
    EXPECT_EQ(client->forbidden, (std::vector<std::string>{""}));

    // What the server holds: the same model with the same values.
    auto reference = makeShared<RemoteComponent>();
    ASSERT_TRUE(buildRemoteTree(*reference, modelPath().c_str(), RemoteComponent::kClass, false));
    giveDistinctValues(*reference);

    int compared = 0, disabled = 0;
    forEachParameter(*reference,
                     [&](const std::string& path, IParameter& expected)
                     {
                         // rfind with position 0 matches at the start of the path only, so this is
                         // a prefix test. The aliases are left out because giveDistinctValues does
                         // not set them either.
                         if (!expected.getState(IParameter::kRemote) || path.rfind(kAliasComponent, 0) == 0)
                             return;
                         SCOPED_TRACE(path);
                         IParameter* mirrored = client->findParameterByPath(String(path.c_str()));
                         ASSERT_NE(mirrored, nullptr);
                         // A colour has to arrive bit for bit; the other kinds are compared as
                         // floating-point values with a small tolerance.
                         if (expected.getType() == IParameter::kColor)
                             EXPECT_EQ(colorOf(*mirrored), colorOf(expected));
                         else
                             EXPECT_NEAR(mirrored->getNormalized(), expected.getNormalized(), 1e-6);
                         EXPECT_EQ(textOf(*mirrored), textOf(expected));
                         EXPECT_EQ(mirrored->isEnabled(), expected.isEnabled());
                         ++compared;
                         disabled += !expected.isEnabled();
                     });
    // 34 parameters. A parameter missing on the client leaves the lambda before it is counted, and
    // a walk that found nothing would pass every check above, so the exact number has to be
    // updated together with the model.
    EXPECT_EQ(compared, 4 * 8 + 2);
    // With nothing disabled in the reference, the comparison of isEnabled above would hold for a
    // client that ignores the state.
    EXPECT_GT(disabled, 0);
    // The private parameter is the client's own.
    IParameter* select = find("line/ch1/select");
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->getNormalized(), 0.f);
}

// The client's copy is first set to a colour that is neither its expected result nor black, so
// finding 0xFF000000 afterwards shows that a value from the server has overwritten it.
TEST_F(RemoteTree, AColourThatCannotBeReadArrivesAsOpaqueBlack)
{
    IParameter* colour = find("aux/colour");
    IParameter* volume = find("line/ch1/volume");
    ASSERT_TRUE(colour && volume);
    UnknownPtr<IColorParam> colourInterface{colour};
    ASSERT_TRUE(colourInterface);

    // In the whole tree.
    colourInterface->setColor(0x12345678u, false);
    subscribe();
    EXPECT_EQ(colorOf(*colour), 0xFF000000u);

    // In a change: the server's colour stands for its line/ch1/volume, whose change it sends on.
    colourInterface->setColor(0x12345678u, false);
    // Sent to the server, whose change of line/ch1/volume then brings the alias colour back to
    // this client.
    volume->setNormalized(0.25f, true);
    ASSERT_TRUE(pumpUntil([&] { return colorOf(*colour) == 0xFF000000u; }));
    EXPECT_NEAR(volume->getNormalized(), 0.25, 1e-6);
}

// Picking a scenario makes the server fill the list from listScenario. The rows hold what the
// client should see afterwards, which differs from what the server was given where an entry is
// empty or the text is too long.
ZYK_BEGIN_GCC12_STRING_BUILDING
TEST_F(RemoteTree, ListEntriesTravelAsAListTextAndAreSplitBackIntoTheSameEntries)
{
    subscribe();
    struct Row
    {
        const char* name;
        int scenario;
        // In the last row the first entry takes 1 + 500 * 2 = 1,001 bytes and the separator one
        // more, which leaves 21 of 1,023. Ten "ü" fill 20 of them; the eleventh would need two
        // bytes and is dropped whole, as is the rest of the hundred.
        std::vector<std::string> entries;
    } rows[] = {
        {"maximum 3 gives four entries", 1, {"Low", "Mid", "High", "Über"}},
        {"maximum 2 gives three entries", 2, {"Left", "Centre", "Right"}},
        {"an empty entry is skipped", 3, {"A", "C"}},
        {"a text past 1023 bytes is cut before a letter it would split",
         4,
         {"x" + repeated("é", 500), repeated("ü", 10)}},
    };
    IParameter* scenario = find(kScenarioParameter);
    IParameter* list = find(kScenarioList);
    ASSERT_TRUE(scenario && list);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        scenario->setValue(Variant(row.scenario), true);
        // Neighbouring rows have different entries, so the list left by the row before cannot end
        // the wait early. A failure does not stop the rows that follow.
        EXPECT_TRUE(pumpUntil([&] { return entriesOf(*list) == row.entries; }))
            << testing::PrintToString(entriesOf(*list));
    }
}
ZYK_END_GCC12_STRING_BUILDING

} // namespace
} // namespace Vantorin::QX::Test
