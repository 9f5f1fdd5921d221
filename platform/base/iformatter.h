// IFormatter: turns a parameter's value (a Variant) into the text the user reads, and reads
// such a text back. Parameters hold one (counted); controls show a parameter's text through it,
// so it lives below the GUI library and the framework. Called on the thread that shows or edits
// the parameter.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

class String;
class Variant;

struct IFormatter : IUnknown
{
    enum Flags : int32
    {
        // Shows and reads the parameter's normalized value (0 to 1) instead of its plain value.
        kNormalized = 1 << 0,
    };

    virtual int32 getFlags() = 0;
    // Replaces text with the value's text.
    virtual bool printString(String& text, const Variant& value) = 0;
    // False when the text cannot be read; value is then unchanged.
    virtual bool scanString(Variant& value, const String& text) = 0;
    // The name that creates the formatter again (written back as a parameter's "units"); null
    // for a formatter made directly.
    virtual const char* getFactoryName() = 0;

    // {08E5A60D-B0AC-4D1C-8BF6-6F9A27FE416F}
    ZYK_DECLARE_IID(0x08E5A60D, 0xB0AC, 0x4D1C, 0x8B, 0xF6, 0x6F, 0x9A, 0x27, 0xFE, 0x41, 0x6F)
};

} // namespace Zyk
