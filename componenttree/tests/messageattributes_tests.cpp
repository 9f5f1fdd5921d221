/*
 * Checks that a message survives the trip into a packet and back, and that bad packets are turned
 * away with a reason. Most tests build a MessageAttributes, encode it with MessagePacket as plain
 * or zlib-compressed JSON, and decode it by constructing a second MessageAttributes from that
 * packet, with no network in between. Bodies the encoder would not write are put into a record by
 * hand and take the same decoding path. Lists are compared by flattening them to text, while
 * sender and receiver are checked separately because they travel in the packet header.
 */
#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "framework/core/archives/attribute.h"
#include "framework/core/archives/attributequeue.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclassregistry.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/qxnet/messagecodec.h"
#include "platform/zyktext/string.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <zlib.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

// Decoding happens in the constructor, so the message returned already has its body status. adopt
// takes over the reference that new created.
SharedPtr<MessageAttributes> received(const Packet& packet)
{
    return SharedPtr<MessageAttributes>::adopt(new MessageAttributes(packet));
}

// A received JM or ZM record over the given body bytes.
BodyPacket bodyRecord(bool compressed, const std::vector<uint8>& body, int32 source = 7,
                      int32 destination = 9)
{
    BodyPacket packet;
    packet.init(compressed, body.data(), uint32(body.size()));
    // The two default ids differ, so a decoder that swapped sender and receiver would be noticed.
    packet.sourceId = source;
    packet.destinationId = destination;
    return packet;
}

std::vector<uint8> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::vector<uint8> zlibOf(const std::string& text)
{
    ByteBuffer out;
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions work only in functions that
    // return void.
    EXPECT_TRUE(MessageCodec::forCurrentThread().compress(text.data(), text.size(), out));
    return {out.begin(), out.end()};
}

std::string bodyText(const MessagePacket& packet)
{
    // The length is passed along because a body is a run of bytes with its own count, not a string
    // to be read up to a terminator.
    return std::string(static_cast<const char*>(packet.body), packet.bodyLength);
}

// A message with every kind of value the attribute model has.
SharedPtr<MessageAttributes> richMessage()
{
    auto message = SharedPtr<MessageAttributes>::adopt(new MessageAttributes("Synchronize"));
    message->setUrl(String("line/ch1"));
    // Too large for 32 bits, so a value narrowed on the way would come back different.
    message->setInt64("count", -12345678901);
    // 0.625, like 0.75 below, is exact in binary, so the comparison needs no tolerance.
    message->setDouble("level", 0.625);
    // The literal is split because a \x escape takes in all the hex digits that follow it: written
    // in one piece, the b and e of "ber" would be read as part of \x9C.
    message->setCString("title",
                        "Kanal \xC3\x9C"
                        "ber",
                        kEncodingUTF8);
    auto values = SharedPtr<Attributes>::adopt(new Attributes);
    values->setDouble("volume", 0.75);
    values->setCString("name", "Vox", kEncodingASCII);
    // The local pointers are released on return, so the message needs a hold of its own on the
    // nested lists; sharing gives it one.
    message->setObject("values", values.get(), IAttributes::kShare);
    // The queue mixes an integer, a string and an object, so each element has to keep its own type
    // and its place.
    message->queueAttribute("list", Variant(int32(1)), 0);
    message->queueAttribute("list", Variant(String("two")), 0);
    auto element = SharedPtr<Attributes>::adopt(new Attributes);
    element->setInt("dir", 1);
    message->queueObject("list", element.get(), IAttributes::kShare);
    return message;
}

// The keys and values of a list, nested lists and queues included, as one comparable text.
std::string describe(const Attributes& list);

