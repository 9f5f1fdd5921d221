// Number helpers shared by the formatter objects. Texts are printed and read in the "C" locale
// whatever the process's locale, because they are compared with the mixer's own texts.
#pragma once

#include "platform/base/truncate.h"
#include "platform/base/types.h"

#include <string>

namespace Zyk
{

class String;
class Variant;

namespace FormatterText
{

// printf in the "C" locale, as a String (ASCII; at most 4095 characters).
String format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// The text as ASCII, '?' for other characters.
std::string toAscii(const String& text);

// Reads the number at the start of text (after white space), as strtod does in the "C" locale;
// false when there is none or it is not finite. What follows the number is ignored.
bool readDouble(const String& text, double& value);
bool readDouble(const char* text, double& value);
// The same for a decimal integer (saturating at the 64-bit limits).
bool readInt64(const String& text, int64& value);
bool readInt64(const char* text, int64& value);

// The saturating truncations of platform/base, by the names the formatters call them.
using Zyk::roundToInt32;
using Zyk::truncateToInt32;
using Zyk::truncateToInt64;

// 1, -1 or 0 after the sign of value.
float signOf(float value);
double signOf(double value);
// "#" and hexadecimal digits, or a decimal integer, as an integer value; false when the text
// holds neither.
bool readHexValue(Variant& value, const String& text);
// The text as trimmed lower-case ASCII.
std::string lowerAscii(const String& text);

} // namespace FormatterText

} // namespace Zyk
