#include "framework/core/objects/versionnumber.h"

#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

namespace
{

constexpr int32 kParts = 4;

int32 numberOf(const Variant& value)
{
    switch (value.getType())
    {
    case VariantData::kInt:
    case VariantData::kFloat:
        return value.asInt(); // a float is truncated toward zero
    default:
        return 0;
    }
}

} // namespace

String VersionNumber::toString(int32 format) const
{
    String text;
    text.appendIntValue(major).append(".").appendIntValue(minor);
    if (format != kShort)
        text.append(".").appendIntValue(revision).append(".").appendIntValue(build);
    return text;
}

VersionNumber& VersionNumber::scan(const String& text)
{
    // The formatted scan stops at a separator that the text lacks, so a shorter version
    // ("1.2") is read with the pattern of its own length: the longest that reads in full.
    static const char* const patterns[kParts] = {"%(1)", "%(1).%(2)", "%(1).%(2).%(3)",
                                                 "%(1).%(2).%(3).%(4)"};
    Variant values[kParts];
    for (int32 parts = kParts; parts > 0; --parts)
    {
        Variant scanned[kParts];
        if (text.scanFormat(String(patterns[parts - 1]), scanned, kParts) == parts)
        {
            for (int32 i = 0; i < parts; ++i)
                values[i] = scanned[i];
            break;
        }
    }
    major = numberOf(values[0]);
    minor = numberOf(values[1]);
    revision = numberOf(values[2]);
    build = numberOf(values[3]);
    return *this;
}

} // namespace Zyk
