// The mixer panel's model documents ("quillondefs.xml" with its include "quillondsp.xml"), read
// and built as the panel does: the documents load and every template builds, and what a wrong
// row of them would break: the parameter count and tag span of every list, the strips of every
// model, the tags by which the panel and the mixer address parameters, and the names that one
// part of the documents gives another.
#include "componenttree/tests/modeltestsupport.h"

#include "componenttree/model/modeltext.h"

#include "framework/core/files/url.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

// Loads the model documents once, builds eight templates from them and compares the outcome with
// tables written out by hand. SetUpTestSuite fills the shared builder, the load result and the map
// of built trees. The tests then look things up through model(), parameters(), built() and tree().
// Some look at definitions in the documents, such as parameter lists and string lists, and others
// look up components and parameters by path in the built trees. A failed load is remembered and
// fails each test in SetUp.
const char* const kConsoles[] = {"ZarnMixer", "OskelMixer", "TuvoMixer"};
const char* const kRacks[] = {"DraskoMixer", "MirpMixer"};

// QUILLON_RESOURCES is the directory of the documents and is joined with a slash here, so the name
// is given without a leading one.
std::string resourcePath(const char* name)
{
    return std::string(QUILLON_RESOURCES) + "/" + name;
}

// These are the keys of the trees map. A template has to stand here before a test can ask for it
// with built() or tree(), so a model added to kConsoles or kRacks needs an entry here too.
const char* const kTemplates[] = {"ChannelDSP", "MonoOutChannelDSP", "MainOutChannelDSP", "ZarnMixer",
                                  "OskelMixer", "TuvoMixer",         "DraskoMixer",       "MirpMixer"};

class QuillonModelTest : public ::testing::Test
{
protected:
    // What one template left behind. The warnings are a set, so a message repeated for many strips
    // is kept once.
    struct Built
    {
        SharedPtr<RemoteComponent> root;
        bool result = false;
        std::set<std::string> warnings;
    };

    // One builder with the model loaded serves every test, as one serves every panel; each
    // template is built once, into an unnamed root as the panel builds it.
    static void SetUpTestSuite()
    {
        // The suite owns the reference that new creates and gives it back with release() in
        // TearDownTestSuite, not with delete.
        builder = new ConsoloComponentBuilder;
        Url url;
        url.fromUtf8Path(resourcePath("quillondefs.xml").c_str(), IUrl::kFile);
        // The result is stored, not checked here; SetUp reports it for each test.
        loaded = builder->getModel().load(url);
        trees = new std::map<std::string, Built>;
        for (const char* templateId : kTemplates)
        {
            // Warnings gather in one place for all builds, so they are cleared before each
            // template; otherwise a template would be blamed for messages of the one before.
            clearWarnings();
            // operator[] inserts the empty entry. The reference stays valid while it is filled,
            // since a std::map does not move its nodes.
            Built& built = (*trees)[templateId];
            built.root = makeShared<RemoteComponent>();
            // After a failed load the build is skipped and result stays false, yet root already
            // points to an empty component, so tree() has something to dereference.
            built.result = loaded && builder->build(*built.root, templateId, RemoteComponent::kClass);
            for (const std::string& warning : warnings())
                built.warnings.insert(warning);
            // Deliver the change notices of the new parameters, as the panel's main loop does,
            // rather than keeping tens of thousands queued.
            GetSignalHandler().dispatchPending(GetSystemTicks());
        }
    }
    // The trees go first, while the builder and the model they were built from still exist.
    // SetUpTestSuite assigns builder, loaded and trees afresh, so the suite can run again in the
    // same process, as with gtest's repeat option.
    static void TearDownTestSuite()
    {
        delete trees;
        trees = nullptr;
        builder->release();
        builder = nullptr;
    }
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to look up
    // sections in a model that did not load.
    void SetUp() override { ASSERT_TRUE(loaded); }

    static const ComponentModel& model() { return builder->getModel(); }
    // at() throws for a template that is not in kTemplates, where operator[] would add an empty
    // entry with a null root.
    static const Built& built(const char* templateId) { return trees->at(templateId); }
    static RemoteComponent& tree(const char* templateId) { return *built(templateId).root; }

    // Collects the parameters of a list together with those it inherits, the inherited ones first.
    // The pointers lead into the model and hold as long as the builder does.
    static std::vector<const ParamDefinition*> parameters(const char* listId)
    {
        std::vector<const ParamDefinition*> result;
        model().getParameters(listId, result);
        return result;
    }

