// RemoteParamColor: a colour parameter's value as it travels in PC packets and in
// "Synchronize". The framework keeps a colour as 0xAARRGGBB; the wire carries its four channels
// in the framework colour's memory order (red, green, blue, alpha), red in the low byte. A
// parameter whose colour cannot be read, one that does not answer the colour interface, is
// sent as opaque black, so the peer gets a defined colour instead of whatever the field held.
//
// Stateless; on the thread that may read or change the parameter.
#pragma once

#include "platform/base/iparameter.h"

namespace Vantorin::QX
{

class RemoteParamColor
{
public:
    // Red, green and blue 0, alpha 255.
    static constexpr Zyk::uint32 kFallbackColor = 0xFF000000u;

    // 0xAARRGGBB to the wire order and back (swapping red and blue is its own inverse).
    static constexpr Zyk::uint32 toWire(Zyk::uint32 argb)
    {
        return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16) | (argb & 0xFF000000u);
    }
    static constexpr Zyk::uint32 fromWire(Zyk::uint32 wire) { return toWire(wire); }

    // The parameter's colour in wire order, or kFallbackColor when it cannot be read.
    static Zyk::uint32 get(Zyk::IParameter& parameter);
    // Sets the colour from wire order, telling the controller only when notify is set. False,
    // with nothing changed, when the parameter has no colour interface.
    static bool set(Zyk::IParameter& parameter, Zyk::uint32 wire, bool notify);
};

} // namespace Vantorin::QX
