// Server descriptions and the network listener: what a descriptor and an information record
// become, and how the library's callbacks reach the main thread.
#include "componenttree/client/networklistener.h"
#include "componenttree/client/serverdescription.h"
#include "framework/core/messaging/message.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

// Pumps until a call returns nothing above zero, so a message posted while another is being
// delivered is still handled before the expectations that follow.
void drain()
{
    while (GetMainLoop().pump(0) > 0)
    {
    }
}

// One descriptor title and the two texts it should be cut into; a null title is a valid input and
// gives two empty texts.
struct TitleCase
{
    const char* title;
    const char* name;
    const char* version;
};

TEST(ServerDescription, TitleIsCutAtItsLastSlash)
{
    // Only the last slash separates the version: "Stage/Left/14" becomes "Stage/Left" and "14". A
    // slash at the end, as in "Desk/", is dropped from the name and leaves the version empty.
    const TitleCase cases[] = {
        {"Korvia C32", "Korvia C32", ""},
        {"Korvia C32/2", "Korvia C32", "2"},
        {"Stage/Left/14", "Stage/Left", "14"},
        {"Bühne/3", "Bühne", "3"},
        {"Desk/", "Desk", ""},
        {nullptr, "", ""},
    };
    for (const TitleCase& c : cases)
    {
        SCOPED_TRACE(c.title ? c.title : "(null)");
        ServerDescriptor descriptor;
        descriptor.title = c.title;
        ServerDescription description;
        description.assign(descriptor);
        EXPECT_EQ(description.getTitle().toUtf8(), c.name);
        EXPECT_EQ(description.getVersion().toUtf8(), c.version);
    }
}

TEST(ServerDescription, ModelClassIsNullUnlessItIsABracedUID)
{
    // The first three groups of the text are numbers and the last two, 0123-456789ABCDEF, are
    // eight single bytes. The same digits without braces, or a braced text that stops after three
    // groups, must give the null UID and no partly filled one.
    const UID parsed(0x01234567, 0x89AB, 0xCDEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF);
    const std::pair<const char*, UID> cases[] = {
        {"{01234567-89AB-CDEF-0123-456789ABCDEF}", parsed},
        {nullptr, UID()},
        {"", UID()},
        {"01234567-89AB-CDEF-0123-456789ABCDEF", UID()},
        {"{01234567-89AB-CDEF}", UID()},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text ? text : "(null)");
        ServerDescriptor descriptor;
        descriptor.modelClassId = text;
        ServerDescription description;
        description.assign(descriptor);
        EXPECT_EQ(description.getModelClassId(), expected);
    }
}

TEST(ServerDescription, InterfaceTypeIsTheLowFourBitsAndCloneCopiesEverything)
{
    ServerDescriptor descriptor;
    descriptor.title = "Rack/7";
    descriptor.type = "AUD";
    descriptor.identifier = "R16-42";
    descriptor.modelClassId = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    // The low four bits of 0x1F3 are 3, which is the interface type expected below. The higher
    // bits must not leak into that type, yet getDescriptorFlags has to return the whole value.
    descriptor.flags = 0x1F3;
    ServerInfo info;
    info.infoFlags = 5;
    std::strcpy(info.name, "desk");
    std::strcpy(info.hostName, "fohpc");
    info.serverKey = 0xBEEF;
    auto description = makeShared<ServerDescription>();
    description->setServerId(77);
    // The two assign overloads fill different fields of one description, so the second must leave
    // alone what the first has set. The copy is checked for values from both records and for the
    // id and item name, which have setters of their own.
    description->assign(descriptor);
    description->assign(info);
    description->setItemName(String("item"));
    EXPECT_EQ(description->getInterfaceType(), int32(kInterfaceThunderbolt));

    // The reference that clone returns is adopted and not counted again, otherwise the copy would
    // never be freed.
    auto copy = SharedPtr<ServerDescription>::adopt(static_cast<ServerDescription*>(description->clone()));
    // Asks the copy for its interface the way a client would; the getters of IServerDescription
    // are then read through it and the remaining ones on the class.
    UnknownPtr<IServerDescription> server{static_cast<IObject*>(copy.get())};
    ASSERT_TRUE(server);
    EXPECT_EQ(server->getServerId(), 77);
    EXPECT_EQ(server->getInterfaceType(), int32(kInterfaceThunderbolt));
    EXPECT_EQ(server->getIdentifier().toUtf8(), "R16-42");
    EXPECT_EQ(server->getInfoFlags(), 5u);
    EXPECT_EQ(copy->getDescriptorFlags(), 0x1F3u);
    EXPECT_EQ(copy->getTitle().toUtf8() + "|" + copy->getVersion().toUtf8() + "|" + copy->getType().toUtf8(),
              "Rack|7|AUD");
    EXPECT_EQ(copy->getName().toUtf8() + "|" + copy->getHostName().toUtf8() + "|" +
                  copy->getItemName().toUtf8(),
              "desk|fohpc|item");
    EXPECT_EQ(copy->getServerKey(), 0xBEEF);
    EXPECT_EQ(copy->getModelClassId(), description->getModelClassId());
}

