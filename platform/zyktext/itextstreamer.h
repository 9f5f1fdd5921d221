// The text library's text streamer: reads a byte stream line by line, or writes text to it,
// in one of the text encodings below.
//
// Reading: a byte order mark at the start of the stream wins over the encoding asked for and
// is skipped (UTF-8 EF BB BF, UTF-16 LE FF FE, UTF-16 BE FE FF). A line ends at "\r\n", "\n"
// or a lone "\r"; the line end is not part of the line. The end of the stream is reached as
// soon as nothing is left to read, so a stream whose last line has a line end ends right after
// that line. Malformed UTF-8, a lone UTF-8-encoded surrogate and an odd last byte of UTF-16
// each read as U+FFFD; UTF-16 surrogate pairs pass through unchanged.
//
// Writing: kEncodingUTF8 writes no byte order mark, kEncodingUTF8BOM and both UTF-16
// encodings write one before the first text. A lone surrogate is written as U+FFFD in UTF-8.
//
// A streamer retains its stream. One thread at a time.
#pragma once

#include "platform/zyktext/istring.h"

namespace Zyk
{

// UTF-8 with a byte order mark (kEncodingUTF8 is without one).
constexpr uint32 kEncodingUTF8BOM = FourCC("U8BM");

struct ITextStreamer : IUnknown
{
    enum Mode : int32
    {
        kRead = 0,
        kWrite = 1,
        // With kWrite: line ends are "\r\n" instead of "\n".
        kCRLF = 1 << 1,
    };

    // Stores in line a new text object (count 1, the caller's) with the next line.
    // kResultFalse (line null) at the end of the stream; kResultFailed for a writing streamer.
    virtual tresult readLine(IString** line) = 0;
    // True when nothing is left to read (always for a writing streamer).
    virtual bool isEndOfStream() = 0;
    // Writes the text, then a line end when asked. kResultFailed when the stream took less than
    // all of it, or for a reading streamer.
    virtual tresult writeText(const IString& text, bool withLineEnd) = 0;

    // {8A4F2C61-3E97-4B05-A1D8-6C2E9F0B7D34}
    ZYK_DECLARE_IID(0x8A4F2C61, 0x3E97, 0x4B05, 0xA1, 0xD8, 0x6C, 0x2E, 0x9F, 0x0B, 0x7D, 0x34)
};

} // namespace Zyk
