/*
 * Checks the XML parser and writer against each other and against fixed documents. On the parsing
 * side a TestStream feeds a parser whose handler, Recorder, turns each callback into one string,
 * so a whole parse can be compared as a list. On the writing side a document is built in the order
 * beginDocument, elements and character data, endDocument, and is then compared byte for byte or
 * parsed back. A writer that has refused something is expected to fail its endDocument too, so
 * that last result speaks for the whole document.
 */
#include "platform/base/gccstringwarnings.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/istringdictionary.h"
#include "platform/zyktext/ixml.h"
#include "platform/zyktext/tests/teststream.h"
#include "platform/zyktext/zyktext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;
using Zyk::Test::TestStream;

namespace
{

using Text = SharedPtr<IString>;

// Passes the length, so the characters need no terminator. A temporary made in a call's argument
// list lives until that statement ends, which covers the call.
Text text(const std::u16string& chars)
{
    return Text::adopt(CreateString(chars.data(), int32(chars.size())));
}

// One UTF-16 unit needs at most three bytes in UTF-8, and a surrogate pair needs four for its two
// units, so three per unit plus the terminator is always enough. An empty text still gets a
// one-byte buffer.
std::string utf8(const IString& s)
{
    std::string out(std::size_t(s.getLength()) * 3 + 1, '\0');
    s.toCString(kEncodingUTF8, out.data(), int32(out.size()));
    // Cuts the string at the terminator toCString wrote; a zero character inside the text would
    // end it early.
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Records every event as one line; answers 1 at the event numbered stopAt.
class Recorder final : public Uncounted<IXmlContentHandler>
{
public:
    std::vector<std::string> events;
    std::vector<std::u16string> texts; // character data, unconverted
    // Values in their original UTF-16, across all elements in the order met, for comparisons that
    // must not depend on a conversion.
    std::vector<std::u16string> attributeValues;
    // Counted from 1; the default -1 matches no event, so the parse runs through.
    int stopAt = -1;

    ZYK_BEGIN_GCC12_STRING_BUILDING
    tresult startElement(const IString& name, const IStringDictionary& attributes) override
    {
        std::string line = "<" + utf8(name);
        // Attributes are listed by index, so the recorded line also pins down the order in which
        // the parser keeps them.
        for (int32 i = 0; i < attributes.countEntries(); ++i)
        {
            line += " " + utf8(*attributes.getKeyAt(i)) + "=" + utf8(*attributes.getValueAt(i));
            attributeValues.emplace_back(attributes.getValueAt(i)->getText());
        }
        return add(line + ">");
    }
    ZYK_END_GCC12_STRING_BUILDING
    tresult endElement(const IString& name) override { return add("</" + utf8(name) + ">"); }
    tresult characters(const uchar16* chars, int32 count) override
    {
        // Copies by count, as the callback's characters carry a length and are not taken to be
        // terminated. Each call makes its own entry, which lets a test see whether text was split.
        texts.emplace_back(chars, std::size_t(count));
        return add("text:" + utf8(*text(texts.back())));
    }
    tresult condition(const IString& key, const IString& value) override
    {
        return add("if " + utf8(key) + "=" + utf8(value));
    }

private:
    // The event is stored before the count is compared, so the event that stops the parse is
    // itself recorded. With stopAt 2 the first event answers kResultOk and the second
    // kResultFalse.
    tresult add(std::string line)
    {
        events.push_back(std::move(line));
        return int(events.size()) == stopAt ? kResultFalse : kResultOk;
    }
};

// Runs one document through a new parser and gives back its result alone; tests that want the
// error text make their own parser. The parser is declared after the stream and so is destroyed
// before it.
tresult parse(const std::string& document, Recorder& recorder, int32 maxRead = 1 << 30)
{
    TestStream stream(document);
    stream.maxRead = maxRead;
    auto parser = SharedPtr<IXmlParser>::adopt(CreateXmlParser(0));
    parser->setHandler(&recorder);
    return parser->parse(&stream);
}

// Builds a dictionary in the order of the pairs, an order the writer test relies on when it
// expects b ahead of a.
SharedPtr<IStringDictionary>
attributes(std::initializer_list<std::pair<std::u16string, std::u16string>> pairs)
{
    auto dictionary = SharedPtr<IStringDictionary>::adopt(CreateStringDictionary());
    for (auto& [key, value] : pairs)
        dictionary->setEntry(*text(key), *text(value));
    return dictionary;
}

} // namespace

TEST(XmlParser, ReportsElementsTextAndConditionsInDocumentOrder)
{
    // Each part of the document tests one rule: whitespace between elements and the instruction
    // named other give no event, a condition instruction gives one event per key and value, and
    // the comment inside Text does not split the text around it. In the attribute, &amp; becomes &
    // and &#x41; becomes A, hexadecimal 41 being that letter.
    const std::string document = "<?xml version=\"1.0\"?>\n"
                                 "<Root b=\"2\" a=\"1 &amp; &#x41;\">\n"
                                 "  <?condition platform=\"linux\" nested:not:config='debug'?>\n"
                                 "  <Item x:id=\"i\"/>\n"
                                 "  <?other ignored?>\n"
                                 "  <?condition platform=\"\"?>\n"
                                 "  <Text>a &lt; b<!-- c -->!<![CDATA[ <raw> ]]></Text>\n"
                                 "  <Blank><![CDATA[  ]]></Blank>\n"
                                 "</Root>\n";
    // The same events whatever the size of the pieces the stream hands out.
    for (int32 piece : {1 << 20, 7, 1})
    {
        Recorder recorder;
        ASSERT_EQ(parse(document, recorder, piece), kResultOk);
        // The escaped text, the exclamation mark and the CDATA section arrive as one run. Two
        // blanks inside CDATA are reported, although blanks between elements are not, and the
        // empty Item still gives a start and an end.
        std::vector<std::string> expected = {"<Root b=2 a=1 & A>",
                                             "if platform=linux",
                                             "if nested:not:config=debug",
                                             "<Item x:id=i>",
                                             "</Item>",
                                             "if platform=",
                                             "<Text>",
                                             "text:a < b! <raw> ",
                                             "</Text>",
                                             "<Blank>",
                                             "text:  ",
                                             "</Blank>",
                                             "</Root>"};
        EXPECT_EQ(recorder.events, expected) << "piece " << piece;
    }
}

// A document longer than one read chunk comes out whole from where the stream stands, whether
// the stream can tell its length (read in one piece) or not, and whatever pieces it hands out.
TEST(XmlParser, ReadsALongDocumentFromTheStreamsPosition)
{
    // Stands before the document in the stream. A parser that went back to the start would meet
    // plain text ahead of the root element and fail.
    const std::string skipped = "not part of the document";
    std::string document = "<Root>";
    for (int i = 0; i < 3000; ++i)
        document += "<Item n=\"" + std::to_string(i) + "\">" + std::to_string(i) + "</Item>";
    document += "</Root>";
    // Guards the test's own premise. The items take 75,780 bytes and the root tags 13, so the
    // 75,793 bytes exceed four chunks of 16,384, which make 65,536; fewer items could quietly stop
    // covering the reads across chunks.
    ASSERT_GT(document.size(), 4 * 16384u);
    for (bool seekable : {true, false})
        for (int32 piece : {1 << 30, 5000})
        {
            SCOPED_TRACE(testing::Message() << "seekable " << seekable << ", piece " << piece);
            TestStream stream(skipped + document);
            stream.position = int64(skipped.size());
            // When false, seek answers -1 while tell still works, so the length cannot be found by
            // seeking to the end.
            stream.seekable = seekable;
            stream.maxRead = piece;
            Recorder recorder;
            auto parser = SharedPtr<IXmlParser>::adopt(CreateXmlParser(0));
            parser->setHandler(&recorder);
            ASSERT_EQ(parser->parse(&stream), kResultOk) << parser->getErrorText();
            // Root gives two events and each item three: start, text and end. That makes 9002.
            ASSERT_EQ(recorder.events.size(), 2u + 3u * 3000u);
            // Index 0 is the start of Root, so item n starts at 1 + 3n; item 1500 is at 4501 and
            // its text at 4502.
            EXPECT_EQ(recorder.events[1 + 3 * 1500], "<Item n=1500>");
            EXPECT_EQ(recorder.events[2 + 3 * 1500], "text:1500");
            // Counting back from the end: the end of Root, the end of the last item, its text, its
            // start.
            EXPECT_EQ(recorder.events[recorder.events.size() - 4], "<Item n=2999>");
            EXPECT_EQ(stream.position, int64(stream.data.size()));
        }
}

// A stream may hold more than the length it told when the parse began (a file still being
// written): the parse goes on to the stream's real end.
TEST(XmlParser, ReadsPastTheLengthTheStreamToldAtTheStart)
{
    // Tells ten bytes at first and gains eleven more at the first read that finds nothing. A
    // parser that stopped at the told length would see Root left open.
    class GrowingStream final : public Uncounted<IStream>
    {
    public:
        TestStream inner{"<Root><A/>"};
        std::string rest = "<B/></Root>";
        int32 read(void* buffer, int32 size) override
        {
            const int32 got = inner.read(buffer, size);
            // Clearing rest makes the growth happen once; the next empty read answers 0 and is the
            // real end.
            if (got == 0 && !rest.empty())
            {
                inner.data += rest; // grows once the told length is used up
                rest.clear();
                return inner.read(buffer, size);
            }
            return got;
        }
        int32 write(const void*, int32) override { return -1; }
        int64 tell() override { return inner.tell(); }
        // Answering true lets the parser ask for the length, which is the case under test.
        bool isSeekable() override { return true; }
        int64 seek(int64 offset, int32 mode) override { return inner.seek(offset, mode); }
    };
    GrowingStream stream;
    Recorder recorder;
    auto parser = SharedPtr<IXmlParser>::adopt(CreateXmlParser(0));
    parser->setHandler(&recorder);
    ASSERT_EQ(parser->parse(&stream), kResultOk) << parser->getErrorText();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"<Root>", "<A>", "</A>", "<B>", "</B>", "</Root>"}));
}

