// Reading component-model documents: how attributes, numbers, flags, tags and ranges read, the
// lookups, includes and conditional sections, and how documents beyond the reader's bounds or
// not well formed are refused.
#include "componenttree/tests/modeltestsupport.h"

#include "framework/core/containers/memorystream.h"
#include "framework/core/files/url.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

// Adds no line break around the body, so line numbers within the body stay those the reader
// reports. Callers that need a root without the namespace, or a broken one, write the whole text
// themselves.
std::string model(const std::string& body)
{
    return "<qx:ComponentModel xmlns:qx=\"urn:test\">" + body + "</qx:ComponentModel>";
}

// A parameter definition read from a list "L" holding the given parameters; null when absent.
const ParamDefinition* paramOf(const ComponentModel& model, const std::string& id)
{
    // The pointers are borrowed from the model, so a result of paramOf is good only while that
    // model lives.
    std::vector<const ParamDefinition*> parameters;
    model.getParameters("L", parameters);
    for (const ParamDefinition* parameter : parameters)
        if (parameter->getId() == id)
            return parameter;
    // The tests below dereference the result unchecked, so the id they ask for must be in list
    // "L", either its own or inherited.
    return nullptr;
}

// gtest makes a new fixture for each test, so "current" always starts as an empty model. The
// recorded warnings live outside the fixture and have to be cleared in SetUp, or a test could see
// those of an earlier one.
class ComponentModelTest : public ::testing::Test
{
protected:
    void SetUp() override { clearWarnings(); }

    // Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one. After a failed read the test therefore goes on with whatever the
    // model holds.
    ComponentModel& read(const std::string& body)
    {
        EXPECT_TRUE(readModel(*current, model(body)));
        return *current;
    }

    SharedPtr<ComponentModel> current = makeShared<ComponentModel>();
};

// One row: the attribute text pasted as it stands into a qx:Range tag, and the record expected
// from it. The presence bits are compared as a whole, so a bit too many fails just like one
// missing.
struct RangeCase
{
    const char* attributes;
    double min, max, mid, def;
    int32 steps;
    uint32 presence;
};

} // namespace

