// The panel's presets on a C32 panel built from the model documents: the preset kinds and their
// handlers' folders below the documents folder (pointed at a folder of the test's own), channel
// presets stored into files and restored onto other channels through the channel preset filter,
// scenes restored into one channel, aux mixes and channel names, the preset messages a panel
// sends a mixer, and what the mediators take from a drag.
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/presets/kvcustompresettarget.h"
#include "Plugins/korviapanel/presets/kvpreset.h"
#include "Plugins/korviapanel/presets/kvpresetclipboard.h"
#include "Plugins/korviapanel/presets/kvpresethandler.h"
#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "Plugins/korviapanel/presets/kvpresetmessages.h"
#include "Plugins/korviapanel/rack/kvrackmodels.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "Plugins/korviapanel/tests/environmenttestsupport.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "componenttree/wire/remoteparamvalue.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/module/presets/presetfileregistry.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
namespace QX = Vantorin::QX;
namespace fs = std::filesystem;

namespace
{

// Returns an empty string when the file can't be opened, since the iterator over a failed stream
// is at its end at once. The tests stream the result into failure messages, so a missing file
// shows up there as blank text.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the folders above the file first, because an ofstream doesn't make them. An existing
// file is replaced whole, and the temporary stream is flushed and closed at the end of the
// statement, so the text is on disk when the call returns.
void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

Url fileUrl(const fs::path& path)
{
    Url url;
    url.fromUtf8Path(path.string().c_str(), IUrl::kFile);
    return url;
}

std::string nativePath(const Url& url)
{
    String text;
    url.getNativePath(text);
    return text.toUtf8();
}

// Reads the parameter's plain value, the same scale that set() writes, as opposed to the 0 to 1
// scale of getNormalized().
double numberOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

// The JSON object of a preset file, read back.
SharedPtr<Attributes> readJson(const fs::path& path)
{
    auto list = makeShared<Attributes>();
    auto stream = SharedPtr<IStream>::adopt(
        GetFileSystem().openStream(NativeUrl(fileUrl(path)), IFileSystem::kOpenModeRead));
    // A file that can't be opened and one that doesn't parse both give a null pointer, so a test
    // checks the result before it looks for attributes.
    if (!stream)
        return nullptr;
    JsonArchive archive(*stream, nullptr, CString());
    return archive.loadAttributes(CString(), *list) ? list : nullptr;
}

// Shares one panel among the tests of a suite, while each test gets a documents folder of its own.
// Parameter values therefore carry over from one test to the next, and a test has to set the
// values it compares instead of counting on defaults.
class PresetTest : public ::testing::Test
{
protected:
    static ZarnMixerComponent* panel;
    TemporaryDocuments documentsFolder{"kvpresets-docs"};
    // Must stay declared after documentsFolder: members are initialised in declaration order, and
    // this path is taken from that object.
    const fs::path documents = documentsFolder.path();

    // The definitions have to be loaded before the panel is constructed. RemotePresetTest inherits
    // this function, so googletest runs it again for that suite and builds a second panel after
    // the first has been torn down.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(loadDefinitions());
        panel = new ZarnMixerComponent;
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    }
    static void TearDownTestSuite()
    {
        // The panel is still null when loading the definitions failed, because the assertion
        // leaves the set-up before the panel is made.
        if (panel)
        {
            // terminate() comes first, as the release may destroy the object.
            panel->terminate();
            panel->release();
        }
        panel = nullptr;
    }

    // Looks a parameter up by its path below the panel. An unknown path is recorded as a failure
    // and answered with the name of input 1, so the caller still gets a valid reference and the
    // test can report the rest. That fallback path has to exist in the panel.
    static IParameter& at(const char* path)
    {
        IParameter* parameter = parameterAt(*panel, path);
        EXPECT_NE(parameter, nullptr) << path;
        return parameter ? *parameter : *parameterAt(*panel, "line/ch1/name");
    }
    // An empty path stands for the panel itself, which is how the tests reach the mediators at the
    // root. An unknown path records a failure and also answers the panel.
    static Component& component(const char* path)
    {
        if (!*path)
            return *panel;
        auto* found = unknown_cast<Component>(static_cast<IObjectNode*>(panel->lookupChild(String(path))));
        EXPECT_NE(found, nullptr) << path;
        return found ? *found : *panel;
    }
    // Mediators are found as named children of the component they serve. The name is a parameter
    // because one component can hold several: the root is asked both for its ordinary mediator and
    // for the one that handles channel names.
    static KVPresetMediator& mediatorOf(const char* path, const char* name = KVPresetMediator::kName)
    {
        auto* found = unknown_cast<KVPresetMediator>(
            static_cast<IObjectNode*>(component(path).findChild(String(name))));
        EXPECT_NE(found, nullptr) << path << "/" << name;
        return *found;
    }
    static void set(const char* path, double value) { at(path).setValue(Variant(value), false); }
};