// A handler may parse another document while its own is being parsed, and a parse after a
// refused one starts afresh.
TEST(XmlParser, ParsesInsideAHandlerAndAfterARefusedDocument)
{
    // Passes its own document's events on to outer and, on meeting Inner, runs a second parse
    // whose events go to the other recorder. That parse reports to a plain Recorder, so it cannot
    // nest further.
    class Nesting final : public Uncounted<IXmlContentHandler>
    {
    public:
        Recorder outer, inner;
        tresult startElement(const IString& name, const IStringDictionary& attributes) override
        {
            if (utf8(name) == "Inner" && inner.events.empty())
            {
                EXPECT_EQ(parse("<Nested n=\"1\"><Deep/></Nested>", inner), kResultOk);
            }
            // Uses name and attributes after the nested parse has finished; they must still belong
            // to the outer document, so parsers may not share the storage behind them.
            return outer.startElement(name, attributes);
        }
        tresult endElement(const IString& name) override { return outer.endElement(name); }
        tresult characters(const uchar16* chars, int32 count) override
        {
            return outer.characters(chars, count);
        }
        tresult condition(const IString& key, const IString& value) override
        {
            return outer.condition(key, value);
        }
    };
    // In the second round the refused document follows a completed nested parse, so state left
    // over from either kind of run would show.
    for (int round = 0; round < 2; ++round)
    {
        Recorder refused;
        EXPECT_EQ(parse("<a><b></a>", refused), kResultFailed);
        Nesting nesting;
        TestStream stream("<Outer><Inner/><After x=\"2\"/></Outer>");
        auto parser = SharedPtr<IXmlParser>::adopt(CreateXmlParser(0));
        parser->setHandler(&nesting);
        ASSERT_EQ(parser->parse(&stream), kResultOk) << parser->getErrorText();
        EXPECT_EQ(nesting.outer.events, (std::vector<std::string>{"<Outer>", "<Inner>", "</Inner>",
                                                                  "<After x=2>", "</After>", "</Outer>"}));
        EXPECT_EQ(nesting.inner.events,
                  (std::vector<std::string>{"<Nested n=1>", "<Deep>", "</Deep>", "</Nested>"}));
    }
}

