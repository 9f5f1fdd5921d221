/*
 * Turns a byte stream into lines of UTF-16 text, or text into encoded bytes; the mode fixes one
 * direction for the life of the object. When reading, fill gathers raw bytes, decodeNext turns
 * them into units, and readLine and isEndOfStream take those through peek. position and next mark
 * how much of the two buffers is used up. When writing, writeText encodes each text whole and
 * hands it to writeBytes. The byte order mark is dealt with once, on first use, and when reading
 * it can replace the encoding given at construction.
 */
#include "platform/zyktext/textstreamer.h"

#include "platform/zyktext/textobject.h"
#include "platform/zyktext/utf8.h"
#include "platform/zyktext/zyktext.h"

namespace Zyk
{

namespace
{

constexpr uchar16 kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Splits a code point above U+FFFF into a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
// gives 0xD83D and 0xDE00.
void appendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000)
        out += uchar16(c);
    else
    {
        c -= 0x10000;
        out += uchar16(0xD800 + (c >> 10));
        out += uchar16(0xDC00 + (c & 0x3FF));
    }
}

} // namespace

TextStreamer::TextStreamer(IStream& stream, uint32 encoding, int32 mode)
    : stream(&stream), encoding(encoding), mode(mode)
{
}

// decodeNext treats whatever is not UTF-16 as UTF-8, so another encoding must be refused here
// before a streamer exists.
bool TextStreamer::isKnownEncoding(uint32 encoding)
{
    return encoding == kEncodingUTF8 || encoding == kEncodingUTF8BOM || encoding == kEncodingUTF16LE ||
           encoding == kEncodingUTF16BE;
}

// May set position back to 0, so callers must index from position after the call, not from a value
// saved before it.
bool TextStreamer::fill(std::size_t need)
{
    // Drops the bytes once all are used, so the buffer does not grow with the length of the
    // stream.
    if (position > 0 && position == bytes.size())
    {
        bytes.clear();
        position = 0;
    }
    while (bytes.size() - position < need && !exhausted)
    {
        char chunk[kChunkSize];
        int32 got = stream->read(chunk, kChunkSize);
        // An error counts as the end, and the flag keeps the stream from being read again after
        // it.
        if (got <= 0)
            exhausted = true;
        else
            bytes.append(chunk, std::size_t(got));
    }
    return bytes.size() - position >= need;
}

void TextStreamer::readByteOrderMark()
{
    started = true;
    // The result is ignored because a short stream may hold fewer than three bytes; available
    // decides below.
    fill(3);
    // char may be signed, and 0xEF would then never compare equal without the cast.
    auto byteAt = [this](std::size_t i) { return uint8(bytes[position + i]); };
    std::size_t available = bytes.size() - position;
    if (available >= 3 && byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF)
    {
        encoding = kEncodingUTF8;
        position += 3;
    }
    else if (available >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE)
    {
        encoding = kEncodingUTF16LE;
        position += 2;
    }
    else if (available >= 2 && byteAt(0) == 0xFE && byteAt(1) == 0xFF)
    {
        encoding = kEncodingUTF16BE;
        position += 2;
    }
}

