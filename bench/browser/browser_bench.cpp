// Building a sorted browser folder of 10,000 preset nodes in a shuffled order: each node is filed
// under the automatic sub-folder its sort path names (100 groups) in sorted position, as a
// preset folder does when the browser first expands it; beside it std::sort orders the same
// 10,000 titles (the same String objects, compared the same way, without regard to case) in
// one vector. The ratio is the price of the nodes, the sub-folders and the sorted insertion.
#include "framework/browser/sortednode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace Zyk;

namespace
{

constexpr int32 kGroups = 100;
constexpr int32 kNodes = 10000;

std::vector<String> makeTitles()
{
    std::vector<String> titles;
    for (int32 i = 0; i < kNodes; ++i)
    {
        String title("Group ");
        title.appendIntValue(int32(i % kGroups), 2);
        title.append("/Preset ");
        title.appendIntValue(int32(i), 5);
        titles.push_back(title);
    }
    std::mt19937 random(7);
    std::shuffle(titles.begin(), titles.end(), random);
    return titles;
}

const std::vector<String>& titles()
{
    static const std::vector<String> shuffled = makeTitles();
    return shuffled;
}

class GroupSorter final : public NodeSorter
{
public:
    bool getSortPath(String& path, const BrowserNode& node) const override
    {
        const int32 slash = node.getTitle().index(String("/"));
        path = slash < 0 ? String() : node.getTitle().subString(0, slash);
        return true;
    }
    Object* clone() const override { return new GroupSorter; }
};

class PresetFolder final : public SortedNode
{
public:
    PresetFolder() : SortedNode(String("Presets")) { setSorter(makeShared<GroupSorter>().get()); }
    void buildChildren() override
    {
        for (const String& title : titles())
            insertSorted(new BrowserNode(title));
    }
    Object* clone() const override { return nullptr; }
};

void BM_BrowserTree_ours(benchmark::State& state)
{
    titles();
    for (auto _ : state)
    {
        auto folder = makeShared<PresetFolder>();
        ObjectArray shown;
        shown.setOwnsObjects(true);
        folder->getSubNodes(shown, TreeViewNode::kAllNodes);
        benchmark::DoNotOptimize(shown.count());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_BrowserTree_peer(benchmark::State& state)
{
    titles();
    for (auto _ : state)
    {
        std::vector<String> sorted = titles();
        std::sort(sorted.begin(), sorted.end(),
                  [](const String& a, const String& b) { return a.compare(b, false) < 0; });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

} // namespace

BENCHMARK(BM_BrowserTree_ours)->Name("browsertree/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserTree_peer)->Name("browsertree/peer")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