TEST(XmlParser, AHandlerAnswerOtherThanZeroStopsTheParse)
{
    Recorder recorder;
    recorder.stopAt = 2;
    // The events are the start of a and the start of b. Neither the end of b nor anything of c may
    // follow, and the result differs from the one for a malformed document.
    EXPECT_EQ(parse("<a><b/><c/></a>", recorder), kResultAborted);
    EXPECT_EQ(recorder.events.size(), 2u);
}

TEST(XmlParser, RefusesMalformedAndHostileDocuments)
{
    // Each entity names the one before it ten times. The first holds 10 characters, b stands for
    // 100, and i, the ninth, for 1,000,000,000, all from a few hundred bytes; the parser has to
    // refuse this instead of expanding it.
    const std::string laughs = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                               "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                               "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                               "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                               "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
                               "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]><r>&i;</r>";
    // The first six rows break the element structure or repeat an attribute: nothing at all, an
    // open root, crossed and wrong end tags, a second root, x given twice. The next three are
    // condition instructions lacking a value, a key or the closing quote. The rest depend on
    // entities, either declared with an external source or not declared in the document.
    const std::string cases[] = {
        "",
        "<a>",
        "<a><b></a></b>",
        "<a></b>",
        "<a/><b/>",
        "<a x=\"1\" x=\"2\"/>",
        "<a><?condition platform?></a>",
        "<a><?condition =\"x\"?></a>",
        "<a><?condition platform=\"x?></a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
        "<!DOCTYPE a SYSTEM \"a.dtd\"><a>&e;</a>",
        laughs,
    };
    for (const std::string& document : cases)
    {
        Recorder recorder;
        // The parser is made here because its error text is read after the parse, and parse()
        // would already have destroyed it.
        auto parser = SharedPtr<IXmlParser>::adopt(CreateXmlParser(0));
        parser->setHandler(&recorder);
        TestStream stream(document);
        EXPECT_EQ(parser->parse(&stream), kResultFailed) << document;
        EXPECT_STRNE(parser->getErrorText(), "") << document;
    }
}

