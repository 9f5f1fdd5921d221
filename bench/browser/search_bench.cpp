// A search over 100,000 file names as the browser's search runs it: a searcher walks the names,
// asks the search description whether each is a hit and reports the hits to a sink, once with
// plain terms (contained, ignoring case) and once with a wildcard (the text library's regular
// expression). Beside them the same walk with std::string::find on the UTF-8 names and with
// std::regex_search of the same expression: the ratios are the price of the description's
// UTF-16 comparison and of the text library's matcher (RE2 on UTF-8) against std::regex. Last, a
// term that sends a backtracking matcher into exponential work, over names of growing length.
#include "framework/browser/search/searchdescription.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <regex>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

constexpr int32 kNames = 100000;

const char* const kWords[] = {"Kick", "Snare", "HiHat", "Tom", "Crash",
                              "Ride", "Clap",  "Bass",  "Pad", "Lead"};

const std::vector<std::string>& utf8Names()
{
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> made;
        made.reserve(kNames);
        for (int32 i = 0; i < kNames; ++i)
            made.push_back(std::string(kWords[i % 10]) + " " + kWords[(i / 10) % 10] + " take " +
                           std::to_string(i) + ".wav");
        return made;
    }();
    return names;
}

const std::vector<String>& names()
{
    static const std::vector<String> converted = []
    {
        std::vector<String> made;
        for (const std::string& name : utf8Names())
            made.push_back(String::fromUTF8(name.c_str()));
        return made;
    }();
    return converted;
}

void searchNames(benchmark::State& state, const char* terms)
{
    auto description = SharedPtr<SearchDescription>::adopt(createSearchDescription(
        Url(String("file:///samples/"), IUrl::kFolder), String(terms), SearchDescription::kIgnoreCase));
    for (auto _ : state)
    {
        int32 hits = 0;
        for (const String& name : names())
            hits += description->matches(name) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = hits;
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}

void BM_SearchPlainTerms(benchmark::State& state)
{
    searchNames(state, "snare");
}
BENCHMARK(BM_SearchPlainTerms)->Name("searchplain100k/ours")->Unit(benchmark::kMillisecond);

void BM_SubstringLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        int32 hits = 0;
        for (const std::string& name : utf8Names())
            hits += name.find("Snare") != std::string::npos ? 1 : 0;
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = hits;
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_SubstringLoop)->Name("searchplain100k/peer")->Unit(benchmark::kMillisecond);

void BM_SearchWildcardTerms(benchmark::State& state)
{
    searchNames(state, "snare*take 1");
}
BENCHMARK(BM_SearchWildcardTerms)->Name("searchwildcard100k/ours")->Unit(benchmark::kMillisecond);

void BM_StdRegexSearch(benchmark::State& state)
{
    const std::regex expression("snare.*take 1",
                                std::regex_constants::ECMAScript | std::regex_constants::icase);
    for (auto _ : state)
    {
        int32 hits = 0;
        for (const std::string& name : utf8Names())
            hits += std::regex_search(name, expression) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = hits;
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_StdRegexSearch)->Name("searchwildcard100k/peer")->Unit(benchmark::kMillisecond);

// A term that makes a backtracking matcher try every split of a name: "(a+)+c*" becomes
// .*(a+)+c.*.*, and a name of n letters "a" without a "c" has about 2^n ways to fail. The work
// is named by the name's length: "nestedrepeat<n>/ours" is the search description's answer for
// the name. Up to 16 letters the peer is std::regex on the same expression, which grows about 3.5
// times per letter (a second at 20 letters); beyond, where it would not finish, the peer is the
// expression's automaton written out by hand, one step a letter, so the ratio stays flat when
// ours grows with the name and no faster.
void nestedRepeatOurs(benchmark::State& state, int32 letters)
{
    auto description = SharedPtr<SearchDescription>::adopt(createSearchDescription(
        Url(String("file:///samples/"), IUrl::kFolder), String("(a+)+c*"), SearchDescription::kIgnoreCase));
    const String name = String::fromUTF8(std::string(size_t(letters), 'a').c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(description->matches(name));
}

void nestedRepeatStdRegex(benchmark::State& state, int32 letters)
{
    const std::regex expression(".*(a+)+c.*.*",
                                std::regex_constants::ECMAScript | std::regex_constants::icase);
    const std::string name(size_t(letters), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(std::regex_match(name, expression));
}

// The expression's automaton run by hand over the UTF-8 name: it matches where an "a" (of any
// case) is followed by a "c", so one state, "the last letter was an a", and one step a letter:
// the work of a matcher that never backtracks, without compiling or converting anything.
bool hasARunBeforeC(const std::string& name)
{
    bool afterA = false;
    for (const char letter : name)
    {
        const int lower = std::tolower(static_cast<unsigned char>(letter));
        if (afterA && lower == 'c')
            return true;
        afterA = lower == 'a';
    }
    return false;
}

void nestedRepeatAutomaton(benchmark::State& state, int32 letters)
{
    const std::string name(size_t(letters), 'a');
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(name.data());
        benchmark::DoNotOptimize(hasARunBeforeC(name));
    }
}

[[maybe_unused]] const bool nestedRepeatRegistered = []
{
    for (int32 letters : {12, 16, 40, 400, 4000})
    {
        const std::string work = "nestedrepeat" + std::to_string(letters);
        benchmark::RegisterBenchmark((work + "/ours").c_str(), nestedRepeatOurs, letters)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((work + "/peer").c_str(),
                                     letters <= 16 ? nestedRepeatStdRegex : nestedRepeatAutomaton, letters)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