    // gtest creates a new fixture object for each test, so what the tests share has to be static.
    // The map is held by pointer so that TearDownTestSuite decides when the trees are destroyed,
    // and not the end of the program.
    static ConsoloComponentBuilder* builder;
    static bool loaded;
    static std::map<std::string, Built>* trees;
};

ConsoloComponentBuilder* QuillonModelTest::builder = nullptr;
bool QuillonModelTest::loaded = false;
std::map<std::string, QuillonModelTest::Built>* QuillonModelTest::trees = nullptr;

// Joins the names of the direct children with single spaces, in their order: children ch1 and ch2
// give "ch1 ch2". Comparing the string therefore checks names, number and order at once. A null
// node and a node without children both give an empty string, so a caller that must tell them
// apart checks the pointer first.
ZYK_BEGIN_GCC12_STRING_BUILDING
std::string childNames(const ObjectNode* node)
{
    std::string names;
    for (int32 i = 0; node && i < node->countChildren(); ++i)
        names += (i ? " " : "") + node->getChild(i)->getName().toUtf8();
    return names;
}
ZYK_END_GCC12_STRING_BUILDING

IParameter* parameterAt(RemoteComponent& root, const char* path)
{
    // Gives null where no parameter lies at the path, which the tests use to show that a model
    // lacks a parameter.
    return root.findParameterByPath(fromUtf8(path));
}

} // namespace

TEST_F(QuillonModelTest, EveryTemplateBuildsLeavingOnlyPanelClassesAndUnformattedUnitsUnresolved)
{
    // Here nothing registers the panel's component classes, so the build names those, and the
    // unit names that name no formatter; any other warning (a template, a data block, a
    // formatter or curve name nobody registers) is a wrong row.
    const std::set<std::string> expected = {
        // component classes of the templates
        "KVChannelGroupComponent", "KVMicLineComponent", "KVStereoLineComponent", "KVMonoBusComponent",
        "KVFXBusComponent", "KVSubGroupComponent", "KVStereoMainComponent", "KVRackMicLineComponent",
        "KVRackDigitalLineComponent", "KVRackStereoLineComponent", "KVRackTalkbackComponent",
        "KVRackMonoBusComponent", "KVRackDigitalMonoBusComponent", "KVRackFXBusComponent",
        "KVRackFXReturnComponent", "KVRackMonoMainComponent", "KVRackStereoMainComponent",
        "KVFilterGroupComponent", "KVAutoFilterGroupComponent", "KVGlobalComponent", "KVMuteGroupComponent",
        "MasterSectionComponent", "FXReverbComponent", "FXDelayComponent", "GEQContainer", "GEQComponent",
        "EQSpectrumComponent", "FilterComponent", "EQComponent", "DynamicsComponent",
        "KVNextFirmwareUpdateComponent", "GlobalComponent", "ZarnMixSceneComponent", "ScenesComponent",
        "NetworkComponent", "KVFXReturnComponent", "RemoteComponent",
        // unit names of parameters that have no formatter
        "ch_gain", "subdelay", "geq_gain", "geq_freq", "fxnum", "fxtype"};
    // These are the literal beginnings of the builder's messages. If their wording changes, the
    // warnings no longer match and the test fails although the documents are right.
    const char* const prefixes[] = {"QX Component class not found: ", "Formatter not found: "};
    for (const char* templateId : kTemplates)
    {
        SCOPED_TRACE(templateId);
        EXPECT_TRUE(built(templateId).result);
        // A build that reports success but adds nothing to the root fails here.
        EXPECT_GT(tree(templateId).countChildren(), 0);
        for (const std::string& warning : built(templateId).warnings)
        {
            // A warning is known if it starts with one of the prefixes and the whole remainder is
            // an expected name. "Formatter not found: ch_gain" leaves "ch_gain", which is in the
            // set. The check runs one way: an expected name that no build reports is not a
            // failure.
            bool known = false;
            for (const char* prefix : prefixes)
                if (warning.rfind(prefix, 0) == 0 && expected.count(warning.substr(std::strlen(prefix))))
                    known = true;
            EXPECT_TRUE(known) << warning;
        }
    }
}

