// Level texts of the meters' tooltips: a level in dB with one decimal, and translated texts
// whose "%(n)" and "%(n:d)" (d decimals) take levels, which the text library's own formatting
// does not read.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace Zyk
{
class LocalString;
}

namespace DSPKit
{

// The value with that many decimals, independent of the locale.
std::string fixed(double value, Zyk::int32 decimals);
// Appends the level as "-12.5 dB".
void appendLevel(std::string& text, double level);
// The translated text with "%(n)" and "%(n:d)" replaced by values[n - 1] (n from 1 to count).
std::string expandLevels(const Zyk::LocalString& format, const double* values, Zyk::int32 count);

} // namespace DSPKit
