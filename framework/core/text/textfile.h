// Text files: whole text files read into one String, and TextFile, the line access to a text
// stream that scripts use. Every conversion goes through the text library's text streamer
// (platform/zyktext/itextstreamer.h), which knows the encodings.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/string.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/itextstreamer.h"

namespace Zyk
{

struct IStream;
struct IUrl;

// Every line of the stream, each followed by lineEnd (the last one too). Empty for an
// encoding the text library does not know.
String readText(IStream& stream, const String& lineEnd, uint32 encoding);
// The same for a file; empty when it cannot be opened for reading.
String readTextFile(const IUrl& url, const String& lineEnd, uint32 encoding);

// Line access to a text stream for scripts: property "endOfStream", methods "readLine",
// "writeLine" (the text) and "close". Made without a streamer (then it reads nothing and
// writes nothing) or with one it shares. One thread at a time.
class TextFile : public Object
{
    ZYK_DECLARE_CLASS(TextFile, Object)
public:
    TextFile() = default;
    // Holds a reference of its own on the streamer.
    explicit TextFile(ITextStreamer* streamer) : streamer(streamer) {}
    // The copy holds its own reference on the same streamer.
    TextFile(const TextFile& other) : Object(other), streamer(other.streamer) {}

    bool isEndOfStream() const;
    // The next line; empty without a streamer.
    String readLine();
    // The text and a line end; false without a streamer or when the stream refused it.
    bool writeLine(const String& text);
    // Lets the streamer go; the file then has none. Harmless when repeated.
    void close() { streamer = nullptr; }

    Object* clone() const override { return new TextFile(*this); }
    bool getProperty(Variant& value, const CString& name) override;
    bool invokeMethod(Variant& result, IMessage& call) override;

private:
    SharedPtr<ITextStreamer> streamer;
};

} // namespace Zyk
