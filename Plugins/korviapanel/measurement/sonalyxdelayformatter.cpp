/*
 * Turns a measured delay into display text: every negative number, not just -1, gives the failure
 * text, and the rest get two decimals, so 12.5 prints as "12.50 ms".
 */
#include "Plugins/korviapanel/measurement/sonalyxdelayformatter.h"

#include "framework/core/formatters/formattertext.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

bool SonalyxDelayFormatter::printString(String& text, const Variant& value)
{
    const double milliseconds = value.asDouble();
    text = milliseconds < 0 ? String(kFailedText) : FormatterText::format("%.2f ms", milliseconds);
    return true;
}

} // namespace Vantorin::Quillon
