// Display texts of the mixer's signal-processing parameters: frequencies ("freq"), times ("time"),
// gains ("gain"), compressor ratios ("ratio") and pan positions ("pan"). The component model names
// them as a parameter's units; the texts are what the user reads beside a control, so their
// formats and thresholds are fixed. One static instance of each is registered by name.
#pragma once

#include "framework/core/portable/formatter.h"

namespace Vantorin::Dsp
{

// "1.00 kHz" from 1000 on, "100.0 Hz" from 100 on, "99.50 Hz" below. Reads "1.2k" as 1200.
class FreqFormatter : public Core::Formatter
{
public:
    FreqFormatter() : Formatter("freq") {}
    bool print(Data& data) const override;
    bool scan(Data& data) const override;
};

// A time in seconds: "5.00 ms", "50.0 ms", "500 ms", "2.00 s". Reads "5 ms" as 0.005 and a bare
// number of 10 or more as milliseconds.
class TimeFormatter : public Core::Formatter
{
public:
    TimeFormatter() : Formatter("time") {}
    bool print(Data& data) const override;
    bool scan(Data& data) const override;
};

// "-84.00 dB"; no special text for very low levels.
class GainFormatter : public Core::Formatter
{
public:
    GainFormatter() : Formatter("gain") {}
    bool print(Data& data) const override;
    bool scan(Data& data) const override;
};

// "4.0:1".
class RatioFormatter : public Core::Formatter
{
public:
    RatioFormatter() : Formatter("ratio") {}
    bool print(Data& data) const override;
    bool scan(Data& data) const override;
};

// 0 is left, 0.5 centre, 1 right: "L 50", "< C >", "R 50". Its texts are not read back.
class PanFormatter : public Core::Formatter
{
public:
    PanFormatter() : Formatter("pan") {}
    bool print(Data& data) const override;
};

// Registers the five static formatters in the order "freq", "time", "gain", "ratio", "pan".
void registerDspFormatters();

} // namespace Vantorin::Dsp
