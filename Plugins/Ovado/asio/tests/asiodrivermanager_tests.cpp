// The driver manager over a fixture driver list, and the audio-device classes it yields.
#include "Plugins/Ovado/asio/asiodriverclasses.h"
#include "Plugins/Ovado/asio/asiodrivermanager.h"
#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;
using namespace Zyk::Asio;

namespace
{

// A loopback driver entry per line of descriptions, with class IDs {…-00000000000n}.
std::string fixtureEntry(const char* name, int number, const char* description)
{
    // The zero-padded number keeps the text at 38 characters, braces included, so 64 bytes leave
    // room. Number 5 gives {A5A5A5A5-0000-4000-8000-000000000005}.
    char clsid[64];
    std::snprintf(clsid, sizeof(clsid), "{A5A5A5A5-0000-4000-8000-%012d}", number);
    return std::string("[") + name + "]\nDriver = \"loopback\"\nCLSID = \"" + clsid + "\"\nDescription = \"" +
           description + "\"\n";
}

// Has to format the number exactly as fixtureEntry does, because the tests use the result to look
// up entries which that function wrote.
UIDBytes fixtureID(int number)
{
    char text[64];
    std::snprintf(text, sizeof(text), "{A5A5A5A5-0000-4000-8000-%012d}", number);
    UID id;
    id.fromCString(text);
    return id;
}

// The class ID expected of the built-in loopback entry, which sits at index 0 ahead of the
// fixture's own entries.
constexpr UIDBytes kLoopbackID{0x4F2A9C61, 0x3B7E, 0x4D05, 0xA8, 0xC2, 0x6E, 0x1B, 0x5D, 0x9F, 0x0A, 0x37};

class AsioDriverManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starting from the built-in list puts its one driver at index 0, so the entry numbered n
        // below is also getDriver(n).
        auto list = std::make_unique<AsioDriverList>(AsioDriverList::builtIn());
        std::string settings;
        // Registration leaves out the first three by their exact spelling; the fourth differs from
        // the first in case alone and is kept. The next ones try the cutting of a leading "ASIO "
        // and of "ASIO Driver" with all that follows it. "ASIO " is cut down to nothing, while the
        // empty description falls back to the entry's name.
        const char* descriptions[] = {"Generic Low Latency ASIO Driver",
                                      "ASIO Multimedia Driver",
                                      "ASIO DirectX Full Duplex Driver",
                                      "generic low latency asio driver",
                                      "ASIO Fireface ASIO Driver x64 1.2",
                                      "asio Lower Prefix",
                                      "Mixer asio driver v2",
                                      "ASIO ",
                                      "",
                                      "Spare One",
                                      "Spare Two"};
        int number = 1;
        // The comma joins both expressions into one loop body, so number advances with each
        // description.
        for (const char* description : descriptions)
            settings += fixtureEntry(("Entry " + std::to_string(number)).c_str(), number, description),
                number++;
        // The first four have no usable class ID and must drop out of the list without
        // applySettings reporting an error. The last one has a valid ID and stays.
        settings +=
            "[No CLSID]\nDriver = \"loopback\"\nDescription = \"x\"\n"
            "[Empty CLSID]\nCLSID = \"\"\nDescription = \"x\"\n"
            "[Unbraced CLSID]\nCLSID = \"A5A5A5A5-0000-4000-8000-000000000099\"\nDescription = \"x\"\n"
            "[Number CLSID]\nCLSID = 12\nDescription = \"x\"\n"
            "[Number Description]\nDriver = \"loopback\"\n"
            "CLSID = \"{A5A5A5A5-0000-4000-8000-000000000050}\"\nDescription = 7\n";
        std::vector<std::string> errors;
        list->applySettings(settings, &errors);
        ASSERT_TRUE(errors.empty());
        // The list is in place before the test body first asks for instance(). If the assertion
        // above fails, SetUp returns early and the test body is skipped, but TearDown still runs.
        AsioDriverManager::setDriverList(std::move(list));
    }
    void TearDown() override
    {
        // Both are static state that would outlive the test, so the manager goes first and then
        // the list is taken back.
        AsioDriverManager::destroyInstance();
        AsioDriverManager::setDriverList(nullptr);
    }
};

} // namespace

