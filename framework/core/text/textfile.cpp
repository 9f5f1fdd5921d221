/*
 * Reads text line by line through an ITextStreamer, either to the end into one String or step by
 * step for scripts. readTextFile opens the stream and hands it to readText, which collects lines
 * with nextLine; TextFile::readLine uses the same helper. Scripts reach TextFile by name through
 * getProperty and invokeMethod, which pass unknown names to Object.
 */
#include "framework/core/text/textfile.h"

#include "platform/zyktext/string.h"
#include "framework/core/files/url.h"
#include "framework/core/files/nativeurl.h"
#include "platform/zyktext/variant.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/itextstreamer.h"
#include "platform/zyktext/zyktext.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(TextFile, Object)

namespace
{

// The names here must match the ones invokeMethod compares, or a listed method cannot be reached.
const MethodDefinition kTextFileMethods[] = {{"readLine", nullptr, "string"},
                                             {"writeLine", "text", "bool"},
                                             {"close", nullptr, nullptr},
                                             {nullptr, nullptr, nullptr}};
const PropertyDefinition kTextFileProperties[] = {{"endOfStream", VariantData::kInt, "bool"},
                                                  {nullptr, 0, nullptr}};

// The next line as a String; false at the end.
bool nextLine(ITextStreamer& streamer, String& line)
{
    IString* text = nullptr;
    if (streamer.readLine(&text) != kResultOk)
        return false;
    // readLine hands over a reference; adopting it releases it on return without another retain.
    auto read = SharedPtr<IString>::adopt(text);
    line = String(text); // takes its own reference
    return true;
}

} // namespace

ZYK_DEFINE_CLASS_METHODS(TextFile, kTextFileMethods)
ZYK_DEFINE_CLASS_PROPERTIES(TextFile, kTextFileProperties)

String readText(IStream& stream, const String& lineEnd, uint32 encoding)
{
    String text;
    auto streamer =
        SharedPtr<ITextStreamer>::adopt(CreateTextStreamer(&stream, encoding, ITextStreamer::kRead));
    if (!streamer)
        return text;
    // Lines "a" and "b" with lineEnd ";" give "a;b;".
    for (String line; nextLine(*streamer, line);)
        text.append(line).append(lineEnd);
    return text;
}

String readTextFile(const IUrl& url, const String& lineEnd, uint32 encoding)
{
    auto stream =
        SharedPtr<IStream>::adopt(GetFileSystem().openStream(NativeUrl(url), IFileSystem::kOpenModeRead));
    return stream ? readText(*stream, lineEnd, encoding) : String();
}

bool TextFile::isEndOfStream() const
{
    // Without a streamer the answer is true, so a script looping until the end stops after
    // close().
    return !streamer || streamer->isEndOfStream();
}

String TextFile::readLine()
{
    // Stays empty at the end of the stream too; endOfStream tells that from an empty line.
    String line;
    if (streamer)
        nextLine(*streamer, line);
    return line;
}

bool TextFile::writeLine(const String& text)
{
    return streamer && streamer->writeText(*text.getTextObject(), true) == kResultOk;
}

bool TextFile::getProperty(Variant& value, const CString& name)
{
    if (name != "endOfStream")
        return Object::getProperty(value, name);
    value.assignBool(isEndOfStream());
    return true;
}

bool TextFile::invokeMethod(Variant& result, IMessage& call)
{
    const CString& id = call.getID();
    if (id == "readLine")
    {
        result = Variant::held(readLine());
    }
    else if (id == "writeLine")
        result.assignBool(writeLine(call.getArg(0).asString()));
    else if (id == "close")
        close();
    else
        return Object::invokeMethod(result, call);
    return true;
}

} // namespace Zyk
