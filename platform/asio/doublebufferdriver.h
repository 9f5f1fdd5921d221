// DoubleBufferDriver: the part of a driver that every driver here has alike. createBuffers
// makes two halves of one block for each channel the host asks for and takes the host's
// callbacks; each block the driver's streaming thread fills one half's inputs and calls the host
// for it (callHost), which also makes that block the one getSamplePosition tells of. The
// channel queries answer from what the derived driver says of its device through the hooks
// below; there are no clock sources and no control panel.
//
// Owner: whoever created the derived driver. Threads: the IASIO methods on the owner's thread;
// callHost on the streaming thread, which the derived driver runs only between start and stop,
// that is between createBuffers and disposeBuffers, so it reads the channels and callbacks
// without a lock.
#pragma once

#include "platform/asio/iasio.h"
#include "platform/base/refcounted.h"

#include <atomic>
#include <vector>

namespace Zyk::Asio
{

class DoubleBufferDriver : public RefCounted<IASIO>
{
public:
    // IASIO
    void getDriverName(char* name) override;
    int32 getDriverVersion() override { return 1; }
    ASIOError getChannels(int32* numInputChannels, int32* numOutputChannels) override;
    ASIOError getClockSources(void* clocks, int32* numSources) override;
    ASIOError setClockSource(int32 reference) override;
    ASIOError getSamplePosition(ASIOSamples* position, ASIOTimeStamp* timeStamp) override;
    ASIOError getChannelInfo(ASIOChannelInfo* info) override;
    ASIOError createBuffers(ASIOBufferInfo* bufferInfos, int32 numChannels, int32 bufferSize,
                            const ASIOCallbacks* callbacks) override;
    // Stops the driver first.
    ASIOError disposeBuffers() override;
    ASIOError controlPanel() override { return ASE_NotPresent; }
    ASIOError outputReady() override { return ASE_NotPresent; }

protected:
    struct Channel
    {
        bool isInput = false;
        int32 number = 0;
        std::vector<unsigned char> halves[2];
    };

    // driverName lives as long as the driver (a constant); every channel's samples have the
    // layout sampleType, of sampleBytes bytes each.
    DoubleBufferDriver(const char* driverName, ASIOSampleType sampleType, int32 sampleBytes);

    // The device answers: init succeeded and it has not gone away since.
    virtual bool isOpen() const = 0;
    // The device's inputs or outputs; 0 while it does not answer about its channels.
    virtual int32 channelCount(bool isInput) const = 0;
    // What getChannelInfo calls a channel of the device.
    virtual void nameChannel(bool isInput, int32 number, char (&name)[32]) const = 0;
    // Whether the device can stream blocks of bufferSize frames in its sample layout.
    virtual bool canStreamBlocksOf(int32 bufferSize) const = 0;
    // The channels are made and blockSize is set, the callbacks not yet taken: the derived
    // driver makes what else its blocks need.
    virtual void buffersCreated() = 0;
    // The sample position told for the block that begins at firstFrame (by getSamplePosition
    // and in the host's time information). Any thread.
    virtual int64 reportedPosition(int64 firstFrame) const { return firstFrame; }

    // Streaming thread: makes the block that begins at firstFrame the current one and lets the
    // host process half of every channel, telling it rate where it takes time information.
    void callHost(int32 half, int64 firstFrame, double rate);

    // Set by the derived driver's start and stop; a driver whose blocks may be switched on
    // another thread (a manual clock) reads it there.
    std::atomic<bool> running{false};
    int32 blockSize = 0;
    ASIOCallbacks callbacks;
    std::vector<Channel> channels;       // in createBuffers order
    std::atomic<int64> blockPosition{0}; // first frame of the block being or last switched

private:
    const char* const driverName;
    const ASIOSampleType sampleType;
    const int32 sampleBytes;
    bool hostWantsTimeInfo = false;
    std::atomic<int64> blockTime{0}; // monotonic nanoseconds when it was switched
};

} // namespace Zyk::Asio
