/*
 * Plays JSON through the writer and the reader as flat lists of events. A round trip plays a list
 * into a writer, whose text gathers in a memory stream, then parses that text with a handler that
 * records what it is told, and compares the two lists. Other tests feed hand-written text to check
 * numbers, UTF-8, depth and refusals, or hold the written bytes against RapidJSON's own writers.
 * Names travel as IString or as UTF-8 with a length, and both routes must agree.
 */
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/base/variantdata.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/ijson.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/tests/teststream.h"
#include "platform/zyktext/variant.h"
#include "platform/zyktext/zyktext.h"

#include <gtest/gtest.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Zyk;
using Zyk::Test::TestStream;

namespace
{

using Text = SharedPtr<IString>;

Text text(const std::u16string& chars)
{
    // The length is passed along, so text with a NUL inside, as in the round-trip test, is not cut
    // there.
    return Text::adopt(CreateString(chars.data(), int32(chars.size())));
}

// One event of the reader or the writer, comparable.
struct Event
{
    enum Kind
    {
        kBeginObject,
        kEndObject,
        kBeginArray,
        kEndArray,
        kValue
    } kind;
    // Stays empty for array items, for the root and for the end of a container, which the reader
    // reports without a name.
    std::u16string name;
    uint16 type;
    int64 integer = 0;
    double number = 0;
    std::u16string string;

    // The payload fields start at zero or empty, so operator== can compare them whatever the type
    // is.
    Event(Kind kind, std::u16string name = {}, uint16 type = VariantData::kEmpty)
        : kind(kind), name(std::move(name)), type(type)
    {
    }

    bool operator==(const Event& other) const
    {
        // Floats are compared by their bits: 0.0 and -0.0 count as different here, though == on
        // doubles calls them equal. For the other types the number is left out.
        bool sameNumber =
            type != VariantData::kFloat || std::memcmp(&number, &other.number, sizeof(double)) == 0;
        return kind == other.kind && name == other.name && type == other.type && integer == other.integer &&
               sameNumber && string == other.string;
    }
};

std::ostream& operator<<(std::ostream& out, const Event& e)
{
    // Used by gtest when a comparison fails. It gives the lengths of the strings, as a narrow
    // stream cannot print UTF-16 text.
    return out << "kind " << int(e.kind) << " name length " << e.name.size() << " type " << e.type << " int "
               << e.integer << " float " << e.number << " string length " << e.string.size();
}

Event container(Event::Kind kind, const std::u16string& name = {})
{
    return Event(kind, name);
}
Event integer(const std::u16string& name, int64 value)
{
    Event e(Event::kValue, name, VariantData::kInt);
    e.integer = value;
    return e;
}
Event number(const std::u16string& name, double value)
{
    Event e(Event::kValue, name, VariantData::kFloat);
    e.number = value;
    return e;
}
Event string(const std::u16string& name, const std::u16string& value)
{
    Event e(Event::kValue, name, VariantData::kString);
    e.string = value;
    return e;
}
Event null(const std::u16string& name)
{
    // JSON null is a value event of the constructor's default type, kEmpty.
    return Event(Event::kValue, name);
}

// Turns each callback into an Event and copies its text at once, so the list stays valid after the
// parse whatever becomes of the names and strings lent to the callback. The answer of each
// callback tells the reader whether to go on.
class Recorder final : public Uncounted<IJsonHandler>
{
public:
    std::vector<Event> events;
    // The count of events at which add answers false. The size of the list cannot equal -1, so by
    // default recording runs to the end.
    int stopAt = -1;

