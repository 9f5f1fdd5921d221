// Memory presets: stored and recalled by category through their handler, kept in the settings
// document "Presets" across a new handler, and stored by the preset component.
#include "framework/module/presets/memorypreset.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/tests/presetcomponenttestsupport.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/commands/commandmsg.h"

#include <fstream>
#include <iterator>

using namespace Zyk;
using namespace PresetComponentTest;

namespace
{

// An object of no framework class.
class Foreign final : public RefCounted<IUnknown>
{
};

// A framework object that saves and loads itself as attributes: its one parameter.
class Amp final : public Component
{
public:
    // The base class is given the name "amp"; the tests reach the amp's value through its
    // parameter "gain".
    Amp() : Component(String("amp"))
    {
        // The gains the tests set, from -12 to 0, lie within -96 to 12, so the exact comparisons
        // after a restore do not depend on how a value out of range is treated.
        getParams().addFloat(-96., 12., CString("gain"), 0)->setState(IParameter::kStorable, true);
    }
    void setGain(double value) { findParameter(CString("gain"))->setValue(Variant(value), false); }
    // Reads the parameter back through a Variant. The result of findParameter is used unchecked,
    // which relies on the constructor having added "gain".
    double gain()
    {
        Variant value;
        findParameter(CString("gain"))->getValue(value);
        return value.asDouble();
    }
};

// Builds the meta information a preset is stored with. The description is derived from the title,
// "Vocal" giving "Vocal sound", so a later test can tell that it survived the settings document.
SharedPtr<Attributes> metaOf(const char* title, const char* category)
{
    auto meta = makeShared<Attributes>();
    PresetMetaAttributes info(*meta);
    info.setTitle(String::fromUTF8(title));
    // An empty category leaves the key out instead of storing an empty text; the "Bass" row relies
    // on this to land under "(Unknown Category)".
    if (*category)
        info.setText(PresetMetaAttributes::kClassCategoryKey, String::fromUTF8(category));
    info.setDescription(String::fromUTF8((std::string(title) + " sound").c_str()));
    return meta;
}

Url memoryUrl(const char* host, const char* path)
{
    Url url;
    url.setProtocol(String(MemoryPresetHandler::kProtocol));
    url.setHostName(String::fromUTF8(host));
    url.setPath(String::fromUTF8(path), IUrl::kFile);
    return url;
}

// Each test starts without a settings document and with a handler of its own.
class MemoryPresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetMainLoop().setMainThread();
        // The kernel is shared by the whole process, so whichever test comes first initializes it
        // and later ones find it started.
        ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());
        ASSERT_EQ(MemoryPresetHandler::peekInstance(), nullptr);
        // This settings object is created only to learn where the document of that name lies on
        // disk; the path is kept so that a test can read the file itself.
        XmlSettings probe{String(MemoryPresetHandler::kSettingsName)};
        String path;
        probe.getLocation().getNativePath(path);
        settingsFile = path.toUtf8();
        // The file has to go before the handler is made, or presets saved by an earlier test could
        // be read back and upset the counts.
        fs::remove(settingsFile);
        handler = SharedPtr<MemoryPresetHandler>::adopt(new MemoryPresetHandler);
        ASSERT_EQ(MemoryPresetHandler::peekInstance(), handler.get());
    }
    // SetUp asserts that no handler instance exists, so the reference must be dropped here for the
    // next test to start.
    void TearDown() override { handler = {}; }

    // A preset of the meta information stored from the amp at the handler's location.
    SharedPtr<IPreset> store(Amp& amp, IAttributes& meta, double gain)
    {
        // The write location is only the category's folder, so the title is set as its file path:
        // "Vocal" of "Dynamics" becomes host "Dynamics" with path "Vocal".
        Url url;
        EXPECT_TRUE(handler->getWriteLocation(url, &meta));
        url.setPath(PresetMetaAttributes(meta).getTitle(), IUrl::kFile);
        // Set before the store, which takes the amp's present value. The amp keeps this gain
        // afterwards, so a caller must change it before a restore proves anything.
        amp.setGain(gain);
        auto preset = SharedPtr<IPreset>::adopt(handler->createPreset(url, &meta));
        EXPECT_TRUE(preset && preset->store(static_cast<IComponent*>(&amp)));
        // The checks above are EXPECT because the ASSERT macros need a function returning void. A
        // null preset therefore reaches the caller.
        return preset;
    }

    std::string settingsFile;
    SharedPtr<MemoryPresetHandler> handler;
};

} // namespace

