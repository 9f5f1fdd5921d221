// The system library's IMemoryAllocator. Internal; reached through GetMemoryAllocator.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/imemoryallocator.h"

#include <atomic>

namespace Zyk
{

class MemoryAllocator final : public Uncounted<IMemoryAllocator>
{
public:
    static MemoryAllocator& instance();

    void* allocate(size_t size) override;
    void free(void* block) override;
    void failNextAllocations(int32 count) override;

private:
    std::atomic<int32> failuresPending{0};
};

} // namespace Zyk
