// The event list's texts of every packet kind: type, handler and body, byte for byte; packets
// cut short or claiming more than they hold, read within their real size; secrets hidden.
#include "Plugins/qxnetmonitor/monitor/packettext.h"
#include "Plugins/qxnetmonitor/monitor/packettextservices.h"
#include "Plugins/qxnetmonitor/tests/packetbuilders.h"
#include "framework/core/objects/uid.h"
#include "platform/qxnet/discoverypacket.h"
#include "platform/qxnet/messagecodec.h"
#include "platform/zyktext/cstring.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;
using Zyk::FourCC;

namespace
{

// Serves both as the result of textsOf and as the expectation in a GoldenCase, so the two are
// compared field by field.
struct Texts
{
    std::string type;
    std::string handler;
    std::string body;
};

// The type text depends on the packet code alone, the other two on the whole event. The services
// are made anew for each call, so nothing they hold carries over from one event to the next.
Texts textsOf(const NetworkEvent& event)
{
    PacketTextServices services;
    return {PacketText::getTypeName(event.getCode()).toUtf8(), PacketText::getHandlerText(event).toUtf8(),
            PacketText::getBodyText(event, services).toUtf8()};
}

// A text that does not parse fails the test but does not stop it, as EXPECT_TRUE is not fatal.
Zyk::UIDBytes uidOf(const char* text)
{
    Zyk::UID id;
    EXPECT_TRUE(id.fromCString(text));
    return id;
}

// Only the source is set, so the handler text is expected to be "5" alone, without the "5 > 7"
// form used when there is a destination.
std::vector<uint8> paramEdit(bool begins)
{
    ParamEditPacket packet;
    packet.init(begins);
    packet.setPath("line/ch1/volume");
    packet.sourceId = 5;
    return bytesOf(packet);
}

// No range is filled in: the expected body is the path and the separating space, with nothing
// after it.
std::vector<uint8> paramRange()
{
    ParamRangePacket packet;
    packet.init();
    packet.setPath("line/ch1/volume");
    packet.sourceId = 1;
    packet.destinationId = 2;
    return bytesOf(packet);
}

// The fourth component, 0xFF, does not appear in the expected text, which is #112233.
std::vector<uint8> paramColor()
{
    ParamColorPacket packet;
    packet.init();
    packet.setPath("line/ch1/color");
    packet.color = ParamColorPacket::pack(0x11, 0x22, 0x33, 0xFF);
    return bytesOf(packet);
}

std::vector<uint8> fileRequest()
{
    FileRequestPacket packet;
    packet.init(FourCC("Retr"));
    packet.setPath("presets/live.scene");
    packet.setQuery("part=2");
    return bytesOf(packet);
}

// Laid out by hand: 16 header bytes, the event's code at 16, the pitch at 20 and the float at 24,
// which ends exactly at byte 28.
std::vector<uint8> musicInput()
{
    std::vector<uint8> record = rawRecord(kMusicInput, 28);
    put(record, 16, PacketCode("NO"));
    record[20] = 60;
    put(record, 24, 0.5f);
    return record;
}

// The record count sits at byte 20 and the 16-byte records start at 24 and 40. Each begins with
// its kind and has its value 8 bytes in, so the last number, at 54, ends at the record's 56 bytes.
std::vector<uint8> timecode()
{
    std::vector<uint8> record = rawRecord(kTimecode, 24 + 2 * 16);
    record[20] = 2;
    record[24] = 1; // a counter
    put(record, 24 + 8, Zyk::int64(1234));
    record[40] = 0; // four numbers
    put(record, 40 + 8, uint16(1));
    put(record, 40 + 10, uint16(2));
    put(record, 40 + 12, uint16(3));
    put(record, 40 + 14, uint16(4));
    return record;
}

// Only the common header is copied from the packet; the rest of the wire-size record stays zero,
// so neither pointer nor length from init gets into it.
std::vector<uint8> binaryObject()
{
    BinaryPacket packet;
    packet.init(FourCC("SpcP"), nullptr, 0);
    std::vector<uint8> record(kBinaryPacketWireSize);
    std::memcpy(record.data(), &packet, sizeof(Packet));
    return record;
}

// The first sixteen values are 0 and the last four 255, so a list running past sixteen entries
// would show a 1.000 and fail the comparison.
std::vector<uint16> twentyValues()
{
    std::vector<uint16> values(20, 0);
    for (std::size_t i = 16; i < values.size(); ++i)
        values[i] = 255;
    return values;
}

std::string sixteenZeros()
{
    std::string list;
    for (int i = 0; i < 16; ++i)
        list += i ? ", 0.000" : "0.000";
    return list;
}

// The record is a function rather than bytes, so each packet is built only when the loop reaches
// its case; what names the case in a failure.
struct GoldenCase
{
    const char* what;
    std::function<std::vector<uint8>()> record;
    Texts expected;
};

} // namespace

