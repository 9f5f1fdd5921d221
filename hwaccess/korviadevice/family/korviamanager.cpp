/*
 * Turns a GUID whose model code is in the table into a named, identified Korvia in the family's
 * device list, and answers null for the rest.
 */
#include "hwaccess/korviadevice/family/korviamanager.h"

#include "hwaccess/korviadevice/family/korvia.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace Vantorin::QX
{

KorviaManager::~KorviaManager()
{
    // Before this part goes: a kit thread may still be creating devices through it.
    shutdown();
}

DiceDevice* KorviaManager::createDevice(uint32 guidLow, uint32 guidHigh)
{
    // Only bits 22 to 31 choose the model: a low half of 0x05000000 gives 0x14, whatever its lower
    // 22 bits hold.
    const uint32 model = (guidLow >> kModelShift) & kModelMask;
    for (const KorviaModel& row : kKorviaModels)
    {
        if (row.code != model)
            continue;
        auto* device = new (std::nothrow) Korvia(*this, guidLow, guidHigh);
        if (!device)
            return nullptr;
        device->setName(row.name);
        device->setModelClassUID(row.classUID);
        device->setIndex(kMixerIndex);
        char identifier[Device::kTextBytes];
        // The whole GUID in decimal: high half 1 with low half 0 gives "4294967296".
        std::snprintf(identifier, sizeof identifier, "%" PRIu64, (uint64_t(guidHigh) << 32) | guidLow);
        device->setIdentifier(identifier);
        appendDevice(device);
        return device;
    }
    return nullptr;
}

} // namespace Vantorin::QX