ZarnMixerComponent* PresetTest::panel = nullptr;

} // namespace

TEST_F(PresetTest, EachFileTypeNamesItsKindButListsShowOnlyTheFirstSeven)
{
    struct Row
    {
        const char* file;
        int32 kind;
        bool listed;
    };
    // The kind is the index into the table of preset types, so the order of these rows mirrors
    // that table. Kinds 7 to 13 are recognised by their extension and yet yield no preset from
    // createPresetForLocation; a.txt is unknown and gives -1.
    const Row rows[] = {{"a.scene", 0, true},    {"a.channel", 1, true},   {"a.fx", 2, true},
                        {"a.GEQ", 3, true},      {"a.bak", 4, true},       {"a.reverb", 5, true},
                        {"a.delay", 6, true},    {"a.mixscene", 7, false}, {"a.mutegroup", 8, false},
                        {"a.gate", 9, false},    {"a.comp", 10, false},    {"a.eq", 11, false},
                        {"a.auxmix", 12, false}, {"a.chnames", 13, false}, {"a.txt", -1, false}};
    for (const Row& row : rows)
    {
        // Nothing is written at this location. The kind, the name and the decision to make a
        // preset all come from the URL alone.
        const Url url = fileUrl(documents / row.file);
        EXPECT_EQ(findPresetTypeIndex(url), row.kind) << row.file;
        SharedPtr<KVPreset> preset = createPresetForLocation(url);
        EXPECT_EQ(preset != nullptr, row.listed) << row.file;
        if (preset)
        {
            EXPECT_EQ(preset->getTypeIndex(), row.kind) << row.file;
            // The extension is taken off for the name: "a.scene" is called "a".
            EXPECT_EQ(preset->getName().toUtf8(), "a") << row.file;
            EXPECT_FALSE(preset->isRemote());
        }
        // The module's registry answers the kind's own handler.
        if (row.kind >= 0)
        {
            auto* handler = dynamic_cast<KVPresetHandler*>(
                getPresetFileRegistry().findHandlerForFileType(getPresetType(row.kind).fileType));
            ASSERT_NE(handler, nullptr) << row.file;
            // Compares addresses, not contents: the registered handler has to refer to the very
            // entry of the type table, so getPresetType() must answer the same object on each
            // call.
            EXPECT_EQ(&handler->getType(), &getPresetType(row.kind));
        }
    }
    EXPECT_EQ(getPresetType(KVPresetType::kMixScene).fileType.getMimeType().toUtf8(),
              "application/x-vantorin-mixermixscenes");
}

TEST_F(PresetTest, PresetFoldersLieBelowTheDocumentsAndNamesFromOutsideStayInThem)
{
    // Without a product folder the library lies directly below "Vantorin". The handler adds both
    // the kind's own subfolder and its extension, so "Lead" becomes Plen/Lead.channel.
    KVPresetHandler channels(getPresetType(KVPresetType::kChannel));
    Url url;
    ASSERT_TRUE(channels.makePresetLocation(url, String("Lead"), false));
    EXPECT_EQ(nativePath(url), (documents / "Vantorin/Library/Presets/Plen/Lead.channel").string());
    // The product folder goes in between "Vantorin" and "Library", and it stays set on this
    // handler: the loop further down expects its channel files below "Korvia NX".
    channels.setProductFolder(String("Korvia NX"));
    ASSERT_TRUE(channels.makePresetLocation(url, String("Lead"), false));
    EXPECT_EQ(nativePath(url), (documents / "Vantorin/Korvia NX/Library/Presets/Plen/Lead.channel").string());

    KVPresetHandler reverbs(getPresetType(KVPresetType::kReverb));
    ASSERT_TRUE(reverbs.getReadLocation(url, nullptr, 0));
    EXPECT_EQ(nativePath(url), (documents / "Vantorin/Library/Presets/FX/Reverb").string());
    // Reading locations are asked for by index until the handler says no. This kind has one, so
    // index 1 is refused.
    EXPECT_FALSE(reverbs.getReadLocation(url, nullptr, 1));

    // A product or preset name is one level at most, and never a way out.
    const fs::path root = documents / "Vantorin";
    // Each name is tried as a product folder and as a preset name. A handler may refuse it or turn
    // it into something harmless; the checks below run only if it answers a location.
    for (const char* hostile : {"..", "../..", "a/../../b", "/etc", ".", "x/y"})
    {
        KVPresetHandler scenes(getPresetType(KVPresetType::kScene));
        scenes.setProductFolder(String(hostile));
        Url folder;
        if (scenes.getWriteLocation(folder, nullptr))
        {
            const std::string path = nativePath(folder);
            // rfind with position 0 tests for a prefix. The slash at the end of the prefix
            // matters: without it a sibling folder whose name merely begins with "Vantorin" would
            // pass too.
            EXPECT_EQ(path.rfind(root.string() + "/", 0), 0u) << hostile << ": " << path;
            EXPECT_EQ(path.find("/../"), std::string::npos) << hostile << ": " << path;
        }
        Url file;
        if (channels.makePresetLocation(file, String(hostile), false))
        {
            const std::string path = nativePath(file);
            EXPECT_EQ(path.rfind((documents / "Vantorin/Korvia NX/Library/Presets/Plen/").string(), 0), 0u)
                << hostile << ": " << path;
            // The prefix alone isn't enough here. A name such as "x/y" could keep the prefix and
            // still land one folder deeper, which comparing the parent folder rules out.
            EXPECT_EQ(fs::path(path).parent_path(), documents / "Vantorin/Korvia NX/Library/Presets/Plen")
                << hostile;
        }
    }
}

