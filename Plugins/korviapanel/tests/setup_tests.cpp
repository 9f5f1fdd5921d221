// The console panel's setup components: the local mixer settings in their file (per mixer, in a
// settings folder of this test's own), what they switch on the strips (fader link, fader locate,
// peak hold), the master section's talkback assign mode, and the mute groups' store requests
// as a mixer of this process receives them.
#include "Plugins/korviapanel/channels/kvchannelcomponent.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/setup/kvmixersettings.h"
#include "Plugins/korviapanel/setup/kvmutegroupcomponent.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/model/channelgroup.h"
#include "componenttree/wire/messageattributes.h"
#include "dspkit/meterdisplaymodel.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/containers/memorystream.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

using namespace Zyk;
using namespace Vantorin::Quillon;
using Vantorin::Quillon::Test::loadDefinitions;
using Vantorin::Quillon::Test::valueOf;
namespace QX = Vantorin::QX;
namespace fs = std::filesystem;

namespace
{

// Looks up a direct child by name and narrows it to Component. The result can be null, so callers
// assert on it before they use it.
Component* childOf(Component& parent, const char* name)
{
    return unknown_cast<Component>(static_cast<IObjectNode*>(parent.findChild(String(name))));
}

// Takes a zero-based position within the group, so index 2 is the group's third strip. A panel
// without that group gives null instead of a dereference of a null group.
KVChannelComponent* channelOf(KVMixerComponent& panel, KVMixerComponent::GroupIndex group, int32 index)
{
    QX::ChannelGroupComponent* channels = panel.getChannelGroup(group);
    return channels ? unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(channels->getChild(index)))
                    : nullptr;
}

// Goes through setValue with its second argument true, the way these tests stand in for a user's
// change. The ASSERT needs a void function and leaves only this helper: with a null parameter the
// test is marked failed but runs on with nothing set.
void set(IParameter* parameter, double value)
{
    ASSERT_NE(parameter, nullptr);
    parameter->setValue(Variant(value), true);
}

// The panels of this fixture keep their settings in a folder of its own, empty at the start.
class SettingsTest : public ::testing::Test
{
protected:
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process share the path, which is why SetUp empties it first.
    fs::path home = fs::temp_directory_path() / ("kvmixersettings-" + std::to_string(::getpid()));
    // Stays empty when XDG_CONFIG_HOME was not set at all, so that TearDown can tell "unset" from
    // "set to an empty string" and restore exactly that.
    std::optional<std::string> savedConfig;

