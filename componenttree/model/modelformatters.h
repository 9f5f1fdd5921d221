// The component model's own named formatters, found by the "units" names of its parameters
// beside the framework's formatters: switches shown as two words ("onoff", "yesno",
// "lowhigh"), temperatures ("fahrenheit", "celsius"), a millisecond time ("ms") and a channel
// number ("ch_name"). registerNamedFormatters (framework/core/portable/namedformatters.h)
// registers them once during the module's static initialisation; they live until its exit.
#pragma once

#include "framework/core/portable/formatter.h"

namespace Vantorin::QX
{

// Zero shows as one word, every other value (NaN included) as the other. Reads either word in
// any case, or exactly "1" and "0".
class BoolTextFormatter : public Core::Formatter
{
public:
    BoolTextFormatter(const char* name, const char* nonZeroText, const char* zeroText);
    bool print(Data& data) const override;
    bool scan(Data& data) const override;

private:
    const char* nonZeroText;
    const char* zeroText;
};

// Below one millisecond the tenths, truncated ("0.5 ms" for 0.56); from one on one decimal
// ("12.3 ms"). Reads the leading integer.
class MillisecondsFormatter : public Core::Formatter
{
public:
    MillisecondsFormatter();
    bool print(Data& data) const override;
    bool scan(Data& data) const override;
};

// "off" for 0, else "Ch" and the channel number truncated toward zero. Cannot be read back.
class ChannelNameFormatter : public Core::Formatter
{
public:
    ChannelNameFormatter();
    bool print(Data& data) const override;
    bool scan(Data& data) const override;
};

} // namespace Vantorin::QX
