// IScale: the scale contract of the kit. A scale lists marks of a few kinds (what a kind lists is
// the scale's business) with their positions along the axis, 0.0 at the rest end to 1.0 at the
// top or right; the painters ask it what to draw.
#pragma once

#include "platform/base/unknown.h"

namespace DSPKit
{

using Zyk::int32;

struct IScale : Zyk::IUnknown
{
    // Number of marks of that kind within the scale's range; 0 for a kind the scale does not list.
    virtual int32 countMarks(int32 kind) = 0;
    // The index-th mark's position, and its label as UTF-8 into label (labelSize bytes with the
    // terminating NUL, cut to fit) when label is not null. False when there is no such mark.
    virtual bool getMark(double& position, char* label, int32 labelSize, int32 kind, int32 index) = 0;

    // {32762611-58F4-4168-80D7-F28C553AD8AB}
    ZYK_DECLARE_IID(0x32762611, 0x58F4, 0x4168, 0x80, 0xD7, 0xF2, 0x8C, 0x55, 0x3A, 0xD8, 0xAB)
};

} // namespace DSPKit
