// PortProcessor: the base of everything the audio engine runs once per block on one port of
// its device: meters, rings, generators and captures. The engine prepares a processor on the
// main thread before the audio thread can see it, then calls process on the audio thread for
// every block of its port; a processor allocates nothing and takes no lock there.
//
// Shared by references: the engine holds one while the processor is in its list.
#pragma once

#include "Plugins/Ovado/audio/iaudiodevice.h"
#include "framework/core/objects/metaclass.h"

namespace Vantorin::QX
{

class PortProcessor : public Zyk::Object
{
    ZYK_DECLARE_CLASS(PortProcessor, Zyk::Object)

    enum Direction : Zyk::int32
    {
        kOutput = 0, // writes what the device plays
        kInput = 1,  // reads what the device recorded
    };

    PortProcessor(Zyk::int32 direction = kInput, Zyk::int32 portIndex = 0, Zyk::int32 priority = 0)
        : direction(direction), portIndex(portIndex), priority(priority)
    {
    }

    // Main thread, before the processor runs and whenever the device is opened again.
    virtual void prepare(Zyk::int32 blockSize, double sampleRate) = 0;
    // Audio thread: one block of the port's 32-bit float samples.
    virtual void process(float* buffer, Zyk::int32 frames, const Devices::ProcessTimeInfo& timeInfo) = 0;

    Zyk::int32 getDirection() const { return direction; }
    Zyk::int32 getPortIndex() const { return portIndex; }
    // Higher runs earlier in every block; equal priorities run in the order they were added.
    Zyk::int32 getPriority() const { return priority; }

protected:
    Zyk::int32 direction;
    Zyk::int32 portIndex;
    Zyk::int32 priority;
};

} // namespace Vantorin::QX