TEST_F(AsioDriverManagerTest, ListSkipsBadIdentifiersAndNamesEmptyDescriptionsByTheirEntry)
{
    AsioDriverManager& manager = AsioDriverManager::instance();
    // One built-in driver, eleven described entries and "Number Description" make 13; the four
    // entries with a bad class ID are not counted.
    ASSERT_EQ(manager.countDrivers(), 13);
    EXPECT_EQ(manager.getDriver(0)->description.toUtf8(), "Vantorin Loopback ASIO Driver");
    EXPECT_EQ(UIDBytes(manager.getDriver(0)->clsid), kLoopbackID);
    EXPECT_EQ(manager.getDriver(9)->description.toUtf8(), "Entry 9");
    // A description of the wrong type counts as absent.
    EXPECT_EQ(manager.getDriver(12)->description.toUtf8(), "Number Description");
    EXPECT_EQ(manager.getDriver(13), nullptr);
    EXPECT_EQ(manager.findDriver(fixtureID(5)), manager.getDriver(5));
    // 99 is the number in the unbraced entry, so a null here also shows that an ID without braces
    // is not accepted.
    EXPECT_EQ(manager.findDriver(fixtureID(99)), nullptr);
}

TEST_F(AsioDriverManagerTest, DriverClassesAreNamedByTheCutDescriptionInSubCategoryAsio)
{
    ClassFactory* registry = ClassFactory::instance();
    ASSERT_NE(registry, nullptr);
    registerDriverClasses(*registry, AsioDriverManager::instance(), nullptr);
    std::vector<std::string> names;
    for (int32 i = 0; i < registry->getNumClasses(); i++)
    {
        ClassDesc description;
        ASSERT_TRUE(registry->getClassDescription(description, i));
        EXPECT_EQ(description.category.toUtf8(), "AudioDevice");
        EXPECT_EQ(description.subCategory.toUtf8(), "ASIO");
        names.push_back(description.name.toUtf8());
    }
    // Three of the 13 drivers are left out, which leaves 10 in list order. The prefix is cut in
    // upper case only, so "asio Lower Prefix" stays whole, but the suffix is found in either case:
    // "Mixer asio driver v2" becomes "Mixer".
    EXPECT_EQ(names, (std::vector<std::string>{"Vantorin Loopback", "generic low latency", "Fireface",
                                               "asio Lower Prefix", "Mixer", "", "Entry 9", "Spare One",
                                               "Spare Two", "Number Description"}));
    // A second registration is refused class by class; the first names stay.
    registerDriverClasses(*registry, AsioDriverManager::instance(), nullptr);
    EXPECT_EQ(registry->getNumClasses(), 10);
    registry->release();
}

TEST_F(AsioDriverManagerTest, DriverOpensOnceAndAgainAfterClose)
{
    AsioDriverManager& manager = AsioDriverManager::instance();
    IASIO* driver = manager.openDriver(kLoopbackID);
    ASSERT_NE(driver, nullptr);
    // The entry remembers its open driver; while that is set, a second open of the same class ID
    // answers null.
    EXPECT_EQ(manager.getDriver(0)->openInstance, driver);
    EXPECT_EQ(manager.openDriver(kLoopbackID), nullptr);
    EXPECT_EQ(manager.openDriver(fixtureID(99)), nullptr);
    manager.closeDriver(driver);
    EXPECT_EQ(manager.getDriver(0)->openInstance, nullptr);
    EXPECT_EQ(AsioDriverManager::countOpenDrivers(), 0);
    driver = manager.openDriver(kLoopbackID);
    EXPECT_NE(driver, nullptr);
    manager.closeDriver(driver);
    manager.closeDriver(nullptr);
}