TEST_F(PresetTest, AStoredChannelPresetIsNamedAfterItsFileAndRestoresOnlyTheProcessingOnAnotherChannel)
{
    set("line/ch1/eq/eqgain2", 6.0);
    set("line/ch1/volume", 0.25);
    set("line/ch2/eq/eqgain2", 0.0);
    set("line/ch2/volume", 0.75);

    // The channels start out different in both values: input 1 has a gain of 6 and a volume of
    // 0.25, input 2 a gain of 0 and a volume of 0.75. After the restore, input 2 must have taken
    // the gain and kept its volume.
    KVPresetHandler handler(getPresetType(KVPresetType::kChannel));
    Url location;
    ASSERT_TRUE(handler.makePresetLocation(location, String("Lead"), false));
    auto preset = SharedPtr<IPreset>::adopt(handler.createPreset(location, nullptr));
    // The mediator supplies the channel as the thing to store, and the preset knows the file. The
    // folders for it don't exist yet in the fresh documents folder, so storing has to create them.
    ASSERT_TRUE(mediatorOf("line/ch1").storePreset(*preset));

    const fs::path file = documents / "Vantorin/Library/Presets/Plen/Lead.channel";
    ASSERT_TRUE(fs::exists(file));
    SharedPtr<Attributes> json = readJson(file);
    ASSERT_NE(json, nullptr) << readFile(file);
    String name;
    EXPECT_TRUE(json->getString("preset_name", name));
    EXPECT_EQ(name.toUtf8(), "Lead");
    EXPECT_EQ(json->getObject("volume"), nullptr) << readFile(file);

    // Opens the file through the handler instead of reusing the preset that wrote it, so that the
    // name and values come by way of the stored location.
    auto reopened = SharedPtr<IPreset>::adopt(handler.openPreset(location, nullptr));
    EXPECT_EQ(reopened->getName().toUtf8(), "Lead");
    ASSERT_TRUE(mediatorOf("line/ch2").restorePreset(*reopened));
    // The gain has been through the file's number format and gets a wider tolerance than the
    // volume, which shouldn't have been touched at all.
    EXPECT_NEAR(numberOf(at("line/ch2/eq/eqgain2")), 6.0, 1e-4);
    EXPECT_NEAR(numberOf(at("line/ch2/volume")), 0.75, 1e-6);
}

TEST_F(PresetTest, ASceneStoredLocallyIsTheWholePanelNamedAfterItsFile)
{
    set("line/ch9/volume", 0.125);
    KVPresetHandler scenes(getPresetType(KVPresetType::kScene));
    Url location;
    ASSERT_TRUE(scenes.makePresetLocation(location, String("Show"), false));
    auto preset = SharedPtr<IPreset>::adopt(scenes.createPreset(location, nullptr));
    // The empty path picks the root's mediator, whose target is the whole panel. That is why the
    // file is expected to hold the "line" group and not the contents of a single channel.
    ASSERT_TRUE(mediatorOf("").storePreset(*preset));
    const fs::path file = documents / "Vantorin/Library/Presets/Scene/Show.scene";
    SharedPtr<Attributes> json = readJson(file);
    ASSERT_NE(json, nullptr) << readFile(file);
    String name;
    EXPECT_TRUE(json->getString("preset_name", name));
    EXPECT_EQ(name.toUtf8(), "Show");
    EXPECT_NE(json->getObject("line"), nullptr);
}