bool TextStreamer::decodeUtf8()
{
    if (!fill(1))
        return false;
    uint8 lead = uint8(bytes[position]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // A stray trail byte or an impossible lead byte is used up alone, so decoding moves on.
    if (length == 0)
    {
        ++position;
        decoded += kReplacement;
        return true;
    }
    fill(length);
    // The shift leaves the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3 and 0x07
    // for 4.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    std::size_t i = 1;
    for (; i < length && position + i < bytes.size(); ++i)
    {
        uint8 trail = uint8(bytes[position + i]);
        // The byte that breaks the sequence is not used up and is decoded next: E2 41 gives U+FFFD
        // and then "A".
        if ((trail & 0xC0) != 0x80)
            break;
        c = (c << 6) | (trail & 0x3F);
    }
    position += i;
    // The smallest code point that needs each length. C0 80 decodes to 0, below 0x80, so this
    // overlong form gives one U+FFFD for both bytes.
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (i < length || c < kSmallest[length] || c > kMaxCodePoint || isSurrogate(c))
        decoded += kReplacement;
    else
        appendUtf16(decoded, c);
    return true;
}

// Passes units on one at a time without checking surrogates; the halves of a pair simply follow
// each other.
bool TextStreamer::decodeUtf16()
{
    if (!fill(2))
    {
        if (!fill(1))
            return false;
        ++position; // an odd last byte
        decoded += kReplacement;
        return true;
    }
    uint8 first = uint8(bytes[position]), second = uint8(bytes[position + 1]);
    position += 2;
    decoded += encoding == kEncodingUTF16BE ? uchar16(first << 8 | second) : uchar16(second << 8 | first);
    return true;
}

bool TextStreamer::decodeNext()
{
    if (isWriting())
        return false;
    if (!started)
        readByteOrderMark();
    // Everything decoded was handed out, so the buffer starts again. One call can add two units,
    // which is why a buffer is needed.
    if (next > 0 && next == decoded.size())
    {
        decoded.clear();
        next = 0;
    }
    return (encoding == kEncodingUTF16LE || encoding == kEncodingUTF16BE) ? decodeUtf16() : decodeUtf8();
}

bool TextStreamer::peek(uchar16& unit)
{
    // Relies on decodeNext adding at least one unit whenever it returns true.
    if (next == decoded.size() && !decodeNext())
        return false;
    unit = decoded[next];
    return true;
}

// A line ends at LF, CR, CR LF or the end of the stream, and its ending is left out. "a\n" gives
// "a" and then kResultFalse, with no empty line in between.
tresult TextStreamer::readLine(IString** line)
{
    if (!line)
        return kResultFailed;
    *line = nullptr;
    if (isWriting())
        return kResultFailed;
    uchar16 unit = 0;
    // Looks ahead before creating the object, to tell an empty line from the end of the stream.
    if (!peek(unit))
        return kResultFalse;
    auto* text = new TextObject;
    while (peek(unit))
    {
        ++next;
        if (unit == u'\n')
            break;
        if (unit == u'\r')
        {
            if (peek(unit) && unit == u'\n')
                ++next;
            break;
        }
        text->chars() += unit;
    }
    *line = text;
    return kResultOk;
}

bool TextStreamer::isEndOfStream()
{
    uchar16 unit;
    return !peek(unit);
}

void TextStreamer::encode(std::string& out, const uchar16* text, std::size_t length) const
{
    const bool utf16 = encoding == kEncodingUTF16LE || encoding == kEncodingUTF16BE;
    for (std::size_t i = 0; i < length; ++i)
    {
        uchar16 unit = text[i];
        if (utf16)
        {
            char high = char(unit >> 8), low = char(unit & 0xFF);
            out += encoding == kEncodingUTF16BE ? high : low;
            out += encoding == kEncodingUTF16BE ? low : high;
            continue;
        }
        char32_t c = unit;
        // Joins a surrogate pair, and ++i skips its second half. Both halves must come in the same
        // call, as a lone one becomes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (isSurrogate(c))
            c = kReplacement;
        appendUtf8(out, c);
    }
}

bool TextStreamer::writeBytes(const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size())
    {
        // The cap keeps the size within int32; the loop also carries on after a partial write.
        int32 piece = int32(std::min<std::size_t>(data.size() - done, 1u << 30));
        int32 written = stream->write(data.data() + done, piece);
        if (written <= 0)
            return false;
        done += std::size_t(written);
    }
    return true;
}

tresult TextStreamer::writeText(const IString& text, bool withLineEnd)
{
    if (!isWriting())
        return kResultFailed;
    std::string out;
    if (!started)
    {
        // Set before anything is written, so the mark is not sent again after a failed first
        // write.
        started = true;
        if (encoding == kEncodingUTF8BOM)
            out = "\xEF\xBB\xBF";
        else if (encoding == kEncodingUTF16LE)
            out = "\xFF\xFE";
        else if (encoding == kEncodingUTF16BE)
            out = "\xFE\xFF";
    }
    encode(out, text.getText(), std::size_t(text.getLength()));
    if (withLineEnd)
    {
        const uchar16* lineEnd = (mode & kCRLF) ? u"\r\n" : u"\n";
        // Goes through encode so that in UTF-16 the line end takes two bytes per unit as well.
        encode(out, lineEnd, (mode & kCRLF) ? 2 : 1);
    }
    return writeBytes(out) ? kResultOk : kResultFailed;
}

ITextStreamer* CreateTextStreamer(IStream* stream, uint32 encoding, int32 mode)
{
    if (!stream || !TextStreamer::isKnownEncoding(encoding))
        return nullptr;
    return new TextStreamer(*stream, encoding, mode);
}

} // namespace Zyk
