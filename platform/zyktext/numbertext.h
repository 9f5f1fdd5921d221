// Number texts of the text library: parsing and formatting with std::from_chars and
// std::to_chars, so the C locale never changes a digit or a decimal point. Internal.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <string_view>

namespace Zyk::NumberText
{

// Each parses the whole text, allowing white space around it and a leading '+'.
bool parseInt(std::u16string_view text, int64& value);
bool parseFloat(std::u16string_view text, double& value);
// Hexadecimal digits with an optional "0x"; at most 16 digits.
bool parseHex(std::u16string_view text, int64& value);

enum class Kind
{
    kInteger,
    kFloat,
    kText
};
// How ParseVariantString reads a text: an optional sign and digits make an integer; digits
// with a fraction or an exponent make a float; anything else (blanks included) is text.
Kind classify(std::u16string_view text, int64& integer, double& number);
// The same for UTF-8 bytes: any byte beyond ASCII makes text.
Kind classify(std::string_view text, int64& integer, double& number);
// The common short form alone, as writers print parameter values and most integers: an
// optional '-', at most 15 digits and at most one point, no exponent. Its digits are exact as a
// double and so is the power of ten a fraction is divided by, so that one division rounds
// correctly, as the full conversion would. kText for anything else, which may still be a
// number for the full conversions.
Kind classifyShort(std::string_view text, int64& integer, double& number);

std::string formatInt(int64 value, int32 width);
std::string formatHex(int64 value, int32 width);
std::string formatFloat(double value, int32 decimals);

} // namespace Zyk::NumberText