TEST_F(QuillonModelTest, EveryNameOnePartGivesAnotherIsDefined)
{
    // The builder is silent about a missing string list, range or class data block, and a
    // missing parameter list or template leaves a strip without its parameters.
    int32 listParameters = 0;
    for (const auto& list : model().getRoot().findSection("qx:Parameters")->getChildren())
        for (const auto& child : list->getChildren())
        {
            // The cast below is valid for parameter elements alone, so another kind of element has
            // to end the test here.
            ASSERT_EQ(child->getKind(), ModelElement::kParam) << list->getId();
            const auto& parameter = static_cast<const ParamDefinition&>(*child);
            SCOPED_TRACE(list->getId() + "/" + parameter.getId());
            // An empty range id means that the parameter names no range, so there is nothing to
            // look up.
            if (!parameter.getRangeId().empty())
            {
                EXPECT_NE(model().findRange(parameter.getRangeId()), nullptr);
            }
            if (parameter.getType() == kParamList)
            {
                ++listParameters;
                // A list parameter has the name of its string list in the units of its range, so
                // the range has to be fetched before the list can be looked up.
                RangeRecord range;
                parameter.getRange(range, model());
                EXPECT_NE(model().findStringList(range.units), nullptr);
            }
        }
    // Without a single list parameter the loop above would pass without having checked a string
    // list.
    EXPECT_GT(listParameters, 0);

    // A stack of elements still to visit, filled with the templates first. The walk reaches nested
    // elements at any depth; its order does not matter, because the elements are just counted and
    // their names looked up.
    std::vector<const ModelElement*> pending;
    for (const auto& templateElement : model().getRoot().findSection("qx:Templates")->getChildren())
        pending.push_back(templateElement.get());
    // Counts component elements as written in the documents, not the components a build makes of
    // them. The expected sum is 15 + 84 + 74 + 2 = 175, so adding or removing a component element
    // in a template means changing that sum.
    int32 definitions = 0;
    while (!pending.empty())
    {
        const ModelElement* element = pending.back();
        pending.pop_back();
        // The children are pushed before the kind is checked, so components inside an element that
        // is not a component are found as well.
        for (const auto& child : element->getChildren())
            pending.push_back(child.get());
        if (element->getKind() != ModelElement::kComponent)
            continue;
        ++definitions;
        const auto& definition = static_cast<const ComponentDefinition&>(*element);
        SCOPED_TRACE(definition.getId());
        // An empty name means that the component does without a parameter list; the same holds for
        // the template and the class data below.
        if (!definition.getParamList().empty())
        {
            EXPECT_NE(model().findParamList(definition.getParamList()), nullptr);
        }
        if (!definition.getTemplate().empty())
        {
            EXPECT_NE(model().findTemplate(definition.getTemplate()), nullptr);
        }
        if (!definition.getClassData().empty())
        {
            EXPECT_NE(model().findData(definition.getClassData()), nullptr);
        }
    }
    // The processing blocks, three consoles, two racks and the second loops of the R16's split groups.
    EXPECT_EQ(definitions, 15 + 3 * 28 + 2 * 37 + 2);
}