    bool beginObject(const IString& name) override
    {
        return add(container(Event::kBeginObject, name.getText()));
    }
    bool endObject() override { return add(container(Event::kEndObject)); }
    bool beginArray(const IString& name) override
    {
        return add(container(Event::kBeginArray, name.getText()));
    }
    bool endArray() override { return add(container(Event::kEndArray)); }
    bool value(const IString& name, const VariantData& value) override
    {
        Event e(Event::kValue, name.getText(), value.getType());
        // Null and other types keep the default payload. A string is copied by its length because
        // it may contain a NUL; the name above is taken only up to its terminator.
        if (value.getType() == VariantData::kInt)
            e.integer = value.lValue;
        else if (value.getType() == VariantData::kFloat)
            e.number = value.fValue;
        else if (value.getType() == VariantData::kString)
            e.string.assign(value.string->getText(), std::size_t(value.string->getLength()));
        return add(e);
    }

private:
    bool add(const Event& e)
    {
        events.push_back(e);
        // Checked after the event is stored, so the one that stops the parse is in the list as
        // well.
        return int(events.size()) != stopAt;
    }
};

// Plays events into a writer; false at the first refusal.
// utf8Names: the named events go through the writer's UTF-8 calls.
bool play(IJsonWriter& writer, const std::vector<Event>& events, bool utf8Names = false)
{
    for (const Event& e : events)
    {
        Text name = text(e.name);
        // Converted from a terminated pointer, so a name with a NUL inside would be cut there. It
        // is made for each event, whichever route is taken.
        const MutableCString utf8(String(e.name.c_str()), kEncodingUTF8);
        bool ok = false;
        switch (e.kind)
        {
        case Event::kBeginObject:
            ok = utf8Names ? writer.beginObjectUtf8(utf8.str(), utf8.length()) : writer.beginObject(*name);
            break;
        case Event::kEndObject:
            // Ends go through the IString call on both routes.
            ok = writer.endObject(*name);
            break;
        case Event::kBeginArray:
            ok = utf8Names ? writer.beginArrayUtf8(utf8.str(), utf8.length()) : writer.beginArray(*name);
            break;
        case Event::kEndArray:
            ok = writer.endArray(*name);
            break;
        case Event::kValue:
        {
            // Keeps the text alive until the writer call below returns, since v gets only the raw
            // pointer.
            Text s = text(e.string);
            VariantData v;
            // A type without a branch below is passed with no payload: that serves null, and the
            // kObject value which the writer has to refuse.
            v.type = e.type;
            if (e.type == VariantData::kInt)
                v.lValue = e.integer;
            else if (e.type == VariantData::kFloat)
                v.fValue = e.number;
            else if (e.type == VariantData::kString)
                v.string = s.get();
            ok = utf8Names ? writer.valueUtf8(utf8.str(), utf8.length(), v) : writer.value(*name, v);
            break;
        }
        }
        // Nothing is played after a refusal, so the caller can test the writer in the state the
        // refusal left it in.
        if (!ok)
            return false;
    }
    return true;
}

std::string stringify(const std::vector<Event>& events, int32 options, bool utf8Names = false)
{
    TestStream stream;
    auto writer = SharedPtr<IJsonWriter>::adopt(JsonStringify(&stream, options));
    // ASSERT_TRUE cannot be used in a function that returns a value, so after a refusal the text
    // written so far is still returned.
    EXPECT_TRUE(play(*writer, events, utf8Names));
    // The data is copied before the writer is destroyed, so the whole text must have reached the
    // stream by the last event.
    return stream.data;
}

// Adds to the recorder's events without clearing them, so each text needs a fresh Recorder.
tresult parse(const std::string& json, Recorder& recorder)
{
    TestStream stream(json);
    return JsonParse(&stream, &recorder);
}

std::string nested(int depth)
{
    // A depth of 3 gives [[[]]].
    return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

} // namespace

TEST(Json, WritesCompactTextAndReadsItBack)
{
    // Names inside arrays and at the root are the empty string both ways.
    const std::vector<Event> tree = {
        container(Event::kBeginObject),
        integer(u"a", 1),
        string(u"b", u"x"),
        container(Event::kBeginObject, u"c"),
        number(u"d", 2.5),
        container(Event::kEndObject),
        container(Event::kBeginArray, u"e"),
        integer(u"", std::numeric_limits<int64>::min()),
        integer(u"", std::numeric_limits<int64>::max()),
        number(u"", 2.0),
        number(u"", 0.1),
        number(u"", -1e300),
        null(u""),
        container(Event::kBeginArray),
        container(Event::kEndArray),
        container(Event::kBeginObject),
        container(Event::kEndObject),
        container(Event::kEndArray),
        string(u"q\"\\/\n", std::u16string(u"tab\t nul\0 \u00e9\U0001F3B9", 13)),
        container(Event::kEndObject),
    };
    // 2.0 keeps its point, without which it would read back as an integer. The last string was
    // built with a length of 13: eight units up to the end of "nul", then the NUL, a space, one
    // unit for U+00E9 and two for the surrogate pair. Without that length it would end at the NUL.
    std::string compact = stringify(tree, 0);
    EXPECT_EQ(compact,
              "{\"a\":1,\"b\":\"x\",\"c\":{\"d\":2.5},\"e\":[-9223372036854775808,9223372036854775807,"
              "2.0,0.1,-1e300,null,[],{}],\"q\\\"\\\\/\\n\":\"tab\\t nul\\u0000 \xC3\xA9\xF0\x9F\x8E\xB9\"}");
    // Compact is what 0 gives too, and it wins when both flags are set.
    EXPECT_EQ(stringify(tree, kJsonCompact), compact);
    EXPECT_EQ(stringify(tree, kJsonCompact | kJsonPretty), compact);
    EXPECT_NE(stringify(tree, kJsonPretty), compact);
    // The options may change the layout but not the events that are read back.
    for (int32 options : {0, int32(kJsonPretty), int32(kJsonCompact)})
    {
        Recorder recorder;
        ASSERT_EQ(parse(stringify(tree, options), recorder), kResultOk);
        EXPECT_EQ(recorder.events, tree) << "options " << options;
        EXPECT_EQ(stringify(tree, options, true), stringify(tree, options)) << "names given as UTF-8";
    }
}

// Takes the named events as UTF-8 and records them as Recorder does.
class Utf8Recorder final : public Uncounted<IJsonHandler, IJsonUtf8Handler>
{
public:
    Recorder recorder;
    // Set once a name arrives without a NUL right after its last byte, and kept set for the rest
    // of the parse.
    bool unterminatedName = false;

