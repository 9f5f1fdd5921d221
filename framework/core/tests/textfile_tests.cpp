/*
 * Checks how text travels between byte streams or files and strings, and how line ends, encodings
 * and byte order marks are treated on the way. Most cases run on memory streams: streamOf() fills
 * one and rewinds it, and bytesOf() returns what was written. The last test calls TextFile by
 * method name through call(), the way a script would, and shows that a clone and its original use
 * one streamer and so one read position.
 */
#include "framework/core/files/filetype.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/textfile.h"
#include "framework/core/text/textresource.h"
#include "framework/core/files/url.h"
#include "platform/zyktext/itextstreamer.h"
#include "platform/zyktext/zyktext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Zyk;

namespace
{

SharedPtr<MemoryStream> streamOf(const std::string& bytes)
{
    auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    stream->write(bytes.data(), int32(bytes.size()));
    // Writing leaves the position at the end, so a reader would find nothing without this step
    // back.
    stream->seek(0, IStream::kSeekSet);
    return stream;
}

std::string bytesOf(MemoryStream& stream)
{
    // The size is passed along because the data needn't end with a zero.
    return std::string(static_cast<const char*>(stream.getDataPointer()), std::size_t(stream.getDataSize()));
}

TEST(TextFileTest, ReadTextEndsEveryLineTextResourceNotTheLast)
{
    struct Row
    {
        std::string bytes;
        const char* readText;     // with line end "|"
        const char* resourceText; // as TextResource reads it
    };
    // readText() puts the line end after every line, TextResource only between lines. For "a\n\n"
    // that means the lines "a" and "", giving "a||" against "a\r\n". A leading byte order mark is
    // dropped, and empty input has no lines at all.
    const Row rows[] = {
        {"a\nb", "a|b|", "a\r\nb"},
        {"a\r\nb\r\n", "a|b|", "a\r\nb"},
        {"a\n\n", "a||", "a\r\n"},
        {"", "", ""},
        {"\xEF\xBB\xBF\xC3\xA4", "\xC3\xA4|", "\xC3\xA4"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(readText(*streamOf(row.bytes), String("|"), kEncodingUTF8).toUtf8(), row.readText);
        // The old text must vanish on loading, even when the stream is empty.
        TextResource resource(String("old"));
        EXPECT_TRUE(resource.loadFromStream(*streamOf(row.bytes)));
        EXPECT_EQ(resource.getText().toUtf8(), row.resourceText);
    }
    // An encoding that isn't known gives empty text although the stream has content.
    EXPECT_TRUE(readText(*streamOf("x"), String("\n"), FourCC("none")).isEmpty());
}

TEST(TextFileTest, TextResourceWritesItsTextUnchanged)
{
    for (const char* text : {"one\r\ntwo", "\xC3\xA4 end", ""})
    {
        TextResource resource(String::fromUTF8(text));
        auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
        ASSERT_TRUE(resource.saveToStream(*stream));
        EXPECT_EQ(bytesOf(*stream), text); // no line end added, no byte order mark
        // Reading starts at the current position, which is behind the text just written.
        stream->seek(0, IStream::kSeekSet);
        TextResource back;
        ASSERT_TRUE(back.loadFromStream(*stream));
        EXPECT_EQ(back.getText().toUtf8(), text);
    }
    FileType format;
    EXPECT_TRUE(TextResource().getFormat(format));
    EXPECT_EQ(format, FileType::getStandardType(FileType::kPlainText));
    auto copy = SharedPtr<Object>::adopt(TextResource(String("c")).clone());
    EXPECT_EQ((static_cast<TextResource*>(copy.get())->getText()).toUtf8(), "c");
}

TEST(TextFileTest, ReadTextFileOfAFileAndOfNothing)
{
    std::string folder = std::string(std::getenv("HOME")) + "/textfile";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is read.
    std::ofstream(folder + "/lines.txt") << "x\r\ny";
    Url url;
    url.fromUtf8Path((folder + "/lines.txt").c_str(), IUrl::kFile);
    EXPECT_EQ(readTextFile(url, String("\n"), kEncodingUTF8).toUtf8(), "x\ny\n");
    // Only the file name changes; the folder exists, so this tests a missing file alone.
    url.setName(String("missing.txt"), IUrl::kFile);
    EXPECT_TRUE(readTextFile(url, String("\n"), kEncodingUTF8).isEmpty());
    std::filesystem::remove_all(folder);
}

// Every call passes one argument, an empty String unless given, also to methods such as
// "readLine". The Variant may borrow the text, which lives at least until the call returns.
bool call(Object& object, const char* method, Variant& result, const String& argument = String())
{
    Message message(method, Variant(argument));
    return object.invokeMethod(result, message);
}

TEST(TextFileTest, ScriptsReadWriteAndCloseHarmlessly)
{
    auto stream = streamOf("first\nsecond");
    auto reader = SharedPtr<ITextStreamer>::adopt(
        CreateTextStreamer(stream.get(), kEncodingUTF8, ITextStreamer::kRead));
    TextFile file(reader.get());
    auto copy = SharedPtr<Object>::adopt(file.clone()); // shares the streamer
    // From here the streamer is kept alive by the TextFile objects alone.
    reader = nullptr;

    Variant value, result;
    ASSERT_TRUE(file.getProperty(value, "endOfStream"));
    EXPECT_EQ(value.asInt(), 0);
    ASSERT_TRUE(call(file, "readLine", result));
    EXPECT_EQ(result.asString().toUtf8(), "first");
    // The clone continues with the second line because the original has already read the first
    // from the shared streamer.
    ASSERT_TRUE(call(*copy, "readLine", result));
    EXPECT_EQ(result.asString().toUtf8(), "second");
    EXPECT_TRUE(file.isEndOfStream());

    // Closing a second time must succeed as well.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(call(file, "close", result));
    EXPECT_TRUE(file.readLine().isEmpty());
    ASSERT_TRUE(file.getProperty(value, "endOfStream"));
    EXPECT_EQ(value.asInt(), 1);
    ASSERT_TRUE(call(file, "writeLine", result, String("x")));
    // After closing, the method is still found and the call succeeds; the failure shows only in
    // the result, 0 here against 1 for the working writer below.
    EXPECT_EQ(result.asInt(), 0);
    EXPECT_FALSE(copy->getProperty(value, "noSuchProperty"));

    auto out = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    auto writer = SharedPtr<ITextStreamer>::adopt(
        CreateTextStreamer(out.get(), kEncodingUTF8, ITextStreamer::kWrite | ITextStreamer::kCRLF));
    TextFile target(writer.get());
    ASSERT_TRUE(call(target, "writeLine", result, String("line")));
    EXPECT_EQ(result.asInt(), 1);
    // The line end comes from the kCRLF flag, as the text passed in has none.
    EXPECT_EQ(bytesOf(*out), "line\r\n");
}

} // namespace
