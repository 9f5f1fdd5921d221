// The locale manager's texts of byte sizes, durations, dates and times, as plain functions.
// Numbers are written with std::to_chars and read with std::from_chars, so the C locale never
// changes them. Internal to the system library; any thread.
#pragma once

#include "platform/zyksystem/ilocalemanager.h"

#include <optional>
#include <string>
#include <string_view>

namespace Zyk::LocaleTexts
{

// Each gives no value for a number that is not finite (or, for durations, beyond 10^15 s).
std::optional<std::string> byteSize(double bytes);
std::optional<std::string> duration(double seconds, bool longForm);
std::optional<double> parseDuration(std::string_view text, int32 mode);
std::string date(const DateTimeData& date, bool longForm);
std::string time(const DateTimeData& time);

// Copies text, terminated, into buffer: kResultFalse when it was cut, kResultFailed without a
// buffer.
tresult copyOut(const std::string& text, char* buffer, int32 size);

} // namespace Zyk::LocaleTexts
