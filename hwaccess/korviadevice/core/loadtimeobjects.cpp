#include "hwaccess/korviadevice/core/loadtimeobjects.h"

namespace Core::Portable
{

namespace
{

constexpr int32_t kMaxCompressionLevel = 9;

struct NamedPools
{
    NamedPools()
    {
        // A pool whose block cannot be allocated stays empty; the plug-in loads regardless.
        for (std::size_t i = 0; i < pools.size(); ++i)
            pools[i].addBucket(kNamedPools[i].elementCount);
    }

    std::array<NamedMemoryPool, kNamedPools.size()> pools = {{
        {kNamedPools[0].elementSizeBytes, kNamedPools[0].name},
        {kNamedPools[1].elementSizeBytes, kNamedPools[1].name},
        {kNamedPools[2].elementSizeBytes, kNamedPools[2].name},
        {kNamedPools[3].elementSizeBytes, kNamedPools[3].name},
        {kNamedPools[4].elementSizeBytes, kNamedPools[4].name},
    }};
};

// Made in this order while the plug-in loads and destroyed in reverse when it unloads.
TransformPair transformPair;
NamedPools namedPools;

} // namespace

TransformPair::TransformPair()
    : loadingThread(std::this_thread::get_id()),
      compressor(nullptr, int32_t(kCompressionRatio * kMaxCompressionLevel)), decompressor(nullptr)
{
}

const NamedMemoryPool& getNamedPool(std::size_t index)
{
    return namedPools.pools.at(index);
}

const TransformPair& getTransformPair()
{
    return transformPair;
}

} // namespace Core::Portable