TEST_F(ComponentModelTest, RangeAttributesReadAsNumbersHexOrAbsent)
{
    // With nothing given, min is 0, max 1, mid 0 and steps 0, and the default follows min. In the
    // first row the default becomes 24 this way, yet kDefGiven stays unset. In the row with
    // def="1e1x" the default of 10 stays although max is 1: values are not clamped to each other.
    const RangeCase cases[] = {
        // no "def": the minimum
        {R"(min="24" max="1000")", 24, 1000, 0, 24, 0, RangeRecord::kMinGiven | RangeRecord::kMaxGiven},
        // "#" reads hex; unreadable hex digits give 0 and still count as given
        {R"(max="#10")", 0, 16, 0, 0, 0, RangeRecord::kMaxGiven},
        {R"(max="#zz")", 0, 0, 0, 0, 0, RangeRecord::kMaxGiven},
        // text that is no number leaves the default and counts as absent
        {R"(max="abc")", 0, 1, 0, 0, 0, 0},
        // leading white space is skipped, text after the number ignored
        {R"(min=" -2.5dB" def="1e1x")", -2.5, 1, 0, 10, 0, RangeRecord::kMinGiven | RangeRecord::kDefGiven},
        // steps cut toward zero
        {R"(steps="8.9" mid="-9")", 0, 1, -9, 0, 8, RangeRecord::kStepsGiven | RangeRecord::kMidGiven},
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // Each row needs its own model: all of them use the id "R", and a lookup answers with the
        // first element of an id.
        auto fresh = makeShared<ComponentModel>();
        ASSERT_TRUE(readModel(*fresh, model(std::string("<qx:Definitions><qx:Range id=\"R\" ") +
                                            c.attributes + "/></qx:Definitions>")));
        const RangeDefinition* range = fresh->findRange("R");
        ASSERT_NE(range, nullptr);
        // Exact comparison of doubles works here because every value in the table, such as -2.5,
        // has an exact binary form.
        EXPECT_EQ(range->getRecord().min, c.min);
        EXPECT_EQ(range->getRecord().max, c.max);
        EXPECT_EQ(range->getRecord().mid, c.mid);
        EXPECT_EQ(range->getRecord().def, c.def);
        EXPECT_EQ(range->getRecord().steps, c.steps);
        EXPECT_EQ(range->getRecord().presence, c.presence);
    }
}

// The negative bounds tell floor from cutting toward zero: -0.5 becomes -1, where cutting would
// give 0. Parameter "f" repeats the numbers of "i" as a float to show that only the integer type
// rounds.
TEST_F(ComponentModelTest, IntegerParametersTakeTheFloorOfMinMaxAndDefaultButNotMid)
{
    ComponentModel& m = read(R"(<qx:Parameters><qx:ParamList id="L">
        <qx:Param id="i" type="int" min="0.5" max="9.7" def="3.2" mid="1.5"/>
        <qx:Param id="n" type="int" min="-0.5" max="-1.5"/>
        <qx:Param id="f" type="float" min="0.5" max="9.7" def="3.2"/>
        </qx:ParamList></qx:Parameters>)");
    // One record serves all three calls, so getRange must overwrite what the call before left: for
    // "n" the default has to be -1, not the 3 of "i".
    RangeRecord range;
    paramOf(m, "i")->getRange(range, m);
    EXPECT_EQ(range.min, 0);
    EXPECT_EQ(range.max, 9);
    EXPECT_EQ(range.def, 3);
    EXPECT_EQ(range.mid, 1.5);
    paramOf(m, "n")->getRange(range, m);
    EXPECT_EQ(range.min, -1);
    // Floor of -1.5. The maximum now lies below the minimum of -1, and the two are neither swapped
    // nor adjusted.
    EXPECT_EQ(range.max, -2);
    // "n" gives no default, so it follows the minimum of -0.5 and ends at its floor, -1.
    EXPECT_EQ(range.def, -1);
    paramOf(m, "f")->getRange(range, m);
    EXPECT_EQ(range.min, 0.5);
    EXPECT_EQ(range.def, 3.2);
}

// Keywords are matched as substrings, not as words: any separator will do, and "unstorable" sets
// kParamStorable because it contains "storable".
TEST_F(ComponentModelTest, FlagKeywordsAreFoundAnywhereInTheText)
{
    const std::pair<const char*, uint32> cases[] = {
        {"storable mutable", kParamStorable | kParamMutable},
        {"storable,private", kParamStorable | kParamPrivate},
        {"", 0},
        {"unstorable", kParamStorable},
        {"bipolar linkable readonly user1 user2",
         kParamBipolar | kParamLinkable | kParamReadOnly | kParamUser1 | kParamUser2},
    };
    for (const auto& [text, flags] : cases)
        EXPECT_EQ(ModelElement::readFlags(text), flags) << text;
}

// A counted tag is the start tag plus the parameter's position in its own list. A parameter with
// an explicit tag still uses up a position, so "c" gets 218 + 2 = 220 and not 219.
TEST_F(ComponentModelTest, TagsCountFromTheStartTagUnlessGiven)
{
    ComponentModel& m = read(R"(<qx:Parameters>
        <qx:ParamList id="Base"><qx:Param id="b0"/></qx:ParamList>
        <qx:ParamList id="L" starttag="218" inherit="Base">
          <qx:Param id="a"/><qx:Param id="explicit" tag="100"/><qx:Param id="c"/>
        </qx:ParamList>
        <qx:ParamList id="Hex" starttag="#10"><qx:Param id="h"/></qx:ParamList>
        </qx:Parameters>)");
    EXPECT_EQ(paramOf(m, "a")->getTag(), 218);
    EXPECT_EQ(paramOf(m, "explicit")->getTag(), 100);
    // This flag is what sets a tag written in the document apart from a counted one.
    EXPECT_TRUE(paramOf(m, "explicit")->getFlags() & kParamTagGiven);
    EXPECT_EQ(paramOf(m, "c")->getTag(), 220);
    // Inherited parameters come first and keep the tags of their own list.
    EXPECT_EQ(paramOf(m, "b0")->getTag(), 0);
    // Read directly, because paramOf looks only in list "L".
    std::vector<const ParamDefinition*> hex;
    m.getParameters("Hex", hex);
    ASSERT_EQ(hex.size(), 1u);
    EXPECT_EQ(hex[0]->getTag(), 0); // a start tag that is no decimal number gives 0
}

// Values the parameter gives itself win one by one, and the rest come from the named range. "own"
// replaces only the default and keeps bounds, steps, curve and units of "EqGain".
TEST_F(ComponentModelTest, ANamedRangeIsOverlaidByTheParametersOwnValues)
{
    ComponentModel& m = read(R"(<qx:Definitions>
          <qx:Range id="EqGain" min="-15" max="15" curve="linear" units="gain" steps="30"/>
        </qx:Definitions>
        <qx:Parameters><qx:ParamList id="L">
          <qx:Param id="own" type="float" range="EqGain" def="0"/>
          <qx:Param id="log" type="float" range="EqGain" curve="log" units="freq" max="20"/>
          <qx:Param id="none" type="float" range="Missing" min="2"/>
        </qx:ParamList></qx:Parameters>)");
    RangeRecord range;
    paramOf(m, "own")->getRange(range, m);
    EXPECT_EQ(range.min, -15);
    EXPECT_EQ(range.max, 15);
    EXPECT_EQ(range.def, 0);
    EXPECT_EQ(range.steps, 30);
    EXPECT_EQ(range.curve, "linear");
    EXPECT_EQ(range.units, "gain");
    paramOf(m, "log")->getRange(range, m);
    EXPECT_EQ(range.curve, "log");
    EXPECT_EQ(range.units, "freq");
    EXPECT_EQ(range.max, 20);
    EXPECT_EQ(range.def, -15); // the named range's default, not the parameter's own
    // An unknown range id is no error: the parameter falls back to its own values. Max keeps its
    // usual 1 although min is 2, and the default follows min.
    paramOf(m, "none")->getRange(range, m);
    EXPECT_EQ(range.min, 2);
    EXPECT_EQ(range.max, 1);
    EXPECT_EQ(range.def, 2);
}

// The limits count bytes, not characters: 63 for an id and 31 for a range id. In the second id the
// two-byte character fills bytes 63 and 64, so it is dropped whole and 62 bytes remain.
TEST_F(ComponentModelTest, TextsAreCutToTheirLimitsAtCharacterBoundaries)
{
    const std::string longId(70, 'i');
    const std::string longRange(40, 'r');
    // 62 ASCII bytes and then a two-byte character: the cut at 63 may not split it.
    const std::string umlautId = std::string(62, 'u') + "\xC3\xA4" + "tail";
    ComponentModel& m =
        read("<qx:Parameters><qx:ParamList id=\"L\"><qx:Param id=\"" + longId + "\" range=\"" + longRange +
             "\"/><qx:Param id=\"" + umlautId + "\"/></qx:ParamList></qx:Parameters>");
    std::vector<const ParamDefinition*> parameters;
    m.getParameters("L", parameters);
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0]->getId(), longId.substr(0, 63));
    EXPECT_EQ(parameters[0]->getRangeId(), longRange.substr(0, 31));
    EXPECT_EQ(parameters[1]->getId(), std::string(62, 'u'));
}

