/*
 * Turns typed values into bytes and back on top of the virtual read and write that a subclass
 * supplies. Fixed-size numbers travel as an unsigned integer of the same width, which is where
 * byte order is reversed; strings are a variable-length count followed by their data. Transfers go
 * through readExactly and writeExactly, which turn a short or negative count into false. A failed
 * read can leave the stream in the middle of an item and a string partly extended.
 */
#include "framework/module/streamaccessor.h"

#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/base/istream.h"

#include <cstring>

namespace Zyk
{

namespace
{

constexpr int32 kLengthGroupBits = 7;
constexpr uint8 kLengthMoreBit = 0x80;
constexpr uint8 kLengthGroupMask = 0x7F;
constexpr int32 kMaxLengthBytes = 4;

uint16 swapped(uint16 v)
{
    return __builtin_bswap16(v);
}
uint32 swapped(uint32 v)
{
    return __builtin_bswap32(v);
}
uint64 swapped(uint64 v)
{
    return __builtin_bswap64(v);
}

// The unsigned image of a value of the same size, and back.
template <class Bits, class T>
Bits bitsOf(T value)
{
    static_assert(sizeof(Bits) == sizeof(T));
    Bits bits;
    // Copying the bytes keeps the exact bit pattern and avoids the undefined behaviour of reading
    // a value through a pointer to another type.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

template <class T, class Bits>
T fromBits(Bits bits)
{
    static_assert(sizeof(Bits) == sizeof(T));
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

bool BinaryAccessor::readExactly(void* buffer, int32 size)
{
    return read(buffer, size) == size;
}

bool BinaryAccessor::writeExactly(const void* buffer, int32 size)
{
    return write(buffer, size) == size;
}

bool BinaryAccessor::mayHold(int64 bytes)
{
    int64 remaining = getBytesRemaining();
    // An unknown remainder counts as enough; reading in pieces then limits how far a string can
    // grow.
    return remaining < 0 || bytes <= remaining;
}

// Defines the read and write pair for one type. Swapping is done on the unsigned image, so a
// reversed double is never handled as a floating-point value. On a little-endian machine the int16
// 0x1234 is written as 34 12, or as 12 34 with swapBytes. A failed read leaves value as it was.
#define ZYK_FIXED_SIZE_ITEM(Name, Type, Bits)                                                                \
    bool BinaryAccessor::read##Name(Type& value)                                                             \
    {                                                                                                        \
        Bits bits;                                                                                           \
        if (!readExactly(&bits, sizeof bits))                                                                \
            return false;                                                                                    \
        value = fromBits<Type>(swapBytes ? swapped(bits) : bits);                                            \
        return true;                                                                                         \
    }                                                                                                        \
    bool BinaryAccessor::write##Name(Type value)                                                             \
    {                                                                                                        \
        Bits bits = bitsOf<Bits>(value);                                                                     \
        if (swapBytes)                                                                                       \
            bits = swapped(bits);                                                                            \
        return writeExactly(&bits, sizeof bits);                                                             \
    }

// The third argument must be an unsigned type as wide as the second: it selects the swapped
// overload, and a different width stops the build.
ZYK_FIXED_SIZE_ITEM(Int16, int16, uint16)
ZYK_FIXED_SIZE_ITEM(Int32, int32, uint32)
ZYK_FIXED_SIZE_ITEM(Int64, int64, uint64)
ZYK_FIXED_SIZE_ITEM(Double, double, uint64)

#undef ZYK_FIXED_SIZE_ITEM

bool BinaryAccessor::writeFloat(float value)
{
    uint32 bits = bitsOf<uint32>(value);
    if (swapBytes)
        bits = swapped(bits);
    return writeExactly(&bits, sizeof bits);
}

bool BinaryAccessor::readLength(uint32& value)
{
    uint32 result = 0;
    for (int32 i = 0; i < kMaxLengthBytes; ++i)
    {
        uint8 byte = 0;
        if (!readExactly(&byte, 1))
            return false;
        // Each byte moves the earlier groups up by seven bits: 81 00 gives 1 first, then 1 * 128 +
        // 0 = 128. Four groups fill at most 28 bits, so nothing is shifted out.
        result = (result << kLengthGroupBits) | (byte & kLengthGroupMask);
        // The fourth byte ends the count whatever its top bit says.
        if (!(byte & kLengthMoreBit))
            break;
    }
    value = result;
    return true;
}

bool BinaryAccessor::writeLength(uint32 value)
{
    // This limit also protects the buffer: kMaxLength fills exactly four groups, and a fifth would
    // be placed before the start of bytes.
    if (value > kMaxLength)
        return false;
    uint8 bytes[kMaxLengthBytes];
    int32 count = 0;
    // Least significant group first into the end of the buffer; it alone has bit 7 clear.
    do
    {
        // For 300, the low group 44 goes last as 2C, then the remaining 2 goes before it as 82, so
        // 82 2C is written. Because the loop tests at the end, 0 still produces one byte.
        bytes[kMaxLengthBytes - 1 - count] = uint8(value & kLengthGroupMask) | (count ? kLengthMoreBit : 0);
        value >>= kLengthGroupBits;
        ++count;
    } while (value);
    return writeExactly(bytes + kMaxLengthBytes - count, count);
}

bool BinaryAccessor::readFourCC(uint32& code)
{
    uint8 bytes[4];
    if (!readExactly(bytes, 4))
        return false;
    // Each byte is widened before the shift; as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    code = (uint32(bytes[0]) << 24) | (uint32(bytes[1]) << 16) | (uint32(bytes[2]) << 8) | uint32(bytes[3]);
    return true;
}

bool BinaryAccessor::writeFourCC(uint32 code)
{
    const uint8 bytes[4] = {uint8(code >> 24), uint8(code >> 16), uint8(code >> 8), uint8(code)};
    return writeExactly(bytes, 4);
}

bool BinaryAccessor::readCString(MutableCString& text)
{
    uint32 length = 0;
    if (!readLength(length))
        return false;
    // Counts that fit in one piece skip this check, which on a seekable stream costs two seeks;
    // for them a short read is caught below.
    if (length > uint32(kCStringPieceBytes) && !mayHold(length))
        return false;
    char piece[kCStringPieceBytes];
    for (uint32 left = length; left > 0;)
    {
        // A count of 1300 is read as 512, 512 and 276 bytes.
        int32 size = int32(left < uint32(kCStringPieceBytes) ? left : uint32(kCStringPieceBytes));
        if (!readExactly(piece, size))
            return false;
        text.append(piece, size);
        left -= uint32(size);
    }
    return true;
}

bool BinaryAccessor::writeCString(const CString& text)
{
    int32 length = text.length();
    // A text longer than kMaxLength fails here, before any of its bytes are written.
    if (!writeLength(uint32(length)))
        return false;
    return length == 0 || writeExactly(text.str(), length);
}

bool BinaryAccessor::readString(String& text)
{
    uint32 units = 0;
    if (!readLength(units))
        return false;
    // The count is in units but the remainder is in bytes: 600 units need 1200 bytes.
    if (units > uint32(kStringPieceUnits) && !mayHold(int64(units) * 2))
        return false;
    uchar16 piece[kStringPieceUnits];
    for (uint32 left = units; left > 0;)
    {
        int32 count = int32(left < uint32(kStringPieceUnits) ? left : uint32(kStringPieceUnits));
        if (!readExactly(piece, count * 2))
            return false;
        text.append(piece, count);
        left -= uint32(count);
    }
    return true;
}

bool BinaryAccessor::writeString(const String& text)
{
    int32 units = text.length();
    if (!writeLength(uint32(units)))
        return false;
    return units == 0 || writeExactly(text.getChars(), units * 2);
}

int32 StreamAccessor::read(void* buffer, int32 size)
{
    return stream.read(buffer, size);
}

int32 StreamAccessor::write(const void* buffer, int32 size)
{
    return stream.write(buffer, size);
}

int64 StreamAccessor::getBytesRemaining()
{
    if (!stream.isSeekable())
        return -1;
    int64 position = stream.tell();
    // The size is found by moving to the end, so the position is taken beforehand and restored
    // afterwards. If any of these steps fails, the answer is -1, meaning unknown.
    int64 end = stream.seek(0, IStream::kSeekEnd);
    if (position < 0 || end < 0 || stream.seek(position, IStream::kSeekSet) != position)
        return -1;
    // A position beyond the end counts as nothing left, not as a negative number, which mayHold
    // would take for unknown.
    return end > position ? end - position : 0;
}

} // namespace Zyk