TEST_F(PresetTest, ASceneRestoredIntoOneBlockAppliesThePartNamedAfterIt)
{
    // A scene holds each component under its name; the channel's mediator is of the channel kind.
    const fs::path scene = documents / "one.scene";
    // Two different pans are on offer, 0.25 in the part named ch3 and 0.75 beside it. The channel
    // starts at 0.5, so an unchanged value shows that neither was applied.
    writeFile(scene, R"({"ch3": {"pan": 0.25}, "pan": 0.75})");
    set("line/ch3/pan", 0.5);
    auto preset = createPresetForLocation(fileUrl(scene));
    ASSERT_NE(preset, nullptr);
    // A channel stores itself through its channel preset filter, which carries no pan: the
    // file's own part is read as a channel preset, so the pan stays.
    ASSERT_TRUE(preset->restore(static_cast<IObject*>(&component("line/ch3"))));
    EXPECT_NEAR(numberOf(at("line/ch3/pan")), 0.5, 1e-6);

    // A block without a storable form of its own (the graphic EQ) takes its part of a scene.
    const fs::path geqScene = documents / "geq.scene";
    Component& geq = component("geq");
    ASSERT_GT(geq.countChildren(), 0);
    auto* first = unknown_cast<Component>(static_cast<IObjectNode*>(geq.getChild(0)));
    ASSERT_NE(first, nullptr);
    const std::string firstName = first->getName().toUtf8();
    IParameter* gain = nullptr;
    // Takes the first parameter that is both storable and a float. One that isn't storable could
    // be left out of a restore, and then the test would prove nothing.
    for (int32 i = 0; !gain && i < first->countParameters(); ++i)
        if (first->getParameterAt(i)->getState(IParameter::kStorable) &&
            first->getParameterAt(i)->getType() == IParameter::kFloat)
            gain = first->getParameterAt(i);
    ASSERT_NE(gain, nullptr);
    const std::string gainName = gain->getName().str();
    Variant low;
    gain->getMin(low);
    // Starts the gain at 0 so that reaching its minimum can be put down to the restore.
    gain->setValue(Variant(0.0), false);
    // Builds a scene with the gain twice: its minimum inside the part named after the block, and 1
    // at the top level. Ending up at the minimum shows that the named part was used.
    // std::to_string writes six decimals, hence the tolerance of 1e-4.
    writeFile(geqScene, "{\"" + firstName + "\": {\"" + gainName + "\": " + std::to_string(low.asDouble()) +
                            "}, \"" + gainName + "\": 1}");
    auto geqPreset = createPresetForLocation(fileUrl(geqScene));
    ASSERT_TRUE(geqPreset->restore(static_cast<IObject*>(first)));
    EXPECT_NEAR(numberOf(*gain), low.asDouble(), 1e-4);
}

TEST_F(PresetTest, AnAuxMixSavedOnAux3LoadsOntoAux5AndTheMainMixHoldsTheVolumes)
{
    const int32 inputs = component("line").countChildren();
    for (int32 k = 1; k <= inputs; ++k)
    {
        const std::string channel = "line/ch" + std::to_string(k);
        // Gives each input a level of its own strictly between 0 and 1: with 32 inputs, ch1 gets
        // 1/33 and ch32 gets 32/33. Mixed-up channels would therefore show. Aux 5 starts at 0,
        // which equals none of these levels, so a match later on must come from the restore.
        at((channel + "/aux3").c_str()).setNormalized(float(k) / float(inputs + 1), false);
        at((channel + "/aux5").c_str()).setNormalized(0.f, false);
    }
    auto& aux3 = static_cast<KVAuxPresetTarget&>(mediatorOf("aux/ch3", KVAuxPresetTarget::kName));
    EXPECT_EQ(aux3.auxNumber(), 3);
    EXPECT_FALSE(aux3.isMainBus());
    const fs::path file = documents / "mix.auxmix";
    // Built directly from its type, because createPresetForLocation answers null for an .auxmix
    // file.
    auto preset = makeShared<KVPreset>(getPresetType(KVPresetType::kAuxMix), fileUrl(file));
    ASSERT_TRUE(aux3.storePreset(*preset));
    SharedPtr<Attributes> json = readJson(file);
    ASSERT_NE(json, nullptr);
    // One attribute for each input and nothing else: the file holds neither the bus number nor any
    // setting of the bus, which is what lets a mix from aux 3 go onto aux 5.
    EXPECT_EQ(json->countAttributes(), inputs);
    for (int32 k = 1; k <= inputs; ++k)
    {
        Variant value;
        ASSERT_TRUE(json->getAttribute(value, CString(("ch" + std::to_string(k)).c_str()))) << k;
        IParameter& send = at(("line/ch" + std::to_string(k) + "/aux3").c_str());
        // The file carries the value in the form used on the wire, so the send is converted
        // through RemoteParamValue before comparing. The normalized value isn't necessarily the
        // same number.
        EXPECT_NEAR(value.asDouble(), QX::RemoteParamValue(&send).getRemote(), 1e-6) << k;
    }

    // The target decides which send is written. The same preset goes through the mediator of aux
    // 5, and each "chN" entry lands on that input's aux5 send.
    ASSERT_TRUE(mediatorOf("aux/ch5", KVAuxPresetTarget::kName).restorePreset(*preset));
    for (int32 k = 1; k <= inputs; ++k)
    {
        const std::string channel = "line/ch" + std::to_string(k);
        EXPECT_NEAR(at((channel + "/aux5").c_str()).getNormalized(),
                    at((channel + "/aux3").c_str()).getNormalized(), 1e-5)
            << k;
    }

    // The main bus's target stores the inputs' faders.
    set("line/ch2/volume", 0.5);
    auto& main = static_cast<KVAuxPresetTarget&>(mediatorOf("main/ch1", KVAuxPresetTarget::kName));
    EXPECT_TRUE(main.isMainBus());
    const fs::path mainFile = documents / "main.auxmix";
    auto mainPreset = makeShared<KVPreset>(getPresetType(KVPresetType::kAuxMix), fileUrl(mainFile));
    ASSERT_TRUE(main.storePreset(*mainPreset));
    Variant stored;
    // The keys are the same as in an aux mix; on the main bus they stand for the input's volume in
    // place of a send.
    ASSERT_TRUE(readJson(mainFile)->getAttribute(stored, "ch2"));
    EXPECT_NEAR(stored.asDouble(), QX::RemoteParamValue(&at("line/ch2/volume")).getRemote(), 1e-6);

    // A value that is no number loads as 0 on the wire.
    writeFile(file, R"({"ch1": "loud"})");
    // Aux 5 serves as the control: restoring onto aux 3 must leave this 0.5 alone.
    at("line/ch1/aux5").setNormalized(0.5f, false);
    // The preset object is the one used before, but the file has been rewritten since. Restoring
    // reads the file afresh, so the new text counts. The send of ch1 was above 0 until now, which
    // makes the 0 below a result of this load.
    ASSERT_TRUE(aux3.restorePreset(*preset)); // onto aux 3 this time
    EXPECT_NEAR(QX::RemoteParamValue(&at("line/ch1/aux3")).getRemote(), 0.0, 1e-6);
    EXPECT_NEAR(at("line/ch1/aux5").getNormalized(), 0.5f, 1e-6);
}