TEST(XmlParser, LimitsTheNestingDepth)
{
    // Puts all start tags before all end tags, so the deepest point is exactly depth elements, the
    // root included.
    auto nested = [](int depth)
    {
        std::string open, close;
        for (int i = 0; i < depth; ++i)
        {
            open += "<e>";
            close += "</e>";
        }
        return open + close;
    };
    Recorder deepest;
    // The limit itself is still accepted; one level more is refused.
    EXPECT_EQ(parse(nested(kXmlMaxDepth), deepest), kResultOk);
    Recorder tooDeep;
    EXPECT_EQ(parse(nested(kXmlMaxDepth + 1), tooDeep), kResultFailed);
}

TEST(XmlWriter, WritesAnIndentedDocument)
{
    TestStream stream;
    auto writer = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
    EXPECT_FALSE(writer->hasStartedElement());
    ASSERT_EQ(writer->beginDocument(&stream, kEncodingUTF8), kResultOk);
    // The last argument says whether the element is closed at once. With false it stays open until
    // the endElement of the same name; Item below passes true, is written as a single tag and gets
    // no endElement.
    ASSERT_EQ(writer->startElement(*text(u"Root"), attributes({{u"b", u"1"}, {u"a", u"x\"y"}}).get(), false),
              kResultOk);
    EXPECT_TRUE(writer->hasStartedElement());
    ASSERT_EQ(writer->startElement(*text(u"List"), attributes({{u"x:id", u"q"}}).get(), false), kResultOk);
    ASSERT_EQ(writer->startElement(*text(u"Item"), nullptr, true), kResultOk);
    ASSERT_EQ(writer->endElement(*text(u"List")), kResultOk);
    ASSERT_EQ(writer->startElement(*text(u"Data"), nullptr, false), kResultOk);
    ASSERT_EQ(writer->writeCharacterData(u"abc", 3), kResultOk);
    ASSERT_EQ(writer->endElement(*text(u"Data")), kResultOk);
    ASSERT_EQ(writer->startElement(*text(u"Empty"), nullptr, false), kResultOk);
    ASSERT_EQ(writer->endElement(*text(u"Empty")), kResultOk);
    ASSERT_EQ(writer->endElement(*text(u"Root")), kResultOk);
    ASSERT_EQ(writer->endDocument(), kResultOk);
    // Child elements are indented by one tab per level, but character data stands directly between
    // its tags, since added whitespace would become part of the text. An element opened and ended
    // with nothing inside keeps both tags, unlike Item.
    EXPECT_EQ(stream.data, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Root b=\"1\" a=\"x&quot;y\">\n"
                           "\t<List x:id=\"q\">\n"
                           "\t\t<Item/>\n"
                           "\t</List>\n"
                           "\t<Data><![CDATA[abc]]></Data>\n"
                           "\t<Empty></Empty>\n"
                           "</Root>\n");
    // The writer still exists here, so it is endDocument that gave the stream back and not the
    // writer's destruction.
    EXPECT_EQ(stream.getRetainCount(), 1);
}

