// KVChannelPresetFilter: what a channel preset holds. It carries the storable parameters of a
// channel's processing blocks ("filter", "gate", "comp", "limit", "eq") and none of the
// channel's own (name, fader, routing), so that a preset recalled on another channel changes
// its processing and nothing else. The channel itself (a node named "ch...") is entered; any
// other node is left out. The same rule answers saving, loading and resetting.
//
// Asked in tree order (a node, its parameters, then its children), so it remembers whether the
// last node entered was a block. Made fresh for each save or load; main thread.
#pragma once

#include "componenttree/model/storagefilter.h"

namespace Vantorin::Quillon
{

class KVChannelPresetFilter : public QX::StorageFilter
{
    ZYK_DECLARE_CLASS(KVChannelPresetFilter, QX::StorageFilter)

    bool acceptLoad(const Zyk::CString& kind, const Zyk::CString& name, Zyk::IUnknown* object) override;
    bool acceptSave(const Zyk::CString& kind, const Zyk::CString& name, Zyk::IUnknown* object) override;
    bool acceptReset(const Zyk::CString& kind, const Zyk::CString& name, Zyk::IUnknown* object) override;

private:
    bool insideBlock = false;

    bool accept(const Zyk::CString& kind, const Zyk::CString& name);
};

} // namespace Vantorin::Quillon