TEST_F(QuillonModelTest, EveryParameterListHasItsCountAndTagSpan)
{
    // One row for each parameter list. The difference between total and own is the number of
    // inherited parameters: MicLineInput has 18 of its own and 90 in all, so it inherits 72.
    struct Case
    {
        const char* list;
        size_t own;   // parameters of the list itself
        size_t total; // with the lists it inherits
        // The first and last tags do not give the count, since tags may have gaps: Frontpanel has
        // 134 parameters between tags 1 and 217, whereas MicLineInput fills 300 to 317 with its
        // 18.
        int32 firstOwnTag;
        int32 lastOwnTag;
    };
    const Case cases[] = {
        {"Global", 49, 49, 0, 48},
        {"Mastersection", 37, 37, 1, 37},
        {"Frontpanel", 134, 134, 1, 217},
        {"RackFrontpanel", 5, 5, 1, 5},
        {"FP_Diagnostics", 2, 2, 300, 301},
        {"FirmwareUpgrade", 5, 5, 0, 4},
        {"LcdAlert", 3, 3, 100, 102},
        {"MuteGroups", 10, 10, 0, 9},
        {"MixScenes", 10, 10, 0, 9},
        {"Permissions", 5, 5, 0, 4},
        {"Network", 11, 11, 0, 10},
        {"Preset", 4, 4, 0, 3},
        {"ChannelPreset", 1, 1, 100, 100},
        {"FXRecall", 3, 3, 100, 102},
        {"FXReverb", 17, 17, 1, 17},
        {"FXDelay", 18, 18, 1, 18},
        {"GeqUI", 6, 6, 0, 5},
        {"GEQ", 35, 35, 0, 34},
        {"Channel", 26, 26, 0, 25},
        {"InputChannel", 46, 72, 218, 263},
        {"MicLineInput", 18, 90, 300, 317},
        {"TalkbackInput", 1, 73, 340, 340},
        {"OutputChannel", 1, 27, 400, 400},
        {"SendOutputChannel", 1, 28, 410, 410},
        {"SubGroupChannel", 2, 28, 420, 421},
        {"ChannelDCA", 21, 21, 500, 520},
        {"FilterGroup", 85, 85, 600, 684},
        {"HiPass", 1, 1, 0, 0},
        {"LoPass", 1, 1, 0, 0},
        {"Eq", 25, 25, 0, 24},
        {"Gate", 10, 10, 0, 9},
        {"Compressor", 10, 10, 0, 9},
        {"Limiter", 3, 3, 0, 2},
    };
    // The table has to cover the whole section, so a list added to the documents fails here until
    // it gets a row.
    EXPECT_EQ(model().getRoot().findSection("qx:Parameters")->countChildren(), int32(std::size(cases)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list);
        const ModelElement* list = model().findParamList(c.list);
        ASSERT_NE(list, nullptr);
        // This and the check of the total have to be fatal, because the index below is worked out
        // from both numbers and would run past the end if the list were shorter.
        ASSERT_EQ(size_t(list->countChildren()), c.own);
        const auto all = parameters(c.list);
        ASSERT_EQ(all.size(), c.total);
        // Inherited parameters come first, so the list's own begin at total minus own. For
        // MicLineInput that is all[72], with tag 300, and the last element has tag 317. A row
        // needs at least one own parameter for this index to exist.
        EXPECT_EQ(all[c.total - c.own]->getTag(), c.firstOwnTag);
        EXPECT_EQ(all.back()->getTag(), c.lastOwnTag);
        // The panel and the mixer find a strip's parameters by tag and by name.
        std::map<int32, std::string> tags;
        std::set<std::string> ids;
        for (const ParamDefinition* parameter : all)
        {
            // The check runs over inherited and own parameters together, so a tag that clashes
            // with an inherited one is found. emplace leaves the earlier entry in place on a
            // clash, so the message can name the parameter that had the tag first.
            EXPECT_TRUE(tags.emplace(parameter->getTag(), parameter->getId()).second)
                << parameter->getId() << " repeats tag " << parameter->getTag() << " of "
                << tags[parameter->getTag()];
            EXPECT_TRUE(ids.insert(parameter->getId()).second) << parameter->getId();
        }
    }
}

// Compares the number of entries, not their texts. The number of string lists is not compared
// either, so a new list is covered once it has a row here.
TEST_F(QuillonModelTest, StringListsHaveTheirEntries)
{
    const std::pair<const char*, int32> cases[] = {
        {"SampleRateList", 4}, {"DriverStateList", 2},    {"GeqStLabelList", 2}, {"LinkStateList", 3},
        {"LockStateList", 2},  {"SoloModeList", 2},       {"SoloLatchList", 3},  {"ChainIdList", 2},
        {"HpfSlopeList", 3},   {"AuxModeList", 3},        {"ReverbTypeList", 9}, {"DelayTypeList", 4},
        {"FxSelectList", 4},   {"PresetCategoryList", 9}, {"EmptyParamList", 1}, {"LinkModeList", 2},
        {"FxParamList", 17},   {"PlenchDspDarkList", 3},  {"GeqAssignList", 20}, {"PanModeList", 2},
        {"EQTypeList", 4},
    };
    for (const auto& [id, entries] : cases)
    {
        SCOPED_TRACE(id);
        const StringListDefinition* list = model().findStringList(id);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->countChildren(), entries);
    }
}

