// RemoteParamColor: a colour parameter's value as it travels in PC packets and in
// "Synchronize": the 32-bit colour of the parameter's colour interface (channel 0 in the low
// byte). A parameter whose colour cannot be read, one that does not answer the colour
// interface, is sent as opaque black, so the peer gets a defined colour instead of whatever
// the field held.
//
// Stateless; on the thread that may read or change the parameter.
#pragma once

#include "platform/base/iparameter.h"

namespace Vantorin::QX
{

class RemoteParamColor
{
public:
    // Channels 0 to 2 clear, channel 3 (alpha) 255.
    static constexpr Zyk::uint32 kFallbackColor = 0xFF000000u;

    // The parameter's colour, or kFallbackColor when it cannot be read.
    static Zyk::uint32 get(Zyk::IParameter& parameter);
    // Sets the colour, telling the controller only when notify is set. False, with nothing
    // changed, when the parameter has no colour interface.
    static bool set(Zyk::IParameter& parameter, Zyk::uint32 color, bool notify);
};

} // namespace Vantorin::QX