TEST_F(MemoryPresetTest, PresetsAreStoredAndRecalledByCategory)
{
    struct Row
    {
        const char* title;
        const char* category;
        const char* host; // of the write location and the preset's url
        // The place to look in is given apart from the place of storing, so that a row can ask for
        // the wrong category or name.
        const char* openHost;
        const char* openPath;
        bool found;
    };
    // The rows share one handler and build on each other: "Dynamics" already exists when "Kick" is
    // sought there, and "Drums" holds three presets when "Ride" is not found.
    const Row rows[] = {
        {"Vocal", "Dynamics", "Dynamics", "Dynamics", "vocal", true}, // names compare without case
        {"Bass", "", "(Unknown Category)", "(Unknown Category)", "Bass", true},
        {"Kick", "Drums", "Drums", "Dynamics", "Kick", false},          // another category
        {"Snare", "Drums", "Drums", "Drums", "/Snare.mempreset", true}, // as the store path writes it
        {"Hat", "Drums", "Drums", "Drums", "Ride", false},              // another name
        {"Lead", "Synth", "Synth", "Nowhere", "Lead", false},           // no such category
    };
    for (const Row& row : rows)
    {
        Amp amp;
        auto meta = metaOf(row.title, row.category);
        Url location;
        ASSERT_TRUE(handler->getWriteLocation(location, meta.get()));
        EXPECT_EQ(location.getHostName().toUtf8(), row.host) << row.title;
        EXPECT_EQ(location.getType(), IUrl::kFolder) << row.title;
        SharedPtr<IPreset> stored = store(amp, *meta, -3.);
        ASSERT_TRUE(stored) << row.title;
        Url presetUrl;
        ASSERT_TRUE(stored->getUrl(presetUrl));
        EXPECT_EQ(presetUrl.getHostName().toUtf8(), row.host) << row.title;
        // Whatever form the path of the url has, the name taken from it must be the bare title in
        // its original spelling.
        EXPECT_EQ(MemoryPresetHandler::getPresetName(presetUrl).toUtf8(), row.title) << row.title;

        // Wipes out the -3 left by the store, so that finding -3 again can only be the work of
        // restore.
        amp.setGain(0.);
        auto opened =
            SharedPtr<IPreset>::adopt(handler->openPreset(memoryUrl(row.openHost, row.openPath), nullptr));
        EXPECT_EQ(bool(opened), row.found) << row.title;
        // Ends the rows that expect no preset, and also keeps an unexpected null, already reported
        // above, from being used.
        if (!opened)
            continue;
        // The preset answers with its stored title and not with the spelling asked for: opened as
        // "vocal", it is still "Vocal".
        EXPECT_EQ(opened->getName().toUtf8(), row.title);
        EXPECT_TRUE(opened->restore(static_cast<IComponent*>(&amp)));
        EXPECT_EQ(amp.gain(), -3.) << row.title;
    }
    // A url of another protocol opens nothing; only one read location per category.
    Url file;
    file.setNativePath(String("/tmp/Vocal.mempreset"), IUrl::kFile);
    EXPECT_EQ(handler->openPreset(file, nullptr), nullptr);
    Url location;
    EXPECT_TRUE(handler->getReadLocation(location, metaOf("Vocal", "Dynamics").get(), 0));
    EXPECT_FALSE(handler->getReadLocation(location, metaOf("Vocal", "Dynamics").get(), 1));
    // What is not a framework object of this module is no target.
    auto meta = metaOf("Plain", "Dynamics");
    auto plain = SharedPtr<IPreset>::adopt(handler->createPreset(memoryUrl("Dynamics", "Plain"), meta.get()));
    auto foreign = makeShared<Foreign>();
    EXPECT_FALSE(handler->canHandle(foreign.get()));
    EXPECT_FALSE(plain->store(foreign.get()));
    EXPECT_FALSE(plain->restore(foreign.get()));
}

TEST_F(MemoryPresetTest, TheManagerOpensAStoredMemoryPresetByItsAddressAndCreatesNothing)
{
    Amp amp;
    // The returned preset is dropped at once; the handler keeps what was stored, so the manager
    // can still open it.
    store(amp, *metaOf("Vocal", "Dynamics"), -4.);
    IPresetManager& manager = getPresetManager();

    auto opened = SharedPtr<IPreset>::adopt(manager.openPreset(memoryUrl("Dynamics", "vocal")));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->getName().toUtf8(), "Vocal");
    amp.setGain(0.);
    EXPECT_TRUE(opened->restore(static_cast<IComponent*>(&amp)));
    EXPECT_EQ(amp.gain(), -4.);

    // The capture must begin before the failing open and ends with GetCapturedStderr, so it holds
    // just the output of that one call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager.openPreset(memoryUrl("Unknown", "x")), nullptr);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The lookup passes false and gets null, so the check itself adds no category that would later
    // appear in the saved file.
    EXPECT_EQ(handler->getCategory(String("Unknown"), false), nullptr) << "no category was made";
    const std::string address = "preset://Unknown/x";
    const std::size_t at = errors.find(address);
    EXPECT_NE(at, std::string::npos) << errors;
    // Searching on from one past the first hit finds a second report. Had there been no hit, npos
    // + 1 wraps to 0 and the whole text is searched again, still without a match.
    EXPECT_EQ(errors.find(address, at + 1), std::string::npos) << "named once: " << errors;
    // Writes the document out; the file is read directly below and would otherwise not be sure to
    // hold the category.
    ASSERT_TRUE(handler->flush());
    std::ifstream file(settingsFile);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("Dynamics"), std::string::npos);
    EXPECT_EQ(saved.find("Unknown"), std::string::npos) << saved;
}

