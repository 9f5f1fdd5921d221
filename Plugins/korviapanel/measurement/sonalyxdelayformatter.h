// SonalyxDelayFormatter: the wizard's measured delay as the delay field shows it, in
// milliseconds, or "Measurement failed" when the server could not measure (the value -1).
// Made by the client component for its "delayValue"; read-only (scans nothing). Main thread.
#pragma once

#include "framework/core/formatters/formatter.h"

namespace Vantorin::Quillon
{

class SonalyxDelayFormatter : public Zyk::Formatter
{
public:
    static constexpr const char* kFailedText = "Measurement failed";

    bool printString(Zyk::String& text, const Zyk::Variant& value) override;
};

} // namespace Vantorin::Quillon