ZYK_BEGIN_GCC12_STRING_BUILDING
std::string describeValue(const Variant& value)
{
    // Containers are told apart before plain values: a nested list is wrapped in braces, a queue
    // in square brackets, and both recurse through describeValue or describe.
    if (auto* nested = unknown_cast<Attributes>(value.getObject()))
        return "{" + describe(*nested) + "}";
    if (auto* queue = unknown_cast<AttributeQueue>(value.getObject()))
    {
        std::string text = "[";
        for (int32 i = 0; i < queue->count(); ++i)
            if (auto* element = unknown_cast<Attribute>(static_cast<IObject*>(queue->at(i))))
                text += describeValue(element->getValue()) + ",";
        return text + "]";
    }
    String text;
    value.toString(text);
    // The type number stands in front so that the integer 1 and the string "1" give different
    // texts; without it a value that changed type would pass as equal.
    return std::to_string(value.getType()) + ":" + MutableCString(text, kEncodingUTF8).str();
}
ZYK_END_GCC12_STRING_BUILDING

std::string describe(const Attributes& list)
{
    // Entries are written in list order, so two texts match only if the order survived as well as
    // the names and values.
    std::string text;
    for (int32 i = 0; i < list.countAttributes(); ++i)
    {
        MutableCString name;
        Variant value;
        list.getAttributeName(name, i);
        list.getAttributeValue(value, i);
        text += std::string(name.str()) + "=" + describeValue(value) + ";";
    }
    return text;
}

} // namespace

TEST(MessageAttributes, ANamedMessageIsAnObjectWithItsIdAlone)
{
    MessageAttributes message("Subscribe");
    EXPECT_STREQ(message.getId(), "Subscribe");
    MessagePacket packet(message, false);
    ASSERT_TRUE(packet.isValid());
    EXPECT_EQ(packet.code, kJsonMessage);
    // The text {"id":"Subscribe"} is 18 characters long, so 24 is the size of the record itself;
    // the length of the body is kept apart in bodyLength.
    EXPECT_EQ(packet.size, 24u);

    rapidjson::Document json;
    std::string text = bodyText(packet);
    json.Parse(text.data(), text.size());
    ASSERT_TRUE(json.IsObject()) << text;
    // The url was not set and is left out of the text altogether, not written as an empty member.
    EXPECT_EQ(json.MemberCount(), 1u);
    EXPECT_STREQ(json["id"].GetString(), "Subscribe");
}

TEST(MessageAttributes, TheRegisteredClassMakesANamelessMessage)
{
    const MetaClass* metaClass = Kernel::instance().getClassRegistry().findClass("MessageAttributes");
    ASSERT_NE(metaClass, nullptr);
    EXPECT_TRUE(metaClass->isKindOf(Attributes::kClass));
    EXPECT_STREQ(metaClass->getParent()->getName(), "Attributes");

    SharedPtr<Object> created = SharedPtr<Object>::adopt(metaClass->createObject());
    auto* message = unknown_cast<MessageAttributes>(static_cast<IObject*>(created.get()));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isEmpty());
    // A nameless message has an empty id string and not a null pointer, so callers can compare it
    // directly.
    EXPECT_STREQ(message->getId(), "");
    EXPECT_TRUE(message->getUrl().isEmpty());
    EXPECT_EQ(message->getSenderId(), Variant(int32(0)));
}

TEST(MessageAttributes, AsAnIMessageItCarriesTheNameAndBothIds)
{
    auto message = SharedPtr<MessageAttributes>::adopt(new MessageAttributes("InvokeCommand"));
    message->setSenderId(Variant(int32(4)));
    message->setReceiverId(Variant(int32(11)));

    UnknownPtr<IMessage> view(static_cast<IObject*>(message.get()));
    ASSERT_TRUE(view);
    EXPECT_STREQ(view->getID().str(), "InvokeCommand");
    EXPECT_EQ(view->getArgCount(), 2);
    EXPECT_EQ(view->getArg(0).asInt(), 4);
    EXPECT_EQ(view->getArg(1).asInt(), 11);
    // An index past the end gives the last argument: with two arguments, index 7 yields the
    // receiver, 11.
    EXPECT_EQ(view->getArg(7).asInt(), 11);

    // The lookup goes by class and not by name: a plain Message with the same id gives null, and
    // so does a null pointer.
    EXPECT_EQ(MessageAttributes::fromMessage(view.get()), message.get());
    Message plain("InvokeCommand");
    EXPECT_EQ(MessageAttributes::fromMessage(&plain), nullptr);
    EXPECT_EQ(MessageAttributes::fromMessage(nullptr), nullptr);
}

