// Listing a folder of 10,000 files into file nodes, as the file browser does each time it
// expands the folder: the directory node reads the folder through the system library's file
// system, leaves dot-files out, makes a node (title, URL) for each entry and files it in sorted
// position, folders before files. Beside it the same folder read with
// std::filesystem::directory_iterator into (folder, name) pairs, sorted with std::sort without
// regard to case. The ratio is the price of the URLs, the nodes and the sorted insertion.
#include "framework/browser/nodes/filenodes.h"
#include "framework/core/containers/objectarray.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

constexpr int32 kFiles = 10000;
constexpr int32 kFolders = 50;

// Made once, in a shuffled creation order, and removed at exit.
struct SampleFolder
{
    fs::path path = fs::temp_directory_path() / ("zyk-filenodes-bench-" + std::to_string(::getpid()));

    SampleFolder()
    {
        fs::create_directories(path);
        std::vector<std::string> names;
        for (int32 i = 0; i < kFiles; ++i)
            names.push_back((i % 3 == 0 ? "take " : "Take ") + std::to_string(i) + ".wav");
        std::mt19937 random(7);
        std::shuffle(names.begin(), names.end(), random);
        for (const std::string& name : names)
            std::ofstream(path / name);
        for (int32 i = 0; i < kFolders; ++i)
            fs::create_directory(path / ("Session " + std::to_string(i)));
        std::ofstream(path / ".hidden");
    }
    ~SampleFolder() { fs::remove_all(path); }
};

const SampleFolder& sample()
{
    static const SampleFolder folder;
    return folder;
}

void BM_FolderListing_ours(benchmark::State& state)
{
    Url url;
    url.fromUtf8Path(sample().path.c_str(), IUrl::kFolder);
    DirectoryNode folder(&url);
    for (auto _ : state)
    {
        ObjectArray listed;
        listed.setOwnsObjects(true);
        folder.getSubNodes(listed, TreeViewNode::kAllNodes);
        benchmark::DoNotOptimize(listed.count());
    }
    state.SetItemsProcessed(state.iterations() * (kFiles + kFolders));
}

void BM_FolderListing_peer(benchmark::State& state)
{
    const fs::path& path = sample().path;
    for (auto _ : state)
    {
        std::vector<std::pair<bool, std::string>> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(path))
        {
            std::string name = entry.path().filename().string();
            if (name[0] != '.')
                entries.emplace_back(entry.is_directory(), std::move(name));
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b)
                  {
                      if (a.first != b.first)
                          return a.first;
                      return strcasecmp(a.second.c_str(), b.second.c_str()) < 0;
                  });
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * (kFiles + kFolders));
}

} // namespace

BENCHMARK(BM_FolderListing_ours)->Name("folderlisting/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderListing_peer)->Name("folderlisting/peer")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
