// Text conversions of the component model: the model keeps UTF-8, the framework's texts are
// UTF-16. Unpaired surrogates become U+FFFD, as the text library does.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace Zyk
{
class String;
}

namespace Vantorin::QX
{

void appendUtf8(std::string& out, const Zyk::uchar16* text, Zyk::int32 count);
Zyk::String fromUtf8(const std::string& text);
// True when every byte is ASCII.
bool isAscii(const std::string& text);

} // namespace Vantorin::QX
