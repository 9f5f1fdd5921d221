/*
 * Keeps the newest samples of an input port in a ring that one thread writes while another reads.
 * process copies a block in, moves the span of valid device positions and brackets both with two
 * steps of the write count. snapshot takes a consistent set of positions under that count;
 * getRange and read build on it, and readLatest combines the two. The ring itself is replaced by
 * allocate without any such protection, so neither process nor a read may run meanwhile.
 */
#include "app/audio/portbuffer.h"

#include <algorithm>

namespace Vantorin::QX
{

using Zyk::int32;
using Zyk::int64;
using Zyk::uint32;

namespace
{

// The samples are shared by both threads: relaxed atomic accesses cost a plain move and keep
// the overlap that the write count detects well-defined.
inline void storeSample(float& slot, float value)
{
    std::atomic_ref<float>(slot).store(value, std::memory_order_relaxed);
}

inline float loadSample(float& slot)
{
    return std::atomic_ref<float>(slot).load(std::memory_order_relaxed);
}

} // namespace

ZYK_DEFINE_CLASS(PortBuffer, PortProcessor)

PortBuffer::PortBuffer(int32 portIndex) : PortProcessor(kInput, portIndex, kPriority) {}

void PortBuffer::allocate(int32 frames)
{
    // A negative size counts as 0 and leaves an empty ring, which process ignores and read answers
    // with -1.
    ring.assign(size_t(std::max(frames, 0)), 0.0f);
    writeIndex.store(0, std::memory_order_relaxed);
    startPosition.store(-1, std::memory_order_relaxed);
    endPosition.store(-1, std::memory_order_release);
}

void PortBuffer::prepare(int32 blockSize, double)
{
    // Preparing again keeps the ring and its samples, even when the block size has changed.
    if (ring.empty())
        allocate(blockSize * 100);
}

void PortBuffer::process(float* buffer, int32 frames, const Devices::ProcessTimeInfo& timeInfo)
{
    const int32 capacity = getCapacity();
    if (capacity == 0 || frames <= 0)
        return;
    // With a single writer a plain load and store are enough to step the count. The fence keeps
    // the odd count ahead of the sample stores: a reader that copied a new sample then also sees
    // that the count has moved.
    const uint32 count = writeCount.load(std::memory_order_relaxed);
    writeCount.store(count + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);

    const int64 blockPosition = timeInfo.samplePosition;
    int64 start = startPosition.load(std::memory_order_relaxed);
    const bool continues = start >= 0 && endPosition.load(std::memory_order_relaxed) == blockPosition;

    int32 index = writeIndex.load(std::memory_order_relaxed);
    for (int32 done = 0; done < frames;)
    {
        // A block that crosses the ring's end is split: with capacity 1000, index 816 and 256
        // frames, 184 samples go to the end and 72 to the front, leaving index 72.
        const int32 piece = std::min(frames - done, capacity - index);
        for (int32 i = 0; i < piece; i++)
            storeSample(ring[size_t(index + i)], buffer[done + i]);
        done += piece;
        index += piece;
        if (index == capacity)
            index = 0;
    }

    const int64 end = blockPosition + frames;
    // After a gap in the device positions just the valid span starts over; the write index carries
    // on from where it was.
    if (!continues)
        start = blockPosition;
    // The two blocks' worth before the write position stay out of the valid span, on the
    // first block too: a ring shorter than two blocks never reports anything.
    const int64 limit = int64(capacity) - 2 * int64(frames);
    // With capacity 1000 and blocks of 256 the limit is 488, so a span ending at 3072 starts at
    // 2584. In a ring shorter than two blocks the limit is negative and start lands past end,
    // which the readers take as nothing valid.
    if (end - start > limit)
        start = end - limit;

    writeIndex.store(index, std::memory_order_relaxed);
    startPosition.store(start, std::memory_order_relaxed);
    endPosition.store(end, std::memory_order_relaxed);
    // The even count is stored last and with release order, so a reader that sees it also sees the
    // samples and positions of this block.
    writeCount.store(count + 2, std::memory_order_release);
}

bool PortBuffer::snapshot(uint32& count, int64& start, int64& end, int32& index) const
{
    count = writeCount.load(std::memory_order_acquire);
    if ((count & 1) != 0)
        return false;
    start = startPosition.load(std::memory_order_relaxed);
    end = endPosition.load(std::memory_order_relaxed);
    index = writeIndex.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // The second look at the count rejects positions taken from two different blocks. The caller
    // gets the count too, so that read can repeat the check after its copy.
    return writeCount.load(std::memory_order_relaxed) == count;
}

bool PortBuffer::getRange(int64& start, int64& length) const
{
    uint32 count = 0;
    int64 end = -1;
    int32 index = 0;
    if (ring.empty() || !snapshot(count, start, end, index) || start < 0 || end < 0 || start >= end)
    {
        start = -1;
        length = 0;
        return false;
    }
    length = end - start;
    return true;
}

int32 PortBuffer::read(float* destination, int64 position, int32 count) const
{
    uint32 written = 0;
    int64 start = -1;
    int64 end = -1;
    int32 index = 0;
    const int32 capacity = getCapacity();
    if (capacity == 0)
        return -1;
    if (!snapshot(written, start, end, index))
        return 0;
    if (start < 0 || end < 0 || start > end)
        return -1;
    // Samples before the valid span are stale or being overwritten: not handed out.
    const int64 available = end - position;
    if (available <= 0 || position < start)
        return 0;
    const int32 n = int32(std::min<int64>(count, available));
    // index is the slot after the newest sample and so stands for end. With capacity 1000, index
    // 72 and end 3072, position 2672 has 400 samples available: 72 - 400 is -328, which wraps to
    // slot 672. The copy takes 328 samples from there and 72 from the front.
    int64 from = int64(index) - available;
    if (from < 0)
        from += capacity;
    if (from < 0 || from >= capacity)
        return 0;

    // atomic_ref needs a non-const float, hence the cast; the samples are still just loaded.
    float* samples = const_cast<float*>(ring.data());
    for (int32 done = 0; done < n;)
    {
        const int32 piece = std::min(n - done, capacity - int32(from));
        for (int32 i = 0; i < piece; i++)
            destination[done + i] = loadSample(samples[from + i]);
        done += piece;
        from = 0;
    }
    // A block written during the copy may have overwritten what was copied: drop it.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (writeCount.load(std::memory_order_relaxed) != written)
        return 0;
    return n;
}

ZYK_DEFINE_CLASS(PortMeteringBuffer, PortBuffer)

PortMeteringBuffer::PortMeteringBuffer(int32 portIndex) : PortBuffer(portIndex)
{
    // Allocating here means that prepare finds a ring and does not replace it with one sized by
    // the block.
    allocate(kDefaultCapacity);
}

void PortMeteringBuffer::prepare(int32 blockSize, double newSampleRate)
{
    rate = float(newSampleRate);
    PortBuffer::prepare(blockSize, newSampleRate);
}

void PortMeteringBuffer::setCapacity(int32 frames)
{
    allocate(frames);
}

bool PortMeteringBuffer::readLatest(float* destination, int32 count) const
{
    int64 start = -1;
    int64 length = 0;
    if (!getRange(start, length) || length < count)
        return false;
    // A block may arrive between the two calls. The wanted samples are then still found unless
    // they have dropped out of the valid span; in that case read returns 0 and the result is
    // false.
    return PortBuffer::read(destination, start + length - count, count) == count;
}

bool PortMeteringBuffer::read(DSPKit::AudioBuffer& block, int32 frames)
{
    float* destination = block.floatChannel(0);
    return destination != nullptr && frames <= block.getFrameCount() && readLatest(destination, frames);
}

int64 PortMeteringBuffer::position()
{
    int64 start = -1;
    int64 length = 0;
    return getRange(start, length) ? start + length : -1;
}

} // namespace Vantorin::QX
