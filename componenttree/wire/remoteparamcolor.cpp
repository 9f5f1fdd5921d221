/*
 * Reads and writes a parameter's colour through its IColorParam interface, changing between
 * framework and wire channel order on the way.
 */
#include "componenttree/wire/remoteparamcolor.h"

#include "platform/base/iparamtypes.h"
#include "platform/base/sharedptr.h"

namespace Vantorin::QX
{

using namespace Zyk;

uint32 RemoteParamColor::get(IParameter& parameter)
{
    UnknownPtr<IColorParam> colorParam(&parameter);
    if (!colorParam)
        return kFallbackColor;
    uint32 argb = 0;
    colorParam->getColor(argb);
    // An argb of 0xFF112233 leaves as 0xFF332211.
    return toWire(argb);
}

bool RemoteParamColor::set(IParameter& parameter, uint32 wire, bool notify)
{
    UnknownPtr<IColorParam> colorParam(&parameter);
    if (!colorParam)
        return false;
    colorParam->setColor(fromWire(wire), notify);
    return true;
}

} // namespace Vantorin::QX