TEST(XmlWriter, AttributeValuesAndCharacterDataComeBackUnchanged)
{
    // These are values a plain copy would lose. XML parsers turn a literal carriage return into a
    // line feed and attribute tabs and line ends into blanks, so such characters survive only as
    // character references. The sequence ]]> would end a CDATA section early, so it has to be
    // split up.
    const std::u16string samples[] = {
        u"",
        u"plain",
        u"&<>\"' mixed",
        u"tab\tline\nreturn\r\ncr\r",
        u"  leading and trailing  ",
        u"\uFFF9"
        u"007",
        u"\U0001F3B9 keys",
        u"]]>",
        u"a]]>b]]]]>>c",
        u"]]",
        u"\r",
    };
    for (const std::u16string& sample : samples)
    {
        TestStream stream;
        auto writer = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
        ASSERT_EQ(writer->beginDocument(&stream, kEncodingUTF8), kResultOk);
        ASSERT_EQ(writer->startElement(*text(u"E"), attributes({{u"v", sample}}).get(), false), kResultOk);
        ASSERT_EQ(writer->writeCharacterData(sample.data(), int32(sample.size())), kResultOk);
        ASSERT_EQ(writer->endElement(*text(u"E")), kResultOk);
        ASSERT_EQ(writer->endDocument(), kResultOk);

        Recorder recorder;
        ASSERT_EQ(parse(stream.data, recorder), kResultOk) << stream.data;
        // An empty value is still an attribute and must be reported once.
        ASSERT_EQ(recorder.attributeValues.size(), 1u);
        EXPECT_EQ(recorder.attributeValues[0], sample) << stream.data;
        std::u16string textBack;
        for (const std::u16string& piece : recorder.texts)
            textBack += piece;
        EXPECT_EQ(textBack, sample) << stream.data;
        // Zero runs are right for the empty sample. However the writer splits a text into sections
        // and references, the parser has to join them into one run.
        EXPECT_LE(recorder.texts.size(), 1u) << "one text run per element";
    }
}

TEST(XmlWriter, RefusesWhatWouldNotReadBack)
{
    struct Case
    {
        const char* what;
        std::u16string name;
        std::u16string value;
    };
    // XML 1.0 has no way to express the first three values, not even as a character reference, and
    // the three names do not form valid attribute names.
    const Case cases[] = {
        {"control character", u"a", std::u16string(u"x\x01y")},
        {"lone surrogate", u"a", std::u16string(1, char16_t(0xD800))},
        {"non-character", u"a", std::u16string(1, char16_t(0xFFFF))},
        {"name starting with a digit", u"1a", u"v"},
        {"name with a space", u"a b", u"v"},
        {"empty name", u"", u"v"},
    };
    for (const Case& c : cases)
    {
        TestStream stream;
        auto writer = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
        ASSERT_EQ(writer->beginDocument(&stream, kEncodingUTF8), kResultOk);
        EXPECT_NE(writer->startElement(*text(u"E"), attributes({{c.name, c.value}}).get(), true), kResultOk)
            << c.what;
        // The refused element must not be forgotten: a caller that checks endDocument alone still
        // learns that the document is incomplete.
        EXPECT_NE(writer->endDocument(), kResultOk) << c.what;
    }

    TestStream stream;
    auto writer = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
    // Character encodings other than those supported are refused at the start, and the same writer
    // can then begin properly on the next line.
    EXPECT_NE(writer->beginDocument(&stream, kEncodingASCII), kResultOk);
    ASSERT_EQ(writer->beginDocument(&stream, kEncodingUTF8), kResultOk);
    ASSERT_EQ(writer->startElement(*text(u"A"), nullptr, false), kResultOk);
    // 0x0B, the vertical tab, is not allowed in XML 1.0; the letter before it is, so a single bad
    // unit is enough to refuse the run.
    const uchar16 control[] = {u'a', 0x0B};
    EXPECT_NE(writer->writeCharacterData(control, 2), kResultOk);
    EXPECT_NE(writer->endElement(*text(u"A")), kResultOk) << "a failed writer stays failed";
    EXPECT_NE(writer->endDocument(), kResultOk);

    // The last three writers each break one structural rule: an end tag of another name, a second
    // root, and a document ended while an element is open. They share one stream because only the
    // results matter.
    auto unbalanced = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
    ASSERT_EQ(unbalanced->beginDocument(&stream, kEncodingUTF8), kResultOk);
    ASSERT_EQ(unbalanced->startElement(*text(u"A"), nullptr, false), kResultOk);
    EXPECT_NE(unbalanced->endElement(*text(u"B")), kResultOk);

    auto secondRoot = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
    ASSERT_EQ(secondRoot->beginDocument(&stream, kEncodingUTF8), kResultOk);
    ASSERT_EQ(secondRoot->startElement(*text(u"A"), nullptr, true), kResultOk);
    EXPECT_NE(secondRoot->startElement(*text(u"B"), nullptr, true), kResultOk);

    auto open = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
    ASSERT_EQ(open->beginDocument(&stream, kEncodingUTF8), kResultOk);
    ASSERT_EQ(open->startElement(*text(u"A"), nullptr, false), kResultOk);
    EXPECT_NE(open->endDocument(), kResultOk);
}

