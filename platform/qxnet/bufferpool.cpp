/*
 * Recycles large buffers between packets: a packet's deleter gives its storage back, and a later
 * take hands out the most recently returned one.
 */
#include "platform/qxnet/bufferpool.h"

#include "platform/qxnet/wireformat.h"

namespace Vantorin::QX
{

ByteBuffer BufferPool::take()
{
    std::lock_guard guard(lock);
    if (buffers.empty())
        return ByteBuffer();
    ByteBuffer buffer = std::move(buffers.back());
    buffers.pop_back();
    return buffer;
}

void BufferPool::give(ByteBuffer&& buffer)
{
    // Only long frames' storage is worth keeping; short ones come from the stream buffer.
    if (buffer.capacity() <= kDirectFrameBytes)
        return;
    std::lock_guard guard(lock);
    if (buffers.size() < kMaxBuffers)
        buffers.push_back(std::move(buffer));
}

std::shared_ptr<PacketCopy> BufferPool::makePacket()
{
    // Weak, so that packets still in use do not keep the pool alive; once it is gone, the storage
    // is not handed back. The pool must itself be owned by a shared_ptr, or this pointer is empty
    // from the start.
    std::weak_ptr<BufferPool> pool = weak_from_this();
    return std::shared_ptr<PacketCopy>(new PacketCopy,
                                       [pool](PacketCopy* packet)
                                       {
                                           if (auto owner = pool.lock())
                                               owner->give(packet->releaseStorage());
                                           delete packet;
                                       });
}

} // namespace Vantorin::QX