TEST_F(MemoryPresetTest, ACategoryKeepsItsPresetsInOrderThroughTheSettingsDocument)
{
    Amp amp;
    store(amp, *metaOf("Vocal", "Dynamics"), -6.);
    store(amp, *metaOf("Drums", "Dynamics"), -9.);
    // Stored again under a name it has, a preset takes the old one's place.
    store(amp, *metaOf("Vocal", "Dynamics"), -12.);
    PresetCategory* category = handler->getCategory(String("Dynamics"), false);
    ASSERT_NE(category, nullptr);
    // Three stores leave two presets: the second "Vocal" replaces the first at index 0 instead of
    // being added after "Drums".
    ASSERT_EQ(category->countPresets(), 2);
    EXPECT_EQ(category->getPreset(0)->getName().toUtf8(), "Vocal");
    EXPECT_EQ(handler->getCategory(String("Reverb"), false), nullptr);
    ASSERT_TRUE(handler->flush());
    // The old handler is let go in a step of its own, because assigning the new one directly would
    // construct it while the old one still exists.
    handler = {};

    // A new handler reads the document: both presets, in order, with meta information and data.
    handler = SharedPtr<MemoryPresetHandler>::adopt(new MemoryPresetHandler);
    // The earlier pointer belonged to the handler that is gone, so the category must be looked up
    // again.
    category = handler->getCategory(String("Dynamics"), false);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->getName().toUtf8(), "Dynamics");
    ASSERT_EQ(category->countPresets(), 2);
    const char* names[] = {"Vocal", "Drums"};
    // The -12 is from the second store of "Vocal"; a -6 here would mean the replaced data had been
    // saved.
    const double gains[] = {-12., -9.};
    for (int32 i = 0; i < 2; ++i)
    {
        MemoryPreset* preset = category->getPreset(i);
        EXPECT_EQ(preset->getName().toUtf8(), names[i]);
        EXPECT_EQ(PresetMetaAttributes(*preset->getMetaInfo()).getDescription().toUtf8(),
                  std::string(names[i]) + " sound");
        EXPECT_TRUE(preset->restore(static_cast<IComponent*>(&amp)));
        EXPECT_EQ(amp.gain(), gains[i]) << names[i];
    }
    // Removal ignores case as well, so "drums" takes out "Drums" and the second call finds nothing
    // left to remove.
    EXPECT_TRUE(category->removePreset(String("drums")));
    EXPECT_FALSE(category->removePreset(String("Drums")));
    EXPECT_EQ(category->countPresets(), 1);
}

using MemoryPresetComponentTest = PresetComponentFixture;

TEST_F(MemoryPresetComponentTest, TheComponentStoresAndRestoresAMemoryPresetOfItsCategory)
{
    auto memory = SharedPtr<MemoryPresetHandler>::adopt(new MemoryPresetHandler);
    ASSERT_EQ(MemoryPresetHandler::peekInstance(), memory.get());
    // The mime type selects the handler, so it must be set before the component is asked to store;
    // the next line checks that this very handler is used.
    presets->setPresetMimeType(CString(MemoryPresetHandler::kMimeType));
    EXPECT_EQ(&presets->getPresetHandler(), static_cast<IPresetFileHandler*>(memory.get()));
    target->edit("cutoff", 300.);
    target->edit("volume", -3.);
    storeAs("Vocal");
    // The component supplies the category "Instrument" as host and the extension; only the name
    // was given.
    EXPECT_EQ(utf8Url(presets->getUrl()), "preset://Instrument/Vocal.mempreset");
    PresetCategory* category = memory->getCategory(String("Instrument"), false);
    ASSERT_NE(category, nullptr);
    ASSERT_NE(category->findPreset(String("Vocal")), nullptr);

    // A memory preset holds the whole object; the store asks before it replaces one.
    target->edit("cutoff", 5.);
    target->edit("volume", 0.);
    // The same name again makes the store meet the existing preset, which brings up the alert
    // counted below.
    nameTyped = "Vocal";
    EXPECT_TRUE(presets->interpretCommand(CommandMsg{CString("Presets"), CString("Store Preset")}));
    EXPECT_EQ(countAlerts(), 1);
    EXPECT_EQ(category->countPresets(), 1);
    auto preset = SharedPtr<IPreset>::adopt(memory->openPreset(presets->getUrl(), nullptr));
    ASSERT_TRUE(preset);
    EXPECT_TRUE(presets->restorePreset(preset.get()));
    // The preset still yields 300 and -3, not the 5 and 0 set before the second store, so that
    // store replaced nothing.
    EXPECT_EQ(target->value("cutoff"), 300.);
    EXPECT_EQ(target->value("volume"), -3.);
    EXPECT_EQ(presetName(), "Vocal");
    memory->flush();
    // The preset opened above is still held here, yet the instance disappears: a preset does not
    // keep its handler alive.
    memory = {};
    EXPECT_EQ(MemoryPresetHandler::peekInstance(), nullptr);
}