TEST(MessageAttributes, CopiesKeepTheListTheIdsAndTheName)
{
    auto message = richMessage();
    message->setSenderId(Variant(int32(3)));
    message->setReceiverId(Variant(int32(5)));
    SharedPtr<Object> copy = SharedPtr<Object>::adopt(message->clone());
    auto* clone = unknown_cast<MessageAttributes>(static_cast<IObject*>(copy.get()));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(describe(*clone), describe(*message));
    EXPECT_STREQ(clone->getId(), "Synchronize");
    // describe() covers only the attribute list, so the ids need checks of their own.
    EXPECT_EQ(clone->getSenderId().asInt(), 3);
    EXPECT_EQ(clone->getReceiverId().asInt(), 5);
    EXPECT_STREQ(MutableCString(clone->getUrl()).str(), "line/ch1");
}

// What the debug output shows of a message: every key but its address, a secret's value masked
// wherever the key stands.
TEST(MessageAttributes, TheDebugTextShowsEveryValueButSecrets)
{
    // The last row of the table only borrows this list, so it has to live until the loop is done.
    auto inner = makeShared<Attributes>();
    inner->setAttribute("ssid", Variant::held(String("Stage")), 0);
    inner->setAttribute("Password", Variant::held(String("hunter2")), 0);
    struct Case
    {
        const char* key;
        Variant value;
        const char* shown;
    };
    // Secret keys are matched without regard to case and by the last part of a path, so
    // REQUESTNETWORKPW and network/password are masked. The whole name must match: passwordHint is
    // shown.
    const Case cases[] = {
        {"requestNetworkSSID", Variant::held(String("FOH Office")), "requestNetworkSSID: \"FOH Office\""},
        {"requestNetworkPw", Variant::held(String("hunter2")), "requestNetworkPw: \"****\""},
        {"REQUESTNETWORKPW", Variant::held(String("hunter2")), "REQUESTNETWORKPW: \"****\""},
        {"password", Variant::held(String("hunter2")), "password: \"****\""},
        {"network/password", Variant::held(String("hunter2")), "network/password: \"****\""},
        {"passwordHint", Variant::held(String("pet")), "passwordHint: \"pet\""},
        {"level", Variant(int32(3)), "level: 3"},
        {"network", Variant::borrowedObject(static_cast<IAttributes*>(inner.get())),
         "network: {ssid: \"Stage\", Password: \"****\"}"},
    };
    for (const Case& c : cases)
    {
        MessageAttributes message("requestNetworkChange");
        // The url is printed between the name and the braces, as in requestNetworkChange network
        // {level: 3}, and so does not appear among the keys.
        message.setUrl(String("network"));
        message.setAttribute(c.key, c.value, 0);
        EXPECT_EQ(message.getDebugText(), std::string("requestNetworkChange network {") + c.shown + "}")
            << c.key;
    }
    EXPECT_EQ(MessageAttributes("Subscribe").getDebugText(), "Subscribe {}");
}

TEST(MessagePacket, TheHeaderIdsAreTheMessageIdsAsIntegers)
{
    String twelve("12");
    // Numbers are cut toward zero, so 3.9 gives 3 and -2.7 gives -2, not -3. Text is not parsed:
    // the string "12" ends up as 0, the same as an empty id.
    struct Row
    {
        const char* name;
        Variant id;
        int32 expected;
    } rows[] = {
        {"integer", Variant(int32(42)), 42},
        {"float truncated", Variant(3.9), 3},
        {"negative float toward zero", Variant(-2.7), -2},
        {"negative integer", Variant(int32(-5)), -5},
        {"string", Variant(twelve), 0},
        {"empty", Variant(), 0},
    };
    for (const Row& row : rows)
    {
        MessageAttributes message("Subscribe");
        message.setSenderId(row.id);
        message.setReceiverId(row.id);
        MessagePacket packet(message, false);
        EXPECT_EQ(packet.sourceId, row.expected) << row.name;
        EXPECT_EQ(packet.destinationId, row.expected) << row.name;
    }
}

