/*
 * Reads and writes a parameter's colour through its IColorParam interface and gives a fixed answer
 * for a parameter without one.
 */
#include "componenttree/remoteparamcolor.h"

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
    // Preset, so a getColor that writes nothing still yields opaque black.
    uint32 color = kFallbackColor;
    colorParam->getColor(color);
    return color;
}

bool RemoteParamColor::set(IParameter& parameter, uint32 color, bool notify)
{
    UnknownPtr<IColorParam> colorParam(&parameter);
    if (!colorParam)
        return false;
    colorParam->setColor(color, notify);
    return true;
}

} // namespace Vantorin::QX
