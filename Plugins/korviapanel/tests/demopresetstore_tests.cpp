// The demo mixers' preset memory: the slot files of a run's temporary folder, and what the
// preset messages do to them, asked of the store directly.
#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/demo/kvdemopresetstore.h"
#include "Plugins/korviapanel/rack/kvrackdemo.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
namespace fs = std::filesystem;

namespace
{

// The set sorts the names, so with two-digit slot numbers the first entry is slot 01 and the last
// is slot 16. A folder that does not exist makes the iterator throw, so it fails the test and does
// not pass for an empty one.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Reads the bytes as they are. A file that cannot be opened gives an empty string, so a search in
// it finds nothing and the expectation fails.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double numberOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

class DemoPresetStoreTest : public DemoTest
{
protected:
    SharedPtr<ZarnDemoServerComponent> demo;
    // Borrowed from the demo and never deleted here, so it may be used only while the demo is
    // alive.
    KVDemoPresetStore* store = nullptr;

    void SetUp() override
    {
        DemoTest::SetUp();
        demo = makeShared<ZarnDemoServerComponent>();
        store = demo->getPresetStore();
        ASSERT_NE(store, nullptr);
        // The mixer is not initialised in this fixture, so the store is opened by hand and closed
        // again in TearDown().
        ASSERT_TRUE(store->open(*demo));
    }
    void TearDown() override
    {
        // Null when SetUp() stopped before it had a store. A test may have closed the store
        // already, so close() has to bear a second call.
        if (store)
            store->close(*demo);
        DemoTest::TearDown();
    }
    fs::path folderOf(const char* key) const { return fs::path(store->getFolder()) / "presets" / key; }
};

} // namespace

TEST_F(DemoPresetStoreTest, EachRunHasItsOwnFolderOfSixteenEmptySlotsPerKindRemovedAtStop)
{
    // Copied before the store closes, because the check after close() still needs the path.
    const fs::path root = store->getFolder();
    for (const char* key : KVDemoPresetStore::kFolders)
    {
        const std::set<std::string> names = namesIn(folderOf(key));
        // Has to be an ASSERT: the next two lines dereference both ends of the set, which is
        // undefined for an empty one.
        ASSERT_EQ(names.size(), 16u) << key;
        EXPECT_EQ(*names.begin(), std::string("01.* Empty Location *.") + key);
        EXPECT_EQ(*names.rbegin(), std::string("16.* Empty Location *.") + key);
    }
    // Opened while the fixture's store is still open, so two demos running side by side must not
    // share a folder.
    auto other = makeShared<ZarnDemoServerComponent>();
    ASSERT_TRUE(other->getPresetStore()->open(*other));
    EXPECT_NE(other->getPresetStore()->getFolder(), store->getFolder());
    other->getPresetStore()->close(*other);

    store->close(*demo);
    EXPECT_FALSE(fs::exists(root));

    // A rack mixer marks its empty slots with underscores.
    auto rack = makeShared<VelkDemoServerComponent>();
    ASSERT_TRUE(rack->getPresetStore()->open(*rack));
    EXPECT_TRUE(
        fs::exists(fs::path(rack->getPresetStore()->getFolder()) / "presets/fx/07._ Empty Location _.fx"));
    rack->getPresetStore()->close(*rack);
}