TEST(PacketTextTest, EveryPacketKindShowsItsTypeHandlerAndBody)
{
    const GoldenCase cases[] = {
        {"PV 0.75",
         [] { return paramValue("line/ch1/volume", 0.75f, 3, 7); },
         {"ParamValue", "3 > 7", "line/ch1/volume 0.750"}},
        {"PE flags 2", [] { return paramEdit(true); }, {"ParamEdit", "5", "line/ch1/volume true"}},
        {"PE flags 0", [] { return paramEdit(false); }, {"ParamEdit", "5", "line/ch1/volume false"}},
        {"PS",
         [] { return paramString("line/ch1/name", "Vocals"); },
         {"ParamString", "0", "line/ch1/name \"Vocals\""}},
        {"PR", paramRange, {"ParamRange", "1 > 2", "line/ch1/volume "}},
        {"PC", paramColor, {"ParamColor", "0", "line/ch1/color #112233"}},
        {"MB 0/255/51",
         [] {
             // Eight-bit values are shown as fractions of 255: 51 / 255 gives 0.200. The dots are
             // expected even though all three values are listed.
             return meters(false, FourCC("fdrs"), {0, 255, 51});
         },
         {"Meter8", "0", "type:fdrs count:3 values:[0.000, 1.000, 0.200...]"}},
        {"MB of 20 values",
         [] { return meters(false, FourCC("lvls"), twentyValues()); },
         {"Meter8", "0", "type:lvls count:20 values:[" + sixteenZeros() + "...]"}},
        {"MS",
         [] {
             // Sixteen-bit values are scaled by 65535 instead, so the largest one shows as 1.000
             // here too.
             return meters(true, FourCC("lvls"), {65535, 0});
         },
         {"Meter16", "0", "type:lvls count:2 values:[1.000, 0.000...]"}},
        {"DA with zero cid",
         [] { return announce("Consolo NX", "AUD", "4711", "studio-pc", Zyk::UIDBytes()); },
         {"Discovery", "0", "name:\"Consolo NX\" cat:\"AUD\" pid:\"4711\" host:\"studio-pc\" cid:(not set)"}},
        {"DA with cid",
         []
         {
             return announce("Consolo NX", "AUD", "4711", "studio-pc",
                             uidOf("{3072C071-E968-49B6-94F3-90AD8E1EB408}"));
         },
         {"Discovery", "0",
          "name:\"Consolo NX\" cat:\"AUD\" pid:\"4711\" host:\"studio-pc\" "
          "cid:{3072C071-E968-49B6-94F3-90AD8E1EB408}"}},
        {"FR",
         fileRequest,
         {"FileRequest", "0", "command:Retr file:\"presets/live.scene\" query:\"part=2\""}},
        {"MI", musicInput, {"MusicInput", "0", "NoteOn pitch 60 value 0.500"}},
        {"TC with both record kinds", timecode, {"Timecode", "0", "count:2 [000001234] [1|2|3|4]"}},
        {"KA", [] { return rawRecord(kKeepAlive, 16, 4, 1); }, {"KeepAlive", "4 > 1", ""}},
        {"BO", binaryObject, {"Binary", "0", ""}},
        {"DQ", [] { return rawRecord(kDiscoveryQuery, 36); }, {"Discovery", "0", ""}},
        {"unknown two letters", [] { return rawRecord(PacketCode("XY"), 16); }, {"XY", "0", ""}},
        {"four letters", [] { return rawRecord(FourCC("Spcx"), 16); }, {"Spcx", "0", ""}},
        {"server id 0",
         [] { return paramValue("main/st/volume", 0.f, 12, 0); },
         {"ParamValue", "12", "main/st/volume 0.000"}},
    };
    for (const GoldenCase& test : cases)
    {
        // The expectations below do not stop the loop, so several cases can fail in one run; the
        // trace tells them apart.
        SCOPED_TRACE(test.what);
        const Texts texts = textsOf(*capture(test.record()));
        EXPECT_EQ(texts.type, test.expected.type);
        EXPECT_EQ(texts.handler, test.expected.handler);
        EXPECT_EQ(texts.body, test.expected.body);
    }
}