// A peer's name that fills its field without a terminator ends with the field.
TEST(ServerDescription, InformationTextsNeverReadPastTheirField)
{
    ServerInfo info;
    // Every byte of both fields is overwritten, so neither has a terminator. The letters take one
    // byte each, which is why the length expected in characters equals the field's size in bytes.
    std::memset(info.name, 'n', sizeof(info.name));
    std::memset(info.hostName, 'h', sizeof(info.hostName));
    ServerDescription description;
    description.assign(info);
    EXPECT_EQ(description.getName().length(), int32(kServerInfoTextBytes));
    EXPECT_EQ(description.getHostName().length(), int32(kServerInfoTextBytes));
}

// Records what reaches the hooks.
class RecordingListener : public NetworkListener
{
public:
    // Kept outside the listener so that a test can still read it once the listener is destroyed.
    struct Log
    {
        // Holds a reference to each description, so they can be examined after the message that
        // carried them is gone.
        std::vector<SharedPtr<ServerDescription>> available;
        // Counts the hook calls that came with a null description, which would otherwise look the
        // same as no call.
        int nullDescriptions = 0;
        std::vector<int32> unavailable;
        std::vector<std::string> errors; // "code|text|key"
    };

    explicit RecordingListener(Log& log) : NetworkListener(String("listener")), log(log) {}

protected:
    void onServerAvailable(ServerDescription* description) override
    {
        if (description)
            log.available.emplace_back(description);
        else
            ++log.nullDescriptions;
    }
    void onServerUnavailable(int32 serverId) override { log.unavailable.push_back(serverId); }
    void onErrorReported(int32 code, const String& text, uint16 key) override
    {
        log.errors.push_back(std::to_string(code) + "|" + text.toUtf8() + "|" + std::to_string(key));
    }

private:
    // Owned by the test and declared before the listener there, so that it outlives every hook
    // call.
    Log& log;
};

