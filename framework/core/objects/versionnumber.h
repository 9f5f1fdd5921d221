// VersionNumber: the application's version as four numbers, read from its version text and
// written back in the long form or the short form shown to the user ("1.2").
#pragma once

#include "platform/base/types.h"

#include <compare>

namespace Zyk
{

class String;

struct VersionNumber
{
    enum Format : int32
    {
        kLong = 0,  // major.minor.revision.build
        kShort = 1, // major.minor
    };

    int32 major = 0;
    int32 minor = 0;
    int32 revision = 0;
    int32 build = 0;

    VersionNumber() = default;
    VersionNumber(int32 major, int32 minor, int32 revision = 0, int32 build = 0)
        : major(major), minor(minor), revision(revision), build(build)
    {
    }

    // kShort gives "major.minor"; any other format all four numbers, in decimal.
    String toString(int32 format) const;
    // Reads "major.minor.revision.build" or a leading part of it; a number that is missing or
    // not a number becomes 0, a fraction is cut toward zero.
    VersionNumber& scan(const String& text);

    bool operator==(const VersionNumber& other) const = default;
    // Major first, then minor, revision and build.
    auto operator<=>(const VersionNumber& other) const = default;
};

} // namespace Zyk
