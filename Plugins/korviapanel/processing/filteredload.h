// Loading a node through a storage filter of its own choosing: the blocks whose presets carry
// only part of their state (the graphic EQ's gains, an effect's type) hand their filter to the
// component tree's load through the storage's archive context, where the tree looks for it.
// BlockPresetFilter is the base of those filters: one rule answers save, load and reset.
//
// Main thread; the storage lives for the one load.
#pragma once

#include "componenttree/model/storagefilter.h"
#include "framework/core/archives/storage.h"

#include <functional>

namespace Vantorin::Quillon
{

class BlockPresetFilter : public QX::StorageFilter
{
public:
    bool acceptLoad(const Zyk::CString& kind, const Zyk::CString& name, Zyk::IUnknown*) override
    {
        return accepts(kind, name);
    }
    bool acceptSave(const Zyk::CString& kind, const Zyk::CString& name, Zyk::IUnknown*) override
    {
        return accepts(kind, name);
    }
    bool acceptReset(const Zyk::CString& kind, const Zyk::CString& name, Zyk::IUnknown*) override
    {
        return accepts(kind, name);
    }

protected:
    // kind: StorageFilter::kComponentKind or kParameterKind.
    virtual bool accepts(const Zyk::CString& kind, const Zyk::CString& name) const = 0;
};

// Runs load on a storage of the same attributes whose archive context holds filter under
// "filter" (a storage without an archive or context gets one for the load). The context's
// earlier filter is put back afterwards: a scene loads the whole tree through one archive, and
// this node's filter must not govern the nodes loaded after it.
bool loadThroughFilter(const Zyk::Storage& storage, QX::StorageFilter& filter,
                       const std::function<bool(const Zyk::Storage&)>& load);

} // namespace Vantorin::Quillon
