// String and class-registry costs, beside std::u16string doing the same work.
#include "framework/core/objects/boxed.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/zyktext.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

using namespace Zyk;

namespace
{

// 27 characters, of which "frequency" is the last nine, starting at index 18. The find benchmarks
// therefore have to get past the first 18 characters before they hit.
const char16_t* const kPath = u"line/ch1/eq/band4/frequency";

// 64 appends of two characters make a text of 128. The string is created anew in each pass, so its
// growth from empty is part of the cost.
void StringAppend(benchmark::State& state)
{
    for (auto _ : state)
    {
        String s;
        for (int i = 0; i < 64; ++i)
            s.append(u"ch", 2);
        benchmark::DoNotOptimize(s.getChars());
    }
}
BENCHMARK(StringAppend);

void U16StringAppend(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::u16string s;
        for (int i = 0; i < 64; ++i)
            s.append(u"ch", 2);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(U16StringAppend);

// The argument chooses the mode: 0 compares with case, 1 without. It is negated in the call
// because the second parameter of compare asks for case to be respected. The texts are equal, so
// no early difference cuts the comparison short.
void StringCompare(benchmark::State& state)
{
    String a(kPath), b(kPath);
    bool ignoreCase = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b, !ignoreCase));
}
BENCHMARK(StringCompare)->Arg(0)->Arg(1);

void U16StringCompare(benchmark::State& state)
{
    std::u16string a(kPath), b(kPath);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(U16StringCompare);

void StringFind(benchmark::State& state)
{
    String hay(kPath), needle("frequency");
    for (auto _ : state)
        benchmark::DoNotOptimize(hay.index(needle));
}
BENCHMARK(StringFind);

void U16StringFind(benchmark::State& state)
{
    std::u16string hay(kPath), needle(u"frequency");
    for (auto _ : state)
        benchmark::DoNotOptimize(hay.find(needle));
}
BENCHMARK(U16StringFind);

// The source keeps its 27 characters and only the copy grows to 28. The copy is gone at the end of
// each pass, so the next one starts from the same state.
void StringCopyAndChange(benchmark::State& state)
{
    String source(kPath);
    for (auto _ : state)
    {
        String copy = source; // shares, then copies on the change
        copy.append(u"!", 1);
        benchmark::DoNotOptimize(copy.getChars());
    }
}
BENCHMARK(StringCopyAndChange);

void ClassLookupByName(benchmark::State& state)
{
    // Fetched once before the loop, so that only the lookup itself is timed.
    MetaClassRegistry& registry = Kernel::instance().getClassRegistry();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.findClass("StringList"));
}
BENCHMARK(ClassLookupByName);

void ClassLookupMissing(benchmark::State& state)
{
    MetaClassRegistry& registry = Kernel::instance().getClassRegistry();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.findClass("NoSuchClassName"));
}
BENCHMARK(ClassLookupMissing);

// Beside their peers: 4,096 two-character appends, equal texts compared with and without case,
// a text made from ASCII, a name hashed and a text hashed.
void TextAppendOurs(benchmark::State& state)
{
    // Reaches 8,192 characters, against 128 in StringAppend, so the handling of a growing buffer
    // weighs more here.
    for (auto _ : state)
    {
        String s;
        for (int i = 0; i < 4096; ++i)
            s.append(u"ch", 2);
        benchmark::DoNotOptimize(s.getChars());
    }
}
BENCHMARK(TextAppendOurs)->Name("TextAppend4096/ours");

void TextAppendPeer(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::u16string s;
        for (int i = 0; i < 4096; ++i)
            s.append(u"ch", 2);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(TextAppendPeer)->Name("TextAppend4096/peer");

void TextCompareOurs(benchmark::State& state)
{
    String a(kPath), b(kPath);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b, true));
}
BENCHMARK(TextCompareOurs)->Name("TextCompare/ours");

void TextComparePeer(benchmark::State& state)
{
    std::u16string a(kPath), b(kPath);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(TextComparePeer)->Name("TextCompare/peer");

void TextCompareNoCaseOurs(benchmark::State& state)
{
    // The two texts differ in case alone. They compare as equal, which takes folding the letters
    // all the way to the end.
    String a(kPath), b(u"LINE/CH1/EQ/BAND4/FREQUENCY");
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b, false));
}
BENCHMARK(TextCompareNoCaseOurs)->Name("TextCompareIgnoringCase/ours");

// The peer folds ASCII letters only, the common case of names.
void TextCompareNoCasePeer(benchmark::State& state)
{
    std::u16string a(kPath), b(u"LINE/CH1/EQ/BAND4/FREQUENCY");
    // In ASCII a capital lies 32 below its small letter: 'A' is 65 and becomes 97, 'a'. Digits and
    // slashes pass through unchanged.
    auto fold = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
    for (auto _ : state)
    {
        int result = 0;
        // Stops at the first difference, or where the shorter text ends.
        for (size_t i = 0; i < a.size() && i < b.size() && result == 0; ++i)
            result = int(fold(a[i])) - int(fold(b[i]));
        // With no difference so far, the length decides: "ab" against "abc" gives 2 - 3 = -1. The
        // sizes are cast first because an unsigned subtraction would wrap round instead of going
        // negative.
        if (result == 0)
            result = int(a.size()) - int(b.size());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(TextCompareNoCasePeer)->Name("TextCompareIgnoringCase/peer");

// The same 27 characters as kPath, one byte each.
const char* const kAsciiPath = "line/ch1/eq/band4/frequency";

void TextFromAsciiOurs(benchmark::State& state)
{
    for (auto _ : state)
    {
        String s(kAsciiPath);
        benchmark::DoNotOptimize(s.getChars());
    }
}
BENCHMARK(TextFromAsciiOurs)->Name("TextFromAscii/ours");

void TextFromAsciiPeer(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The view measures the length anew in each pass, as a constructor given a bare pointer
        // must. The string then widens byte by byte, which gives correct UTF-16 only because the
        // text is ASCII.
        std::string_view ascii(kAsciiPath);
        std::u16string s(ascii.begin(), ascii.end());
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(TextFromAsciiPeer)->Name("TextFromAscii/peer");

void TextHashOurs(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(HashCString(kAsciiPath));
}
BENCHMARK(TextHashOurs)->Name("TextHash/ours");

void TextHashPeer(benchmark::State& state)
{
    // The view is made inside the loop on purpose of fairness: HashCString also gets only a
    // pointer and has to find the end of the text itself.
    for (auto _ : state)
        benchmark::DoNotOptimize(std::hash<std::string_view>{}(std::string_view(kAsciiPath)));
}
BENCHMARK(TextHashPeer)->Name("TextHash/peer");

// The hash of a String's 27 characters (the hash codes of boxed strings) beside the standard
// library's hash of the same UTF-16 text.
void TextHash27Ours(benchmark::State& state)
{
    // Built outside the loop, so no conversion from kPath is timed.
    const String text(kPath);
    for (auto _ : state)
        benchmark::DoNotOptimize(hashOfString(text));
}
BENCHMARK(TextHash27Ours)->Name("TextHash27/ours");

void TextHash27Peer(benchmark::State& state)
{
    const std::u16string text(kPath);
    // The view takes its length from the string without scanning, so the work is the hash over 27
    // code units, 54 bytes.
    for (auto _ : state)
        benchmark::DoNotOptimize(std::hash<std::u16string_view>{}(text));
}
BENCHMARK(TextHash27Peer)->Name("TextHash27/peer");

} // namespace

BENCHMARK_MAIN();