TEST_F(PresetTest, ChannelNamesLoadPerGroupAndAreNeverSaved)
{
    set("sub/ch1/volume", 0.0); // unrelated; keeps the sub group's names as they are
    // The sub group doesn't occur in the file, so this name has to survive the restore.
    at("sub/ch1/username").fromString(String("Drums"), false);
    at("line/ch1/username").fromString(String("Old"), false);
    const fs::path file = documents / "names.chnames";
    writeFile(
        file,
        R"({"line": {"ch1": {"username": "Kick"}, "ch2": {"username": "Snare"}, "ch99": {"username": "x"}},
                        "aux": {"ch1": {"username": "Wedge"}}})");
    // The names target is a second mediator at the root, found under its own name beside the one
    // for scenes.
    auto& names = static_cast<KVChannelNamesPresetTarget&>(mediatorOf("", KVChannelNamesPresetTarget::kName));
    auto preset = makeShared<KVPreset>(getPresetType(KVPresetType::kChannelNames), fileUrl(file));
    // The file also has an entry for ch99, and the restore still succeeds and applies the others.
    ASSERT_TRUE(names.restorePreset(*preset));
    EXPECT_EQ(textOf(&at("line/ch1/username")), "Kick");
    EXPECT_EQ(textOf(&at("line/ch2/username")), "Snare");
    EXPECT_EQ(textOf(&at("aux/ch1/username")), "Wedge");
    EXPECT_EQ(textOf(&at("sub/ch1/username")), "Drums");

    const fs::path saved = documents / "saved.chnames";
    auto savedPreset = makeShared<KVPreset>(getPresetType(KVPresetType::kChannelNames), fileUrl(saved));
    // Storing is refused with false; this kind of preset can only be loaded.
    EXPECT_FALSE(names.storePreset(*savedPreset));

    // A damaged file changes nothing.
    writeFile(file, R"({"line": {"ch1": )");
    // The text breaks off right after the key ch1. Parsing fails as a whole, so the restore
    // reports false and the name from the earlier load stays.
    EXPECT_FALSE(names.restorePreset(*preset));
    EXPECT_EQ(textOf(&at("line/ch1/username")), "Kick");
}

