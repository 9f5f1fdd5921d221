// Copies text into a fixed field of a record or a device: what does not fit is cut before the
// first UTF-8 sequence that would not fit whole, and the field is always NUL-terminated, so a
// reader never sees half a character or runs past the field.
#pragma once

#include <cstddef>
#include <cstring>

namespace Vantorin::QX
{

inline void copyTextCut(char* field, std::size_t fieldBytes, const char* text)
{
    if (fieldBytes == 0)
        return;
    std::size_t length = text ? std::strlen(text) : 0;
    if (length >= fieldBytes)
    {
        length = fieldBytes - 1;
        // Back up over continuation bytes to the lead byte of the sequence that was cut.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            length--;
    }
    if (length)
        std::memcpy(field, text, length);
    field[length] = '\0';
}

} // namespace Vantorin::QX
