/*
 * Decodes one packet into the member block, then walks its map entries, pairing each with a
 * channel group of the panel and the entry's run of values with the group's children in order.
 * Decoding has to succeed first, because the apply functions index the values on the strength of
 * its range checks. Fader packets end in parameter writes, while the other types feed the strips'
 * meters.
 */
#include "Plugins/korviapanel/mixer/meterdispatcher.h"

#include "Plugins/korviapanel/channels/kvchannelkinds.h"
#include "Plugins/korviapanel/mixer/kvmixercomponent.h"
#include "componenttree/model/channelgroup.h"
#include "componenttree/wire/remoteparamvalue.h"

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
        // Group 103 becomes index 3 with the fader position tag; group 3 is the same index with
        // the volume tag. An entry whose group the panel lacks is skipped.
        const int32 index = physical ? entry.group - kFaderPositionGroups : entry.group;
        if (ChannelGroupComponent* group = panel.getChannelGroup(index))
            applyFader(*group, physical ? KVChannelComponent::kTagFaderPos : KVChannelComponent::kTagVolume,
                       entry);
    }
}

void MeterDispatcher::applyFader(ChannelGroupComponent& group, int32 tag, const MeterBlock::MapEntry& entry)
{
    // The packet and the panel may disagree on the number of strips, so the shorter count wins: 32
    // values for 16 strips set the first 16.
    const int32 count = std::min<int32>(entry.count, group.countChildren());
    for (int32 i = 0; i < count; i++)
    {
        auto* channel = unknown_cast<Component>(static_cast<IObjectNode*>(group.getChild(i)));
        IParameter* fader = channel ? channel->getParameterByTag(tag) : nullptr;
        // Skips this strip alone; the rest of the run is still applied. Writing here would pull
        // the fader away from where the user has just put it.
        if (!fader || fader->getState(IParameter::kEditing) || panel.isRecentlyEdited(fader))
            continue;
        // Set as an incoming value is: through the fader's curve, not sent back.
        QX::RemoteParamValue(fader).setRemote(block.values[entry.first + i], false);
    }
}

void MeterDispatcher::applyMeters()
{
    const bool reduction = isReduction(block.meterType);
    const bool secondInputBlock = panel.getMeterMode() == KVMixerComponent::kSecondInputMeterBlock;
    for (uint32 k = 0; k < block.mapCount; k++)
    {
        const MeterBlock::MapEntry& entry = block.map[k];
        int32 index = entry.group;
        // Both input blocks end at the same strips, so applying the two would let one overwrite
        // the other's readings. Gain reductions bypass the choice and keep their group numbers as
        // sent.
        if (!reduction)
        {
            // The inputs read one of two blocks; the other is passed over.
            if ((index == KVMixerComponent::kLine && secondInputBlock) ||
                (index == kSecondInputBlock && !secondInputBlock))
                continue;
            // Renamed only after the test above, which would otherwise take it for the first block
            // and drop it.
            if (index == kSecondInputBlock)
                index = KVMixerComponent::kLine;
        }
        if (ChannelGroupComponent* group = panel.getChannelGroup(index))
            applyMeterEntry(*group, index, entry);
    }
}

void MeterDispatcher::applyMeterEntry(ChannelGroupComponent& group, int32 index,
                                      const MeterBlock::MapEntry& entry)
{
    const bool stereo = index == KVMixerComponent::kReturn || index == KVMixerComponent::kFxReturn ||
                        index == KVMixerComponent::kMain;
    const int32 count = std::min<int32>(entry.count, group.countChildren());
    for (int32 i = 0; i < count; i++)
    {
        IObjectNode* child = group.getChild(i);
        if (stereo)
        {
            // Left and right of each strip lie side by side; a pair past the values is left out.
            const uint32 left = entry.first + 2u * uint32(i);
            // With first at 40, strip 3 reads values 46 and 47. Decoding checked only first +
            // count, and pairs can reach beyond that, so the bound is tested again for each strip.
            auto* strip = unknown_cast<KVStereoChannelComponent>(child);
            if (strip && left + 1 < block.valueCount)
                strip->setStereoMeterValue(block.values[left], block.values[left + 1], time, block.meterType);
        }
        else if (auto* strip = unknown_cast<KVChannelComponent>(child))
            strip->setMeterValue(time, block.values[entry.first + i], block.meterType);
    }
}

} // namespace Vantorin::Quillon