TEST(XmlWriter, Utf8ElementsWriteTheSameBytesAsTextObjects)
{
    const std::u16string value = u"&<>\"\t\n\r \u00E9\U0001F3B9";
    // The same characters as the UTF-16 value: U+00E9 is C3 A9 and U+1F3B9 is F0 9F 8E B9.
    const std::string utf8Value = "&<>\"\t\n\r \xC3\xA9\xF0\x9F\x8E\xB9";

    TestStream fromObjects;
    auto writer = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
    ASSERT_EQ(writer->beginDocument(&fromObjects, kEncodingUTF8), kResultOk);
    ASSERT_EQ(writer->startElement(*text(u"Root"), attributes({{u"x:id", u"r"}, {u"v", value}}).get(), false),
              kResultOk);
    ASSERT_EQ(writer->startElement(*text(u"Item"), attributes({{u"n", u"42"}}).get(), true), kResultOk);
    ASSERT_EQ(writer->endElement(*text(u"Root")), kResultOk);
    ASSERT_EQ(writer->endDocument(), kResultOk);

    TestStream fromUtf8;
    // A new writer replaces the first, so nothing of the first document's state can help the
    // second.
    writer = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
    ASSERT_EQ(writer->beginDocument(&fromUtf8, kEncodingUTF8), kResultOk);
    // Each entry carries a name, the value's bytes and their length in bytes, here including
    // multi-byte characters. The number of entries is passed to the call separately.
    const XmlAttributeText rootAttributes[] = {{"x:id", "r", 1},
                                               {"v", utf8Value.data(), int32(utf8Value.size())}};
    ASSERT_EQ(writer->startElementUtf8("Root", rootAttributes, 2, false), kResultOk);
    const XmlAttributeText itemAttribute{"n", "42", 2};
    ASSERT_EQ(writer->startElementUtf8("Item", &itemAttribute, 1, true), kResultOk);
    ASSERT_EQ(writer->endElementUtf8("Root"), kResultOk);
    ASSERT_EQ(writer->endDocument(), kResultOk);

    EXPECT_EQ(fromUtf8.data, fromObjects.data);
}

TEST(XmlWriter, Utf8ElementsRefuseWhatWouldNotReadBack)
{
    struct Case
    {
        const char* what;
        const char* name;
        std::string value;
    };
    // The byte forms refused are a lead byte alone, a continuation byte alone, a slash spelled in
    // two bytes, U+D800, U+FFFF and 0x110000. As a name even a well-formed letter beyond ASCII is
    // refused here.
    const Case cases[] = {
        {"control character", "a", "x\x01y"},         {"truncated sequence", "a", "\xC3"},
        {"stray continuation byte", "a", "\x80"},     {"overlong form", "a", "\xC0\xAF"},
        {"encoded surrogate", "a", "\xED\xA0\x80"},   {"non-character", "a", "\xEF\xBF\xBF"},
        {"beyond U+10FFFF", "a", "\xF4\x90\x80\x80"}, {"name starting with a digit", "1a", "v"},
        {"non-ASCII name", "\xC3\xA9", "v"},          {"empty name", "", "v"},
    };
    for (const Case& c : cases)
    {
        TestStream stream;
        auto writer = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
        ASSERT_EQ(writer->beginDocument(&stream, kEncodingUTF8), kResultOk);
        // Points into the case's own string, which outlives the call.
        const XmlAttributeText attribute{c.name, c.value.data(), int32(c.value.size())};
        EXPECT_NE(writer->startElementUtf8("E", &attribute, 1, true), kResultOk) << c.what;
        EXPECT_NE(writer->endDocument(), kResultOk) << c.what;
    }
}

TEST(XmlWriter, AFailedStreamWriteFailsTheDocument)
{
    TestStream stream;
    stream.writeLimit = 10;
    auto writer = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
    // The declaration alone takes 39 bytes with its line end, more than the ten the stream
    // accepts, yet this call and the next succeed. The failure appears at endDocument, so a caller
    // must check that result even when all the others were good.
    ASSERT_EQ(writer->beginDocument(&stream, kEncodingUTF8), kResultOk);
    ASSERT_EQ(writer->startElement(*text(u"A"), nullptr, true), kResultOk);
    EXPECT_EQ(writer->endDocument(), kResultFailed);
}