TEST_F(PresetTest, MediatorsNameTheirPresetsAndTakeTheKindsTheirComponentsUse)
{
    // The default name depends on the kind alone, so a mediator without a component is enough to
    // ask for it.
    KVPresetMediator reverb(nullptr, KVPresetType::kReverb);
    String name;
    EXPECT_EQ(reverb.makePresetName(name, true).toUtf8(), "Reverb");
    KVPresetMediator aux(nullptr, KVPresetType::kAuxMix);
    EXPECT_EQ(aux.makePresetName(name, true).toUtf8(), "Aux Mix");
    EXPECT_EQ(aux.getPresetTypeName().toUtf8(), "application/x-vantorin-auxmix");

    KVPresetMediator& gate = mediatorOf("line/ch1/gate");
    EXPECT_EQ(gate.getPresetType(), KVPresetType::kGate);
    // Both sides are brought to Component pointers before comparing, since pointers to different
    // interfaces of one object needn't be equal.
    EXPECT_EQ(unknown_cast<Component>(gate.getPresetTarget()), &component("line/ch1/gate"));
    // The kind follows from the component that the mediator sits in: a gate, compressor, equaliser
    // or channel block each has its own, and the root has the scene.
    EXPECT_EQ(mediatorOf("line/ch1/comp").getPresetType(), KVPresetType::kCompressor);
    EXPECT_EQ(mediatorOf("line/ch1/eq").getPresetType(), KVPresetType::kEQ);
    EXPECT_EQ(mediatorOf("line/ch1").getPresetType(), KVPresetType::kChannel);
    EXPECT_EQ(mediatorOf("").getPresetType(), KVPresetType::kScene);

    using Types = std::vector<int32>;
    // What is accepted depends on where the drag comes from. With no source mediator a gate takes
    // gate presets and also whole channel presets; when the source is another channel's mediator,
    // the channel kind drops out. The comparison covers the order of the list too.
    EXPECT_EQ(gate.getAcceptedTypes(nullptr), (Types{KVPresetType::kGate, KVPresetType::kChannel}));
    EXPECT_EQ(gate.getAcceptedTypes(static_cast<IDataTarget*>(&mediatorOf("line/ch2"))),
              (Types{KVPresetType::kGate}));
    EXPECT_EQ(mediatorOf("line/ch1").getAcceptedTypes(nullptr), (Types{KVPresetType::kChannel}));
    EXPECT_EQ(mediatorOf("", KVChannelNamesPresetTarget::kName).getAcceptedTypes(nullptr),
              (Types{KVPresetType::kChannelNames, KVPresetType::kScene}));

    // A copy of a channel serves the copy.
    SharedPtr<Object> copy = SharedPtr<Object>::adopt(component("line/ch4").clone());
    auto* copied = unknown_cast<Component>(static_cast<IUnknown*>(static_cast<IObject*>(copy.get())));
    ASSERT_NE(copied, nullptr);
    auto* copiedMediator = unknown_cast<KVPresetMediator>(
        static_cast<IObjectNode*>(copied->findChild(String(KVPresetMediator::kName))));
    ASSERT_NE(copiedMediator, nullptr);
    // The mediator in the clone must point at the clone. If it still pointed at ch4, a preset
    // restored onto the copy would change the original.
    EXPECT_EQ(unknown_cast<Component>(copiedMediator->getPresetTarget()), copied);
}

namespace
{

// A mixer that only records the JSON messages it is sent.
struct RecordingMixer final : QX::IEventHandler
{
    std::vector<std::string> messages;
    // Filled in by addServer() during set-up and then handed to the panel's server description, so
    // the panel connects to this mixer.
    int32 id = 0;

    tresult handleEvent(void*, const QX::Packet* packet) override
    {
        if (packet && packet->code == QX::kJsonMessage)
        {
            const auto& body = static_cast<const QX::BodyPacket&>(*packet);
            // The body is copied with its stated length, as a packet isn't bound to end in a zero
            // byte.
            const std::string text(static_cast<const char*>(body.body), body.bodyLength);
            // Subscribe messages are dropped, as their number depends on the panel's connection
            // and not on presets. The tests can then address the preset messages by index.
            if (text.find("\"Subscribe\"") == std::string::npos)
                messages.push_back(text);
        }
        return kResultOk;
    }
};

// Connects the suite's panel to a recording server in the same process. Each test connects and
// disconnects anew, so its messages start at index 0.
class RemotePresetTest : public PresetTest
{
protected:
    RecordingMixer mixer;

    void SetUp() override
    {
        PresetTest::SetUp();
        QX::INetworkManager* manager = QXGetNetworkManager();
        manager->setSettings(QxTest::loopbackSettings(QxTest::testPort(15)));
        ASSERT_EQ(manager->start(), 0);
        QX::ServerDescriptor descriptor;
        descriptor.title = "Mixer";
        descriptor.type = "AUD";
        // The manager has to be running by now, and the call writes mixer.id, which the
        // description below needs. Neither step can move.
        ASSERT_EQ(manager->addServer(&mixer.id, &mixer, &descriptor, QX::kServerLocalOnly), 0);
        auto device = makeShared<QX::ServerDescription>();
        device->setServerId(mixer.id);
        panel->connect(device.get());
    }
    void TearDown() override
    {
        // Undoes SetUp from the far end: the panel lets go first, then the server is removed, and
        // the manager stops last. The mixer is a member of the fixture and the manager holds its
        // address, so it must be taken out before the fixture is destroyed.
        panel->disconnect(false);
        QX::INetworkManager* manager = QXGetNetworkManager();
        manager->removeServer(&mixer);
        manager->processPeriodic();
        manager->stop();
        PresetTest::TearDown();
    }
    // The count is the total since the test began, not the number of new messages, because the
    // list isn't cleared in between. Hence 1, 2, 3 and 4 in the test below.
    bool received(std::size_t count)
    {
        return QxTest::pumpUntil([&] { return mixer.messages.size() >= count; }, 5000);
    }

