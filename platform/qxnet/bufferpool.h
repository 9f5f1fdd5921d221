// Storage of long frames kept for reuse: a received long frame's buffer comes back here when
// its packet is released (on whichever thread) and the next long frame is read into it, so that
// a steady stream of large messages does not map and fault in fresh pages for each one. Holds at
// most a few buffers. Any thread.
#pragma once

#include "platform/qxnet/bytebuffer.h"
#include "platform/qxnet/packetcopy.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace Vantorin::QX
{

class BufferPool : public std::enable_shared_from_this<BufferPool>
{
public:
    static constexpr std::size_t kMaxBuffers = 4;

    // A buffer of some earlier long frame, or an empty one.
    ByteBuffer take();
    void give(ByteBuffer&& buffer);
    // A packet whose storage comes back to this pool when the last holder lets it go.
    std::shared_ptr<PacketCopy> makePacket();

private:
    std::mutex lock;
    std::vector<ByteBuffer> buffers;
};

} // namespace Vantorin::QX
