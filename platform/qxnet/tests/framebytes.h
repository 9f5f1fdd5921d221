// Frames as plain byte vectors, for tests that build streams by hand.
#pragma once

#include "platform/qxnet/packetcopy.h"

#include <vector>

namespace QxTest
{

// Appends the copy's whole frame (or only its wire form) to out.
inline void appendFrameTo(const Vantorin::QX::PacketCopy& copy, std::vector<Vantorin::QX::uint8>& out,
                          bool withLength = true)
{
    Vantorin::QX::ByteBuffer frame;
    if (withLength)
        copy.appendFrame(frame);
    else
        copy.appendWire(frame);
    out.insert(out.end(), frame.begin(), frame.end());
}

} // namespace QxTest
