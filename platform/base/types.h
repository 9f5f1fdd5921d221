// Basic types shared by the platform layers and the framework: fixed-width integers,
// result codes and four-character codes. Header-only; no layer links the framework.
#pragma once

#include <cstdint>

namespace Zyk
{

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using uchar16 = char16_t;

// Result code of every interface operation: 0 is success, anything else a failure or "false".
using tresult = int32;

constexpr tresult kResultOk = 0;
constexpr tresult kResultFalse = 1; // a lookup that found nothing; not an error
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
constexpr tresult kResultAborted = static_cast<tresult>(0x80004004u); // canceled
constexpr tresult kResultFailed = static_cast<tresult>(0x80004005u);
constexpr tresult kClassNotRegistered = static_cast<tresult>(0x80040154u);

// Four-character code: the first letter lands in the highest byte ('Dfmg', 'UTF8', 'Sett').
constexpr uint32 FourCC(const char (&code)[5])
{
    return (uint32(uint8(code[0])) << 24) | (uint32(uint8(code[1])) << 16) | (uint32(uint8(code[2])) << 8) |
           uint32(uint8(code[3]));
}

} // namespace Zyk