TEST_F(AsioDriverManagerTest, EleventhOpenAnswersNullUntilOneCloses)
{
    AsioDriverManager& manager = AsioDriverManager::instance();
    std::vector<IASIO*> open;
    // Drivers 0 to 9 are all different, so none of these opens can be refused for being open
    // already.
    for (int32 i = 0; i < 10; i++)
    {
        open.push_back(manager.openDriver(manager.getDriver(i)->clsid));
        ASSERT_NE(open.back(), nullptr) << i;
    }
    // Driver 10 has not been opened yet, so the null comes from the limit of ten and not from the
    // rule of one instance per driver.
    EXPECT_EQ(manager.openDriver(manager.getDriver(10)->clsid), nullptr);
    manager.closeDriver(open[3]);
    IASIO* next = manager.openDriver(manager.getDriver(10)->clsid);
    EXPECT_NE(next, nullptr);
    // Takes the place of the closed pointer, so the loop below closes ten live drivers and none
    // twice.
    open[3] = next;
    for (IASIO* driver : open)
        manager.closeDriver(driver);
    EXPECT_EQ(AsioDriverManager::countOpenDrivers(), 0);
}

// A device closes its driver through whichever manager lives then; the slot is freed all the same.
TEST_F(AsioDriverManagerTest, CloseAfterTheManagerWasReplacedFreesTheSlot)
{
    // Ten cycles match the limit: if a slot stayed taken in each, the count would end at 10 and
    // the opens below would all fail.
    for (int32 cycle = 0; cycle < 10; cycle++)
    {
        IASIO* driver = AsioDriverManager::instance().openDriver(kLoopbackID);
        ASSERT_NE(driver, nullptr) << cycle;
        AsioDriverManager::destroyInstance();
        // This instance is a new one that did not open the driver, so freeing the slot cannot
        // depend on what the opening manager remembered.
        AsioDriverManager::instance().closeDriver(driver);
        AsioDriverManager::destroyInstance();
    }
    EXPECT_EQ(AsioDriverManager::countOpenDrivers(), 0);
    AsioDriverManager& manager = AsioDriverManager::instance();
    std::vector<IASIO*> open;
    for (int32 i = 0; i < 10; i++)
        open.push_back(manager.openDriver(manager.getDriver(i)->clsid));
    for (IASIO* driver : open)
    {
        EXPECT_NE(driver, nullptr);
        manager.closeDriver(driver);
    }
}

TEST_F(AsioDriverManagerTest, CallbackSetsForwardToTheirTargetAndRunOutAtTen)
{
    // Its answers tell a forwarded call from a free set's default: selector 2 gives 102 instead of
    // 0, and bufferSwitchTimeInfo hands back its argument instead of null.
    struct Target : AsioCallbackTarget
    {
        int32 switches = 0;
        void bufferSwitch(int32, ASIOBool) override { switches++; }
        void sampleRateDidChange(ASIOSampleRate) override {}
        int32 asioMessage(int32 selector, int32, void*, double*) override { return selector + 100; }
        ASIOTime* bufferSwitchTimeInfo(ASIOTime* params, int32, ASIOBool) override { return params; }
    } targets[11];
    AsioDriverManager& manager = AsioDriverManager::instance();
    std::vector<const ASIOCallbacks*> records;
    // The driver's callbacks carry no argument that names a target, so each target needs a set of
    // its own, and there are ten.
    for (int32 i = 0; i < 10; i++)
        records.push_back(manager.acquireCallbacks(&targets[i]));
    EXPECT_EQ(manager.acquireCallbacks(&targets[10]), nullptr);
    records[4]->bufferSwitch(0, ASIOTrue);
    EXPECT_EQ(targets[4].switches, 1);
    EXPECT_EQ(records[4]->asioMessage(2, 0, nullptr, nullptr), 102);
    EXPECT_FALSE(manager.releaseCallbacks(&targets[10]));
    EXPECT_TRUE(manager.releaseCallbacks(&targets[4]));
    // A free set answers 0 and null and calls nobody.
    ASIOTime time;
    // The record can still be called after its release, so a late call from a driver finds a
    // function that does nothing.
    EXPECT_EQ(records[4]->asioMessage(2, 0, nullptr, nullptr), 0);
    EXPECT_EQ(records[4]->bufferSwitchTimeInfo(&time, 0, ASIOTrue), nullptr);
    // The set released above is the one free set, so the eleventh target must get that same
    // record.
    EXPECT_EQ(manager.acquireCallbacks(&targets[10]), records[4]);
    // The targets are locals, so their sets are given back before they go out of scope. Target 4
    // holds none by now, and its false answer is ignored.
    for (Target& target : targets)
        manager.releaseCallbacks(&target);
}
