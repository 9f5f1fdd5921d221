// The query of a URL: the parameter entries of a dictionary as "key=value&key2=value2" and
// back, each key and value percent-encoded in UTF-8 (see UrlTextCoder).
#pragma once

#include "platform/zyktext/string.h"

namespace Zyk
{

struct IStringDictionary;

// The entries in their order, a value left out with its "=" when empty. Entries that the text
// could not carry back (an empty key, a NUL in a key or value) are left out.
String UrlQueryText(const IStringDictionary& parameters);

// Replaces the dictionary's entries by those of the text. Tokens lie between "&", ";" and "=";
// a token followed by "=" names the key of the next one, any other token ends an entry.
// Entries that the text could not carry back (an empty key, a NUL decoded from "%00") are
// dropped.
void ReadUrlQuery(const String& text, IStringDictionary& parameters);

} // namespace Zyk