    // The qxnet scheme marks the location as lying on a mixer. The path is relative to the mixer's
    // preset storage and appears unchanged as presetFile in the messages.
    static Url remoteUrl(const char* path)
    {
        Url url;
        url.setProtocol(String("qxnet"));
        url.setHostName(String("1"));
        url.setPath(String(path), IUrl::kFile);
        return url;
    }
};

} // namespace

TEST_F(RemotePresetTest, StoreRestoreAndReorderGoToTheMixersPresetComponentAsJsonMessages)
{
    auto preset = createPresetForLocation(remoteUrl("channel/Lead.channel"));
    ASSERT_NE(preset, nullptr);
    EXPECT_TRUE(preset->isRemote());
    ASSERT_TRUE(mediatorOf("line/ch1").storePreset(*preset));
    ASSERT_TRUE(received(1));
    // The whole text is compared, so the order of the keys and the lack of spaces are part of what
    // is checked.
    EXPECT_EQ(
        mixer.messages[0],
        R"({"id":"StorePreset","url":"presets","presetTarget":"line/ch1","presetFile":"channel/Lead.channel"})");

    // A channel preset is restored onto an equaliser alone. The panel sends just the path of the
    // block and the name of the file and leaves it to the mixer to pick the fitting part.
    ASSERT_TRUE(mediatorOf("line/ch2/eq").restorePreset(*preset));
    ASSERT_TRUE(received(2));
    EXPECT_EQ(
        mixer.messages[1],
        R"({"id":"RestorePreset","url":"presets","presetTarget":"line/ch2/eq","presetFile":"channel/Lead.channel"})");

    // The channel names are restored on the mixer root, marked as such.
    auto names =
        makeShared<KVPreset>(getPresetType(KVPresetType::kChannelNames), remoteUrl("chnames/All.chnames"));
    ASSERT_TRUE(mediatorOf("", KVChannelNamesPresetTarget::kName).restorePreset(*names));
    ASSERT_TRUE(received(3));
    EXPECT_EQ(
        mixer.messages[2],
        R"({"id":"RestorePreset","url":"presets","presetTarget":"","presetFile":"chnames/All.chnames","presetChannelNames":1})");

    // Without a component under a panel a remote store fails and a restore asks nothing.
    auto loose = makeShared<QX::RemoteComponent>(String("loose"));
    // The loose component has no panel above it to send through. Storing reports this as a
    // failure, whereas restoring counts as done without a message.
    EXPECT_FALSE(preset->store(static_cast<IObject*>(loose.get())));
    EXPECT_TRUE(preset->restore(static_cast<IObject*>(loose.get())));
    EXPECT_TRUE(preset->restore(nullptr));

    // The next message is the reorder: nothing went out in between.
    KVPresetMessages::sendReorderPreset(*panel, String("scene/A.scene"), String("scene/B.scene"));
    ASSERT_TRUE(received(4));
    EXPECT_EQ(
        mixer.messages[3],
        R"({"id":"ReorderPreset","url":"presets","presetFile":"scene/A.scene","presetTarget":"scene/B.scene"})");
}

