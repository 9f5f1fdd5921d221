// How the "Media." formatter classes that are nothing more than a Formatter of one kind of
// quantity are declared; their family headers (audioformatters.h, levelformatters.h,
// musicformatters.h, midiformatters.h) declare them with these macros.
#pragma once

#include "framework/core/formatters/formatter.h"

// Declares a formatter class that prints and reads.
#define ZYK_MEDIA_FORMATTER(Name)                                                                            \
    class Name : public Formatter                                                                            \
    {                                                                                                        \
    public:                                                                                                  \
        using Formatter::Formatter;                                                                          \
        bool printString(String& text, const Variant& value) override;                                       \
        bool scanString(Variant& value, const String& text) override;                                        \
    };
// Declares a formatter class that only prints.
#define ZYK_MEDIA_PRINT_FORMATTER(Name)                                                                      \
    class Name : public Formatter                                                                            \
    {                                                                                                        \
    public:                                                                                                  \
        using Formatter::Formatter;                                                                          \
        bool printString(String& text, const Variant& value) override;                                       \
    };
