#include "hwaccess/korviadevice/kit/listenercalls.h"

#include <linux/membarrier.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace Vantorin::QX
{

namespace
{

std::atomic<listener_calls*> records{nullptr};
std::once_flag registered;
// Trivially destructible, so it stays readable while the thread's other locals are destroyed.
thread_local bool thread_ending = false;

long membarrier(int command)
{
    return syscall(SYS_membarrier, command, 0U, 0);
}

} // namespace

void listener_calls::prepare()
{
    // The process registers for expedited barriers before any thread relies on them.
    std::call_once(registered,
                   []
                   {
                       if (membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) != 0)
                           fence_each_call.store(true, std::memory_order_relaxed);
                   });
}

listener_calls& listener_calls::claim()
{
    prepare();
    listener_calls* record = records.load(std::memory_order_acquire);
    for (; record; record = record->next)
    {
        bool free = false;
        if (record->in_use.compare_exchange_strong(free, true, std::memory_order_acquire))
            break;
    }
    if (!record)
    {
        record = new listener_calls;
        record->next = records.load(std::memory_order_relaxed);
        while (!records.compare_exchange_weak(record->next, record, std::memory_order_release))
        {
        }
    }
    current = record;
    // A call made while the thread's locals are being destroyed gets a record of its own that
    // is never handed back: one record per such thread, rather than a record two threads share.
    if (!thread_ending)
    {
        struct Release
        {
            listener_calls* record;
            ~Release()
            {
                thread_ending = true;
                current = nullptr;
                record->in_use.store(false, std::memory_order_release);
            }
        };
        thread_local Release release{record};
    }
    return *record;
}

listener_calls::block* listener_calls::grow(block& full)
{
    block* deeper = full.deeper.load(std::memory_order_relaxed);
    if (!deeper)
    {
        deeper = new block;
        full.deeper.store(deeper, std::memory_order_release);
    }
    return deeper;
}

void listener_calls::wait_for_calls(const void* what)
{
    prepare();
    // Registered, the process's expedited barrier does not fail.
    if (fence_each_call.load(std::memory_order_relaxed))
        std::atomic_thread_fence(std::memory_order_seq_cst);
    else
        membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
    const listener_calls* own = current;
    for (listener_calls* record = records.load(std::memory_order_acquire); record; record = record->next)
    {
        if (record == own)
            continue;
        for (block* each = &record->first; each; each = each->deeper.load(std::memory_order_acquire))
            for (slot& marked : each->slots)
                for (const void* now = marked.load(std::memory_order_acquire); now == what;
                     now = marked.load(std::memory_order_acquire))
                    marked.wait(now, std::memory_order_acquire);
    }
}

} // namespace Vantorin::QX
