// The low-latency audio driver interface of this system: the method set, records, constants and
// result codes by which an audio device drives one audio interface's double buffers. A driver
// is a counted object made by its factory in the driver list (asiodriverlist.h); the device that
// opened it calls every method on the host's main thread, except that the driver calls back
// bufferSwitch / bufferSwitchTimeInfo on its own streaming thread while it runs, and
// asioMessage from any thread it likes.
//
// The streaming thread is the audio thread: what it runs (the driver's own block handling, the
// callbacks and everything the host calls from them) takes no lock that another thread holds
// longer than a copy, allocates and frees nothing, makes no file, socket or network call and
// logs nothing. Data goes to other threads through a single-producer ring or a copy taken
// under a short lock; lists it reads are immutable snapshots published atomically.
//
// Numbers that cross the interface are plain data: 64-bit sample positions and nanosecond times
// as two 32-bit halves (hi, lo), booleans as 32-bit integers.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk::Asio
{

using ASIOBool = int32;
using ASIOError = int32;
using ASIOSampleRate = double;
using ASIOSampleType = int32;

constexpr ASIOBool ASIOFalse = 0;
constexpr ASIOBool ASIOTrue = 1;

// Result codes.
constexpr ASIOError ASE_OK = 0;
constexpr ASIOError ASE_SUCCESS = 0x3F4847A0; // future() answered a selector it knows
constexpr ASIOError ASE_NotPresent = -1000;
constexpr ASIOError ASE_HWMalfunction = -999;
constexpr ASIOError ASE_InvalidParameter = -998;
constexpr ASIOError ASE_InvalidMode = -997;
constexpr ASIOError ASE_SPNotAdvancing = -996;
constexpr ASIOError ASE_NoClock = -995;
constexpr ASIOError ASE_NoMemory = -994;

// Sample types (the layout of one channel's samples in the driver's buffers).
enum : ASIOSampleType
{
    ASIOSTInt16MSB = 0,
    ASIOSTInt24MSB = 1,
    ASIOSTInt32MSB = 2,
    ASIOSTFloat32MSB = 3,
    ASIOSTFloat64MSB = 4,
    ASIOSTInt32MSB16 = 8,
    ASIOSTInt32MSB18 = 9,
    ASIOSTInt32MSB20 = 10,
    ASIOSTInt32MSB24 = 11,
    ASIOSTInt16LSB = 16,
    ASIOSTInt24LSB = 17,
    ASIOSTInt32LSB = 18,
    ASIOSTFloat32LSB = 19,
    ASIOSTFloat64LSB = 20,
    ASIOSTInt32LSB16 = 24,
    ASIOSTInt32LSB18 = 25,
    ASIOSTInt32LSB20 = 26,
    ASIOSTInt32LSB24 = 27,
};

// Message selectors of the host's asioMessage.
enum : int32
{
    kAsioSelectorSupported = 1,
    kAsioEngineVersion = 2,
    kAsioResetRequest = 3,
    kAsioBufferSizeChange = 4,
    kAsioResyncRequest = 5,
    kAsioLatenciesChanged = 6,
    kAsioSupportsTimeInfo = 7,
    kAsioSupportsTimeCode = 8,
    kAsioMMCCommand = 9,
    kAsioSupportsInputMonitor = 10,
    kAsioOverload = 15,
};

// Selectors of the driver's future.
enum : int32
{
    kAsioEnableTimeCodeRead = 1,
    kAsioDisableTimeCodeRead = 2,
    kAsioSetInputMonitor = 3,
    kAsioTransport = 4,
    kAsioSetInputGain = 5,
    kAsioGetInputMeter = 6,
    kAsioSetOutputGain = 7,
    kAsioGetOutputMeter = 8,
    kAsioCanInputMonitor = 9,
};

// A 64-bit value as two halves.
struct ASIOSamples
{
    uint32 hi = 0;
    uint32 lo = 0;
};
using ASIOTimeStamp = ASIOSamples;

inline int64 asioToInt64(const ASIOSamples& value)
{
    return int64((uint64(value.hi) << 32) | value.lo);
}

inline ASIOSamples asioFromInt64(int64 value)
{
    return {uint32(uint64(value) >> 32), uint32(uint64(value))};
}

struct ASIOChannelInfo
{
    int32 channel = 0;       // in: the channel's number among the inputs or outputs
    ASIOBool isInput = 0;    // in
    ASIOBool isActive = 0;   // out: buffers are created for it
    int32 channelGroup = 0;  // out
    ASIOSampleType type = 0; // out
    char name[32] = {};      // out, zero-terminated
};

struct ASIOBufferInfo
{
    ASIOBool isInput = 0;                  // in
    int32 channelNum = 0;                  // in
    void* buffers[2] = {nullptr, nullptr}; // out: the two halves of this channel's double buffer
};

// Flags of AsioTimeInfo.
enum : uint32
{
    kSystemTimeValid = 1,
    kSamplePositionValid = 1 << 1,
    kSampleRateValid = 1 << 2,
    kSpeedValid = 1 << 3,
    kSampleRateChanged = 1 << 4,
    kClockSourceChanged = 1 << 5,
};

struct AsioTimeInfo
{
    double speed = 0.0;
    ASIOTimeStamp systemTime;   // nanoseconds of the system's monotonic clock
    ASIOSamples samplePosition; // the first frame of the block
    ASIOSampleRate sampleRate = 0.0;
    uint32 flags = 0;
    char reserved[12] = {};
};

struct ASIOTimeCode
{
    double speed = 0.0;
    ASIOSamples timeCodeSamples;
    uint32 flags = 0;
    char future[64] = {};
};

struct ASIOTime
{
    int32 reserved[4] = {};
    AsioTimeInfo timeInfo;
    ASIOTimeCode timeCode;
};

// The argument of future(kAsioSetInputMonitor).
struct ASIOInputMonitor
{
    int32 input = 0; // -1: all
    int32 output = 0;
    int32 gain = 0; // 0 … 0x7FFFFFFF, 0x20000000 is unity
    ASIOBool state = 0;
    int32 pan = 0; // 0 left … 0x7FFFFFFF right
};

// The host's entry points, handed to createBuffers and called by the driver. They carry no user
// argument: the host tells its devices apart by which record it handed out.
struct ASIOCallbacks
{
    void (*bufferSwitch)(int32 doubleBufferIndex, ASIOBool directProcess) = nullptr;
    void (*sampleRateDidChange)(ASIOSampleRate rate) = nullptr;
    int32 (*asioMessage)(int32 selector, int32 value, void* message, double* opt) = nullptr;
    ASIOTime* (*bufferSwitchTimeInfo)(ASIOTime* params, int32 doubleBufferIndex,
                                      ASIOBool directProcess) = nullptr;
};

// The driver. init comes first; createBuffers before start; stop before disposeBuffers.
struct IASIO : IUnknown
{
    // sysHandle: the native handle of the host's main window, 0 when there is none.
    virtual ASIOBool init(void* sysHandle) = 0;
    virtual void getDriverName(char* name) = 0; // at most 32 bytes with the terminator
    virtual int32 getDriverVersion() = 0;
    virtual void getErrorMessage(char* text) = 0; // at most 124 bytes with the terminator
    virtual ASIOError start() = 0;
    virtual ASIOError stop() = 0;
    virtual ASIOError getChannels(int32* numInputChannels, int32* numOutputChannels) = 0;
    virtual ASIOError getLatencies(int32* inputLatency, int32* outputLatency) = 0;
    virtual ASIOError getBufferSize(int32* minSize, int32* maxSize, int32* preferredSize,
                                    int32* granularity) = 0;
    virtual ASIOError canSampleRate(ASIOSampleRate rate) = 0;
    virtual ASIOError getSampleRate(ASIOSampleRate* rate) = 0;
    virtual ASIOError setSampleRate(ASIOSampleRate rate) = 0;
    virtual ASIOError getClockSources(void* clocks, int32* numSources) = 0;
    virtual ASIOError setClockSource(int32 reference) = 0;
    virtual ASIOError getSamplePosition(ASIOSamples* position, ASIOTimeStamp* timeStamp) = 0;
    virtual ASIOError getChannelInfo(ASIOChannelInfo* info) = 0;
    virtual ASIOError createBuffers(ASIOBufferInfo* bufferInfos, int32 numChannels, int32 bufferSize,
                                    const ASIOCallbacks* callbacks) = 0;
    virtual ASIOError disposeBuffers() = 0;
    virtual ASIOError controlPanel() = 0;
    virtual ASIOError future(int32 selector, void* parameter) = 0;
    virtual ASIOError outputReady() = 0;

    // {6E1D5C0B-7A3F-4B52-9C84-2F0E61D7B3A9}
    ZYK_DECLARE_IID(0x6E1D5C0B, 0x7A3F, 0x4B52, 0x9C, 0x84, 0x2F, 0x0E, 0x61, 0xD7, 0xB3, 0xA9)
};

} // namespace Zyk::Asio
