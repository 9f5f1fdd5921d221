// Typed binary items on a byte stream: fixed-size integers and floats, variable-length
// counts, byte strings, UTF-16 strings and four-character codes. It is the framework's one
// binary encoder: the binary attribute archive, the measurement server's wire data and the
// spectrum blocks the panel receives all pass through it.
//
// An accessor holds no buffer and no state besides its byte order; callers make one on the
// stack for one read or write job, on one thread. Every operation answers true only when the
// whole item was transferred; nothing is rolled back on failure, so the caller abandons the
// whole sequence.
//
// Variable-length counts hold 0 to kMaxLength in one to four bytes: 7-bit groups, the most
// significant first, bit 7 set on every byte but the last (0 is 00, 128 is 81 00, 16384 is
// 81 80 00). Strings are their count followed by their bytes (byte strings) or their UTF-16
// units, 2 bytes each in little-endian order (Unicode strings); neither is terminated.
//
// Reading is bounded: a string whose count exceeds what the data still holds (when the data
// can tell, see getBytesRemaining) fails before anything is read or allocated for it, and a
// string is read in pieces of at most 512 bytes or units, so a count from a hostile stream never
// makes the destination larger than the bytes that really arrived.
#pragma once

#include "platform/base/types.h"

namespace Zyk
{

struct IStream;
class CString;
class MutableCString;
class String;

class BinaryAccessor
{
public:
    static constexpr uint32 kMaxLength = (1u << 28) - 1;
    // Strings are read in pieces of this size through a buffer on the stack.
    static constexpr int32 kCStringPieceBytes = 512;
    static constexpr int32 kStringPieceUnits = 512;

    // swapBytes reverses every multi-byte number on its way in and out; without it numbers
    // travel in the machine's order, which is little-endian everywhere this system runs.
    explicit BinaryAccessor(bool swapBytes) : swapBytes(swapBytes) {}
    virtual ~BinaryAccessor() = default;

    // The bytes actually read: short at the end of the data, 0 there, negative on failure.
    virtual int32 read(void* buffer, int32 size) = 0;
    // The bytes actually written; a short or negative count is a failure.
    virtual int32 write(const void* buffer, int32 size) = 0;
    // The bytes left to read, or -1 when the data cannot tell.
    virtual int64 getBytesRemaining() = 0;

    bool isSwappingBytes() const { return swapBytes; }

    bool readInt16(int16& value);
    bool writeInt16(int16 value);
    bool readInt32(int32& value);
    bool writeInt32(int32 value);
    // 32-bit floats are only ever written.
    bool writeFloat(float value);
    bool readInt64(int64& value);
    bool writeInt64(int64 value);
    bool readDouble(double& value);
    bool writeDouble(double value);

    bool readLength(uint32& value);
    // Fails, writing nothing, for a value above kMaxLength.
    bool writeLength(uint32 value);

    // The code's characters in reading order: FourCC("attr") is the bytes 61 74 74 72. Never
    // swapped.
    bool readFourCC(uint32& code);
    bool writeFourCC(uint32 code);

    // Appends to text (callers pass an empty one); a count of 0 leaves it unchanged.
    bool readCString(MutableCString& text);
    // The whole byte length of the text, then its bytes; an empty text is the single byte 00.
    bool writeCString(const CString& text);
    // Appends to text.
    bool readString(String& text);
    // Units are never swapped, whatever swapBytes says.
    bool writeString(const String& text);

private:
    bool swapBytes;

    bool readExactly(void* buffer, int32 size);
    bool writeExactly(const void* buffer, int32 size);
    // False when the data tells that fewer than bytes remain.
    bool mayHold(int64 bytes);
};

// A BinaryAccessor over an IStream, which the caller keeps alive for the accessor's life.
class StreamAccessor : public BinaryAccessor
{
public:
    explicit StreamAccessor(IStream& stream, bool swapBytes = false)
        : BinaryAccessor(swapBytes), stream(stream)
    {
    }

    int32 read(void* buffer, int32 size) override;
    int32 write(const void* buffer, int32 size) override;
    // Known for seekable streams only.
    int64 getBytesRemaining() override;

private:
    IStream& stream;
};

} // namespace Zyk