    // Whichever form a call takes, it ends in the same Recorder, so the list compares directly
    // with one made from IString names.
    bool beginObject(const IString& name) override { return recorder.beginObject(name); }
    bool endObject() override { return recorder.endObject(); }
    bool beginArray(const IString& name) override { return recorder.beginArray(name); }
    bool endArray() override { return recorder.endArray(); }
    bool value(const IString& name, const VariantData& value) override { return recorder.value(name, value); }
    bool beginObjectUtf8(const char* name, int32 length) override
    {
        return recorder.beginObject(*textOf(name, length));
    }
    bool beginArrayUtf8(const char* name, int32 length) override
    {
        return recorder.beginArray(*textOf(name, length));
    }
    bool valueUtf8(const char* name, int32 length, const VariantData& value) override
    {
        // A string comes with its reference, which is this handler's to release.
        heldStrings += value.getType() == VariantData::kString && value.isShared();
        // Holds the handed-over value until the function returns, so the text is still there while
        // the recorder copies it. The assignment goes through the base class, past any operator=
        // of Variant itself.
        Variant taken;
        if (value.isShared())
            static_cast<VariantData&>(taken) = value;
        return recorder.value(*textOf(name, length), value);
    }
    int32 heldStrings = 0;

private:
    // The object returned belongs to lastName and is replaced by the next call, so it must be used
    // up within the callback.
    IString* textOf(const char* name, int32 length)
    {
        unterminatedName |= name[length] != '\0';
        lastName = String::fromUTF8(name, length);
        return lastName.getTextObject();
    }
    String lastName;
};

// Every byte of a name and every character of a value is escaped as RapidJSON's own writer
// escapes it (the writer puts strings into its buffer by a route of its own).
TEST(Json, EscapesEveryByteAsRapidJsonDoes)
{
    // Holds all 256 byte values in order, with NUL first, so only the length tells where it ends.
    // As a whole it is not valid UTF-8, and the writer must still accept it as a name.
    std::string name;
    for (int b = 0; b < 256; ++b)
        name += char(b);
    std::u16string chars;
    std::string utf8;
    for (char16_t c = 1; c < 0x100; ++c)
    {
        chars += c;
        if (c < 0x80)
            utf8 += char(c);
        else
        {
            // Encodes two bytes by hand: for U+00E9, 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    // Adds a three-byte and a four-byte character. The second is a surrogate pair in chars but a
    // single sequence in utf8.
    chars += u"\u20AC\U0001F3B9";
    utf8 += "\xE2\x82\xAC\xF0\x9F\x8E\xB9";

    for (int32 options : {0, int32(kJsonPretty)})
    {
        SCOPED_TRACE(options);
        TestStream stream;
        auto writer = SharedPtr<IJsonWriter>::adopt(JsonStringify(&stream, options));
        Text valueText = text(chars);
        VariantData value;
        value.type = VariantData::kString;
        value.string = valueText.get();
        ASSERT_TRUE(writer->beginObjectUtf8("", 0));
        ASSERT_TRUE(writer->valueUtf8(name.data(), int32(name.size()), value));
        ASSERT_TRUE(writer->endObject(*text(u"")));

        rapidjson::StringBuffer expected;
        // Generic because Writer and PrettyWriter are separate types that take the same calls.
        auto write = [&](auto& peer)
        {
            peer.StartObject();
            peer.Key(name.data(), rapidjson::SizeType(name.size()));
            peer.String(utf8.data(), rapidjson::SizeType(utf8.size()));
            peer.EndObject();
        };
        if (options & kJsonPretty)
        {
            rapidjson::PrettyWriter<rapidjson::StringBuffer> peer(expected);
            write(peer);
        }
        else
        {
            rapidjson::Writer<rapidjson::StringBuffer> peer(expected);
            write(peer);
        }
        EXPECT_EQ(stream.data, std::string(expected.GetString(), expected.GetSize()));
    }
}

TEST(Json, AUtf8HandlerSeesTheSameNamesAndValues)
{
    // Mixes names that need escapes or several bytes with unnamed array items, and has exactly one
    // string value, the one heldStrings must count.
    const std::vector<Event> tree = {
        container(Event::kBeginObject),
        integer(u"a", 1),
        container(Event::kBeginArray, u"\u00e9l\U0001F3B9"),
        string(u"", u"x"),
        container(Event::kBeginObject),
        number(u"q\"\\/\n", 2.5),
        container(Event::kEndObject),
        container(Event::kEndArray),
        container(Event::kBeginObject, u"c"),
        null(u"d"),
        container(Event::kEndObject),
        container(Event::kEndObject),
    };
    for (int32 options : {0, int32(kJsonPretty)})
    {
        Utf8Recorder handler;
        TestStream stream(stringify(tree, options));
        ASSERT_EQ(JsonParse(&stream, &handler), kResultOk);
        EXPECT_EQ(handler.recorder.events, tree) << "options " << options;
        EXPECT_FALSE(handler.unterminatedName);
        // Only valueUtf8 raises this count, so 1 also shows that the UTF-8 route was taken;
        // through the IString calls it would stay 0.
        EXPECT_EQ(handler.heldStrings, 1) << "a string value comes with its reference";
    }
}

TEST(Json, ReadsLiteralsAndLargeNumbers)
{
    Recorder recorder;
    // The literals true and false arrive as the integers 1 and 0. 18446744073709551615 is 2^64 -
    // 1, too large for int64, so it arrives as a float. A point or an exponent makes a float even
    // of a whole number, while -0 has neither and is the integer 0.
    ASSERT_EQ(parse(" [true, false, null, 18446744073709551615, 1.0, 1E2, -0] ", recorder), kResultOk);
    const std::vector<Event> expected = {
        container(Event::kBeginArray),       integer(u"", 1),  integer(u"", 0),    null(u""),
        number(u"", 18446744073709551615.0), number(u"", 1.0), number(u"", 100.0), integer(u"", 0),
        container(Event::kEndArray)};
    EXPECT_EQ(recorder.events, expected);
}

TEST(Json, ReadsNumbersExactlyAndSafely)
{
    struct Row
    {
        const char* json;
        Event expected;
    };
    // The first rows sit on the edges of int64: one below its minimum must become a float and not
    // wrap round. The rows 1e-22 and 1e-23 lie on either side of another edge, as 10^22 is the
    // largest power of ten a double holds exactly. The sign of -0.0 counts, since events compare
    // floats by their bits.
    const Row rows[] = {
        {"[9223372036854775807]", integer(u"", std::numeric_limits<int64>::max())},
        {"[-9223372036854775808]", integer(u"", std::numeric_limits<int64>::min())},
        {"[-9223372036854775809]", number(u"", -9223372036854775809.0)},
        {"[0.1]", number(u"", 0.1)},
        {"[-123456789012345]", integer(u"", -123456789012345)},
        {"[-0.04100001]", number(u"", -0.04100001)},
        {"[-0.0]", number(u"", -0.0)},
        {"[123456789012.345]", number(u"", 123456789012.345)},
        {"[0.000000000000001]", number(u"", 1e-15)},
        {"[0.30000000000000004]", number(u"", 0.30000000000000004)},
        {"[1234567890123456.7]", number(u"", 1234567890123456.7)},
        {"[2.2250738585072014e-308]", number(u"", 2.2250738585072014e-308)},
        // Sixteen significant digits below 2^53, and seventeen; 22 and 23 digits after the point.
        {"[0.7575757503509522]", number(u"", 0.7575757503509522)},
        {"[-0.16206443309783936]", number(u"", -0.16206443309783936)},
        {"[0.0000000000000000000001]", number(u"", 1e-22)},
        {"[0.00000000000000000000001]", number(u"", 1e-23)},
        {"[999999999999999999]", integer(u"", 999999999999999999)},
        {"[1000000000000000000]", integer(u"", 1000000000000000000)},
        // Zeros with large exponents or long mantissas, and underflow, read as zero.
        {"[-0e150]", number(u"", -0.0)},
        {"[0.000000000000000000000000000000000000000000000000000000000000000000000]", number(u"", 0.0)},
        {"[1e-400]", number(u"", 0.0)},
    };
    for (const Row& row : rows)
    {
        Recorder recorder;
        ASSERT_EQ(parse(row.json, recorder), kResultOk) << row.json;
        // The value stands between the begin and end of its array, so it is event 1; the size is
        // asserted before that index is used.
        ASSERT_EQ(recorder.events.size(), 3u) << row.json;
        EXPECT_EQ(recorder.events[1], row.expected) << row.json;
    }
    Recorder overflow;
    // Too large is an error, whereas the too small 1e-400 above reads as zero.
    EXPECT_EQ(parse("[1e400]", overflow), kResultFailed);

    // What the writers print comes back bit for bit: floats widened to doubles (parameter
    // values) and doubles from 2^-61 to 1/2, in their shortest text (below 1, so that each
    // reads as a float rather than an integer).
    std::mt19937_64 random(20261217);
    std::string values = "[";
    std::vector<double> written;
    for (int i = 0; i < 20000; ++i)
    {
        const uint64 bits = random();
        // Odd rounds put the top 24 bits over 2^24, which a float holds exactly, and scale by 2^-1
        // to 2^-8: top bits of 2^23 give 0.5, and with bits % 8 equal to 2 the value is 0.0625.
        // Even rounds do the same with 53 bits, a double's full precision, and scale by 2^-1 to
        // 2^-60.
        double value = i % 2 ? double(std::ldexp(float(bits >> 40) / float(1 << 24), -1 - int(bits % 8)))
                             : std::ldexp(double(bits >> 11) / double(uint64(1) << 53), -1 - int(bits % 60));
        char buffer[32];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double. It adds no terminator, so the end comes from ptr; 32 bytes are enough for any
        // double in this form.
        values.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
        values += i + 1 < 20000 ? "," : "]";
        written.push_back(value);
    }
    Recorder read;
    ASSERT_EQ(parse(values, read), kResultOk);
    // The two extra events are the begin and end of the array, hence also the i + 1 below. The
    // loop asserts, so it stops at the first mismatch instead of reporting thousands.
    ASSERT_EQ(read.events.size(), written.size() + 2);
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(read.events[i + 1], number(u"", written[i])) << i << ": " << written[i];
}

TEST(Json, RefusesMalformedText)
{
    // Besides broken syntax these hold a second root, a lead byte with nothing after it, and a
    // text whose length of 7 covers a NUL and what follows: the reader must not take that NUL for
    // the end.
    const std::string cases[] = {
        "",
        "{",
        "[1,]",
        "{\"a\" 1}",
        "{\"a\":1} x",
        "{} {}",
        "[NaN]",
        "[01]",
        "\"\xFF\"",
        "\"\xC3\"",
        std::string("{}\0junk", 7),
        nested(kJsonMaxDepth + 1),
    };
    for (const std::string& json : cases)
    {
        Recorder recorder;
        EXPECT_EQ(parse(json, recorder), kResultFailed) << json;
    }
    Recorder deepest;
    // The limit itself is allowed; one level more is among the refused cases above.
    EXPECT_EQ(parse(nested(kJsonMaxDepth), deepest), kResultOk);
    EXPECT_EQ(JsonParse(nullptr, &deepest), kResultFailed);
}

// Each string padded past eight bytes on both sides, so that its bytes are judged one by one
// and not only in runs of ASCII. The well-formed ones read back as the same characters.
TEST(Json, AcceptsWellFormedUtf8AndRefusesTheRest)
{
    // The accepted rows are the first and last characters of each length, and those on either side
    // of the surrogates: U+0080, U+07FF, U+0800, U+D7FF, U+E000, U+FFFF, U+10000 and U+10FFFF. The
    // refused ones include overlong forms such as C0 80, the surrogate ED A0 80, F4 90 80 80 just
    // past the last character, a lone continuation byte and sequences cut short.
    const struct
    {
        const char* bytes;
        bool wellFormed;
    } cases[] = {
        {"\xC2\x80", true},
        {"\xDF\xBF", true},
        {"\xE0\xA0\x80", true},
        {"\xED\x9F\xBF", true},
        {"\xEE\x80\x80", true},
        {"\xEF\xBF\xBF", true},
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xC0\x80", false},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xED\xA0\x80", false},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},
        {"\xC3(", false},
        {"\xE2\x82", false},
        {"\xF0\x9F\x8E", false},
        {"\xFE", false},
    };
    for (const auto& c : cases)
    {
        // Eleven bytes. As it also follows the sequence, a cut one such as E2 82 runs into the
        // letter a and not into the closing quote.
        const std::string padding = "ascii text ";
        Recorder recorder;
        const tresult result = parse("[\"" + padding + c.bytes + padding + "\"]", recorder);
        EXPECT_EQ(result, c.wellFormed ? kResultOk : kResultFailed) << c.bytes;
        if (c.wellFormed)
        {
            EXPECT_EQ(recorder.events.at(1),
                      string(u"", String::fromUTF8((padding + c.bytes + padding).c_str(), -1).getChars()))
                << c.bytes;
        }
    }
    // Malformed text after the point where the handler stops still reads as stopped.
    Recorder recorder;
    // The begin of the array is event 1 and the value 1 is event 2, so the stop comes before the
    // bad byte, and the result must be kResultAborted and not kResultFailed.
    recorder.stopAt = 2;
    EXPECT_EQ(parse("[1,2,3,\"\xFF\"]", recorder), kResultAborted);
}

// Text in memory is read where it stands, with the same events as through a stream, and only
// when it is terminated where its length says.
TEST(Json, ParsesTextInPlace)
{
    const std::string json = "{\"a\":[1,2.5,\"x\\ny\"],\"b\":{\"c\":null}}";
    Recorder streamed;
    ASSERT_EQ(parse(json, streamed), kResultOk);
    // From here on this string hides the helper text() within the test.
    std::string text = json;
    Recorder inPlace;
    EXPECT_EQ(JsonParseInPlace(text.data(), text.size(), &inPlace), kResultOk);
    EXPECT_EQ(inPlace.events, streamed.events);

    // The byte at json.size() is now the added brace and not a NUL. The text is refused for that
    // before the first event, although the bytes within the length are valid JSON.
    std::string unterminated = json + "}";
    Recorder refused;
    EXPECT_EQ(JsonParseInPlace(unterminated.data(), json.size(), &refused), kResultFailed);
    EXPECT_TRUE(refused.events.empty());
    EXPECT_EQ(JsonParseInPlace(nullptr, 0, &refused), kResultFailed);
}

// Equal string values are lent as one text: texts that share a slot of that table (same
// length, same first and last byte) or differ only by an escape must still read as themselves.
TEST(Json, RepeatedStringsReadAsThemselves)
{
    const std::string json =
        R"(["axb","ayb","axb","","a\u0078b","ayb","",")" + std::string(300, 'z') + R"("])";
    Recorder recorder;
    ASSERT_EQ(parse(json, recorder), kResultOk);
    const std::vector<Event> expected = {
        container(Event::kBeginArray), string(u"", u"axb"), string(u"", u"ayb"),
        string(u"", u"axb"),           string(u"", u""),    string(u"", u"axb"),
        string(u"", u"ayb"),           string(u"", u""),    string(u"", std::u16string(300, u'z')),
        container(Event::kEndArray)};
    EXPECT_EQ(recorder.events, expected);
}

// A handler may parse another text while its own is being parsed; each keeps its own copy of
// the text, and a parse after them or after a refused one reads its own.
TEST(Json, ParsesInsideAHandlerAndAfterARefusedText)
{
    // Starts a second parse from within a value callback, while the outer text is still being
    // read.
    class Nesting final : public Uncounted<IJsonHandler>
    {
    public:
        Recorder outer, inner;
        bool beginObject(const IString& name) override { return outer.beginObject(name); }
        bool endObject() override { return outer.endObject(); }
        bool beginArray(const IString& name) override { return outer.beginArray(name); }
        bool endArray() override { return outer.endArray(); }
        bool value(const IString& name, const VariantData& value) override
        {
            // True only at the first value: the inner parse fills this list, so "b" does not start
            // another and add to it.
            if (inner.events.empty())
            {
                EXPECT_EQ(parse(R"({"in":"side","n":[7]})", inner), kResultOk);
            }
            // Name and value are used only now, so the inner parse must have left the outer one's
            // strings as they were.
            return outer.value(name, value);
        }
    };
    // The second round starts after a refused and a completed parse, so whatever the reader keeps
    // between parses is put to use again.
    for (int round = 0; round < 2; ++round)
    {
        Nesting nesting;
        TestStream stream(R"({"a":"first","b":"second"})");
        ASSERT_EQ(JsonParse(&stream, &nesting), kResultOk);
        EXPECT_EQ(nesting.outer.events,
                  (std::vector<Event>{container(Event::kBeginObject), string(u"a", u"first"),
                                      string(u"b", u"second"), container(Event::kEndObject)}));
        // Begin, "in", the begin of "n", 7, and two ends.
        ASSERT_EQ(nesting.inner.events.size(), 6u);
        EXPECT_EQ(nesting.inner.events[1], string(u"in", u"side"));
        Recorder refused, after;
        EXPECT_EQ(parse(R"({"x":)", refused), kResultFailed);
        ASSERT_EQ(parse(R"(["z"])", after), kResultOk);
        EXPECT_EQ(after.events, (std::vector<Event>{container(Event::kBeginArray), string(u"", u"z"),
                                                    container(Event::kEndArray)}));
    }
}

TEST(Json, AHandlerThatAnswersFalseStopsTheParse)
{
    Recorder recorder;
    // The begin and the value 1 are recorded; 2 and 3 must not be delivered.
    recorder.stopAt = 2;
    EXPECT_EQ(parse("[1,2,3]", recorder), kResultAborted);
    EXPECT_EQ(recorder.events.size(), 2u);
}

TEST(Json, TheWriterRefusesWhatJsonCannotHold)
{
    // The last event of each case is the one JSON cannot hold: the wrong end, an end with nothing
    // open, a second root, a number with no JSON form, or a type that has none.
    const std::vector<std::vector<Event>> cases = {
        {container(Event::kBeginObject), container(Event::kEndArray)},
        {container(Event::kBeginArray), container(Event::kEndObject)},
        {container(Event::kEndObject)},
        {container(Event::kBeginArray), container(Event::kEndArray), container(Event::kBeginArray)},
        {integer(u"", 1), integer(u"", 2)},
        {container(Event::kBeginArray), number(u"", std::nan(""))},
        {container(Event::kBeginArray), number(u"", INFINITY)},
        {Event(Event::kValue, u"", VariantData::kObject)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        TestStream stream;
        auto writer = SharedPtr<IJsonWriter>::adopt(JsonStringify(&stream, 0));
        EXPECT_FALSE(play(*writer, cases[i])) << "case " << i;
        // In the cases that leave an array open, such as the one with NaN, this call would
        // otherwise be in order, so the refusal has to come from the state the writer kept.
        EXPECT_FALSE(writer->endArray(*text(u""))) << "a refused writer stays refused, case " << i;
    }

    // One level more than kJsonMaxDepth, the same limit that the reader keeps.
    std::vector<Event> deep(std::size_t(kJsonMaxDepth + 1), container(Event::kBeginArray));
    TestStream stream;
    auto writer = SharedPtr<IJsonWriter>::adopt(JsonStringify(&stream, 0));
    EXPECT_FALSE(play(*writer, deep));

    TestStream full;
    // The whole text, {"name":"value"}, takes 16 bytes. Whichever event meets the failed write,
    // play must have seen a refusal by the closing one.
    full.writeLimit = 4;
    auto failing = SharedPtr<IJsonWriter>::adopt(JsonStringify(&full, 0));
    EXPECT_FALSE(play(
        *failing, {container(Event::kBeginObject), string(u"name", u"value"), container(Event::kEndObject)}));
    // Without a stream there is no writer at all, so callers have to check for null.
    EXPECT_EQ(JsonStringify(nullptr, 0), nullptr);
}
