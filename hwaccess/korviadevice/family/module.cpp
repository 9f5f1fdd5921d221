// The module's exports: its class records, and the clock hook for tests that load the module.
#include "hwaccess/korviadevice/family/classinfo.h"
#include "hwaccess/korviadevice/family/korvia.h"

extern "C" __attribute__((visibility("default"))) const Core::Plugins::ClassInfoBundle*
CoreGetClassInfoBundle(Zyk::int32 version)
{
    return Vantorin::QX::getClassInfoBundle(version);
}

// Korvia::setTickSource from outside the module; the program never calls it.
extern "C" __attribute__((visibility("default"))) void KorviaSetTickSource(Zyk::ITickSource* source)
{
    Vantorin::QX::Korvia::setTickSource(source);
}