// A channel preset holds the channel's processing: recalling it brings the EQ back and leaves
// the fader where it is.
TEST_F(DemoPresetStoreTest, AStoredChannelRestoresItsProcessingAndAReorderSwapsTheSlotsKeepingTheirNumbers)
{
    IParameter* volume = parameterAt(*demo, "line/ch1/volume");
    IParameter* eqGain = parameterAt(*demo, "line/ch1/eq/eqgain2");
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(eqGain, nullptr);
    volume->setValue(Variant(0.25), true);
    eqGain->setValue(Variant(0.25), true);
    // Read back instead of assuming 0.25, so the later comparison holds even if the parameter
    // bounds or rounds what it is given.
    const double storedGain = numberOf(*eqGain);

    ASSERT_TRUE(store->storePreset("line/ch1", "presets/channel/03.Lead.channel"));
    const std::set<std::string> names = namesIn(folderOf("channel"));
    EXPECT_EQ(names.count("03.Lead.channel"), 1u);
    EXPECT_EQ(names.count("03.* Empty Location *.channel"), 0u) << "a slot holds one preset";
    EXPECT_EQ(names.size(), 16u);
    EXPECT_NE(readFile(folderOf("channel") / "03.Lead.channel").find(R"("preset_name":"Lead")"),
              std::string::npos);

    // Both values move away from what was stored, so the recall shows which one it touches: the
    // gain must return, the volume must stay at its new value.
    volume->setValue(Variant(0.75), true);
    eqGain->setValue(Variant(0.75), true);
    const double movedVolume = numberOf(*volume);
    ASSERT_TRUE(store->restorePreset("line/ch1", "presets/channel/03.Lead.channel"));
    EXPECT_DOUBLE_EQ(numberOf(*eqGain), storedGain);
    EXPECT_DOUBLE_EQ(numberOf(*volume), movedVolume) << "the fader is not part of a channel preset";

    // The name travels and the number stays with the place: "Lead" goes from 03 to 05, and the
    // empty entry of 05 becomes 03. The folder is listed afresh afterwards, since the earlier set
    // is a snapshot.
    ASSERT_TRUE(store->reorderPreset("presets/channel/03.Lead.channel",
                                     "presets/channel/05.* Empty Location *.channel"));
    const std::set<std::string> reordered = namesIn(folderOf("channel"));
    EXPECT_EQ(reordered.count("05.Lead.channel"), 1u);
    EXPECT_EQ(reordered.count("03.* Empty Location *.channel"), 1u);
    EXPECT_EQ(reordered.size(), 16u);
}

// Paths come from a peer: what names no slot file of the folder changes nothing.
TEST_F(DemoPresetStoreTest, PathsOutsideTheFolderOrOfNoComponentAreRefused)
{
    // Where an escaping path would land: "../x.channel" climbs one level from the run's folder,
    // and in "presets/../../x.channel" the first ".." cancels "presets" and the second climbs out.
    const fs::path outside = fs::path(store->getFolder()).parent_path();
    struct Case
    {
        const char* target;
        const char* file;
    };
    // Three files outside the folder, one empty path, and one well-formed slot path whose channel
    // does not exist, as the line group ends at ch32.
    const Case stores[] = {
        {"line/ch1", "../x.channel"},
        {"line/ch1", "presets/../../x.channel"},
        {"line/ch1", "/tmp/x.channel"},
        {"line/ch1", ""},
        {"line/ch99", "presets/channel/02.X.channel"},
    };
    for (const Case& c : stores)
    {
        SCOPED_TRACE(std::string(c.target) + " " + c.file);
        EXPECT_FALSE(store->storePreset(c.target, c.file));
        EXPECT_FALSE(store->restorePreset(c.target, c.file));
    }
    EXPECT_FALSE(fs::exists(outside / "x.channel"));
    EXPECT_FALSE(store->reorderPreset("presets/channel/01.* Empty Location *.channel", "../x.channel"));
    // Both names are real slots, but of different kinds; a reorder stays within one kind's folder.
    EXPECT_FALSE(store->reorderPreset("presets/channel/01.* Empty Location *.channel",
                                      "presets/scene/02.* Empty Location *.scene"));
    // A refusal must leave no half-done work: slot 01 keeps its name and slot 02 was not filled
    // for the missing channel.
    EXPECT_EQ(namesIn(folderOf("channel")).count("01.* Empty Location *.channel"), 1u);
    EXPECT_EQ(namesIn(folderOf("channel")).count("02.X.channel"), 0u);
}
