#include "Plugins/korviapanel/rack/flexsource.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

MutableCString FlexSource::faderParameter() const
{
    MutableCString name;
    if (showsAuxSend())
        name.appendFormat("aux%d", int(value));
    else if (showsFxSend())
        name.appendFormat("FX%c", char('A' + (value - auxSends - 1)));
    else
        name.append("volume");
    return name;
}

MutableCString FlexSource::mixName() const
{
    MutableCString name;
    if (showsAuxSend())
        name.appendFormat("Aux %d", int(value));
    else if (showsFxSend())
        name.appendFormat("FX %c", char('A' + (value - auxSends - 1)));
    else
        name.append("Main Mix");
    return name;
}

} // namespace Vantorin::Quillon
