// PermissionRecord: what a mixer allows one remote panel, as it sends it in a binary object of
// subtype 'perm': which mixes the panel may change (none, all, or individual aux mixes chosen
// by a 32-bit mask) and whether it may rename channels. The answers are those the skins ask
// for by name ("all", "aux3", "renameChannels", ...).
//
// The record comes from a peer: one shorter than its seven bytes is refused and the previous
// record stays. A plain value; any thread.
#pragma once

#include "platform/base/types.h"

#include <array>
#include <cstddef>

namespace Vantorin::Quillon
{

struct PermissionRecord
{
    static constexpr Zyk::uint32 kSubtype = 0x7065726D; // 'perm'
    static constexpr std::size_t kBytes = 7;
    static constexpr int kMaxAux = 32;

    enum MixMode : Zyk::uint8
    {
        kMixNone = 0,
        kMixAll = 1,
        kMixIndividualAux = 2,
    };

    std::array<Zyk::uint8, kBytes> bytes{};

    // Takes the first seven bytes of the payload; false, and nothing changed, for fewer.
    bool assign(const void* payload, std::size_t length);

    Zyk::uint8 getMixMode() const { return bytes[0]; }
    bool mayRenameChannels() const { return bytes[1] != 0; }
    // Aux mix n (1 to 32): every one in mode "all", else its bit of the mask; false outside 1..32.
    bool mayChangeAux(int n) const;

    // The skins' question by name: "mixFlags", "none", "all", "individualAux", "any",
    // "renameChannels" and "aux<n>", as 0 or 1 (the mode for "mixFlags"). False for any other
    // name and for "aux" without a number, which have no answer.
    bool answer(const char* name, Zyk::int32& value) const;

    bool operator==(const PermissionRecord& other) const = default;
};

} // namespace Vantorin::Quillon