// Compares names and order exactly, first for the components directly under the root and then for
// the strips of each group, so a missing, extra or misplaced one fails.
TEST_F(QuillonModelTest, EachModelHasItsStripsPerGroup)
{
    // The part shared by the consoles. It is appended to a head that ends in a space; the two
    // heads hold the same five names in a different order.
    const char* const consoleOrder = "fx line return talkback aux fxbus fxreturn sub main geq";
    const std::string zarnHead = "global mutegroup mixscene scene mastersection ";
    const std::string consoleHead = "global scene mastersection mutegroup mixscene ";
    const std::string rackOrder =
        "global mutegroup mixscene scene mastersection network permissions fx line return "
        "talkback uipreview firmwareupdate aux fxbus fxreturn mono main geq filtergroup "
        "autofiltergroup";
    // The components string names all children of the root, while groups lists those whose
    // children are numbered strips. Components such as global or scene therefore appear in the
    // string alone.
    struct Model
    {
        const char* templateId;
        std::string components;
        std::vector<std::pair<const char*, int32>> groups;
    };
    // The consoles differ in their line, aux and geq counts, and the racks in geq alone, with 15
    // against 11.
    const Model models[] = {
        {"ZarnMixer",
         zarnHead + consoleOrder,
         {{"fx", 4},
          {"line", 32},
          {"return", 4},
          {"talkback", 1},
          {"aux", 14},
          {"fxbus", 4},
          {"fxreturn", 4},
          {"sub", 4},
          {"main", 1},
          {"geq", 16}}},
        {"OskelMixer",
         consoleHead + consoleOrder,
         {{"fx", 4},
          {"line", 24},
          {"return", 4},
          {"talkback", 1},
          {"aux", 10},
          {"fxbus", 4},
          {"fxreturn", 4},
          {"sub", 4},
          {"main", 1},
          {"geq", 12}}},
        {"TuvoMixer",
         consoleHead + consoleOrder,
         {{"fx", 4},
          {"line", 16},
          {"return", 4},
          {"talkback", 1},
          {"aux", 6},
          {"fxbus", 4},
          {"fxreturn", 4},
          {"sub", 4},
          {"main", 1},
          {"geq", 8}}},
        {"DraskoMixer",
         rackOrder,
         {{"fx", 4},
          {"line", 32},
          {"return", 4},
          {"talkback", 1},
          {"uipreview", 1},
          {"aux", 16},
          {"fxbus", 4},
          {"fxreturn", 4},
          {"mono", 1},
          {"main", 1},
          {"geq", 15},
          {"filtergroup", 30},
          {"autofiltergroup", 12}}},
        {"MirpMixer",
         rackOrder,
         {{"fx", 4},
          {"line", 32},
          {"return", 4},
          {"talkback", 1},
          {"uipreview", 1},
          {"aux", 16},
          {"fxbus", 4},
          {"fxreturn", 4},
          {"mono", 1},
          {"main", 1},
          {"geq", 11},
          {"filtergroup", 30},
          {"autofiltergroup", 12}}},
    };
    for (const Model& m : models)
    {
        SCOPED_TRACE(m.templateId);
        RemoteComponent& root = tree(m.templateId);
        EXPECT_EQ(childNames(&root), m.components);
        for (const auto& [group, count] : m.groups)
        {
            SCOPED_TRACE(group);
            const ObjectNode* node = root.lookupChild(fromUtf8(group));
            // childNames() gives an empty string for a null node, so a missing group is caught
            // here instead of looking like a group without strips.
            ASSERT_NE(node, nullptr);
            std::string expected;
            // Strips are numbered from 1 without gaps: a count of 4 gives "ch1 ch2 ch3 ch4".
            for (int32 i = 1; i <= count; ++i)
                expected += (i > 1 ? " ch" : "ch") + std::to_string(i);
            EXPECT_EQ(childNames(node), expected);
        }
    }
}