TEST(MessagePacket, JsonAndCompressedBodiesBothReadBackToTheSameMessage)
{
    auto message = richMessage();
    std::string expected = describe(*message);
    for (bool compressed : {false, true})
    {
        MessagePacket packet(*message, compressed);
        ASSERT_TRUE(packet.isValid());
        EXPECT_EQ(packet.code, compressed ? kZipMessage : kJsonMessage);
        // The message has no ids set, so these values exist only in the header; finding them in
        // the decoded message shows that the ids are read from there and not from the JSON.
        packet.sourceId = -3; // a sign-extended id
        packet.destinationId = 8;

        auto decoded = received(packet);
        EXPECT_EQ(decoded->getBodyStatus(), kBodyOk);
        EXPECT_EQ(describe(*decoded), expected) << (compressed ? "ZM" : "JM");
        EXPECT_STREQ(decoded->getId(), "Synchronize");
        EXPECT_STREQ(MutableCString(decoded->getUrl()).str(), "line/ch1");
        EXPECT_EQ(decoded->getSenderId(), Variant(int32(-3)));
        EXPECT_EQ(decoded->getReceiverId(), Variant(int32(8)));
    }
}

TEST(MessagePacket, ACompressedBodyIsOneZlibStreamOfTheJsonText)
{
    auto message = richMessage();
    MessagePacket json(*message, false);
    MessagePacket zipped(*message, true);
    ASSERT_TRUE(zipped.isValid());

    // The buffer is exactly as long as the plain body. A longer text would make uncompress fail
    // for lack of room, and a shorter or different one fails the comparison below.
    std::vector<uint8> inflated(json.bodyLength);
    uLongf length = uLongf(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &length, static_cast<const Bytef*>(zipped.body), zipped.bodyLength),
              Z_OK);
    EXPECT_EQ(std::string(inflated.begin(), inflated.begin() + long(length)), bodyText(json));
}

// Bodies carry no white space between tokens, and a peer's indented text of the same message
// reads back to the same list.
TEST(MessagePacket, BodiesAreCompactAndIndentedTextReadsTheSame)
{
    auto message = richMessage();
    MessagePacket packet(*message, false);
    const std::string compact = bodyText(packet);
    rapidjson::Document json;
    json.Parse(compact.data(), compact.size());
    ASSERT_TRUE(json.IsObject()) << compact;
    // Writing the parsed document again with rapidjson's plain Writer keeps the member order and
    // adds no white space, which makes it a reference for a compact body.
    rapidjson::StringBuffer rewritten;
    rapidjson::Writer<rapidjson::StringBuffer> writer(rewritten);
    json.Accept(writer);
    EXPECT_EQ(compact, rewritten.GetString());

    rapidjson::StringBuffer indented;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> pretty(indented);
    json.Accept(pretty);
    // Makes sure the indented text really differs; otherwise the last check would only repeat the
    // one before it.
    ASSERT_NE(compact, indented.GetString());
    const std::string expected = describe(*message);
    EXPECT_EQ(describe(*received(bodyRecord(false, bytesOf(compact)))), expected);
    EXPECT_EQ(describe(*received(bodyRecord(false, bytesOf(indented.GetString())))), expected);
}

TEST(MessagePacket, AMessageWithoutAJsonFormIsNotSent)
{
    MessageAttributes holdsAnObject("Subscribe");
    // A Message is not an attribute list, so there is nothing to write for it as a JSON value.
    auto foreign = SharedPtr<Message>::adopt(new Message("x"));
    holdsAnObject.setObject("object", foreign.get(), IAttributes::kShare);
    MessageAttributes holdsNaN("Subscribe");
    // JSON has no notation for NaN.
    holdsNaN.setDouble("value", std::nan(""));

    for (const MessageAttributes* message : {&holdsAnObject, &holdsNaN})
        for (bool compressed : {false, true})
        {
            // Failure shows only in the packet: the constructor returns as usual, with a null body
            // and length 0, so isValid() has to be asked before sending.
            MessagePacket packet(*message, compressed);
            EXPECT_FALSE(packet.isValid());
            EXPECT_EQ(packet.body, nullptr);
            EXPECT_EQ(packet.bodyLength, 0u);
        }
}

