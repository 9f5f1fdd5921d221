/*
 * Turns a flex source value into parameter names and a display name. The aux range is tested
 * before the FX range, and a value in neither means the main mix.
 */
#include "Plugins/korviapanel/rack/flexsource.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

// FX letters count on from the last aux: with 6 aux sends, value 8 gives 8 - 6 - 1 = 1, so "FXB".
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

MutableCString FlexSource::shownParameter(const CString& mainMixParameter) const
{
    if (mainMixParameter == "volume")
        return faderParameter();
    const bool pan = mainMixParameter == "pan", width = mainMixParameter == "stereopan";
    MutableCString name;
    if ((pan || width) && showsAuxSend())
    {
        // A pair is named from its odd member: 3 and 4 both give 3, hence "aux34_pan".
        const int odd = int(value) % 2 == 1 ? int(value) : int(value) - 1;
        name.appendFormat("aux%d%d_%s", odd, odd + 1, pan ? "pan" : "stereopan");
    }
    else
        name.append(mainMixParameter.str());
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
