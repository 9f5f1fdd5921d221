// Sha256: the SHA-256 digest and its keyed form HMAC-SHA256, for identifiers that must not
// give away what they are made from. Small inputs only; one call, no streaming state kept.
#pragma once

#include "platform/base/types.h"

#include <array>
#include <cstddef>

namespace Vantorin::QX
{

class Sha256
{
public:
    using Digest = std::array<Zyk::uint8, 32>;

    static Digest digest(const void* data, std::size_t length);
    static Digest hmac(const void* key, std::size_t keyLength, const void* message, std::size_t length);
};

} // namespace Vantorin::QX
