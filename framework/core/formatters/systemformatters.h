// The "System." formatter objects: byte sizes, dates and times, durations, one-based counts and
// percentages. Each is registered by name and made anew for every request.
#pragma once

#include "framework/core/formatters/formatter.h"

namespace Zyk::System::Format
{

// "System.ByteSize": the locale manager's byte-size text; reads "1.5 MB", "2 KB", "512".
class ByteSize : public Formatter
{
public:
    using Formatter::Formatter;
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// "System.DateTime": the date and time of a boxed date-time value; reads nothing.
class DateTime : public Formatter
{
public:
    using Formatter::Formatter;
    bool printString(String& text, const Variant& value) override;
};

// "System.Duration": seconds as the locale manager's duration text ("1:02:03").
class Duration : public Formatter
{
public:
    using Formatter::Formatter;
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;

private:
    int32 parseMode = 3;
    bool longForm = false;
};

// "System.PlusOne": a zero-based value shown one-based.
class PlusOne : public Formatter
{
public:
    using Formatter::Formatter;
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;

private:
    int32 offset = 1;
};

// "System.Percent": the normalized value as a whole percentage ("50%").
class Percent : public Formatter
{
public:
    using Formatter::Formatter;
    int32 getFlags() override { return kNormalized; }
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

} // namespace Zyk::System::Format