namespace
{

// Builds a fresh rack for each test. The clipboards are children of the rack and take their source
// from the channel an inspector is focused on, so a test first moves the focus and then asks for
// the source or sends a command.
class RackClipboardTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GetMainLoop().setMainThread(); // the parameters then change at once
        ASSERT_TRUE(loadDefinitions());
    }

    // Constructed together with the fixture, which googletest does after SetUpTestSuite, so the
    // definitions are loaded by then.
    SharedPtr<VelkMixerComponent> r32 = makeShared<VelkMixerComponent>();
    // Points at an object that belongs to the rack; it isn't owned here and is null until SetUp
    // has found it.
    QX::ChannelInspector* mixBus = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(r32->initialize(nullptr), kResultOk);
        mixBus = r32->findChannelInspector(String("ChannelInspectorMixBus"));
        ASSERT_NE(mixBus, nullptr);
    }
    void TearDown() override { r32->terminate(); }

    Component* child(const char* path)
    {
        return unknown_cast<Component>(static_cast<IObjectNode*>(r32->lookupChild(String(path))));
    }
    KVPresetClipboard& clipboard(const char* name)
    {
        auto* found =
            unknown_cast<KVPresetClipboard>(static_cast<IObjectNode*>(r32->findChild(String(name))));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    void focus(const char* path)
    {
        mixBus->setFocusChannel(unknown_cast<QX::ChannelComponent>(static_cast<IObjectNode*>(child(path))));
    }
    // With checkOnly the clipboard is merely asked whether it would take the command, and nothing
    // is copied or pasted. The answer is what interpretCommand returns in both cases.
    static bool command(KVPresetClipboard& board, const char* name, bool checkOnly = false)
    {
        CommandMsg message{CString("Edit"), CString(name), nullptr, checkOnly ? CommandMsg::kCheckOnly : 0u};
        return board.interpretCommand(message);
    }
    // The first storable number of a component.
    static IParameter* firstNumber(Component& component)
    {
        for (int32 i = 0; i < component.countParameters(); ++i)
        {
            IParameter* parameter = component.getParameterAt(i);
            // Storable matters because copying goes by way of a stored state; a value that isn't
            // stored couldn't arrive at the other block.
            if (parameter->getState(IParameter::kStorable) && parameter->getType() == IParameter::kFloat)
                return parameter;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(RackClipboardTest, TheRackCopiesABussGraphicEqAndMixOntoAnotherBusAndFindsTheEffectOfAnFxBus)
{
    KVPresetClipboard& geqs = clipboard("GEQClipboard");
    KVPresetClipboard& effects = clipboard("FXClipboard");
    KVPresetClipboard& mixes = clipboard("FlexChannelClipboard");
    // The mix clipboard works through the aux target of a bus, not its ordinary mediator, and
    // therefore copies the sends of the inputs.
    EXPECT_EQ(mixes.getMediatorName().toUtf8(), KVAuxPresetTarget::kName);
    EXPECT_EQ(clipboard("ChannelClipboardNext").getInspector(),
              r32->findChannelInspector(String("ChannelInspector")));

    // The main bus's graphic EQ onto aux 1's.
    focus("main/ch1");
    // Focusing a bus selects its equaliser by position in the geq group: main/ch1 leads to geq/ch1
    // and aux/ch1 to geq/ch3.
    ASSERT_EQ(geqs.getSource(), child("geq/ch1"));
    IParameter* mainGain = firstNumber(*child("geq/ch1"));
    IParameter* auxGain = firstNumber(*child("geq/ch3"));
    ASSERT_TRUE(mainGain && auxGain);
    Variant low;
    mainGain->getMin(low);
    mainGain->setValue(low, false);
    ASSERT_TRUE(command(geqs, "Copy"));
    // The current item is held once for all clipboards, so it outlives the change of focus, and
    // the mix clipboard below sees what the equaliser clipboard copied.
    ASSERT_NE(KVClipboardItem::getCurrent(), nullptr);
    EXPECT_EQ(KVClipboardItem::getCurrent()->getPresetType(), KVPresetType::kGEQ);
    focus("aux/ch1");
    EXPECT_EQ(geqs.getSource(), child("geq/ch3"));
    // Paste goes to the source block of the moment, which is the equaliser of aux 1 since the
    // focus moved.
    ASSERT_TRUE(command(geqs, "Paste"));
    Variant pasted;
    auxGain->getValue(pasted);
    EXPECT_NEAR(pasted.asDouble(), low.asDouble(), 1e-4);
    // A graphic EQ's state is no aux mix: the mix clipboard does not paste it.
    EXPECT_FALSE(command(mixes, "Paste", true));

    // An FX bus has no graphic EQ but an effect.
    focus("fxbus/ch1");
    EXPECT_EQ(geqs.getSource(), nullptr);
    // Without a source there is nothing to copy, so the check is answered with false.
    EXPECT_FALSE(command(geqs, "Copy", true));
    EXPECT_EQ(effects.getSource(), child("fx/ch1"));
    EXPECT_TRUE(command(effects, "Copy", true));

    // Aux 2's mix onto aux 4.
    const int32 inputs = child("line")->countChildren();
    // Again a different level for each input, so that a send pasted onto the wrong channel would
    // be noticed.
    for (int32 k = 1; k <= inputs; ++k)
        child(("line/ch" + std::to_string(k)).c_str())
            ->findParameter(CString("aux2"))
            ->setNormalized(float(k) / float(inputs + 1), false);
    focus("aux/ch2");
    ASSERT_TRUE(command(mixes, "Copy"));
    // This copy replaces the equaliser state as the current item, which is why the mix clipboard
    // now accepts the paste.
    EXPECT_EQ(KVClipboardItem::getCurrent()->getPresetType(), KVPresetType::kAuxMix);
    focus("aux/ch4");
    ASSERT_TRUE(command(mixes, "Paste"));
    for (int32 k = 1; k <= inputs; ++k)
    {
        Component& input = *child(("line/ch" + std::to_string(k)).c_str());
        EXPECT_NEAR(input.findParameter(CString("aux4"))->getNormalized(),
                    input.findParameter(CString("aux2"))->getNormalized(), 1e-5)
            << k;
    }
}