// A comment inside the element splits its text into pieces, each trimmed by itself: in "E" the
// blanks before the note vanish. Line breaks and indentation within a piece stay, as in "D". An
// entity is decoded without starting a new piece, so the blank before the quoted x survives.
TEST_F(ComponentModelTest, DataBlocksKeepEveryLineTrimmedAtTheEndsOfEachPiece)
{
    ComponentModel& m = read("<qx:Definitions><qx:Data id=\"D\" type=\"application/json\">\n"
                             "   {\"a\": 1,\n    \"b\": [1, 2]}   \n</qx:Data>"
                             "<qx:Data id=\"E\">  <!-- note --> {\"c\": &quot;x&quot;}  </qx:Data>"
                             "</qx:Definitions>");
    ASSERT_NE(m.findData("D"), nullptr);
    EXPECT_EQ(m.findData("D")->getText(), "{\"a\": 1,\n    \"b\": [1, 2]}");
    EXPECT_TRUE(m.findData("D")->isJson());
    EXPECT_EQ(m.findData("E")->getText(), "{\"c\": \"x\"}");
    // Lookups answer only for the kind asked for.
    EXPECT_EQ(m.findRange("D"), nullptr);
    EXPECT_EQ(m.findStringList("D"), nullptr);
}

// "A" and "B" inherit from each other, and the walk ends before it would enter a template twice. A
// base that does not exist, like "Gone", ends the chain too, but what was collected up to there is
// kept.
TEST_F(ComponentModelTest, TemplateChainsRunBaseFirstAndStopAtAnInheritanceLoop)
{
    ComponentModel& m = read(R"(<qx:Templates>
        <qx:Template id="A" inherit="B"/><qx:Template id="B" inherit="A"/>
        <qx:Template id="T" inherit="B2"/><qx:Template id="B2" inherit="Gone"/>
        </qx:Templates>)");
    // Reused for all three calls, so getTemplateChain has to empty it first: the second call must
    // leave 2 entries rather than 4, and an unknown id none.
    std::vector<const ModelElement*> chain;
    m.getTemplateChain("A", chain);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0]->getId(), "B");
    EXPECT_EQ(chain[1]->getId(), "A");
    m.getTemplateChain("T", chain);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0]->getId(), "B2");
    m.getTemplateChain("Nothing", chain);
    EXPECT_TRUE(chain.empty());
}

