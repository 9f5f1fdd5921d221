// MeterDispatcher: applies one meter packet of the mixer to a panel. Fader positions (type
// 'fdrs') are set on the strips' "volume" (group g) or "fader_pos" (group 100 + g) as an
// incoming parameter value is, except on a fader the user holds or let go of less than a
// second ago; levels and gain reductions go to the strips' meters, the input strips reading
// group 9 instead of group 0 while "metermode" is 2. A packet that does not decode changes
// nothing. Made on the stack for one packet; main thread, where the packets arrive.
#pragma once

#include "Plugins/korviapanel/mixer/meterpacket.h"

namespace Vantorin::QX
{
class ChannelGroupComponent;
}

namespace Vantorin::Quillon
{

class KVMixerComponent;

class MeterDispatcher
{
public:
    static constexpr Zyk::uint32 kFaderType = 0x66647273; // 'fdrs'
    static constexpr Zyk::uint16 kFaderPositionGroups = 100;
    static constexpr Zyk::uint16 kSecondInputBlock = 9;

    // time: the main loop's milliseconds, read once for the packet.
    MeterDispatcher(KVMixerComponent& panel, Zyk::int64 time) : panel(panel), time(time) {}

    // False when the record is no usable meter packet.
    bool dispatch(const void* record, std::size_t length);

    static bool isReduction(Zyk::uint32 meterType);

private:
    KVMixerComponent& panel;
    Zyk::int64 time;
    MeterBlock block;

    void applyFaders();
    void applyFader(QX::ChannelGroupComponent& group, Zyk::int32 tag, const MeterBlock::MapEntry& entry);
    void applyMeters();
    void applyMeterEntry(QX::ChannelGroupComponent& group, Zyk::int32 index, const MeterBlock::MapEntry& entry);
};

} // namespace Vantorin::Quillon