TEST(NetworkListener, CallbacksArriveAsMessagesOnTheNextPump)
{
    RecordingListener::Log log;
    auto listener = makeShared<RecordingListener>(log);
    ServerDescriptor descriptor;
    descriptor.title = "Korvia C16/14";
    descriptor.type = "AUD";
    descriptor.identifier = "C16-9";
    // Ids the library does not know: the information query fails and leaves empty texts.
    listener->serverAvailable(90001, &descriptor);
    // The same descriptor under a second id: the item names are compared later and must differ
    // although the titles are equal.
    listener->serverAvailable(90002, &descriptor);
    listener->serverUnavailable(90001);
    NetworkErrorReport report;
    report.code = kErrorConnectivity;
    // The percent sign must come out unchanged, which shows that the text is never used as a
    // format.
    report.text = "desk %s";
    // The largest 16-bit key, expected as 65535; a signed conversion on the way would turn it into
    // -1.
    report.key = 0xFFFF;
    listener->reportError(&report);
    // Before the pump no hook may have run: the callbacks only post, and delivery is left to the
    // main loop.
    EXPECT_TRUE(log.available.empty());
    drain();

    ASSERT_EQ(log.available.size(), 2u);
    const ServerDescription& first = *log.available[0];
    EXPECT_EQ(first.getServerId(), 90001);
    EXPECT_EQ(first.getTitle().toUtf8() + "|" + first.getVersion().toUtf8(), "Korvia C16|14");
    EXPECT_EQ(first.getIdentifier().toUtf8(), "C16-9");
    EXPECT_TRUE(first.getName().isEmpty());
    EXPECT_TRUE(first.getHostName().isEmpty());
    EXPECT_EQ(first.getInfoFlags(), 0u);
    EXPECT_EQ(first.getServerKey(), 0);
    EXPECT_EQ(first.getState(), ServerDescription::kStateNone) << "announced without the library's record";
    EXPECT_FALSE(first.getItemName().isEmpty());
    // Item names have to tell two servers apart, even two that were announced with the same title.
    EXPECT_NE(first.getItemName(), log.available[1]->getItemName());
    EXPECT_EQ(log.unavailable, std::vector<int32>{90001});
    EXPECT_EQ(log.errors, std::vector<std::string>{"1002|desk %s|65535"});
}

struct ArgumentCase
{
    const char* what;
    Variant argument;
    int32 serverId;
};

TEST(NetworkListener, DeliveredArgumentsAreReadByKind)
{
    RecordingListener::Log log;
    auto listener = makeShared<RecordingListener>(log);
    // A float is truncated, so 7.9 gives 7 where rounding would give 8. A string is not parsed:
    // "5" counts as 0, and the hook is called all the same.
    const ArgumentCase cases[] = {
        {"integer", Variant(int64(12)), 12},
        {"float", Variant(7.9), 7},
        {"string", Variant::held(String("5")), 0},
    };
    // Posting the messages directly, without the listener's callbacks, lets arguments of other
    // kinds than the callbacks send reach the reading code.
    for (const ArgumentCase& c : cases)
        (new Message(NetworkListener::kServerUnavailable, c.argument))->post(listener.get(), 0);
    // An object of another class must not be cast to a description: the hook is still called, but
    // with null, so nullDescriptions becomes 1 and available stays empty.
    auto notADescription = makeShared<ObjectNode>();
    (new Message(NetworkListener::kServerAvailable,
                 Variant::heldObject(static_cast<IObject*>(notADescription.get()))))
        ->post(listener.get(), 0);
    (new Message("somethingElse", Variant(int64(3))))->post(listener.get(), 0);
    // The key is cut to 16 bits.
    (new Message(NetworkListener::kErrorReported, Variant(int64(1003)), Variant::held(String("x")),
                 Variant(int64(0x12345))))
        ->post(listener.get(), 0);
    drain();
    // The three values arrive in the order they were posted. The message with the unknown id
    // leaves no trace in any of the logs.
    EXPECT_EQ(log.unavailable, (std::vector<int32>{12, 7, 0}));
    EXPECT_EQ(log.nullDescriptions, 1);
    EXPECT_TRUE(log.available.empty());
    // 0x12345 without its upper bits is 0x2345, which is 9029.
    EXPECT_EQ(log.errors, std::vector<std::string>{"1003|x|9029"});
}

TEST(NetworkListener, DestroyedListenerReceivesNothingStillQueued)
{
    RecordingListener::Log log;
    auto listener = makeShared<RecordingListener>(log);
    ServerDescriptor descriptor;
    descriptor.title = "Gone";
    listener->serverAvailable(90003, &descriptor);
    listener->serverUnavailable(90003);
    // Drops the test's reference while two messages are still queued. They must neither keep the
    // listener alive nor call into it, and the log, which outlives it, would show a late call.
    listener.reset();
    drain();
    EXPECT_TRUE(log.available.empty());
    EXPECT_TRUE(log.unavailable.empty());
}

} // namespace
