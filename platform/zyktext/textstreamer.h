// The ITextStreamer behind CreateTextStreamer. Internal to the text library.
#pragma once

#include "platform/base/istream.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/itextstreamer.h"

#include <string>

namespace Zyk
{

class TextStreamer final : public RefCounted<ITextStreamer>
{
public:
    TextStreamer(IStream& stream, uint32 encoding, int32 mode);

    static bool isKnownEncoding(uint32 encoding);

    tresult readLine(IString** line) override;
    bool isEndOfStream() override;
    tresult writeText(const IString& text, bool withLineEnd) override;

private:
    static constexpr int32 kChunkSize = 4096;

    SharedPtr<IStream> stream;
    uint32 encoding;
    int32 mode;
    bool started = false; // byte order mark read or written
    bool exhausted = false;
    std::string bytes; // read, not yet decoded, from position on
    std::size_t position = 0;
    std::u16string decoded; // decoded, not yet handed out, from next on
    std::size_t next = 0;

    ~TextStreamer() = default;

    bool isWriting() const { return mode & kWrite; }
    // At least need undecoded bytes, unless the stream ends first; false then.
    bool fill(std::size_t need);
    void readByteOrderMark();
    // Decodes one more character into decoded; false at the end of the stream.
    bool decodeNext();
    bool decodeUtf8();
    bool decodeUtf16();
    // The next decoded unit without taking it; false at the end.
    bool peek(uchar16& unit);
    bool writeBytes(const std::string& data);
    void encode(std::string& out, const uchar16* text, std::size_t length) const;
};

} // namespace Zyk