    void SetUp() override
    {
        ASSERT_TRUE(loadDefinitions());
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            savedConfig = config;
        fs::remove_all(home);
        // Redirects the settings before a test makes its first panel; otherwise a panel would work
        // on the settings of the user running the tests. The final 1 replaces a value that is
        // already there.
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so it is put back for the tests that run
        // after this one.
        if (savedConfig)
            setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // With an error code passed in, remove_all reports a failure there instead of throwing out
        // of TearDown.
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    // Where the tests expect the settings on disk: below this folder each mixer has one folder,
    // and in it a file named "settings". The path is only computed, so asking for it creates
    // nothing.
    fs::path local() const { return home / "config" / "Vantorin" / "Korvia NX" / "Local"; }

    // The name is set before initialize because the settings are kept per mixer name: the tests
    // read the restored values as soon as this returns. A panel named later would not have looked
    // in its own folder.
    static SharedPtr<ZarnMixerComponent> makePanel(const char* name)
    {
        auto panel = makeShared<ZarnMixerComponent>();
        panel->setName(String::fromUTF8(name));
        EXPECT_EQ(panel->initialize(nullptr), kResultOk);
        return panel;
    }
    // Terminates the panel before its reference is dropped. The caller's pointer is null
    // afterwards and can take a new panel, which is how the tests play a restart.
    static void close(SharedPtr<ZarnMixerComponent>& panel)
    {
        panel->terminate();
        panel.reset();
    }
    // The pointer is borrowed from the panel's tree. Don't use it after close(); a restarted panel
    // has settings of its own, so fetch them again.
    static KVMixerSettings* settingsOf(KVMixerComponent& panel)
    {
        return unknown_cast<KVMixerSettings>(
            static_cast<IObjectNode*>(panel.findChild(String("mixersettings"))));
    }
    static void switchFaderLink(KVMixerComponent& panel, int32 on)
    {
        settingsOf(panel)->findParameter("faderlink")->setValue(Variant(on), true);
    }
    // Reads the raw bytes, so comparisons are exact to the byte. A file that is missing or can't
    // be opened reads as an empty string, not as an error.
    static std::string read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

} // namespace

// Plays two starts of the same mixer: the first checks the initial values and the file written by
// one change, the second checks that the values come back while a differently named mixer stays at
// its initial ones.
TEST_F(SettingsTest, AFirstStartWritesNothingUntilASettingChangesAndARestartRestoresIt)
{
    auto panel = makePanel("Stage Left");
    KVMixerSettings* settings = settingsOf(*panel);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(valueOf(settings->findParameter("faderlink")), 0);
    EXPECT_EQ(valueOf(settings->findParameter("faderlocate")), 1);
    EXPECT_EQ(valueOf(settings->findParameter("peakhold")), 0);
    EXPECT_TRUE(settings->isFaderLocateOn());
    // Making and initializing a panel must not create even the folder; the first change does that.
    EXPECT_FALSE(fs::exists(local()));

    set(settings->findParameter("faderlink"), 1);
    EXPECT_TRUE(settings->isFaderLinkOn());
    const fs::path file = local() / "Stage Left" / "settings";
    ASSERT_TRUE(fs::is_regular_file(file));
    // The name used while saving must be gone once the save is complete, leaving just the finished
    // file.
    EXPECT_FALSE(fs::exists(local() / "Stage Left" / ".settings.saving"));
    // A JSON object of the three settings, nothing else.
    const std::string text = read(file);
    MemoryStream stream;
    stream.write(text.data(), int32(text.size()));
    // Writing left the position at the end of the stream, so without the rewind the archive would
    // find nothing to read.
    stream.seek(0, IStream::kSeekSet);
    Attributes stored;
    JsonArchive archive(stream, nullptr, CString());
    ASSERT_TRUE(archive.loadAttributes(CString(), stored));
    EXPECT_TRUE(archive.loadedAnObject());
    // Only faderlink was changed, yet all three values are in the file: a save writes the whole
    // set. The count together with the three lookups below rules out any further entry.
    EXPECT_EQ(stored.countAttributes(), 3);
    for (const auto& [name, value] : {std::pair{"faderlink", 1}, {"faderlocate", 1}, {"peakhold", 0}})
    {
        Variant held;
        ASSERT_TRUE(stored.getAttribute(held, CString(name))) << name << " in " << text;
        EXPECT_EQ(held.asInt(), value) << name;
    }
    close(panel);

    // The next start reads them back, and the switches follow; another mixer keeps its own.
    auto other = makePanel("Other Mixer");
    panel = makePanel("Stage Left");
    EXPECT_EQ(valueOf(settingsOf(*panel)->findParameter("faderlink")), 1);
    EXPECT_TRUE(settingsOf(*panel)->isFaderLinkOn());
    EXPECT_FALSE(settingsOf(*other)->isFaderLinkOn());
    EXPECT_EQ(read(file), text); // loading writes nothing
    // No setting of this mixer was changed, so it has no folder, although its panel was open while
    // the other's file was read.
    EXPECT_FALSE(fs::exists(local() / "Other Mixer"));
    close(panel);
    close(other);
}

// The mixer's name comes from the network: only a plain path segment names its folder.
TEST_F(SettingsTest, AMixerNameThatIsNoPlainSegmentNamesAHashedFolderInsideLocal)
{
    // Spaces, parentheses and digits are fine in a folder name and stay as they are, so ordinary
    // mixers keep a readable folder.
    EXPECT_EQ(KVMixerSettings::getFolderName(String("Stage Left")).toUtf8(), "Stage Left");
    EXPECT_EQ(KVMixerSettings::getFolderName(String("Korvia C32NX (2)")).toUtf8(), "Korvia C32NX (2)");
    // The length is passed explicitly because of the zero in the middle; taken as a terminated
    // string the name would end after "a" and the case would not be tested.
    const uchar16 withNul[] = {u'a', 0, u'b'};
    String nul;
    nul.assign(withNul, 3);
    std::vector<std::string> folders;
    for (const String& name :
         {String(""), String("."), String(".."), String("../x"), String("a/b"), String("a\\b"), nul})
    {
        const std::string folder = KVMixerSettings::getFolderName(name).toUtf8();
        SCOPED_TRACE(name.toUtf8());
        EXPECT_EQ(folder.rfind("mixer-", 0), 0u);
        // Six characters of "mixer-" and eight more, whatever the length of the name, the empty
        // one included.
        EXPECT_EQ(folder.size(), 14u);
        EXPECT_EQ(folder.find_first_of("/\\"), std::string::npos);
        // Compares with the folders of all names before it. "a/b" and "a\b", for example, must not
        // end up sharing one folder, or two mixers would overwrite each other's settings.
        for (const std::string& other : folders)
            EXPECT_NE(folder, other);
        folders.push_back(folder);
    }

    auto panel = makePanel("../x");
    set(settingsOf(*panel)->findParameter("peakhold"), 1);
    const fs::path file = local() / KVMixerSettings::getFolderName(String("../x")).toUtf8() / "settings";
    EXPECT_TRUE(fs::is_regular_file(file));
    // Where the file's folder would be if the name were appended as it is: "Local/../x" is "x"
    // beside Local.
    EXPECT_FALSE(fs::exists(local().parent_path() / "x"));
    close(panel);
}

// Makes one good save, then blocks the temporary name with a directory, so that the next save
// can't create its file there. The failure must show in save()'s result and leave the earlier
// contents alone.
TEST_F(SettingsTest, ASettingsFileThatCannotBeWrittenKeepsThePreviousOne)
{
    auto panel = makePanel("Stage Left");
    KVMixerSettings* settings = settingsOf(*panel);
    set(settings->findParameter("peakhold"), 1);
    const fs::path file = local() / "Stage Left" / "settings";
    const std::string before = read(file);
    // An unreadable file also reads as empty, and the comparison at the end would then hold
    // between two empty strings.
    ASSERT_FALSE(before.empty());
    // The new file is written beside the old one first: where that cannot be made, nothing
    // replaces the old one.
    fs::create_directories(local() / "Stage Left" / ".settings.saving" / "inside");
    set(settings->findParameter("faderlink"), 1);
    // The change just above already had its chance to save; the direct call is there to see the
    // result, which a parameter change doesn't hand back.
    EXPECT_FALSE(settings->save());
    EXPECT_EQ(read(file), before);
    // The blocking directory is still there, so a failed save doesn't clear away what stands in
    // its place. Its "inside" folder keeps it from being empty.
    EXPECT_TRUE(fs::is_directory(local() / "Stage Left" / ".settings.saving"));
    close(panel);
}

// What a settings file holds is read within the settings' bounds; a file that is no settings
// document leaves the initial settings and stays as it was.
TEST_F(SettingsTest, ASettingsFileIsReadWithinBoundsAndABrokenOneChangesNothing)
{
    // The text of a settings file and the three values the panel must show after reading it. A
    // setting that the text lacks is expected at its initial value: 0, 1 and 0 in this order.
    struct Case
    {
        const char* text;
        int32 faderLink, faderLocate, peakHold;
    };
    // Numbers out of range go to the nearest bound: 7 becomes 1 and -3 becomes 0. Unknown keys
    // such as "other" are passed over. The third text breaks off inside a key, and its complete
    // "faderlink": 1 must not count either, so all three settings stay initial. An array and an
    // empty file give the same result.
    for (const Case& c :
         {Case{R"({"faderlink": 7, "faderlocate": 0})", 1, 0, 0},
          Case{R"({"faderlink": -3, "peakhold": 1, "other": "x"})", 0, 1, 1},
          Case{R"({"faderlink": 1, "faderlocate)", 0, 1, 0}, Case{"[1, 2, 3]", 0, 1, 0}, Case{"", 0, 1, 0}})
    {
        SCOPED_TRACE(c.text);
        const fs::path file = local() / "Stage Left" / "settings";
        fs::create_directories(file.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the panel is made. Truncating drops the longer text of an earlier case.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        auto panel = makePanel("Stage Left");
        KVMixerSettings* settings = settingsOf(*panel);
        EXPECT_EQ(valueOf(settings->findParameter("faderlink")), c.faderLink);
        EXPECT_EQ(valueOf(settings->findParameter("faderlocate")), c.faderLocate);
        EXPECT_EQ(valueOf(settings->findParameter("peakhold")), c.peakHold);
        EXPECT_EQ(settings->isFaderLocateOn(), c.faderLocate != 0);
        // Holds for the corrected values too: the 7 that was read as 1 is still a 7 in the file,
        // because loading doesn't write back.
        EXPECT_EQ(read(file), c.text);
        close(panel);
    }
}

// Covers both ways a meter gets the peak line: a model that exists when the setting changes is
// switched on the spot, and one created after a restart takes up the stored setting.
TEST_F(SettingsTest, PeakHoldSwitchesTheStripsMetersAtOnceAndThoseMadeLater)
{
    auto panel = makePanel("Stage Left");
    KVChannelComponent* input = channelOf(*panel, KVMixerComponent::kLine, 0);
    ASSERT_NE(input, nullptr);
    // The model has to exist before the setting changes, as this half of the test is about meters
    // already there.
    input->createMeterModel(1);
    const auto holds = [](KVChannelComponent& channel)
    { return (channel.getMeterModel()->getFlags() & DSPKit::MeterDisplayModel::kPeakLine) != 0; };
    ASSERT_FALSE(holds(*input));
    set(settingsOf(*panel)->findParameter("peakhold"), 1);
    EXPECT_TRUE(holds(*input));
    set(settingsOf(*panel)->findParameter("peakhold"), 0);
    EXPECT_FALSE(holds(*input));
    set(settingsOf(*panel)->findParameter("peakhold"), 1);
    close(panel);

    // The last change left peakhold at 1 in the file, so this panel starts with it on. Its meter
    // model is created only afterwards, and on a strip of another group.
    panel = makePanel("Stage Left");
    KVChannelComponent* aux = channelOf(*panel, KVMixerComponent::kAux, 2);
    ASSERT_NE(aux, nullptr);
    aux->createMeterModel(1);
    EXPECT_TRUE(holds(*aux));
    close(panel);
}

// Fader link needs two things at once, the panel's setting and the link switch of the strip. The
// partner is the next strip, here indexes 2 and 3; index 4 stays out of the link and serves the
// fader locate part.
TEST_F(SettingsTest, FaderLinkMovesALinkedPartnerAndFaderLocateFollowsTheRelease)
{
    auto panel = makePanel("Stage Left");
    KVMixerSettings* settings = settingsOf(*panel);
    KVChannelComponent* first = channelOf(*panel, KVMixerComponent::kLine, 2);
    KVChannelComponent* partner = channelOf(*panel, KVMixerComponent::kLine, 3);
    KVChannelComponent* unlinked = channelOf(*panel, KVMixerComponent::kLine, 4);
    ASSERT_TRUE(first && partner && unlinked);
    IParameter* volume = first->getParameterByTag(KVChannelComponent::kTagVolume);
    IParameter* partnerVolume = partner->getParameterByTag(KVChannelComponent::kTagVolume);
    set(first->getParameterByTag(KVChannelComponent::kTagLink), 1);

    struct Case
    {
        int32 faderLink;
        bool linked;
        bool follows;
    };
    // Each case moves the fader to a new value, 0.3, 0.4 and then 0.5, so every step is a real
    // change and none comes near the partner's 0.9.
    double value = 0.2;
    // Setting without link, link without setting, then both: just the last may move the partner.
    // The first two expect it to keep the 0.9 it was given.
    for (const Case& c : {Case{0, true, false}, Case{1, false, false}, Case{1, true, true}})
    {
        SCOPED_TRACE(testing::Message() << "faderlink " << c.faderLink << " linked " << c.linked);
        switchFaderLink(*panel, c.faderLink);
        set(first->getParameterByTag(KVChannelComponent::kTagLink), c.linked ? 1 : 0);
        set(partnerVolume, 0.9);
        value += 0.1;
        set(volume, value);
        Variant held;
        partnerVolume->getValue(held);
        if (c.follows)
            EXPECT_NEAR(held.asDouble(), value, 1e-6);
        else
            EXPECT_NEAR(held.asDouble(), 0.9, 1e-6);
    }

    IParameter* locate = panel->findParameterByPath(String("global/fader_locate"));
    ASSERT_NE(locate, nullptr);
    IParameter* pan = unlinked->getParameterByTag(KVChannelComponent::kTagPan);
    IParameter* fader = unlinked->getParameterByTag(KVChannelComponent::kTagVolume);
    // Runs with the setting off and then on. The locate parameter is put back to 0 in each round,
    // so a 1 at the end can only come from this round's release.
    for (int32 on : {0, 1})
    {
        SCOPED_TRACE(testing::Message() << "faderlocate " << on);
        set(settings->findParameter("faderlocate"), on);
        set(locate, 0);
        // Touching and releasing a control other than the fader must not locate, whichever way the
        // setting stands.
        pan->beginEdit();
        pan->endEdit();
        EXPECT_EQ(valueOf(locate), 0);
        fader->beginEdit();
        // Taking hold of the fader is not enough; the locate parameter changes when endEdit
        // releases it.
        EXPECT_EQ(valueOf(locate), 0);
        fader->endEdit();
        EXPECT_EQ(valueOf(locate), on);
    }
    close(panel);
}

// Two panels open at once: each strip follows the switches of its own mixer's settings.
TEST_F(SettingsTest, TwoPanelsOpenAtOnceEachFollowTheirOwnFaderLinkAndFaderLocate)
{
    // A panel with the settings given to it, which are also the results expected from it: a
    // partner that follows or not, and the locate value after the release.
    struct Panel
    {
        SharedPtr<ZarnMixerComponent> panel;
        int32 faderLink, faderLocate;
    };
    // The two get opposite settings, so switches shared between panels would give at least one of
    // them a wrong result.
    Panel panels[] = {{makePanel("Stage Left"), 1, 0}, {makePanel("Stage Right"), 0, 1}};
    // Both panels are set up before either is checked. In a single loop the first would be checked
    // before the second had a chance to disturb it.
    for (Panel& each : panels)
    {
        set(settingsOf(*each.panel)->findParameter("faderlink"), each.faderLink);
        set(settingsOf(*each.panel)->findParameter("faderlocate"), each.faderLocate);
        set(channelOf(*each.panel, KVMixerComponent::kLine, 2)
                ->getParameterByTag(KVChannelComponent::kTagLink),
            1);
    }
    for (Panel& each : panels)
    {
        SCOPED_TRACE(each.panel->getName().toUtf8());
        IParameter* volume = channelOf(*each.panel, KVMixerComponent::kLine, 2)
                                 ->getParameterByTag(KVChannelComponent::kTagVolume);
        IParameter* partner = channelOf(*each.panel, KVMixerComponent::kLine, 3)
                                  ->getParameterByTag(KVChannelComponent::kTagVolume);
        IParameter* locate = each.panel->findParameterByPath(String("global/fader_locate"));
        ASSERT_NE(locate, nullptr);
        set(partner, 0.9);
        set(locate, 0);
        // The edit brackets matter here: the partner follows the value change, while fader locate
        // waits for endEdit. One gesture therefore checks both settings.
        volume->beginEdit();
        set(volume, 0.4);
        volume->endEdit();
        Variant held;
        partner->getValue(held);
        // "Stage Left" has the link on, so its partner goes from 0.9 to 0.4 and locate stays 0.
        // "Stage Right" keeps the partner at 0.9 and gets locate 1.
        EXPECT_NEAR(held.asDouble(), each.faderLink ? 0.4 : 0.9, 1e-6);
        EXPECT_EQ(valueOf(locate), each.faderLocate);
    }
    for (Panel& each : panels)
        close(each.panel);
}

// Follows the assign mode through three ways of changing it: a press toggles it, a release leaves
// it alone, and talkback going off clears it.
TEST(MasterSectionTest, TheTalkButtonSwitchesTheAssignModeAndTalkbackOffEndsIt)
{
    ASSERT_TRUE(loadDefinitions());
    auto panel = makeShared<ZarnMixerComponent>();
    ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    Component* master = childOf(*panel, "mastersection");
    ASSERT_NE(master, nullptr);
    IParameter* talk = master->getParameterByTag(34);
    IParameter* mode = master->findParameter("talkbackAssignMode");
    ASSERT_NE(talk, nullptr);
    ASSERT_NE(mode, nullptr);
    // The button is fetched by tag and the mode by name; these two checks tie each to its other
    // key, so a renumbered parameter fails here and not further down with a puzzling value.
    EXPECT_STREQ(talk->getName().str(), "talkpressed");
    EXPECT_EQ(mode->getTag(), 300);

    // Pressed while talkback is off: the mode comes on.
    talk->beginEdit();
    // The value has not been set yet: beginEdit alone, the press, switches the mode.
    EXPECT_EQ(valueOf(mode), 1);
    talk->setValue(Variant(int32(1)), true);
    talk->endEdit();
    EXPECT_EQ(valueOf(mode), 1);
    // Pressed while it is on: the mode goes off.
    talk->beginEdit();
    EXPECT_EQ(valueOf(mode), 0);
    talk->endEdit();
    // On again, then talkback goes off on the mixer: the mode ends.
    mode->setValue(Variant(int32(1)), true);
    // The value was left at 1 above, so this is a real change to 0. The false sets it apart from a
    // user's edit, which passes true.
    talk->setValue(Variant(int32(0)), false);
    EXPECT_EQ(valueOf(mode), 0);
    panel->terminate();
}

namespace
{

// A mixer of this process that keeps every message a panel sends it.
struct MessageMixer final : QX::IEventHandler
{
    // Keeps messages of both codes, since a panel's message may arrive as either. Each is wrapped
    // in an object of its own that the list then owns, so it can be examined after the packet has
    // been handled.
    tresult handleEvent(void*, const QX::Packet* packet) override
    {
        if (packet && (packet->code == QX::kJsonMessage || packet->code == QX::kZipMessage))
            messages.push_back(SharedPtr<QX::MessageAttributes>::adopt(new QX::MessageAttributes(*packet)));
        return kResultOk;
    }
    // Returns the matching messages in the order they arrived. The list is never emptied, so a
    // later call in the same test includes the earlier ones.
    std::vector<SharedPtr<QX::MessageAttributes>> named(const char* id) const
    {
        std::vector<SharedPtr<QX::MessageAttributes>> found;
        for (const auto& message : messages)
            if (std::string(message->getId()) == id)
                found.push_back(message);
        return found;
    }
    std::vector<SharedPtr<QX::MessageAttributes>> messages;
    // Filled in by addServer and then given to the panel's server description, so it has no use
    // before the registration.
    int32 id = 0;
};

// Connects a real panel to the message mixer over the loopback network, so that the tests see what
// is actually sent and not just what the panel's parameters hold.
class MuteGroupTest : public ::testing::Test
{
protected:
    MessageMixer mixer;
    SharedPtr<ZarnMixerComponent> panel;
    Component* muteGroups = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(loadDefinitions());
        QX::INetworkManager* manager = QXGetNetworkManager();
        // The order counts: settings before the start, the server registered before its id goes
        // into the description, and the panel initialized before it connects.
        manager->setSettings(QxTest::loopbackSettings(QxTest::testPort(12)));
        ASSERT_EQ(manager->start(), 0);
        QX::ServerDescriptor descriptor;
        descriptor.title = "Mixer";
        descriptor.type = "AUD";
        ASSERT_EQ(manager->addServer(&mixer.id, &mixer, &descriptor, QX::kServerLocalOnly), 0);
        panel = makeShared<ZarnMixerComponent>();
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
        auto description = makeShared<QX::ServerDescription>();
        description->setServerId(mixer.id);
        panel->connect(description.get());
        muteGroups = childOf(*panel, "mutegroup");
        ASSERT_NE(muteGroups, nullptr);
    }
    void TearDown() override
    {
        // Undoes SetUp from the panel's side first: the panel leaves while the mixer is still
        // registered, then the server is removed, and the manager is stopped last so the next test
        // can start it again.
        panel->disconnect(false);
        panel->terminate();
        panel.reset();
        QX::INetworkManager* manager = QXGetNetworkManager();
        manager->removeServer(&mixer);
        manager->processPeriodic();
        manager->stop();
    }
    // The index of each store request the mixer has received, once count have come.
    std::vector<int32> storedIndexes(std::size_t count)
    {
        // Waits for at least count messages since the start of the test, not for count new ones.
        // It is an EXPECT because ASSERT can't be used in a function that returns a value; after a
        // timeout the result is simply shorter.
        EXPECT_TRUE(QxTest::pumpUntil(
            [&] { return mixer.named(KVMuteGroupComponent::kMessageId).size() >= count; }, 5000));
        std::vector<int32> indexes;
        // Takes everything that has come, even beyond count, so a surplus request shows up in the
        // caller's comparison.
        for (const auto& message : mixer.named(KVMuteGroupComponent::kMessageId))
        {
            EXPECT_EQ(message->getUrl().toUtf8(), "mutegroup");
            Variant index;
            EXPECT_TRUE(message->getAttribute(index, CString(KVMuteGroupComponent::kIndexKey)));
            indexes.push_back(index.asInt());
        }
        return indexes;
    }
};

} // namespace

// Buttons are numbered from 1 and the index sent from 0: "store3" sends 2 and "store5" sends 4.
// The first press happens in store mode and must end it, the second happens without it.
TEST_F(MuteGroupTest, AStoreButtonSendsItsGroupsIndexAndLeavesStoreMode)
{
    IParameter* store = muteGroups->findParameter("store");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getTag(), KVMuteGroupComponent::kStoreTag);
    set(store, 1);
    set(muteGroups->findParameter("store3"), 1);
    EXPECT_EQ(valueOf(store), 0);
    EXPECT_EQ(storedIndexes(1), std::vector<int32>{2});

    // Without store mode a store button still stores.
    set(muteGroups->findParameter("store5"), 1);
    // The list is cumulative, so the 2 of the first press is expected again ahead of the new 4.
    EXPECT_EQ(storedIndexes(2), (std::vector<int32>{2, 4}));
    // The panel's own buttons are no mixer parameters: nothing else went out for them.
    EXPECT_EQ(mixer.named("presetMuteGroup").size(), 2u);
}
