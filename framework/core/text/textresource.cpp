/*
 * Saves its text to a UTF-8 stream in one piece and loads it back line by line, putting the line
 * ends in itself.
 */
#include "framework/core/text/textresource.h"

#include "framework/core/files/filetype.h"
#include "platform/zyktext/itextstreamer.h"
#include "platform/zyktext/zyktext.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(TextResource, StorableObject)

bool TextResource::getFormat(FileType& format) const
{
    format = FileType::getStandardType(FileType::kPlainText);
    return true;
}

bool TextResource::saveToStream(IStream& stream) const
{
    auto streamer =
        SharedPtr<ITextStreamer>::adopt(CreateTextStreamer(&stream, kEncodingUTF8, ITextStreamer::kWrite));
    return streamer && streamer->writeText(*text.getTextObject(), false) == kResultOk;
}

bool TextResource::loadFromStream(IStream& stream)
{
    text.empty();
    auto streamer =
        SharedPtr<ITextStreamer>::adopt(CreateTextStreamer(&stream, kEncodingUTF8, ITextStreamer::kRead));
    if (!streamer)
        return true;
    for (IString* line = nullptr; streamer->readLine(&line) == kResultOk;)
    {
        // Releases the reference from readLine after each line, once the text has been appended.
        auto read = SharedPtr<IString>::adopt(line);
        text.append(String(line));
        // Asked after the line is read, so lines "a" and "b" get one line end between them and
        // none after "b".
        if (!streamer->isEndOfStream())
            text.append(String::getLineEnd(1));
    }
    return true;
}

} // namespace Zyk
