/*
 * Keeps the double buffers and the position record that a derived driver streams through. A
 * non-empty channel list is the mark that buffers exist: createBuffers refuses to run over it,
 * getChannelInfo searches it for active channels, and disposeBuffers empties it. The streaming
 * side enters through callHost, which publishes position and time through atomics that
 * getSamplePosition reads from another thread.
 */
#include "platform/asio/doublebufferdriver.h"

#include <chrono>
#include <cstdio>

namespace Zyk::Asio
{

namespace
{

int64 monotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

DoubleBufferDriver::DoubleBufferDriver(const char* driverName, ASIOSampleType sampleType, int32 sampleBytes)
    : driverName(driverName), sampleType(sampleType), sampleBytes(sampleBytes)
{
}

void DoubleBufferDriver::getDriverName(char* name)
{
    // Cuts a longer name to 31 characters plus the terminator; the caller's array must hold 32
    // bytes.
    std::snprintf(name, 32, "%s", driverName);
}

ASIOError DoubleBufferDriver::getChannels(int32* numInputChannels, int32* numOutputChannels)
{
    if (!isOpen())
        return ASE_NotPresent;
    *numInputChannels = channelCount(true);
    *numOutputChannels = channelCount(false);
    return ASE_OK;
}

ASIOError DoubleBufferDriver::getClockSources(void*, int32* numSources)
{
    *numSources = 0;
    return ASE_OK;
}

ASIOError DoubleBufferDriver::setClockSource(int32)
{
    // With zero sources reported, no reference can be valid.
    return ASE_InvalidParameter;
}

ASIOError DoubleBufferDriver::getSamplePosition(ASIOSamples* position, ASIOTimeStamp* timeStamp)
{
    *position = asioFromInt64(reportedPosition(blockPosition.load()));
    *timeStamp = asioFromInt64(blockTime.load());
    return ASE_OK;
}

ASIOError DoubleBufferDriver::getChannelInfo(ASIOChannelInfo* info)
{
    // A closed device counts 0 channels, so every number is refused here and nameChannel gets only
    // numbers in range.
    if (info->channel < 0 || info->channel >= channelCount(info->isInput != 0))
        return ASE_InvalidParameter;
    info->isActive = ASIOFalse;
    // Direction and number must both match, since input 0 and output 0 are different channels.
    for (const Channel& channel : channels)
        if (channel.isInput == bool(info->isInput) && channel.number == info->channel)
            info->isActive = ASIOTrue;
    info->channelGroup = 0;
    info->type = sampleType;
    nameChannel(info->isInput != 0, info->channel, info->name);
    return ASE_OK;
}

ASIOError DoubleBufferDriver::createBuffers(ASIOBufferInfo* bufferInfos, int32 numChannels, int32 bufferSize,
                                            const ASIOCallbacks* newCallbacks)
{
    if (!isOpen() || running || !channels.empty())
        return ASE_InvalidMode;
    if (!bufferInfos || numChannels <= 0 || !canStreamBlocksOf(bufferSize) || !newCallbacks)
        return ASE_InvalidParameter;
    // Every request is checked before anything is allocated, so a refused call leaves the list
    // empty and can be repeated.
    for (int32 i = 0; i < numChannels; i++)
    {
        const int32 count = channelCount(bufferInfos[i].isInput != 0);
        if (bufferInfos[i].channelNum < 0 || bufferInfos[i].channelNum >= count)
            return ASE_InvalidParameter;
    }
    // For example, 256 frames of 4-byte samples make 1024 bytes per half.
    const size_t halfBytes = size_t(bufferSize) * size_t(sampleBytes);
    channels.resize(size_t(numChannels));
    for (int32 i = 0; i < numChannels; i++)
    {
        Channel& channel = channels[size_t(i)];
        channel.isInput = bufferInfos[i].isInput != 0;
        channel.number = bufferInfos[i].channelNum;
        for (int32 half = 0; half < 2; half++)
        {
            channel.halves[half].assign(halfBytes, 0);
            // The host keeps these raw pointers, so the halves must not be resized until
            // disposeBuffers frees them.
            bufferInfos[i].buffers[half] = channel.halves[half].data();
        }
    }
    blockSize = bufferSize;
    buffersCreated();
    callbacks = *newCallbacks;
    // Time information needs both callbacks and two answers of 1: that the selector is known, then
    // that it is wanted. Otherwise callHost falls back to plain bufferSwitch.
    hostWantsTimeInfo =
        callbacks.asioMessage && callbacks.bufferSwitchTimeInfo &&
        callbacks.asioMessage(kAsioSelectorSupported, kAsioSupportsTimeInfo, nullptr, nullptr) == 1 &&
        callbacks.asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) == 1;
    return ASE_OK;
}

ASIOError DoubleBufferDriver::disposeBuffers()
{
    // Streaming must end before the halves it copies through are freed.
    stop();
    if (channels.empty())
        return ASE_InvalidMode;
    channels.clear();
    callbacks = {};
    return ASE_OK;
}

void DoubleBufferDriver::callHost(int32 half, int64 firstFrame, double rate)
{
    // Stored before the host is called, so a getSamplePosition from inside the callback already
    // tells of this block.
    blockPosition.store(firstFrame);
    blockTime.store(monotonicNanoseconds());
    if (hostWantsTimeInfo)
    {
        // Lives on this stack frame, so the host may use the pointer only during the call.
        ASIOTime time;
        time.timeInfo.speed = 1.0;
        time.timeInfo.samplePosition = asioFromInt64(reportedPosition(firstFrame));
        time.timeInfo.systemTime = asioFromInt64(blockTime.load());
        time.timeInfo.sampleRate = rate;
        time.timeInfo.flags = kSystemTimeValid | kSamplePositionValid | kSampleRateValid | kSpeedValid;
        callbacks.bufferSwitchTimeInfo(&time, half, ASIOTrue);
    }
    else if (callbacks.bufferSwitch)
        callbacks.bufferSwitch(half, ASIOTrue);
}

} // namespace Zyk::Asio
