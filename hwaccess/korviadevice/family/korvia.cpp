#include "hwaccess/korviadevice/family/korvia.h"

namespace Vantorin::QX
{

Korvia::Korvia(DiceDriverProvider& provider, uint32 guidLow, uint32 guidHigh)
    : DiceDevice(provider, guidLow, guidHigh)
{
    AudioParameterList& lists = getParameters();
    lists.bufferSizes = {64, 128, 256, 512, 1024, 2048};
    lists.sampleRates = {44100, 48000, 88200, 96000};
    lists.clockSources = {"External"};
    lists.modes = {"Normal", "Safe Mode 1", "Safe Mode 2", "Safe Mode 3"};
}

} // namespace Vantorin::QX