TEST(MessagePacket, OnlySynchronizeAndTheServersMenuUpdateAreCompressed)
{
    // The second argument says whether the server is the sender. It makes no difference for
    // Synchronize but decides for UpdateMenu, and a null id counts as not compressed.
    EXPECT_TRUE(MessagePacket::isSentCompressed("Synchronize", false));
    EXPECT_TRUE(MessagePacket::isSentCompressed("Synchronize", true));
    EXPECT_TRUE(MessagePacket::isSentCompressed("UpdateMenu", true));
    EXPECT_FALSE(MessagePacket::isSentCompressed("UpdateMenu", false));
    EXPECT_FALSE(MessagePacket::isSentCompressed("Subscribe", false));
    EXPECT_FALSE(MessagePacket::isSentCompressed("SubscriptionReply", true));
    EXPECT_FALSE(MessagePacket::isSentCompressed(nullptr, true));
}

TEST(MessageBody, HostileBodiesGiveAnEmptyNamelessMessageAndSayWhy)
{
    // Builds 100 objects inside one another, well past the 64 levels that
    // NestingUpToTheArchiveDepthIsRead shows to be accepted.
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "{\"a\":";
    deep += "1" + std::string(100, '}');
    // The string alone is as long as the cap, so the key, quotes and braces around it take the
    // body over the limit.
    std::string overCap = "{\"a\":\"" + std::string(kMaxMessageJsonBytes, 'x') + "\"}";
    std::vector<uint8> badZlib = zlibOf("{\"id\":\"Subscribe\"}");
    // Changes one byte in the middle and leaves the length as it was, so the damage has to be
    // found by inflating or by the checksum.
    badZlib[badZlib.size() / 2] ^= 0x55;
    std::vector<uint8> truncatedZlib =
        zlibOf("{\"id\":\"Subscribe\",\"pad\":\"" + std::string(300, 'q') + "\"}");
    // Six bytes are the four of zlib's closing Adler-32 checksum and the last two of the
    // compressed data.
    truncatedZlib.erase(truncatedZlib.end() - 6, truncatedZlib.end());
    std::vector<uint8> trailingZlib = zlibOf("{\"id\":\"Subscribe\"}");
    // The stream before it is complete; a single byte left over is enough for the body to be
    // refused.
    trailingZlib.push_back(0);

    // The same oversized text has two outcomes: plain it is kBodyTooLarge, compressed it is
    // kBodyBadCompression, because there the limit is met while inflating. Text that inflates well
    // is then judged like a plain body, so deep nesting gives kBodyTooDeep either way.
    struct Row
    {
        const char* name;
        bool compressed;
        std::vector<uint8> body;
        MessageBodyStatus status;
    } rows[] = {
        {"empty", false, {}, kBodyNotJson},
        {"not json", false, bytesOf("Subscribe please"), kBodyNotJson},
        {"truncated", false, bytesOf("{\"id\":\"Subscr"), kBodyNotJson},
        {"trailing text", false, bytesOf("{\"id\":\"Subscribe\"} {}"), kBodyNotJson},
        {"invalid utf-8", false, bytesOf("{\"id\":\"\xC3\x28\"}"), kBodyNotJson},
        {"array root", false, bytesOf("[{\"id\":\"Subscribe\"}]"), kBodyNotAnObject},
        {"string root", false, bytesOf("\"Subscribe\""), kBodyNotAnObject},
        {"number root", false, bytesOf(" 12 "), kBodyNotAnObject},
        {"deep nesting", false, bytesOf(deep), kBodyTooDeep},
        {"deep nesting compressed", true, zlibOf(deep), kBodyTooDeep},
        {"text over the cap", false, bytesOf(overCap), kBodyTooLarge},
        {"bomb inflating past the cap", true, zlibOf(overCap), kBodyBadCompression},
        {"bad zlib", true, badZlib, kBodyBadCompression},
        {"truncated zlib", true, truncatedZlib, kBodyBadCompression},
        {"bytes after the zlib stream", true, trailingZlib, kBodyBadCompression},
        {"json sent as ZM", true, bytesOf("{\"id\":\"Subscribe\"}"), kBodyBadCompression},
        {"zlib of no json", true, zlibOf("plain words"), kBodyNotJson},
    };
    for (const Row& row : rows)
    {
        auto message = received(bodyRecord(row.compressed, row.body));
        EXPECT_EQ(message->getBodyStatus(), row.status) << row.name;
        EXPECT_TRUE(message->isEmpty()) << row.name;
        EXPECT_STREQ(message->getId(), "") << row.name;
        // A refused body does not cost the header: the message still tells who sent it and to
        // whom.
        EXPECT_EQ(message->getSenderId().asInt(), 7) << row.name;
        EXPECT_EQ(message->getReceiverId().asInt(), 9) << row.name;
    }
}

