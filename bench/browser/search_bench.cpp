// A search over 100,000 file names as the browser's search runs it: a searcher walks the names,
// asks the search description whether each is a hit and reports the hits to a sink, once with
// plain terms (contained, ignoring case) and once with a wildcard (the text library's regular
// expression). Beside them the same walk with std::string::find on the UTF-8 names and with
// std::regex_search of the same expression: the ratios are the price of the description's
// UTF-16 comparison and of the expression wrapper over std::regex.
#include "framework/browser/search/searchdescription.h"

#include <benchmark/benchmark.h>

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
    auto description = SharedPtr<SearchDescription>::adopt(
        createSearchDescription(Url(String("file:///samples/"), IUrl::kFolder), String(terms), 0));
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

} // namespace

BENCHMARK_MAIN();
