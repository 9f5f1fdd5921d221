/*
 * Drives text streamers over an in-memory stream: bytes decoded into lines, texts encoded into
 * bytes, and requests a streamer turns down. readAll is the shared reading half; it collects the
 * lines with the end-of-stream answer after each one and checks the state the last read leaves.
 * The write test sends its own output through readAll again, and because writer and reader share
 * the stream's one position, the stream must be rewound in between.
 */
#include "platform/base/sharedptr.h"
#include "platform/zyktext/itextstreamer.h"
#include "platform/zyktext/tests/teststream.h"
#include "platform/zyktext/zyktext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;
using Zyk::Test::TestStream;

namespace
{

struct ReadResult
{
    std::vector<std::u16string> lines;
    std::vector<bool> endAfterLine;
};

// Reading starts where the stream stands. The streamer is gone when this returns, so the stream
// has its reference back.
ReadResult readAll(TestStream& stream, uint32 encoding)
{
    auto streamer =
        SharedPtr<ITextStreamer>::adopt(CreateTextStreamer(&stream, encoding, ITextStreamer::kRead));
    ReadResult result;
    if (!streamer)
        return result;
    IString* line = nullptr;
    // Any answer other than kResultOk ends the loop, so a read error looks like the end here; the
    // checks below it tell more.
    while (streamer->readLine(&line) == kResultOk)
    {
        result.lines.emplace_back(line->getText(), std::size_t(line->getLength()));
        // Each line arrives with a reference for the caller. Its characters are copied first,
        // because this release may free them.
        line->release();
        result.endAfterLine.push_back(streamer->isEndOfStream());
    }
    // After the last pass the variable still holds the pointer just released, so a null here
    // proves that the failing readLine cleared it.
    EXPECT_EQ(line, nullptr);
    EXPECT_TRUE(streamer->isEndOfStream());
    return result;
}

TEST(TextStreamerTest, ReadsLinesInEveryEncoding)
{
    struct Row
    {
        const char* name;
        std::string bytes;
        uint32 encoding;
        std::vector<std::u16string> lines;
    };
    // Rows with zero bytes give std::string an explicit length, since a bare literal would stop at
    // the first zero. In the malformed row the lead byte C3 becomes one U+FFFD and the bracket
    // after it survives; the six bytes FF ED A0 80 C0 AF give three more. In the odd-byte row 3C
    // D8 9A DF is the pair D83C DF9A, that is U+1F39A, and the fifth byte becomes U+FFFD.
    const Row rows[] = {
        {"utf8 mixed line ends", "a\r\nb\nc\rd", kEncodingUTF8, {u"a", u"b", u"c", u"d"}},
        {"utf8 final line end", "a\n\n", kEncodingUTF8, {u"a", u""}},
        {"empty", "", kEncodingUTF8, {}},
        {"only a line end", "\r\n", kEncodingUTF8, {u""}},
        {"utf8 bom skipped", "\xEF\xBB\xBF\xC3\xA4x", kEncodingUTF8, {u"\u00E4x"}},
        {"utf8 bom asked for", "\xEF\xBB\xBFok", kEncodingUTF8BOM, {u"ok"}},
        {"utf8 four bytes", "\xF0\x9F\x8E\x9A", kEncodingUTF8, {u"\U0001F39A"}},
        {"utf8 malformed", "\xC3(\xFF\xED\xA0\x80\xC0\xAF", kEncodingUTF8, {u"\uFFFD(\uFFFD\uFFFD\uFFFD"}},
        {"utf8 cut at end", "ok\xE2\x82", kEncodingUTF8, {u"ok\uFFFD"}},
        {"utf16le", std::string("a\0\r\0\n\0\xE4\0", 8), kEncodingUTF16LE, {u"a", u"\u00E4"}},
        {"utf16be", std::string("\0a\0\n\0b", 6), kEncodingUTF16BE, {u"a", u"b"}},
        {"bom wins over encoding", std::string("\xFE\xFF\0z", 4), kEncodingUTF8, {u"z"}},
        {"le bom wins", std::string("\xFF\xFEq\0", 4), kEncodingUTF16BE, {u"q"}},
        {"utf16 pair and odd byte",
         std::string("\x3C\xD8\x9A\xDFx", 5),
         kEncodingUTF16LE,
         {u"\U0001F39A\uFFFD"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Pieces of one and three bytes split line ends, byte order marks and multi-byte
        // characters between reads; the large piece delivers each document at once.
        for (int32 piece : {1, 3, 1 << 20})
        {
            TestStream stream(row.bytes);
            stream.maxRead = piece;
            ReadResult result = readAll(stream, row.encoding);
            EXPECT_EQ(result.lines, row.lines);
            // The end shows right after the last line, never earlier.
            for (std::size_t i = 0; i < result.endAfterLine.size(); ++i)
                EXPECT_EQ(result.endAfterLine[i], i + 1 == result.endAfterLine.size());
        }
    }
}

TEST(TextStreamerTest, WritesWhatItReadsBack)
{
    struct Row
    {
        uint32 encoding;
        int32 mode;
        std::string expected;
    };
    const std::u16string text = u"\u00E4\U0001F39A";
    // Only the plain UTF-8 row expects no byte order mark. The UTF-16 rows hold twelve bytes: two
    // for the mark, two for the first letter, four for the surrogate pair, and two each for the
    // line end and x.
    const Row rows[] = {
        {kEncodingUTF8, ITextStreamer::kWrite, "\xC3\xA4\xF0\x9F\x8E\x9A\nx"},
        {kEncodingUTF8BOM, ITextStreamer::kWrite | ITextStreamer::kCRLF,
         "\xEF\xBB\xBF\xC3\xA4\xF0\x9F\x8E\x9A\r\nx"},
        {kEncodingUTF16LE, ITextStreamer::kWrite, std::string("\xFF\xFE\xE4\0\x3C\xD8\x9A\xDF\n\0x\0", 12)},
        {kEncodingUTF16BE, ITextStreamer::kWrite, std::string("\xFE\xFF\0\xE4\xD8\x3C\xDF\x9A\0\n\0x", 12)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.encoding);
        TestStream stream;
        {
            // The inner block ends the streamer and both texts before the stream is examined;
            // until then the count would still include the streamer's reference.
            auto streamer =
                SharedPtr<ITextStreamer>::adopt(CreateTextStreamer(&stream, row.encoding, row.mode));
            ASSERT_TRUE(streamer);
            auto first = SharedPtr<IString>::adopt(CreateString(text.c_str(), int32(text.size())));
            auto second = SharedPtr<IString>::adopt(CreateString(u"x", 1));
            EXPECT_EQ(streamer->writeText(*first, true), kResultOk);
            EXPECT_EQ(streamer->writeText(*second, false), kResultOk);
            IString* line = nullptr;
            EXPECT_EQ(streamer->readLine(&line), kResultFailed);
            EXPECT_TRUE(streamer->isEndOfStream());
        }
        EXPECT_EQ(stream.getRetainCount(), 1); // the streamer gave its reference back
        EXPECT_EQ(stream.data, row.expected);
        // Writing left the position at the end of the data, where a reader would find nothing.
        stream.rewind();
        EXPECT_EQ(readAll(stream, row.encoding).lines, (std::vector<std::u16string>{text, u"x"}));
    }
}

TEST(TextStreamerTest, RefusesWhatItCannotDo)
{
    TestStream stream;
    EXPECT_EQ(CreateTextStreamer(nullptr, kEncodingUTF8, ITextStreamer::kRead), nullptr);
    EXPECT_EQ(CreateTextStreamer(&stream, kEncodingShiftJIS, ITextStreamer::kRead), nullptr);

    stream.writeLimit = 2;
    auto writer =
        SharedPtr<ITextStreamer>::adopt(CreateTextStreamer(&stream, kEncodingUTF8, ITextStreamer::kWrite));
    auto text = SharedPtr<IString>::adopt(CreateString(u"too long", -1));
    EXPECT_EQ(writer->writeText(*text, false), kResultFailed);
    // A lone surrogate cannot be UTF-8: it is written as U+FFFD.
    stream.writeLimit = 100;
    // Removes whatever the refused write may have left, so the final comparison sees one write
    // alone. The same writer is used again: an earlier failure does not block it.
    stream.data.clear();
    stream.rewind();
    auto lone = SharedPtr<IString>::adopt(CreateString(u"\xD800", 1));
    EXPECT_EQ(writer->writeText(*lone, false), kResultOk);
    EXPECT_EQ(stream.data, "\xEF\xBF\xBD");

    auto reader =
        SharedPtr<ITextStreamer>::adopt(CreateTextStreamer(&stream, kEncodingUTF8, ITextStreamer::kRead));
    EXPECT_EQ(reader->writeText(*text, true), kResultFailed);
}

} // namespace