TEST_F(ComponentModelTest, AnIdGivenTwiceInASectionFindsItsFirstElement)
{
    ComponentModel& m = read(R"(<qx:Definitions>
        <qx:Range id="R" min="1"/><qx:Range id="R" min="2"/>
        <qx:StringList id="Mixed"/><qx:Range id="Mixed" min="3"/>
        </qx:Definitions>
        <qx:Templates><qx:Template id="T" paramlist="first"/><qx:Template id="T" paramlist="second"/></qx:Templates>
        <qx:Definitions><qx:Range id="Later" min="4"/></qx:Definitions>)");
    const RangeDefinition* range = m.findRange("R");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->getRecord().min, 1.0);
    // The first element of the id is of another kind: no range of that id is found.
    EXPECT_EQ(m.findRange("Mixed"), nullptr);
    EXPECT_NE(m.findStringList("Mixed"), nullptr);
    const ModelElement* found = m.findTemplate("T");
    ASSERT_NE(found, nullptr);
    // The cast is unchecked; it holds because the section contains nothing but qx:Template
    // elements.
    EXPECT_EQ(static_cast<const TemplateDefinition*>(found)->getParamList(), "first");
    // Only the first section of a name is looked in.
    EXPECT_EQ(m.findRange("Later"), nullptr);
}

