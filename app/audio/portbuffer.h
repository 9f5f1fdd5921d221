// PortBuffer: a ring of the newest samples of one input port, written block by block on the
// audio thread and read on the main thread without a lock. PortMeteringBuffer is the ring that
// a spectrum analysis reads its newest samples from.
//
// Shared by references (the engine holds one while the ring runs; the ring's reader another).
// prepare and setCapacity run on the main thread while the engine does not run the ring.
//
// The audio thread marks every block with a write count (odd while it writes); a reader takes
// the positions under the count, copies, and drops its copy when the count moved meanwhile, so
// it never hands on samples that were overwritten under it. The ring also never reports the
// two blocks' worth of samples next to the write position as valid, so a reader behind by a
// block still finds its samples whole.
#pragma once

#include "app/audio/portprocessor.h"
#include "dspkit/spectrumanalyzer.h"

#include <atomic>
#include <vector>

namespace Vantorin::QX
{

class PortBuffer : public PortProcessor
{
    ZYK_DECLARE_CLASS(PortBuffer, PortProcessor)

    // Captures run before every other processor, so they see the device's samples unchanged.
    static constexpr Zyk::int32 kPriority = 100000;

    explicit PortBuffer(Zyk::int32 portIndex = 0);

    // Without a ring yet, allocates one of 100 blocks, cleared; an allocated ring stays.
    void prepare(Zyk::int32 blockSize, double sampleRate) override;
    // Appends the block at its device position; a block that does not follow the ring's end
    // starts the ring over at its position.
    void process(float* buffer, Zyk::int32 frames, const Devices::ProcessTimeInfo& timeInfo) override;

    // Copies up to count samples from the device position on; the number copied. -1 when the
    // ring holds nothing valid; 0 or less when position is no longer or not yet in the ring, or
    // when the audio thread overwrote the samples while they were copied.
    Zyk::int32 read(float* destination, Zyk::int64 position, Zyk::int32 count) const;
    // The valid samples: the device position of the first and their number; false when none.
    bool getRange(Zyk::int64& start, Zyk::int64& length) const;

    Zyk::int32 getCapacity() const { return Zyk::int32(ring.size()); }

protected:
    // A ring of frames samples, cleared, and nothing valid.
    void allocate(Zyk::int32 frames);

private:
    // The positions as one block left them; false while a block is written.
    bool snapshot(Zyk::uint32& count, Zyk::int64& start, Zyk::int64& end, Zyk::int32& index) const;

    std::vector<float> ring;
    std::atomic<Zyk::uint32> writeCount{0};
    std::atomic<Zyk::int32> writeIndex{0};
    std::atomic<Zyk::int64> startPosition{-1}; // -1: nothing valid
    std::atomic<Zyk::int64> endPosition{-1};
};

class PortMeteringBuffer : public PortBuffer, public DSPKit::SpectrumSource
{
    ZYK_DECLARE_CLASS(PortMeteringBuffer, PortBuffer)

    static constexpr Zyk::int32 kDefaultCapacity = 32768;

    explicit PortMeteringBuffer(Zyk::int32 portIndex = 0);

    // Keeps the rate for the readers; the ring keeps its capacity.
    void prepare(Zyk::int32 blockSize, double sampleRate) override;

    // A ring of frames samples, cleared.
    void setCapacity(Zyk::int32 frames);
    // The count newest valid samples; false when fewer are valid or they were overwritten
    // while they were copied.
    bool readLatest(float* destination, Zyk::int32 count) const;

    using PortBuffer::read;
    // The metering interface of the display kit: the ring as one channel at the prepared rate.
    bool read(DSPKit::AudioBuffer& block, Zyk::int32 frames) override;
    float sampleRate() override { return rate; }
    Zyk::int32 channelCount() override { return 1; }
    // The device position after the newest valid sample; -1 when nothing is valid.
    Zyk::int64 position() override;

private:
    float rate = 44100.0f;
};

} // namespace Vantorin::QX
