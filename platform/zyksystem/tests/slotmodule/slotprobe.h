// A probe object made in one shared memory slot, by the test program (through a layer's
// factory) and by the slot module (a scanned plug-in module). Both make their probes in the
// same slot, so a module instance gets the address of a layer instance that died before it,
// as a heap that reuses memory would give it. Each probe that dies leaves a stand-in in the slot
// (put there by the test program) that counts every call reaching the dead instance.
#pragma once

#include "platform/base/refcounted.h"

#include <cstddef>

namespace Zyk::SlotTest
{

struct IProbe : IUnknown
{
    // {3A9C71E4-5D20-4B8F-9E36-C4D18B2A7F05}
    ZYK_DECLARE_IID(0x3A9C71E4, 0x5D20, 0x4B8F, 0x9E, 0x36, 0xC4, 0xD1, 0x8B, 0x2A, 0x7F, 0x05)
};

struct ProbeSlot
{
    alignas(std::max_align_t) unsigned char memory[128];
    // Called with the slot once the probe in it is destroyed.
    void (*bury)(ProbeSlot& slot) = nullptr;
    int alive = 0;
    int callsAfterDeath = 0;
};

// Each shared object (the test program, the module) has its own copy, set before it makes a probe.
inline ProbeSlot* currentSlot = nullptr;

class Probe final : public RefCounted<IProbe>
{
public:
    Probe() { currentSlot->alive++; }
    ~Probe() override { currentSlot->alive--; }

    static void* operator new(std::size_t) { return currentSlot->memory; }
    static void operator delete(void*) { currentSlot->bury(*currentSlot); }
};
static_assert(sizeof(Probe) <= sizeof(ProbeSlot::memory));

// The module's class and the entry through which the test hands the module its slot.
// {B61E08D3-7C45-4A92-8F1B-2D5E93C4A760}
constexpr UIDBytes kModuleProbeClassID{0xB61E08D3, 0x7C45, 0x4A92, 0x8F, 0x1B, 0x2D,
                                       0x5E,       0x93,   0xC4,   0xA7, 0x60};
using UseSlotFunction = void (*)(ProbeSlot* slot);
constexpr const char* kUseSlotEntryName = "ZykSlotModuleUseSlot";

} // namespace Zyk::SlotTest