// A few kilobytes of compressed text may inflate to millions of tiny entries; past the cap
// the body is refused before it becomes objects, below it the same shape still reads.
TEST(MessageBody, EntriesPastTheCapAreTooLargeForEveryShape)
{
    // An empty object costs one entry more than a number or a string, for its opening bracket;
    // together with its comma it counts as 2.
    struct Shape
    {
        const char* element;
        uint32 entriesEach; // beyond the comma that separates it
    } shapes[] = {{"0", 0}, {"{}", 1}, {"\"\"", 0}};
    // {"id":"Big","a":[...]} counts its two brackets, one comma and n - 1 commas between the
    // n elements: 2 + n * (1 + entriesEach) entries.
    auto body = [](const Shape& shape, uint32 count)
    {
        std::string text = "{\"id\":\"Big\",\"a\":[";
        for (uint32 i = 0; i < count; i++)
            text += i ? std::string(",") + shape.element : std::string(shape.element);
        return text + "]}";
    };
    for (const Shape& shape : shapes)
    {
        uint32 per = 1 + shape.entriesEach;
        // Divides cap - 1 by per and rounds up, which gives the smallest count that is refused. If
        // the cap were 10 and per 2, this would be (10 - 1 + 2 - 1) / 2 = 5 elements and 2 + 5 * 2
        // = 12 entries, while 4 elements would make exactly 10.
        uint32 over = (kMaxMessageEntries - 1 + per - 1) / per; // 2 + over * per > the cap
        std::string tooMany = body(shape, over);
        // The compressed form is the attack; the plain text takes the same path after inflating.
        auto message = received(bodyRecord(true, zlibOf(tooMany)));
        EXPECT_EQ(message->getBodyStatus(), kBodyTooLarge) << shape.element;
        EXPECT_TRUE(message->isEmpty()) << shape.element;
        message = received(bodyRecord(true, zlibOf(body(shape, 1000))));
        ASSERT_EQ(message->getBodyStatus(), kBodyOk) << shape.element;
        EXPECT_STREQ(message->getId(), "Big") << shape.element;
    }
}

TEST(MessageBody, RecordsThatAreNoMessagesAreNotRead)
{
    std::vector<uint8> body = bytesOf("{\"id\":\"Subscribe\"}");
    BodyPacket wrongSize = bodyRecord(false, body);
    // The body is good, but a message record has size 24, so another size alone is reason to leave
    // it unread.
    wrongSize.size = 32;
    BodyPacket noBody = bodyRecord(false, body);
    noBody.body = nullptr;
    // A proper packet of another kind, which carries a parameter value and no message.
    ParamValuePacket value;
    value.init();

    // The decoder sees just a Packet reference, so it has to judge code, size and body pointer
    // before it may treat the record as a message.
    for (const Packet* packet : {static_cast<const Packet*>(&wrongSize), static_cast<const Packet*>(&noBody),
                                 static_cast<const Packet*>(&value)})
    {
        auto message = received(*packet);
        EXPECT_EQ(message->getBodyStatus(), kBodyNotAMessage);
        EXPECT_TRUE(message->isEmpty());
    }
}

