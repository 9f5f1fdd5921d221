// XmlConditions: what the conditions of conditional XML sections mean (the markup is described
// in platform/zyktext/ixml.h). Each condition (key, value) sets the skip flag of the reader for
// the content after it, up to the next condition; an empty value always keeps the content.
//
//   "platform"       skips unless the value is "win" (any case)
//   "platform_arch"  skips unless the value is "win_x86" (any case)
//   "platform64"     skips unless the value is "0"
//   "config"         skips unless the value is "release" (any case)
//   "system"         skips unless the value contains the operating system's name
//   "language"       skips unless the value contains the user-interface language
//   "defined"        skips unless the registry text "XML.Parsers" / "definitions" contains the
//                    value (any case)
//   any other key    leaves the flag as it is
// "not:" before the key inverts the result; "nested:" (before "not:") never clears a flag that
// was set, so a section inside a skipped one stays skipped.
//
// The platform answers are fixed: documents are written for the 32-bit Windows release build,
// and this build answers as that one. The operating system's name and the language are taken
// once, on first need, and kept for the life of the module.
//
// The module's XML readers use this evaluator from static initialisation on. Main thread.
#pragma once

#include "platform/base/types.h"

namespace Zyk
{

class String;

namespace XmlConditions
{

// The new skip flag after the condition, given the flag before it.
bool evaluate(const String& key, const String& value, bool skipping);

// The names the "system" and "language" keys compare against, as kept.
const char* getSystemName();
const char* getLanguage();

} // namespace XmlConditions

} // namespace Zyk
