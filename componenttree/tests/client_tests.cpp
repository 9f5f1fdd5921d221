// What a subscribed client makes of single packets and messages from its server: enabled
// states, ranges without a curve, and messages for paths that name no component.
#include "componenttree/tests/channeltestsupport.h"
#include "componenttree/tests/sessiontestsupport.h"
#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "framework/core/archives/attributes.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <string>
#include <vector>

namespace Vantorin::QX::Test
{
namespace
{

using namespace Zyk;
using Testing::deliverDeferred;
using Testing::MessageLog;

class ClientPackets : public SessionTest
{
protected:
    SharedPtr<RecordingClient> client;

    void SetUp() override
    {
        SessionTest::SetUp();
        client = subscribedClient();
    }
    void TearDown() override
    {
        client.reset();
        SessionTest::TearDown();
    }

    // Hands the client a packet as its server would.
    void deliver(Packet& packet)
    {
        packet.sourceId = server->getServerId();
        packet.destinationId = client->getClientId();
        client->handleEvent(nullptr, &packet);
    }
    void deliver(MessageAttributes& message)
    {
        MessagePacket packet(message, false);
        deliver(packet);
    }
};

TEST_F(ClientPackets, TheDisabledFlagOfAPacketSetsTheEnabledStateUnlessTheClientKeepsItsOwn)
{
    IParameter* mute = parameter(*client, "line/ch1/mute");
    struct Case
    {
        bool keep;
        uint16 flags;
        bool enabled;
    };
    for (const Case& c :
         {Case{false, kParamFlagDisabled, false}, Case{false, 0, true}, Case{true, kParamFlagDisabled, true}})
    {
        client->setKeepEnableStates(c.keep);
        ParamValuePacket packet;
        packet.init();
        packet.setPath("line/ch1/mute");
        packet.flags = c.flags;
        packet.value = 1.f;
        deliver(packet);
        EXPECT_EQ(mute->isEnabled(), c.enabled);
        EXPECT_EQ(mute->getNormalized(), 1.f);
    }
}

TEST_F(ClientPackets, ASynchronizeEnablesEveryParameterItDoesNotListAsDisabled)
{
    IParameter* gain = parameter(*client, "line/ch1/gain");
    for (bool listed : {true, false})
    {
        MessageAttributes synchronize("Synchronize");
        auto values = makeShared<Attributes>();
        values->setDouble("gain", 0.5);
        auto states = makeShared<Attributes>();
        states->setInt("gain", 1);
        auto channel = makeShared<Attributes>();
        if (listed)
            channel->setObject("states", states.get(), IAttributes::kShare);
        channel->setObject("values", values.get(), IAttributes::kShare);
        auto channels = makeShared<Attributes>();
        channels->setObject("ch1", channel.get(), IAttributes::kShare);
        auto line = makeShared<Attributes>();
        line->setObject("children", channels.get(), IAttributes::kShare);
        auto top = makeShared<Attributes>();
        top->setObject("line", line.get(), IAttributes::kShare);
        synchronize.setObject("children", top.get(), IAttributes::kShare);
        deliver(synchronize);
        EXPECT_EQ(gain->isEnabled(), !listed);
        EXPECT_NEAR(gain->getNormalized(), 0.5f, 1e-6f);
    }
}

// Children are looked for in the component's own order first: a body that lists them in
// another order, or names one the client does not have, still reaches each by its name.
TEST_F(ClientPackets, ASynchronizeReachesChildrenInAnyOrder)
{
    IParameter* first = parameter(*client, "line/ch1/gain");
    IParameter* second = parameter(*client, "line/ch2/gain");
    struct Case
    {
        std::vector<std::string> children;
        double value;
    };
    for (const Case& c :
         {Case{{"ch2", "ch1"}, 0.25}, Case{{"ch9", "ch1", "ch2"}, 0.5}, Case{{"ch1", "ch2"}, 0.75}})
    {
        SCOPED_TRACE(c.children.front());
        std::string text = R"({"id":"Synchronize","children":{"line":{"children":{)";
        for (const std::string& child : c.children)
            text += (child == c.children.front() ? "\"" : ",\"") + child + R"(":{"values":{"gain":)" +
                    std::to_string(c.value) + "}}";
        text += "}}}}";
        BodyPacket packet;
        packet.init(false, text.data(), uint32(text.size()));
        deliver(packet);
        EXPECT_NEAR(first->getNormalized(), c.value, 1e-6);
        EXPECT_NEAR(second->getNormalized(), c.value, 1e-6);
    }
}

// A received tree is read flat when its name comes first, as every sender writes it, and as a
// list otherwise; either way it applies alike. A list's texts that differ replace its entries,
// and a body refused half-way through applies nothing at all.
TEST_F(ClientPackets, AReceivedSynchronizeAppliesWhereverItsNameStandsAndARefusedOneNothing)
{
    IParameter* gain = parameter(*client, "line/ch1/gain");
    IParameter* mode = parameter(*client, "line/ch1/mode");
    auto entries = [&]
    {
        Variant maximum;
        mode->getMax(maximum);
        std::string joined;
        for (int32 i = 0; i <= maximum.asInt(); ++i)
        {
            String text;
            mode->toString(text, Variant(i));
            joined += MutableCString(text, kEncodingUTF8).str();
            joined += ';';
        }
        return joined;
    };
    // The level of the first channel, with its list's texts and its gain, named first or last.
    auto body = [](bool nameFirst, const char* texts, const char* gainValue)
    {
        std::string text = "{";
        if (nameFirst)
            text += R"("id":"Synchronize",)";
        text += R"("children":{"line":{"children":{"ch1":{"strings":{"mode":)";
        text += texts;
        text += R"(},"values":{"mode":1,"gain":)";
        text += gainValue;
        text += "}}}}}";
        if (!nameFirst)
            text += R"(,"id":"Synchronize")";
        return text + "}";
    };
    struct Case
    {
        std::string body;
        std::string entries; // after the body
        float gain;
    } cases[] = {
        {body(true, R"(["A","B"])", "0.25"), "A;B;", 0.25f},
        {body(false, R"(["A","X","Y"])", "0.5"), "A;X;Y;", 0.5f},
        {body(true, R"(["A","X","Y"])", "0.75"), "A;X;Y;", 0.75f},
        {body(true, R"(["Q"])", "0.25"), "Q;", 0.25f},
        // Cut off after its value: neither the texts nor the value read before the cut apply.
        {body(true, R"(["Z"])", "1").substr(0, 112), "Q;", 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        BodyPacket packet;
        packet.init(false, c.body.data(), uint32(c.body.size()));
        deliver(packet);
        EXPECT_EQ(entries(), c.entries);
        EXPECT_NEAR(gain->getNormalized(), c.gain, 1e-6f);
    }
}

// Every "Synchronize" repeats the ranges of mutable parameters; one already in place leaves the
// parameter, its formatter and its curve alone, so its views hear of no change.
TEST_F(ClientPackets, ARangeSentAgainUnchangedIsNoChange)
{
    IParameter* pan = parameter(*client, "line/ch1/pan");
    auto body = [](const char* maximum)
    {
        return std::string(R"({"id":"Synchronize","children":{"line":{"children":{"ch1":{)"
                           R"("ranges":{"pan":{"min":-2,"max":)") +
               maximum + R"(,"def":0,"units":"yesno","curve":"exp"}},"values":{"pan":0.5}}}}}})";
    };
    MessageLog log;
    UnknownPtr<ISubject>(pan)->addObserver(&log);
    struct Case
    {
        const char* maximum;
        bool changed;
    };
    for (const Case& c : {Case{"2", true}, Case{"2", false}, Case{"3", true}})
    {
        SCOPED_TRACE(c.maximum);
        log.entries.clear();
        IFormatter* formatter = pan->getFormatter();
        IParamCurve* curve = pan->getCurve();
        const std::string text = body(c.maximum);
        BodyPacket packet;
        packet.init(false, text.data(), uint32(text.size()));
        deliver(packet);
        deliverDeferred();
        Variant maximum;
        pan->getMax(maximum);
        EXPECT_EQ(maximum.asDouble(), std::atof(c.maximum));
        EXPECT_EQ(!log.entries.empty(), c.changed);
        EXPECT_EQ(pan->getFormatter() != formatter, c.changed);
        EXPECT_EQ(pan->getCurve() != curve, c.changed);
    }
    UnknownPtr<ISubject>(pan)->removeObserver(&log);
}

TEST_F(ClientPackets, ARangeWithoutACurveNameTakesTheCurveAway)
{
    IParameter* volume = parameter(*client, "line/ch1/volume");
    ASSERT_TRUE(volume->getCurve());
    ParamRangePacket packet;
    packet.init();
    packet.setPath("line/ch1/volume");
    packet.minimum = -10.f;
    packet.maximum = 10.f;
    packet.value = 0.5f;
    deliver(packet);
    EXPECT_EQ(volume->getCurve(), nullptr);
    EXPECT_EQ(volume->getFormatter(), nullptr);
    Variant value;
    volume->getValue(value);
    EXPECT_NEAR(value.asDouble(), 0.0, 1e-6);
}

TEST_F(ClientPackets, AMessageForAPathThatNamesNothingIsDroppedAndAnEmptyPathReachesTheRoot)
{
    for (const char* url : {"nowhere", "line/ch9", ""})
    {
        MessageAttributes reply("SubscriptionReply");
        reply.setUrl(String(url));
        deliver(reply);
    }
    EXPECT_EQ(client->messages,
              (std::vector<std::string>{"Synchronize", "SubscriptionReply", "SubscriptionReply"}));
}

} // namespace
} // namespace Vantorin::QX::Test