// Sections of the same name are merged into one, the main document's children first. The ids are
// compared as an ordered list, so a change in merge order fails as well as a missing child.
TEST_F(ComponentModelTest, IncludedSectionsFollowTheMainDocumentsOwn)
{
    Url url;
    url.fromUtf8Path(dataPath("model/fixture.xml").c_str(), IUrl::kFile);
    ASSERT_TRUE(current->load(url));
    const ModelElement* definitions = current->getRoot().findSection("qx:Definitions");
    ASSERT_NE(definitions, nullptr);
    std::vector<std::string> ids;
    for (const auto& child : definitions->getChildren())
        ids.push_back(child->getId());
    EXPECT_EQ(ids, (std::vector<std::string>{"ModeList", "Fader", "Steps", "StripData", "PlainData",
                                             "BadJson", "EqFreq", "EqGain"}));
    EXPECT_NE(current->findTemplate("EqBlock"), nullptr);
    EXPECT_NE(current->findParamList("Eq"), nullptr);
    // The included root with what stood outside its sections is gone.
    for (const auto& child : current->getRoot().getChildren())
        EXPECT_NE(child->getId(), "outside-the-sections");
    EXPECT_EQ(current->getRoot().getNamespace(), "Test:Fixture");
}

// The string list stands after the failing include, so finding it shows that reading goes on past
// the failure and only the result reports it.
TEST_F(ComponentModelTest, AMissingIncludeFailsTheLoadAndKeepsWhatWasRead)
{
    // The include's folder exists, the file does not.
    const std::string text = model(R"(<xi:include href="model/no-such-file.xml"/>
        <qx:Definitions><qx:StringList id="S"><qx:String text="a"/></qx:StringList></qx:Definitions>)");
    auto stream = makeShared<MemoryStream>();
    stream->write(text.data(), int32(text.size()));
    // Writing leaves the position at the end; without the seek the reader would find no text.
    stream->seek(0, IStream::kSeekSet);
    // A stream has no location of its own, so the folder is passed along for resolving the
    // relative href. The name "main.xml" serves to name the document in warnings.
    Url folder;
    folder.fromUtf8Path(dataPath("").c_str(), IUrl::kFolder);
    EXPECT_FALSE(current->loadFromStream(*stream, "main.xml", &folder));
    EXPECT_NE(current->findStringList("S"), nullptr);

    // An include may not climb out of the including document's folder.
    auto climbing = makeShared<ComponentModel>();
    const std::string out = model(R"(<xi:include href="../../secret.xml"/>)");
    auto outStream = makeShared<MemoryStream>();
    outStream->write(out.data(), int32(out.size()));
    outStream->seek(0, IStream::kSeekSet);
    EXPECT_FALSE(climbing->loadFromStream(*outStream, "main.xml", &folder));
    // A file that is merely missing fails the load as well, so only the warning shows that the
    // path itself was refused.
    EXPECT_TRUE(warned("QX Component model include refused: \"../../secret.xml\" in main.xml"));
}

// Each instruction stands right before its element, and skipping "MacOnly" must not carry over to
// the next one. An empty platform applies everywhere.
TEST_F(ComponentModelTest, ConditionalSectionsThatDoNotApplyAreSkipped)
{
    ComponentModel& m = read(R"(<qx:Definitions>
        <?condition platform="mac"?><qx:StringList id="MacOnly"/>
        <?condition platform=""?><qx:StringList id="Everywhere"/>
        <?condition platform="win"?><qx:StringList id="Windows"/>
        </qx:Definitions>)");
    EXPECT_EQ(m.findStringList("MacOnly"), nullptr);
    EXPECT_NE(m.findStringList("Everywhere"), nullptr);
    // Expects the reader to take "win" as the current platform.
    EXPECT_NE(m.findStringList("Windows"), nullptr);
}

