// The family of Korvia NX mixers on the FireWire bus: a device object for every device whose
// model code (bits 22 to 31 of the GUID's low half) is in the model table; devices of other
// products get none.
//
// Owner and threads: as DiceDeviceManager.
#pragma once

#include "hwaccess/korviadevice/family/dicedevicemanager.h"
#include "hwaccess/korviadevice/family/korvia.h"

#include <array>

namespace Vantorin::QX
{

struct KorviaModel
{
    uint32 code;
    const char* name;
    const char* classUID; // the class under which the panel plug-in registers the model's panel
};

// Searched in this order.
inline constexpr std::array<KorviaModel, 5> kKorviaModels = {{
    {0x14, "Korvia C32NX", "{BB9778E4-DF19-53E6-BCF3-8030F2435095}"},
    {0x15, "Korvia C24NX", "{62BA428D-20C2-B56A-1367-65DCDCA5D997}"},
    {0x16, "Korvia C16NX", "{49B355DA-B610-40A0-9955-EAB6F6DEADD7}"},
    {0x17, "Korvia R32 NX", "{49B355DA-B611-40A0-9955-EAB6F6DEACC7}"},
    {0x18, "Korvia R16 NX", "{49B355DA-B612-40A0-9955-EAB6F6DEACB7}"},
}};

class KorviaManager : public DiceDeviceManager
{
public:
    static constexpr uint32 kModelShift = 22;
    static constexpr uint32 kModelMask = 0x3FF;
    static constexpr uint32 kMixerIndex = 1;

    explicit KorviaManager(Zyk::FireWire::IFireWireDriver& driver = Zyk::FireWire::getFireWireDriver())
        : DiceDeviceManager(driver)
    {
    }
    ~KorviaManager() override;

    DiceDevice* createDevice(uint32 guidLow, uint32 guidHigh) override;
};

} // namespace Vantorin::QX
