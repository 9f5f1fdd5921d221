// URL texts from outside (stored settings, file requests, names in packages) and the confined
// resolution of names below a base. A URL parsed from any text prints to a text that parses
// back to the same text, read with type detection or with the URL's own type; a confined name
// lands below its base or is refused and changes nothing.
//
// Input: one byte selects the type code, one byte the length of the URL text; the text follows
// and the rest is the name resolved below it. The same entry replays the corpus in core_tests.
#include "platform/zyktext/cstring.h"
#include "framework/core/files/url.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzUrl
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;

// Every code the setters know, and one they do not.
constexpr int32 kTypeCodes[] = {IUrl::kKeep, IUrl::kDetect, IUrl::kFile, IUrl::kFolder, 7};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

String printed(const Url& url)
{
    String text;
    url.getUrl(text, true);
    return text;
}

std::vector<String> segmentsOf(const String& path)
{
    std::vector<String> segments;
    int32 start = 0;
    for (int32 i = 0; i <= path.length(); ++i)
        if (i == path.length() || path.charAt(i) == u'/')
        {
            segments.push_back(path.subString(start, i - start));
            start = i + 1;
        }
    return segments;
}

void checkPrintParsePrint(const Url& url)
{
    const String text = printed(url);
    for (int32 type : {int32(IUrl::kDetect), url.getType()})
    {
        Url again(text, type);
        check(printed(again) == text);
    }
}

// Below the base: same protocol and host, the base's path, then at least one plain segment.
void checkConfined(const Url& base, const Url& resolved)
{
    check(resolved.getProtocol() == base.getProtocol());
    check(resolved.getHostName() == base.getHostName());
    const String& basePath = base.getPath();
    const String& path = resolved.getPath();
    check(path.length() > basePath.length());
    check(path.subString(0, basePath.length()) == basePath);
    String rest = path.subString(basePath.length());
    if (!basePath.isEmpty() && basePath.charAt(basePath.length() - 1) != u'/')
    {
        check(rest.charAt(0) == u'/');
        rest = rest.subString(1);
    }
    for (const String& segment : segmentsOf(rest))
    {
        check(!segment.isEmpty() && segment != String(".") && segment != String(".."));
        for (int32 i = 0; i < segment.length(); ++i)
            check(segment.charAt(i) != 0);
    }
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    const int32 type = kTypeCodes[data[0] % (sizeof(kTypeCodes) / sizeof(kTypeCodes[0]))];
    const std::size_t textLength = std::min<std::size_t>(data[1], size - 2);
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    const String text = String::fromUTF8(bytes, int32(textLength));
    const String name = String::fromUTF8(bytes + textLength, int32(size - 2 - textLength));

    Url url(text, type);
    checkPrintParsePrint(url);

    const String untouched("file:///untouched");
    Url resolved(untouched, IUrl::kDetect);
    if (resolved.resolveConfined(url, name, type))
    {
        checkConfined(url, resolved);
        // A "?" in a name cannot be told from the parameters once printed.
        if (name.index(String("?")) < 0)
            checkPrintParsePrint(resolved);
    }
    else
        check(printed(resolved) == untouched);
    return 0;
}
