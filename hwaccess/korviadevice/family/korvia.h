// A Korvia NX mixer on the FireWire bus: a FireWire device with the mixer's buffer sizes,
// sample rates, clock source and operating modes.
//
// Owner: its family. Threads: as DiceDevice.
#pragma once

#include "hwaccess/korviadevice/family/dicedevice.h"

namespace Vantorin::QX
{

class Korvia : public DiceDevice
{
public:
    Korvia(DiceDriverProvider& provider, uint32 guidLow, uint32 guidHigh);
};

} // namespace Vantorin::QX