TEST(MessageBody, NestingUpToTheArchiveDepthIsRead)
{
    // The root and 63 containers: exactly the archive's default depth. Brackets inside a string
    // do not count.
    std::string text = "{\"id\":\"Deep\",\"a\":\"{[\\\"}\",\"n\":";
    // Each round opens an array and an object, so 31 rounds make 62 levels; the inner [1] is the
    // 63rd container and the root brings the depth to 64.
    for (int i = 0; i < 31; ++i)
        text += "[{\"x\":";
    text += "[1]";
    for (int i = 0; i < 31; ++i)
        text += "}]";
    text += "}";
    auto message = received(bodyRecord(false, bytesOf(text)));
    EXPECT_EQ(message->getBodyStatus(), kBodyOk) << text;
    EXPECT_STREQ(message->getId(), "Deep");
}

TEST(MessageBody, EachThreadCompressesWithItsOwnCodec)
{
    auto encodeAndDecode = [](int thread, bool* ok)
    {
        // Stops at the first mismatch, so a later good round cannot set the flag back to true.
        for (int i = 0; i < 50 && *ok; ++i)
        {
            MessageAttributes message("Synchronize");
            message.setInt("thread", thread);
            message.setInt("round", i);
            // The padding grows from 200 to 249 characters and uses a different letter per thread,
            // so output mixed up between threads would show in the comparison.
            message.setCString("pad", std::string(size_t(200 + i), char('a' + thread)).c_str(),
                               kEncodingASCII);
            MessagePacket packet(message, true);
            auto decoded = received(packet);
            *ok = decoded->getBodyStatus() == kBodyOk && describe(*decoded) == describe(message);
        }
    };
    // Plain bools are enough: each thread touches its own element, and the test reads them only
    // after the joins.
    bool ok[3] = {true, true, true};
    std::thread a(encodeAndDecode, 0, &ok[0]), b(encodeAndDecode, 1, &ok[1]), c(encodeAndDecode, 2, &ok[2]);
    a.join();
    b.join();
    c.join();
    EXPECT_TRUE(ok[0] && ok[1] && ok[2]);
}

TEST(MessageBody, FileListingsLoadFromAStreamAndBadOnesChangeNothing)
{
    std::string listing = "{\"files\":[{\"name\":\"Scene 1\",\"title\":\"Intro\",\"size\":1234,\"dir\":0},"
                          "{\"name\":\"Shows\",\"dir\":1}]}";
    auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    stream->write(listing.data(), int32(listing.size()));
    stream->seek(0, IStream::kSeekSet);

    auto list = SharedPtr<Attributes>::adopt(new Attributes);
    ASSERT_EQ(MessageAttributes::loadFromJson(*list, *stream), kBodyOk);
    // The first object out of the queue is the first in the text, Scene 1, so the order of a
    // listing is kept.
    auto first = list->unqueueObject("files", Attributes::kClass);
    ASSERT_TRUE(first);
    auto* entry = static_cast<Attributes*>(first.get());
    EXPECT_STREQ(MutableCString(entry->getString(CString("name")), kEncodingUTF8).str(), "Scene 1");
    EXPECT_EQ(entry->getInt64("size"), 1234);

    // The text ends after one complete entry, before the closing ] and }. A loader that filled the
    // list while parsing would already have changed it by the time the error shows.
    std::string broken = "{\"files\":[{\"name\":\"x\"}";
    auto badStream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    badStream->write(broken.data(), int32(broken.size()));
    badStream->seek(0, IStream::kSeekSet);
    // Taken after the unqueueObject call above, so nothing that call did to the list can be
    // mistaken for an effect of the failed load.
    std::string before = describe(*list);
    EXPECT_EQ(MessageAttributes::loadFromJson(*list, *badStream), kBodyNotJson);
    EXPECT_EQ(describe(*list), before);
}