TEST(PacketTextTest, MessagesShowOnlyTheirIdAndUrl)
{
    const std::string subscribe = R"({"id":"Subscribe","url":"line/ch1","clientName":"Studio"})";
    Texts texts = textsOf(*captureMessage(subscribe, false));
    EXPECT_EQ(texts.type, "Message");
    EXPECT_EQ(texts.handler, "2 > 9");
    EXPECT_EQ(texts.body, "id:\"Subscribe\" url:\"line/ch1\"");

    // The same JSON sent deflated must give the same body text; only the type name tells the two
    // apart.
    texts = textsOf(*captureMessage(subscribe, true));
    EXPECT_EQ(texts.type, "Z-Message");
    EXPECT_EQ(texts.body, "id:\"Subscribe\" url:\"line/ch1\"");

    // The Wi-Fi password travels in the message; nothing but id and url is shown.
    const std::string change =
        R"({"id":"requestNetworkChange","url":"network","requestNetworkPw":"hunter2","ssid":"Stage"})";
    EXPECT_EQ(textsOf(*captureMessage(change, false)).body, "id:\"requestNetworkChange\" url:\"network\"");

    // A missing id still leaves its label with empty quotes, and text that is no JSON leaves both
    // that way, so the body keeps its form.
    EXPECT_EQ(textsOf(*captureMessage("{\"url\":\"aux\"}", false)).body, "id:\"\" url:\"aux\"");
    EXPECT_EQ(textsOf(*captureMessage("not json", false)).body, "id:\"\" url:\"\"");
}