TEST_F(QuillonModelTest, AddressedParametersHaveTheirTagsOnEveryModel)
{
    // The two flags say on which kind of model the parameter has to exist. A false flag is checked
    // as well: the lookup then has to give null.
    struct Case
    {
        const char* path;
        int32 tag; // -1: the parameter does not exist
        bool consoles;
        bool racks;
    };
    // The last part of a path is the parameter and the parts before it are components. Tags are
    // unique within a component, not across the tree: mutegroup8 and mix08 both have 9. Rows have
    // to name strips that the smallest model of their kind has, so line/ch16 is the highest line
    // usable here, because TuvoMixer ends there.
    const Case cases[] = {
        {"line/ch1/select", 12, true, true},
        {"line/ch1/fader_pos", 14, true, true},
        {"line/ch1/volume", 16, true, true},
        {"line/ch1/aux16", 239, true, true},
        {"line/ch1/scdetect", 308, true, true},
        {"line/ch1/eq/eqgain1", 2, true, true},
        {"line/ch16/assign_fx4", 317, true, true},
        {"global/showPeakHold", 19, true, true},
        {"global/remote_keylisten", 48, true, true},
        {"aux/ch1/auxpremode", 410, true, true},
        {"aux/ch1/delay", 400, true, true},
        {"sub/ch4/sub2main", 421, true, false},
        {"main/ch1/delay", 400, true, true},
        {"geq/ch3/gain17", 16, true, true},
        {"fx/ch2/recallprompt", 17, true, true},
        {"fx/ch3/tap", 18, true, true},
        {"talkback/ch1/scdetect", 308, true, false},
        {"talkback/ch1/inputsource", 340, false, true},
        {"mono/ch1/lpfilter/lpf", 0, false, true},
        {"permissions/access_code", 4, false, true},
        {"network/ipname", 10, false, true},
        {"firmwareupdate/progress", 4, false, true},
        {"filtergroup/ch30/return4", 684, false, true},
        {"autofiltergroup/ch12/volume", 624, false, true},
        {"uipreview/ch1/resetEQDyn", 25, false, true},
        {"mutegroup/mutegroup8", 9, true, true},
        {"mixscene/mix08", 9, true, true},
        {"scene/user_name", 3, true, true},
        {"mastersection/mon_level", 37, true, true},
    };
    // Runs the whole table against one template; rack selects which of the two flags counts.
    auto check = [&](const char* templateId, bool rack)
    {
        SCOPED_TRACE(templateId);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.path);
            IParameter* parameter = parameterAt(tree(templateId), c.path);
            if (rack ? c.racks : c.consoles)
            {
                // A fatal failure leaves the lambda, not the test: the remaining rows of this
                // template are skipped, but the next template is still checked.
                ASSERT_NE(parameter, nullptr);
                EXPECT_EQ(parameter->getTag(), c.tag);
            }
            else
            {
                EXPECT_EQ(parameter, nullptr);
            }
        }
    };
    for (const char* console : kConsoles)
        check(console, false);
    for (const char* rack : kRacks)
        check(rack, true);
}

TEST_F(QuillonModelTest, ModelsEndAtTheirLastStrip)
{
    // The last strip of each group exists and the next does not.
    struct Case
    {
        const char* templateId;
        const char* present;
        const char* absent;
    };
    // The limits repeat the group counts of EachModelHasItsStripsPerGroup, so a change to the size
    // of a group may need an edit in both tables.
    const Case cases[] = {
        {"ZarnMixer", "line/ch32", "line/ch33"},
        {"ZarnMixer", "aux/ch14", "aux/ch15"},
        {"ZarnMixer", "geq/ch16", "geq/ch17"},
        {"OskelMixer", "line/ch24", "line/ch25"},
        {"OskelMixer", "aux/ch10", "aux/ch11"},
        {"OskelMixer", "geq/ch12", "geq/ch13"},
        {"TuvoMixer", "line/ch16", "line/ch17"},
        {"TuvoMixer", "aux/ch6", "aux/ch7"},
        {"TuvoMixer", "geq/ch8", "geq/ch9"},
        {"DraskoMixer", "geq/ch15", "geq/ch16"},
        {"MirpMixer", "line/ch32", "line/ch33"},
        {"MirpMixer", "aux/ch16", "aux/ch17"},
        {"MirpMixer", "geq/ch11", "geq/ch12"},
        {"DraskoMixer", "filtergroup/ch30", "filtergroup/ch31"},
        {"MirpMixer", "autofiltergroup/ch12", "autofiltergroup/ch13"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.templateId) + " " + c.present);
        EXPECT_NE(tree(c.templateId).lookupChild(fromUtf8(c.present)), nullptr);
        // The group itself exists, so a lookup that stopped at the last part it could find would
        // fail here: "line/ch33" has to give null, not the "line" component.
        EXPECT_EQ(tree(c.templateId).lookupChild(fromUtf8(c.absent)), nullptr);
    }
}