// The list is rebuilt from the values read, not copied from the source text. Numbers come back
// with six decimals, steps appear as 0 though never given, and flags follow a fixed order:
// "private storable" returns as "storable private". The tag is not listed even though the document
// gives one.
TEST_F(ComponentModelTest, ElementsListTheirAttributesBackByTheirNames)
{
    ComponentModel& m = read(R"(<qx:Parameters><qx:ParamList id="L" starttag="218" inherit="B">
        <qx:Param id="p" name="P" type="int" min="1" max="9" flags="private storable" tag="5" units="u"/>
        </qx:ParamList></qx:Parameters>)");
    ModelAttributeList list;
    paramOf(m, "p")->listAttributes(list);
    // The marker for a missing name differs from an empty text, so an attribute listed without a
    // value would not pass as absent.
    auto value = [&](const char* name)
    {
        for (const auto& [key, text] : list)
            if (key == name)
                return text;
        return std::string("<absent>");
    };
    EXPECT_EQ(value("min"), "1.000000");
    EXPECT_EQ(value("steps"), "0");
    EXPECT_EQ(value("type"), "int");
    EXPECT_EQ(value("flags"), "storable private");
    EXPECT_EQ(value("units"), "u");
    EXPECT_EQ(value("tag"), "<absent>");
}

TEST_F(ComponentModelTest, RefusedDocumentsNameTheirFaultAndKeepWhatWasRead)
{
    struct Case
    {
        std::string text;
        std::string warning;
    };
    // The root is level 1 and the loop adds 63 groups, levels 2 to 64. qx:TooDeep is then level
    // 65, the first one beyond the limit.
    const std::string deep = []
    {
        std::string open, close;
        for (int32 i = 1; i < ComponentModel::kMaxElementDepth; ++i)
        {
            open += "<qx:Group>";
            close += "</qx:Group>";
        }
        return open + "<qx:TooDeep/>" + close;
    }();
    const Case cases[] = {
        {"<qx:ComponentModel>\n<qx:Definitions><qx:StringList "
         "id=\"Kept\"/></qx:Definitions>\n<qx:Templates>\n"
         "<qx:Template id=\"T\">\n</qx:Templates></qx:ComponentModel>",
         "QX Component model not well formed: test.xml line 5: "},
        {"<Other/>", "QX Component model has no qx:ComponentModel root: <Other> in test.xml"},
        {model("<qx:Definitions><qx:StringList id=\"Kept\"/></qx:Definitions>" + deep),
         "QX Component model too deep: <qx:TooDeep> in test.xml exceeds 64 levels"},
        {model("<qx:Definitions><qx:StringList id=\"Kept\"/><qx:Data id=\"Big\">" +
               std::string(size_t(ComponentModel::kMaxDataBlockBytes) + 1, 'x') +
               "</qx:Data></qx:Definitions>"),
         "QX Component model data block too large: qx:Data \"Big\" in test.xml exceeds 1048576 bytes"},
        {model("<qx:Definitions><qx:StringList id=\"Kept\"/></qx:Definitions><!--" +
               std::string(size_t(ComponentModel::kMaxDocumentBytes), ' ') + "-->"),
         "QX Component model too large: test.xml exceeds 16777216 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        // Warnings must be cleared for every row, since the count below expects exactly one from
        // this document.
        clearWarnings();
        auto fresh = makeShared<ComponentModel>();
        EXPECT_FALSE(readModel(*fresh, c.text));
        const std::vector<std::string> told = warnings();
        ASSERT_EQ(told.size(), 1u);
        // Compares only the beginning, because the message for malformed text goes on after the
        // line number.
        EXPECT_EQ(told[0].substr(0, c.warning.size()), c.warning);
        // Derived from the warning's wording: "root" occurs only in the row with the wrong root,
        // and "large: test" only in the one for the whole document, as the data block's says
        // "large: qx:Data". In these two nothing is kept; in the others "Kept" comes before the
        // fault and stays. Rewording a warning can upset this.
        const bool readSomething =
            c.warning.find("root") == std::string::npos && c.warning.find("large: test") == std::string::npos;
        EXPECT_EQ(fresh->findStringList("Kept") != nullptr, readSomething);
    }
}

// Calls load directly, since the fixture's read expects success.
TEST_F(ComponentModelTest, AMissingDocumentFailsTheLoad)
{
    Url url;
    url.fromUtf8Path(dataPath("model/no-such-model.xml").c_str(), IUrl::kFile);
    EXPECT_FALSE(current->load(url));
}
