// The walks down preset folders over a folder whose links lead back to itself: the preset
// scanner, the import of a folder and the file search each end and find the one preset once.
#include "framework/browser/nodes/filenodes.h"
#include "framework/browser/search/searchdescription.h"
#include "framework/module/presets/presetscanner.h"
#include "framework/module/presets/presettrader.h"
#include "framework/module/tests/presetfoldersupport.h"
#include "platform/base/refcounted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Zyk;
using namespace PresetTest;

namespace
{

// The name keeps its extension, so it can be compared with "One.preset".
std::string nameOf(const Url& url)
{
    String name;
    url.getName(name, true);
    return utf8(name);
}

// Collects the file search's hits by name. Each result arrives with a reference that addResult has
// to give back, including results that offer no IUrl and leave no name.
class NameSink final : public RefCounted<ISearchResultSink>
{
public:
    std::vector<std::string> names;

    void addResult(IUnknown* result) override
    {
        if (UnknownPtr<IUrl> url{result}; url)
            names.push_back(nameOf(Url(*url.get())));
        result->release();
    }
    void addResults(IUnknownList&) override {}
    void setPaginationNeeded(bool) override {}
};

class FolderLoopTest : public PresetFolderTest
{
protected:
    void SetUp() override
    {
        PresetFolderTest::SetUp();
        writePreset(presets / "One.preset");
        // The target "." is resolved from the link's own folder, so "a" and "b" both lead back to
        // the presets folder. With two links the paths multiply at each level: One.preset can also
        // be reached as a/One.preset, b/One.preset, a/a/One.preset, a/b/One.preset and so on.
        fs::create_directory_symlink(".", presets / "a");
        fs::create_directory_symlink(".", presets / "b");
        Url content = urlOf(root / "content", IUrl::kFolder);
        PresetPackageHandler::instance().setContentLocation(content);
    }

    // Names no folder to the scanner, so the content location set in SetUp has to be in place
    // first. The found presets are read back from the database file instead of from the scanner.
    std::vector<std::string> scanned()
    {
        PresetStore presetStore(*store);
        PresetScanner(presetStore, getRegistry()).run(nullptr, false);
        std::vector<std::string> names;
        // The 9 is the length of "/Presets/". What remains is the path below that folder, so a
        // preset recorded through a link would read "a/One.preset" and fail the comparison.
        for (const std::string& url : Sqlite(file).column("SELECT url FROM PresetDescriptor"))
            names.push_back(url.substr(url.find("/Presets/") + 9));
        return names;
    }

    std::vector<std::string> imported()
    {
        auto trader = SharedPtr<PresetTrader>::adopt(new PresetTrader);
        EXPECT_TRUE(trader->importPresetFiles({urlOf(presets, IUrl::kFolder)}));
        std::vector<std::string> names;
        for (const Url& url : trader->getImported())
            names.push_back(nameOf(url));
        // Failures join the names, so an import that finds the preset but also reports an error
        // for a link does not pass.
        for (const String& failure : trader->getFailures())
            names.push_back("failed: " + utf8(failure));
        return names;
    }

    std::vector<std::string> searched()
    {
        const Url location = urlOf(presets, IUrl::kFolder);
        auto node = SharedPtr<DirectoryNode>::adopt(new DirectoryNode(&location));
        UnknownPtr<ISearchProvider> provider{node->getSearchProvider()};
        auto description =
            SharedPtr<SearchDescription>::adopt(createSearchDescription(location, String("One"), 0));
        auto searcher = SharedPtr<ISearcher>::adopt(provider->createSearcher(*description));
        auto sink = makeShared<NameSink>();
        // The sink is read as soon as find returns, so the search has to be finished by then.
        EXPECT_EQ(searcher->find(*sink, nullptr), kResultOk);
        return sink->names;
    }
};

} // namespace

TEST_F(FolderLoopTest, LinksBackToTheFolderGiveEveryWalkThePresetOnce)
{
    struct Case
    {
        const char* walk;
        std::function<std::vector<std::string>()> found;
    };
    const Case cases[] = {
        {"the preset scanner", [&] { return scanned(); }},
        {"the import of the folder", [&] { return imported(); }},
        {"the file search", [&] { return searched(); }},
    };
    // Comparing whole lists catches both a missed preset, which gives an empty list, and a
    // repeated one, which gives two entries. The trace names the walk that failed.
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.walk);
        EXPECT_EQ(row.found(), std::vector<std::string>{"One.preset"});
    }
}
