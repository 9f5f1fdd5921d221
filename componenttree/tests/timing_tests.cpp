// What time decides, on the main loop's fake clock: the hold-off of echoes while and after the
// user edits a parameter, the keep-alive interval and the server's client time-out.
#include "componenttree/tests/sessiontestsupport.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Vantorin::QX::Test
{
namespace
{

using namespace Zyk;

class Timing : public SessionTest
{
protected:
    // Sets a server value and waits until the client received its echo packet.
    void serverSets(RecordingClient& client, const char* path, float normalized)
    {
        // Waiting on the packet count, not on the client's value, lets the tests tell an echo that
        // was ignored from one that has not arrived: an ignored echo never changes the value. The
        // count is taken before the change so that this change's echo is the one that raises it.
        const int before = client.received[kParamValue];
        parameter(*server, path)->setNormalized(normalized, true);
        ASSERT_TRUE(pumpUntil([&] { return client.received[kParamValue] > before; }));
    }

    static bool hasReport(const std::string& line)
    {
        const std::vector<std::string> lines = reports();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(Timing, WhileTheUserEditsAParameterItsEchoesAreIgnoredWhateverItsType)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    for (const char* path : {"line/ch1/volume", "line/ch1/gain", "line/ch1/mute", "line/ch1/mode"})
    {
        SCOPED_TRACE(path);
        IParameter* mine = parameter(*client, path);
        const float before = mine->getNormalized();
        mine->beginEdit();
        EXPECT_TRUE(mine->getState(ConsoloComponent::kEditing));
        serverSets(*client, path, 1.f);
        // The echo has been received by now, so an unchanged value means that it was ignored.
        EXPECT_EQ(mine->getNormalized(), before);
        mine->endEdit();
        EXPECT_FALSE(mine->getState(ConsoloComponent::kEditing));
    }
    // The edits themselves are not sent.
    EXPECT_EQ(server->countFrom(client->getClientId(), kParamEdit), 0);
}

TEST_F(Timing, AFloatsEchoIsHeldOffForASecondAfterItsEditAndAnIntegersIsNot)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    IParameter* volume = parameter(*client, "line/ch1/volume");
    IParameter* gain = parameter(*client, "line/ch1/gain");
    // Both edits begin and end before the clock is advanced and change no value, so the two
    // parameters differ only in how their type treats the echo that follows.
    volume->beginEdit();
    volume->endEdit();
    gain->beginEdit();
    gain->endEdit();

    serverSets(*client, "line/ch1/gain", 0.5f);
    EXPECT_NEAR(gain->getNormalized(), 0.5f, 1e-6f);

    advance(999);
    serverSets(*client, "line/ch1/volume", 0.25f);
    EXPECT_NE(volume->getNormalized(), 0.25f);
    // 999 + 1 = 1000 ms after the edit, the first moment at which an echo counts again. The value
    // sent next differs from the held-off 0.25, so the earlier echo cannot satisfy the check.
    advance(1);
    serverSets(*client, "line/ch1/volume", 0.75f);
    EXPECT_NEAR(volume->getNormalized(), 0.75f, 1e-6f);
}

TEST_F(Timing, TheKeepAliveGoesOutEvery1500Milliseconds)
{
    struct Case
    {
        int64 gap;
        int keepAlives;
    };
    // The first onIdle sends a keep-alive at once, so one is counted even when the gap is 1 ms too
    // short; at exactly 1500 ms the second onIdle adds another. Each case counts by its own
    // client's id.
    for (const Case& c : {Case{1499, 1}, Case{1500, 2}})
    {
        SCOPED_TRACE(c.gap);
        SharedPtr<RecordingClient> client = subscribedClient();
        client->onIdle();
        advance(c.gap);
        client->onIdle();
        settle();
        EXPECT_EQ(server->countFrom(client->getClientId(), kKeepAlive), c.keepAlives);
    }
}

TEST_F(Timing, ASilentClientSurvives5999MillisecondsOfSilence)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    // One millisecond short of the time-out. The test never calls the client's onIdle, which is
    // what sends keep-alives.
    advance(5999);
    server->onIdle();
    settle();
    EXPECT_EQ(server->countClients(), 1);
    EXPECT_EQ(client->messages, (std::vector<std::string>{"Synchronize", "SubscriptionReply"}));
}

TEST_F(Timing, ASilentClientIsDroppedAt6000MillisecondsAndSubscribesAgain)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    advance(6000);
    server->onIdle();
    // Checked without pumping: the server drops the client within onIdle itself. The report is
    // looked up here too, before the client is told and can subscribe again.
    EXPECT_EQ(server->countClients(), 0);
    EXPECT_TRUE(hasReport("Client " + std::to_string(client->getClientId()) + " removed from server " +
                          std::to_string(server->getServerId()) + " - TIMED OUT!"));
    // Told so, the client subscribes again and gets the tree again.
    ASSERT_TRUE(pumpUntil([&] { return client->messages.size() == 5; }));
    EXPECT_EQ(client->messages,
              (std::vector<std::string>{"Synchronize", "SubscriptionReply", "SubscriptionLost", "Synchronize",
                                        "SubscriptionReply"}));
    EXPECT_EQ(server->countClients(), 1);
}

TEST_F(Timing, AClientThatSubscribesAgainIsHeardFromThenAndNotDroppedOnItsEarlierSilence)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    advance(5000);
    client->subscribe(server->getServerId());
    ASSERT_TRUE(pumpUntil([&] { return client->messages.size() == 4; }));
    // 6000 ms after the first subscription but only 1000 ms after the second. Were silence still
    // measured from the first, the server would drop the client here.
    advance(1000);
    server->onIdle();
    settle();
    EXPECT_EQ(server->countClients(), 1);
    EXPECT_EQ(client->messages.size(), 4u) << "no SubscriptionLost";
}

TEST_F(Timing, AClientWhoseIdleTicksIsNeverDropped)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    for (int64 elapsed = 0; elapsed < 30000; elapsed += 50)
    {
        advance(50);
        client->onIdle();
        // Delivers a keep-alive just sent before the server checks for silence.
        settle();
        server->onIdle();
    }
    EXPECT_EQ(server->countClients(), 1);
    EXPECT_EQ(client->messages.size(), 2u);
    // The first goes out at 50 ms and the others 1500 ms apart: 50, 1550 and so on up to 28550.
    // The next would be due at 30050, after the loop's last step at 30000.
    EXPECT_EQ(server->countFrom(client->getClientId(), kKeepAlive), 20);
}

TEST_F(Timing, TheTimeOutCheckRunsAtMostEvery1500Milliseconds)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    advance(5000);
    server->onIdle(); // checks: 5000 ms of silence is not enough
    advance(1400);
    server->onIdle(); // 6400 ms of silence, but the last check was 1400 ms ago
    EXPECT_EQ(server->countClients(), 1);
    // 1400 + 100 = 1500 ms since the last check, so this one runs and finds 6500 ms of silence. A
    // client can therefore outlive the 6000 ms limit by a while, depending on when the previous
    // check fell.
    advance(100);
    server->onIdle();
    EXPECT_EQ(server->countClients(), 0);
}

} // namespace
} // namespace Vantorin::QX::Test
