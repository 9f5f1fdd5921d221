// The module's one export.
#include "hwaccess/korviadevice/family/classinfo.h"

extern "C" __attribute__((visibility("default"))) const Core::Plugins::ClassInfoBundle*
CoreGetClassInfoBundle(Zyk::int32 version)
{
    return Vantorin::QX::getClassInfoBundle(version);
}
