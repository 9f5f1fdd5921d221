#include "Plugins/korviapanel/mixer/meterdispatcher.h"

#include "Plugins/korviapanel/mixer/kvmixercomponent.h"
#include "componenttree/channelgroup.h"
#include "componenttree/parampackets.h"
#include "platform/qxnet/packet.h"

#include <algorithm>

namespace Vantorin::Quillon
{

using namespace Zyk;
using QX::ChannelGroupComponent;

bool MeterDispatcher::isReduction(uint32 meterType)
{
    return meterType == FourCC("cred") || meterType == FourCC("gred") || meterType == FourCC("lred") ||
           meterType == FourCC("redu");
}

bool MeterDispatcher::dispatch(const void* record, std::size_t length)
{
    if (!block.decode(record, length))
        return false;
    if (block.meterType == kFaderType)
        applyFaders();
    else
        applyMeters();
    return true;
}

void MeterDispatcher::applyFaders()
{
    for (uint32 k = 0; k < block.mapCount; k++)
    {
        const MeterBlock::MapEntry& entry = block.map[k];
        const bool physical = entry.group >= kFaderPositionGroups;
        const int32 index = physical ? entry.group - kFaderPositionGroups : entry.group;
        if (ChannelGroupComponent* group = panel.getChannelGroup(index))
            applyFader(*group, physical ? kFaderPositionTag : kVolumeTag, entry);
    }
}

void MeterDispatcher::applyFader(ChannelGroupComponent& group, int32 tag, const MeterBlock::MapEntry& entry)
{
    const int32 count = std::min<int32>(entry.count, group.countChildren());
    for (int32 i = 0; i < count; i++)
    {
        auto* channel = unknown_cast<Component>(static_cast<IObjectNode*>(group.getChild(i)));
        IParameter* fader = channel ? channel->getParameterByTag(tag) : nullptr;
        if (!fader || fader->getState(IParameter::kEditing) || panel.isRecentlyEdited(fader))
            continue;
        // Set as an incoming value is: through the fader's curve, not sent back.
        QX::ParamValuePacket value;
        value.init();
        value.value = block.values[entry.first + i];
        QX::ParamPackets::applyValue(*fader, value, false);
    }
}

void MeterDispatcher::applyMeters()
{
    // The strips' meters come with the channel strips.
}

} // namespace Vantorin::Quillon