TEST_F(QuillonModelTest, StripsCarryTheirProcessingBlocks)
{
    // The blocks are the names of the strip's child components in order. An empty string means
    // that the strip exists but has none.
    struct Case
    {
        const char* templateId;
        const char* strip;
        const char* blocks;
    };
    // The rows cover the places where models differ: a return strip has five blocks on ZarnMixer
    // and none on DraskoMixer, whose mono strip has an additional lpfilter and whose main strip
    // has no filter. The last row applies the same comparison to a group.
    const Case cases[] = {
        {"ZarnMixer", "line/ch32", "filter gate comp eq limit"},
        {"ZarnMixer", "return/ch1", "filter gate comp eq limit"},
        {"ZarnMixer", "fxreturn/ch1", ""},
        {"ZarnMixer", "main/ch1", "filter gate comp eq limit"},
        {"OskelMixer", "aux/ch10", "filter gate comp eq limit"},
        {"TuvoMixer", "geq/ch1", ""},
        {"DraskoMixer", "line/ch1", "filter gate comp eq limit"},
        {"DraskoMixer", "return/ch1", ""},
        {"DraskoMixer", "talkback/ch1", ""},
        {"DraskoMixer", "uipreview/ch1", "filter gate comp eq limit"},
        {"DraskoMixer", "mono/ch1", "filter lpfilter gate comp eq limit"},
        {"DraskoMixer", "main/ch1", "gate comp eq limit"},
        {"MirpMixer", "line/ch32", "filter gate comp eq limit"},
        {"MirpMixer", "aux/ch16", "filter gate comp eq limit"},
        {"MirpMixer", "filtergroup/ch1", ""},
        {"MirpMixer", "fx", "ch1 ch2 ch3 ch4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.templateId) + " " + c.strip);
        const ObjectNode* strip = tree(c.templateId).lookupChild(fromUtf8(c.strip));
        // Needed for the rows with empty blocks, which a missing strip would otherwise satisfy.
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(childNames(strip), c.blocks);
    }
}

TEST_F(QuillonModelTest, FrontpanelStripFlagsHaveTheirExplicitTags)
{
    // The rows mark edges of runs of tags. The 32 channel flags take 100 to 131, so the aux flags
    // start at 132; mix_fxd has 217, the last tag of the list. A row inserted or lost inside a run
    // shows up at its far edge.
    const std::pair<const char*, int32> cases[] = {
        {"plench_dspdark", 52},    {"select_ch01", 100},     {"select_ch32", 131},    {"select_aux01", 132},
        {"select_sub04", 149},     {"select_main", 150},     {"select_fxd", 154},     {"select_auxinb", 156},
        {"select_fxreturna", 190}, {"select_talkback", 194}, {"select_digital", 198}, {"select_tapein", 199},
        {"mix_aux01", 200},        {"mix_fxd", 217},
    };
    const auto all = parameters("Frontpanel");
    for (const auto& [id, tag] : cases)
    {
        SCOPED_TRACE(id);
        const ParamDefinition* found = nullptr;
        // The search does not stop at a match, which makes no difference because the ids within a
        // list are checked to be unique by EveryParameterListHasItsCountAndTagSpan.
        for (const ParamDefinition* parameter : all)
            if (parameter->getId() == id)
                found = parameter;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->getTag(), tag);
    }
}

TEST_F(QuillonModelTest, AccessCodeDefaultsToItsCodeOnTheRacksOnly)
{
    // The vector is a temporary, but the pointer taken from it leads into the model and outlives
    // it. Access by position relies on access_code being the last parameter of the list, which the
    // next line confirms.
    const ParamDefinition* accessCode = parameters("Permissions").back();
    ASSERT_EQ(accessCode->getId(), "access_code");
    EXPECT_EQ(accessCode->getType(), kParamString);
    RangeRecord range;
    accessCode->getRange(range, model());
    // The flag shows that the range has a default of its own; the value is compared separately.
    // Although the parameter is a string, its default is kept as a number in the range.
    EXPECT_TRUE(range.presence & RangeRecord::kDefGiven);
    EXPECT_EQ(range.def, 59817.0);

    for (const char* console : kConsoles)
    {
        SCOPED_TRACE(console);
        // The parameter list belongs to the shared model, so what sets the consoles apart is their
        // template: the whole permissions component is missing there, not just this parameter.
        EXPECT_EQ(tree(console).lookupChild(fromUtf8("permissions")), nullptr);
    }
    for (const char* rack : kRacks)
    {
        SCOPED_TRACE(rack);
        EXPECT_NE(parameterAt(tree(rack), "permissions/access_code"), nullptr);
    }
}
