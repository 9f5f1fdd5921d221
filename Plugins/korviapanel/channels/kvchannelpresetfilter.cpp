/*
 * Decides which parts of a channel are loaded, saved or reset, by one rule for all three.
 * insideBlock remembers whether the last component asked about was a listed block, so a component
 * must be asked about before its contents.
 */
#include "Plugins/korviapanel/channels/kvchannelpresetfilter.h"

#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(KVChannelPresetFilter, QX::StorageFilter)

namespace
{

constexpr const char* kBlocks[] = {"filter", "gate", "comp", "limit", "eq"};

} // namespace

bool KVChannelPresetFilter::accept(const CString& kind, const CString& name)
{
    if (kind != kComponentKind)
        return insideBlock;
    // "ch1" is accepted below, yet what follows it is refused until a listed block comes.
    insideBlock = false;
    for (const char* block : kBlocks)
        if (name == block)
            return insideBlock = true;
    return std::strncmp(name.str(), "ch", 2) == 0;
}

bool KVChannelPresetFilter::acceptLoad(const CString& kind, const CString& name, IUnknown*)
{
    return accept(kind, name);
}

bool KVChannelPresetFilter::acceptSave(const CString& kind, const CString& name, IUnknown*)
{
    return accept(kind, name);
}

bool KVChannelPresetFilter::acceptReset(const CString& kind, const CString& name, IUnknown*)
{
    return accept(kind, name);
}

} // namespace Vantorin::Quillon
