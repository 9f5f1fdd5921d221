// The objects that the plug-in's portable core creates while the plug-in loads and destroys when
// it unloads: the named memory pools and one process-wide pair of zlib streams. The plug-in
// itself takes nothing from them; they are there so that its portable core is whole. They
// belong to the plug-in's static storage; read them only while it is loaded.
#pragma once

#include "hwaccess/korviadevice/core/memorypool.h"
#include "hwaccess/korviadevice/core/zlibtransformstream.h"

#include <array>
#include <cstdint>
#include <thread>

namespace Core::Portable
{

using NamedMemoryPool = Core::MemoryPool<AtomicPolicy>;

struct NamedPoolDefinition
{
    const char* name;
    int32_t elementSizeBytes;
    int32_t elementCount;
};

// The pools in the order of their creation, each given one bucket of its element count.
inline constexpr std::array<NamedPoolDefinition, 5> kNamedPools = {{
    {"Attribute2", 72, 10000},
    {"AttributeValue2", 24, 1000},
    {"Attributes2", 24, 1000},
    {"AttributeQueue2", 24, 1000},
    {"SmallStringPool", 32, 1000},
}};

// The process-wide compressor and decompressor, both without a target.
struct TransformPair
{
    static constexpr float kCompressionRatio = 0.5f;

    TransformPair();

    std::thread::id loadingThread;
    float ratio = kCompressionRatio;
    ZlibCompressorStream compressor;
    ZlibDecompressorStream decompressor;
};

// The pool of kNamedPools[index]; index must lie within the table.
const NamedMemoryPool& getNamedPool(std::size_t index);
const TransformPair& getTransformPair();

} // namespace Core::Portable