// The value is masked when the last part of the path is exactly "password", with or without
// folders before it; "passwords" and "mypassword" stay readable. The mask has eight stars for the
// seven letters of "hunter2", so it does not give away the length.
TEST(PacketTextTest, PasswordParametersAreMasked)
{
    struct Case
    {
        const char* path;
        const char* body;
    } cases[] = {
        {"network/password", "network/password \"********\""},
        {"password", "password \"********\""},
        {"network/wifi/password", "network/wifi/password \"********\""},
        {"network/passwords", "network/passwords \"hunter2\""},
        {"network/mypassword", "network/mypassword \"hunter2\""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(textsOf(*capture(paramString(test.path, "hunter2"))).body, test.body) << test.path;
}

TEST(PacketTextTest, PacketsCutShortOrClaimingMoreAreReadWithinTheirRealSize)
{
    // The announcement cut after 40 bytes: the name's first four bytes, nothing of the rest.
    std::vector<uint8> cut = announce("Consolo NX", "AUD", "4711", "studio-pc", Zyk::UIDBytes());
    // The name starts at byte 36, so 40 bytes leave "Cons". Resizing does not touch the header,
    // which keeps whatever size it stated for the full record.
    cut.resize(40);
    EXPECT_EQ(textsOf(*capture(cut)).body, "name:\"Cons\" cat:\"\" pid:\"\" host:\"\" cid:(not set)");

    // A header claiming far more than the packet holds: the copy stops at the reported size.
    std::vector<uint8> boasting = announce("Consolo NX", "AUD", "4711", "studio-pc", Zyk::UIDBytes());
    // Offset 4 is the header's size field, the one rawRecord fills; it now states 1 GiB while the
    // vector keeps its length.
    put(boasting, 4, uint32(1u << 30));
    const auto event = capture(boasting);
    EXPECT_EQ(event->record.size(), boasting.size());
    EXPECT_EQ(textsOf(*event).body,
              "name:\"Consolo NX\" cat:\"AUD\" pid:\"4711\" host:\"studio-pc\" cid:(not set)");

    // Texts filling their whole field end at the field, not in the next one.
    FileRequestPacket request;
    request.init(FourCC("List"));
    // Both fields are filled to the last byte, leaving no terminator. A reader looking only for a
    // zero would run from path on into query; each text must end after its 256 characters.
    std::memset(request.path, 'a', sizeof(request.path));
    std::memset(request.query, 'b', sizeof(request.query));
    EXPECT_EQ(textsOf(*capture(bytesOf(request))).body,
              "command:List file:\"" + std::string(256, 'a') + "\" query:\"" + std::string(256, 'b') + "\"");

    // Meters counting more values than they carry show those they carry.
    std::vector<uint8> few = meters(false, FourCC("lvls"), {255, 0, 255});
    // The count is the 16-bit number at offset 22. It is shown as stated, 1000, while the list
    // ends with the three bytes that are there.
    put(few, 22, uint16(1000));
    EXPECT_EQ(textsOf(*capture(few)).body, "type:lvls count:1000 values:[1.000, 0.000, 1.000...]");
    std::vector<uint8> odd = meters(true, FourCC("lvls"), {65535, 65535});
    // Two values take four bytes; without the last one, a whole value and half of another remain,
    // and the half must not be shown.
    odd.resize(odd.size() - 1);
    // The header's size is brought in line with the cut, so that the count is the only thing
    // claiming too much.
    put(odd, 4, uint32(odd.size()));
    EXPECT_EQ(textsOf(*capture(odd)).body, "type:lvls count:2 values:[1.000...]");

    // A time code counting 255 records with one inside the packet.
    std::vector<uint8> codes = timecode();
    codes[20] = 255;
    // 24 header bytes and one 16-byte record remain, so only the counter is listed, although the
    // count shown is 255.
    codes.resize(40);
    put(codes, 4, uint32(codes.size()));
    EXPECT_EQ(textsOf(*capture(codes)).body, "count:255 [000001234]");

    // A bare header of a parameter: its path and value are not there.
    std::vector<uint8> header = rawRecord(kParamValue, 16);
    // The stated size is 0 while 16 bytes are reported. The expected single space is the separator
    // between an empty path and an empty value.
    put(header, 4, uint32(0));
    EXPECT_EQ(textsOf(*capture(header)).body, " ");

    // A byte that is no UTF-8 shows as the replacement character.
    std::vector<uint8> latin = paramString("line/ch1/name", "");
    // The string's text starts at byte 148 in this record. 0xE9 would open a three-byte sequence
    // in UTF-8, but 't' cannot continue one, so the single byte is replaced by U+FFFD (EF BF BD)
    // and the 't' is kept.
    latin[148] = 0xE9;
    latin[149] = 't';
    EXPECT_EQ(textsOf(*capture(latin)).body, "line/ch1/name \"\xEF\xBF\xBDt\"");
}

TEST(PacketTextTest, MessageBodiesAreReadWithinTheirRealSizeAndInflatedWithACap)
{
    // A body pointer whose length claims a megabyte over ten real bytes: the reported size
    // bounds the copy.
    const std::string text = R"({"id":"x"})";
    auto owned = std::make_unique<uint8[]>(text.size());
    std::memcpy(owned.get(), text.data(), text.size());
    BodyPacket packet;
    packet.init(false, owned.get(), 1u << 20);
    // The reported size allows for the header and the ten bytes of text only, so it has to win
    // over the 1,048,576 bytes stated in the packet. The host is null here, unlike in the
    // builders' default.
    auto event = NetworkEvent::capture(kConnectionClient, &packet, int32(kBodyPacketWireSize + text.size()),
                                       nullptr, NetworkEvent::kReceived, 0);
    EXPECT_EQ(event->body.size(), text.size());
    EXPECT_EQ(textsOf(*event).body, "id:\"x\" url:\"\"");

    // A compressed body that would inflate far past any message: refused, shown empty.
    const std::vector<uint8> zeros(64u << 20, uint8('0'));
    // 64 MiB of one repeated character deflates to very little, which gives a small body with a
    // huge inflated size.
    ByteBuffer bomb;
    ASSERT_TRUE(MessageCodec::forCurrentThread().compress(zeros.data(), zeros.size(), bomb));
    // The deflated body must stay under the limit for captured bodies; otherwise it could be
    // turned down for its own size and the cap on inflating would not be tested.
    ASSERT_LT(bomb.size(), NetworkEvent::kMaxBodyBytes);
    auto compressed = std::make_unique<uint8[]>(bomb.size());
    std::memcpy(compressed.get(), bomb.data(), bomb.size());
    packet.init(true, compressed.get(), uint32(bomb.size()));
    event = NetworkEvent::capture(kConnectionClient, &packet, int32(kBodyPacketWireSize + bomb.size()),
                                  nullptr, NetworkEvent::kReceived, 0);
    // A refused body reads the same as one that is no JSON: both labels, both empty.
    EXPECT_EQ(textsOf(*event).body, "id:\"\" url:\"\"");
}
