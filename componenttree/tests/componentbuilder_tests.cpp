// Building component trees from model documents: the fixture that uses the whole grammar
// against its golden dump, the builder's and the parameter factory's edge cases and warnings,
// and the bounds of a build.
#include "componenttree/tests/modeltestsupport.h"

#include "componenttree/model/componentclassregistry.h"
#include "framework/core/files/url.h"
#include "platform/base/gccstringwarnings.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

// Builds component trees from small model texts and compares what comes out: the tree as a dump,
// and the warnings as an exact list wherever that is possible. The text helpers wrap a fragment
// into a whole model, buildFromText turns it into a tree, and the path helpers reduce the dump to
// the names a case is about. Warnings gather in a list shared by all builds, so the fixture clears
// it before each test and a loop clears it again where each pass expects its own. Tests about
// repeated builds keep one builder and give it a new root each time.
std::string model(const std::string& body)
{
    return "<qx:ComponentModel xmlns:qx=\"urn:test\">" + body + "</qx:ComponentModel>";
}

// The sections, such as parameter lists or definitions, stand beside the templates inside the
// model, not within them.
std::string templates(const std::string& body, const std::string& sections = std::string())
{
    return model(sections + "<qx:Templates>" + body + "</qx:Templates>");
}

// Builds a model whose root has the single parameter "p" with the given attributes, and returns
// the dump of that parameter alone.
std::string paramDump(const std::string& paramAttributes, const std::string& definitions = std::string())
{
    auto root = buildFromText(
        model("<qx:Definitions>" + definitions +
              "</qx:Definitions><qx:Parameters><qx:ParamList id=\"L\"><qx:Param id=\"p\" " + paramAttributes +
              "/></qx:ParamList></qx:Parameters>"
              "<qx:Templates><qx:Template id=\"T\" paramlist=\"L\"/></qx:Templates>"),
        "T");
    std::string dump = dumpTree(*root);
    // Skips the root's own line, its line end and the two blanks of the indentation, which leaves
    // the text starting at "p". The last line end stays, so the caller adds one to its
    // expectation.
    return dump.substr(dump.find('\n') + 3);
}

class ComponentBuilderTest : public ::testing::Test
{
protected:
    // Without this, a warning from an earlier test would count in the exact comparisons.
    void SetUp() override { clearWarnings(); }
};

} // namespace

TEST_F(ComponentBuilderTest, FixtureModelBuildsTheGoldenTree)
{
    auto builder = makeShared<ConsoloComponentBuilder>();
    Url url;
    url.fromUtf8Path(dataPath("model/fixture.xml").c_str(), IUrl::kFile);
    ASSERT_TRUE(builder->getModel().load(url));
    auto root = makeShared<RemoteComponent>();
    // Succeeds although the fixture holds stale names: they cost a warning each, not the build.
    ASSERT_TRUE(builder->build(*root, "Mixer", RemoteComponent::kClass));

    const std::string dump = dumpTree(*root);
    // The whole dump is printed on a mismatch, since the difference alone is hard to place in a
    // large tree.
    EXPECT_EQ(dump, readFile(dataPath("model/fixture.golden"))) << dump;

    // The stale names of the fixture are each told once, by the texts the model's authors know.
    const std::vector<std::string> expected = {
        "QX Component Template not found: Missing", "QX Component class not found: NoSuchClass",
        "Formatter not found: nosuchformatter", "Curve not found: nosuchcurve",
        "Failed to parse JSON data \"BadJson\" from QX XML!"};
    // Looks for each text separately, so the order of the warnings does not matter here.
    for (const std::string& text : expected)
        EXPECT_TRUE(warned(text)) << text;
}

namespace
{

// The paths of the components of a built tree, in depth-first child order.
ZYK_BEGIN_GCC12_STRING_BUILDING
std::string componentPaths(const std::string& dump)
{
    std::string paths;
    size_t begin = 0;
    while ((begin = dump.find('[', begin)) != std::string::npos)
    {
        const size_t end = dump.find(']', begin);
        // Only a bracket at the start of a line opens a component; others may stand within a
        // parameter's text. Empty brackets name no path and are passed over.
        if ((begin == 0 || dump[begin - 1] == '\n') && end > begin + 1)
            paths += " " + dump.substr(begin + 1, end - begin - 1);
        // Goes on behind this pair. Without a closing bracket the position is npos, and the next
        // search ends the loop.
        begin = end;
    }
    // Each path has a blank in front, so "[a]" and "[a/b]" on two lines give " a a/b", and the
    // expected texts start with a blank as well.
    return paths;
}
ZYK_END_GCC12_STRING_BUILDING

// The names of the parameters of the components of a built tree, "path" each.
ZYK_BEGIN_GCC12_STRING_BUILDING
std::string parameterPaths(const std::string& dump)
{
    std::string paths;
    size_t begin = 0;
    while ((begin = dump.find("\n  ", begin)) != std::string::npos)
    {
        // Steps over the line end and the two blanks to the first character of the name, which
        // also keeps the search from finding the same place again.
        begin += 3;
        // The name runs up to the next blank. Unlike the component paths, the first entry has no
        // blank in front.
        paths += (paths.empty() ? "" : " ") + dump.substr(begin, dump.find(' ', begin) - begin);
    }
    return paths;
}
ZYK_END_GCC12_STRING_BUILDING

} // namespace

TEST_F(ComponentBuilderTest, TemplatesLoopsAndInheritanceBuildInDocumentOrder)
{
    struct Case
    {
        const char* what;
        std::string model;
        const char* components;
        const char* parameters;
    };
    // BL and TL tell a base template's list from the derived one's. In S, the parameter without
    // the flag stands between two storable ones, so a loop that ignored its filter would add
    // "to_n".
    const std::string lists = R"(<qx:Parameters>
        <qx:ParamList id="BL"><qx:Param id="b"/></qx:ParamList>
        <qx:ParamList id="TL"><qx:Param id="t"/></qx:ParamList>
        <qx:ParamList id="S"><qx:Param id="s1" flags="storable"/><qx:Param id="n"/><qx:Param id="s2" flags="storable"/></qx:ParamList>
        </qx:Parameters>)";
    // Both ends of a loop belong to it: -1 to 0 gives n-1 and n0, while 5 to 4 gives nothing.
    // Inheritance treats lists in two ways: a root built from T gets the parameters of B and then
    // of T, "b t", but a component using T as its template gets only "c/t". Its children still
    // come from both, the base's first and its own last.
    const Case cases[] = {
        {"a loop from 1 to 4", templates(R"(<qx:Template id="M"><qx:Component id="line">
            <qx:foreach id="$i" min="1" max="4"><qx:Component id="ch$i"/></qx:foreach></qx:Component></qx:Template>)"),
         " line line/ch1 line/ch2 line/ch3 line/ch4", ""},
        {"nested loops replace the inner variable first", templates(R"(<qx:Template id="M">
            <qx:foreach id="$i" min="1" max="2"><qx:foreach id="$j" min="1" max="2">
            <qx:Component id="x$i_$j"/></qx:foreach></qx:foreach></qx:Template>)"),
         " x1_1 x1_2 x2_1 x2_2", ""},
        {"negative steps and a loop from 5 to 4", templates(R"(<qx:Template id="M">
            <qx:foreach id="$i" min="-1" max="0"><qx:Component id="n$i"/></qx:foreach>
            <qx:foreach id="$i" min="5" max="4"><qx:Component id="never$i"/></qx:foreach></qx:Template>)"),
         " n-1 n0", ""},
        {"a slash in an id becomes a dot",
         templates(R"(<qx:Template id="M"><qx:Component id="a/b"/></qx:Template>)"), " a.b", ""},
        {"an inherited template builds first",
         templates(R"(<qx:Template id="B" paramlist="BL"><qx:Component id="fromB"/></qx:Template>
            <qx:Template id="T" inherit="B" paramlist="TL"><qx:Component id="fromT"/></qx:Template>)",
                   lists),
         " fromB fromT", "b t"},
        {"a component takes its template's list only, then base, template and own children",
         templates(R"(<qx:Template id="B" paramlist="BL"><qx:Component id="fromB"/></qx:Template>
            <qx:Template id="T" inherit="B" paramlist="TL"><qx:Component id="fromT"/></qx:Template>
            <qx:Template id="M"><qx:Component id="c" template="T"><qx:Component id="own"/></qx:Component></qx:Template>)",
                   lists),
         " c c/fromB c/fromT c/own", "c/t"},
        {"a parameter loop over the storable parameters",
         templates(R"(<qx:Template id="M">
            <qx:Component id="strip" paramlist="S"/>
            <qx:foreachparam component="strip" id="$p" name="$n" flags="storable"><qx:Component id="to_$p"/></qx:foreachparam>
            <qx:foreachparam component="nowhere" id="$p"><qx:Component id="none_$p"/></qx:foreachparam>
            </qx:Template>)",
                   lists),
         " strip to_s1 to_s2", "strip/s1 strip/n strip/s2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        bool built = false;
        // The row's description picks the template: only the one containing "inherited template"
        // builds T. Rewording that row would make it ask for M, which its model does not have.
        const char* templateId =
            std::string(c.what).find("inherited template") != std::string::npos ? "T" : "M";
        // The tree lives only until the end of this statement; the dump is a separate text and can
        // be taken apart afterwards.
        const std::string dump = dumpTree(*buildFromText(c.model, templateId, &built));
        EXPECT_TRUE(built);
        EXPECT_EQ(componentPaths(dump), c.components);
        EXPECT_EQ(parameterPaths(dump), c.parameters);
    }
}

TEST_F(ComponentBuilderTest, EachStaleNameIsToldByItsOwnWarning)
{
    struct Case
    {
        std::string model;
        const char* templateId;
        const char* warning;
    };
    // Both blocks hold the same broken text and differ only in type, so the type alone decides
    // whether it is told.
    const std::string definitions = R"(<qx:Definitions>
        <qx:Data id="Plain" type="text/plain">{broken</qx:Data><qx:Data id="Bad" type="application/json">{broken</qx:Data>
        </qx:Definitions>)";
    // A missing template has two wordings: "template" in small letters for the one the build was
    // asked for, "Template" for one that a component names. ForeignClass is told in the same words
    // as a name that is not registered.
    const Case cases[] = {
        {templates(R"(<qx:Template id="M"/>)"), "Nowhere", "QX Component template not found: Nowhere"},
        {templates(R"(<qx:Template id="M"><qx:Component id="c" template="Gone"/></qx:Template>)"), "M",
         "QX Component Template not found: Gone"},
        {templates(R"(<qx:Template id="M"><qx:Component id="c" classname="Unregistered"/></qx:Template>)"),
         "M", "QX Component class not found: Unregistered"},
        {templates(R"(<qx:Template id="M"><qx:Component id="c" classname="ForeignClass"/></qx:Template>)"),
         "M", "QX Component class not found: ForeignClass"},
        {templates(
             R"(<qx:Template id="M" paramlist="L"/>)",
             R"(<qx:Parameters><qx:ParamList id="L"><qx:Param id="p" units="nosuch"/></qx:ParamList></qx:Parameters>)"),
         "M", "Formatter not found: nosuch"},
        {templates(
             R"(<qx:Template id="M" paramlist="L"/>)",
             R"(<qx:Parameters><qx:ParamList id="L"><qx:Param id="p" curve="nosuch"/></qx:ParamList></qx:Parameters>)"),
         "M", "Curve not found: nosuch"},
        {templates(R"(<qx:Template id="M"><qx:Component id="c" classdata="Bad"/></qx:Template>)",
                   definitions),
         "M", "Failed to parse JSON data \"Bad\" from QX XML!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        // Every row expects exactly one warning, so those of the row before must go first.
        clearWarnings();
        bool built = false;
        auto root = buildFromText(c.model, c.templateId, &built);
        // Only a missing starting template fails the build; any other stale name leaves it
        // successful. Wrapping the id in a string compares the characters instead of the pointers.
        EXPECT_EQ(built, std::string(c.templateId) == "M");
        EXPECT_EQ(warnings(), std::vector<std::string>{c.warning});
        // A stale class still gives a component, of the default class.
        if (root->countChildren() > 0)
        {
            EXPECT_TRUE(root->getChild(0)->isClass(RemoteComponent::kClass));
        }
    }

    // Neither a block of another type nor an empty class name is told.
    clearWarnings();
    // "Plain" is broken JSON but declared as plain text, and "Undefined" names no block at all;
    // both pass in silence.
    buildFromText(templates(R"(<qx:Template id="M"><qx:Component id="c" classdata="Plain"/>
        <qx:Component id="d" classdata="Undefined"/></qx:Template>)",
                            definitions),
                  "M");
    EXPECT_TRUE(warnings().empty());
}

// A stale formatter or curve that many parameters name is told once in a build, and again in
// the next build; a parameter naming it still gets none.
TEST_F(ComponentBuilderTest, AStaleNameOfManyParametersIsToldOnceABuild)
{
    // One builder serves both passes, because the point is what it remembers from one build to the
    // next.
    auto builder = makeShared<ConsoloComponentBuilder>();
    // The loop makes four components of three parameters each. Eight of the twelve name the stale
    // formatter, four the stale curve, and four a formatter that exists.
    ASSERT_TRUE(
        readModel(builder->getModel(), templates(R"(<qx:Template id="M"><qx:foreach id="$i" min="1" max="4">
                              <qx:Component id="c$i" paramlist="L"/></qx:foreach></qx:Template>)",
                                                 R"(<qx:Parameters><qx:ParamList id="L">
                              <qx:Param id="a" type="float" units="stale" curve="bent"/>
                              <qx:Param id="b" type="float" units="stale"/>
                              <qx:Param id="g" type="float" units="gain"/></qx:ParamList></qx:Parameters>)")));
    auto countOf = [](const std::string& text, const std::string& part)
    {
        size_t count = 0;
        // Moves on by one character after each hit, so overlapping matches would count too; the
        // texts searched for below cannot overlap themselves.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            count++;
        return count;
    };
    for (int build = 0; build < 2; ++build)
    {
        SCOPED_TRACE(build);
        // Clears the collected warnings but not the builder, so the second pass shows that the
        // builder tells the stale names afresh.
        clearWarnings();
        auto root = makeShared<RemoteComponent>();
        ASSERT_TRUE(builder->build(*root, "M", RemoteComponent::kClass));
        // Newest first.
        EXPECT_EQ(warnings(),
                  (std::vector<std::string>{"Curve not found: bent", "Formatter not found: stale"}));
        // The stale names must not cost any parameters: all twelve are there, in the order of the
        // loop and then of the list.
        const std::string dump = dumpTree(*root);
        EXPECT_EQ(parameterPaths(dump), "c1/a c1/b c1/g c2/a c2/b c2/g c3/a c3/b c3/g c4/a c4/b c4/g");
        EXPECT_EQ(countOf(dump, "formatter=gain"), 4u) << dump;
        // Two parameters in each of four components, "a" and "b", end without a formatter.
        EXPECT_EQ(countOf(dump, "formatter=-"), 8u) << dump;
        EXPECT_EQ(countOf(dump, "curve=bent"), 0u) << dump;
    }
}

TEST_F(ComponentBuilderTest, ParametersGetTheirClassRangeFormatterCurveAndStates)
{
    struct Case
    {
        const char* attributes;
        const char* dump;
    };
    // Only this list is defined, so "Four" can be resolved and "NoList" cannot.
    const std::string lists =
        R"(<qx:StringList id="Four"><qx:String text="a"/><qx:String text="b"/><qx:String text="c"/><qx:String text="d"/></qx:StringList>)";
    // A range of 0 to 20 with steps="0" gets 20 steps. A list takes its maximum from its entries:
    // four give 3, and an unknown list gives -1 and no entries. A float without a default starts
    // at its minimum, -84 here, and a string does not take the numeric default. In the last row
    // the class name wins over type="float": the parameter is an int with the range 0 to 100, and
    // the given range, default, formatter, curve and flags are not applied.
    const Case cases[] = {
        {R"(type="int" min="0" max="20" def="12" steps="0")",
         "p type=1 tag=0 min=0 max=20 def=12 value=12 steps=20 states=0x100 formatter=- curve=-"},
        {R"(type="list" units="Four" curve="fader")", "p type=4 tag=0 min=0 max=3 def=0 value=0 steps=3 "
                                                      "states=0x100 formatter=- curve=fader entries=a|b|c|d"},
        {R"(type="list" units="NoList")",
         "p type=4 tag=0 min=0 max=-1 def=0 value=0 steps=1 states=0x100 formatter=- curve=- entries="},
        {R"(type="toggle" def="1" units="yesno")",
         "p type=0 tag=0 min=0 max=1 def=1 value=1 steps=1 states=0x100 formatter=yesno curve=-"},
        {R"(type="float" min="-84" max="10" mid="-9" units="gain" curve="exp" steps="94")",
         "p type=2 tag=0 min=-84 max=10 def=-84 value=-84 steps=94 states=0x100 formatter=gain curve=exp"},
        {R"(flags="private storable")",
         "p type=0 tag=0 min=0 max=1 def=0 value=0 steps=1 states=0x040 formatter=- curve=-"},
        {R"(type="string" def="5" flags="bipolar mutable linkable readonly")",
         "p type=3 tag=0 min=0 max=0 def=\"\" value=\"\" steps=1 states=0x788 formatter=- curve=-"},
        {R"(type="float" classname="IntParam" min="-5" max="5" def="3" units="gain" curve="exp" flags="bipolar")",
         "p type=1 tag=0 min=0 max=100 def=0 value=0 steps=100 states=0x100 formatter=- curve=-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // Compares the complete line, so a property that changes unasked fails the row as well.
        EXPECT_EQ(paramDump(c.attributes, lists), std::string(c.dump) + "\n");
    }
}

TEST_F(ComponentBuilderTest, ResolvingClassesOffBuildsPlainNodesWithoutClassData)
{
    auto builder = makeShared<ConsoloComponentBuilder>();
    ASSERT_TRUE(readModel(builder->getModel(), templates(R"(<qx:Template id="M">
        <qx:Component id="c" classname="TestStrip"><qx:Data>{"a": 1}</qx:Data></qx:Component></qx:Template>)")));
    // The switch is read by the build, so it is set between reading the model and building.
    builder->setResolveClasses(false);
    auto root = makeShared<RemoteComponent>();
    ASSERT_TRUE(builder->build(*root, "M", RemoteComponent::kClass));
    ASSERT_EQ(root->countChildren(), 1);
    // The class name in the model is a registered one, as the second half shows, so the plain node
    // can only come from the switch.
    EXPECT_TRUE(root->getChild(0)->isClass(RemoteComponent::kClass));
    EXPECT_TRUE(warnings().empty());

    // The same builder and the same model now give the class and its data, so the first build has
    // not used anything up.
    builder->setResolveClasses(true);
    auto resolved = makeShared<RemoteComponent>();
    ASSERT_TRUE(builder->build(*resolved, "M", RemoteComponent::kClass));
    // Has to stop the test on a mismatch, because the cast on the next line is valid only for this
    // class.
    ASSERT_TRUE(resolved->getChild(0)->isClass(TestStrip::kClass));
    EXPECT_EQ(static_cast<TestStrip*>(resolved->getChild(0))->classDataKeys, "a");
}

// Each component gets the data of its own block: one named block serves every component of a
// loop, and a block of another name or a component's own block beside them keeps its data.
TEST_F(ComponentBuilderTest, EachComponentGetsTheDataOfItsOwnBlockInEveryBuild)
{
    auto builder = makeShared<ConsoloComponentBuilder>();
    // Three kinds of component take turns in the loop: one with the named block D, one with the
    // named block E and one with a block written inside it. Data kept from the component before
    // would therefore show at the very next one.
    ASSERT_TRUE(readModel(builder->getModel(), templates(R"(<qx:Template id="M">
        <qx:foreach id="$i" min="1" max="3"><qx:Component id="c$i" classname="TestStrip" classdata="D"/>
        <qx:Component id="e$i" classname="TestStrip" classdata="E"/>
        <qx:Component id="own$i" classname="TestStrip"><qx:Data>{"z": 1}</qx:Data></qx:Component>
        </qx:foreach></qx:Template>)",
                                                         R"(<qx:Definitions>
        <qx:Data id="D" type="application/json">{"a": 1}</qx:Data>
        <qx:Data id="E" type="application/json">{"b": 2, "c": 3}</qx:Data></qx:Definitions>)")));
    // The key names expected from the three kinds, in the order in which the loop body lists them.
    const char* const keys[] = {"a", "b,c", "z"};
    for (int build = 0; build < 2; ++build)
    {
        SCOPED_TRACE(build);
        auto root = makeShared<RemoteComponent>();
        ASSERT_TRUE(builder->build(*root, "M", RemoteComponent::kClass));
        // Three passes of the loop with three components each.
        ASSERT_EQ(root->countChildren(), 9);
        for (int i = 0; i < 9; ++i)
        {
            ASSERT_TRUE(root->getChild(i)->isClass(TestStrip::kClass));
            // The remainder picks the kind: child 5 is own2, and 5 % 3 = 2 gives "z".
            EXPECT_EQ(static_cast<TestStrip*>(root->getChild(i))->classDataKeys, keys[i % 3]) << i;
        }
    }
    // Nothing is cleared between the passes, so this covers both builds.
    EXPECT_TRUE(warnings().empty());
}

TEST_F(ComponentBuilderTest, ATemplateThatBuildsItselfIsRefusedNamingTheChain)
{
    // Three ways into a cycle: A and B name each other through components, Self names itself, and
    // Derived inherits a base whose component names Derived. The children "own" and "after" stand
    // behind the points of refusal, to show that the build goes on.
    const std::string text = templates(R"(
        <qx:Template id="A"><qx:Component id="toB" template="B"/><qx:Component id="after"/></qx:Template>
        <qx:Template id="B"><qx:Component id="toA" template="A"><qx:Component id="own"/></qx:Component></qx:Template>
        <qx:Template id="Self"><qx:Component id="me" template="Self"/></qx:Template>
        <qx:Template id="Base"><qx:Component id="down" template="Derived"/></qx:Template>
        <qx:Template id="Derived" inherit="Base"/>)");
    bool built = false;
    auto root = buildFromText(text, "A", &built);
    // A refused cycle leaves out one use of a template and does not fail the build.
    EXPECT_TRUE(built);
    EXPECT_EQ(warnings(), std::vector<std::string>{"QX Component template cycle: A > B > A"});
    // The component that named the template again is built without it; the rest builds on.
    EXPECT_EQ(componentPaths(dumpTree(*root)), " toB toB/toA toB/toA/own after");

    clearWarnings();
    // The shortest chain: the template is already being built when its own component asks for it.
    buildFromText(text, "Self", &built);
    EXPECT_EQ(warnings(), std::vector<std::string>{"QX Component template cycle: Self > Self"});

    // Through inheritance: Derived's chain holds Base, which is being built.
    clearWarnings();
    root = buildFromText(text, "Derived", &built);
    EXPECT_EQ(warnings(), std::vector<std::string>{"QX Component template cycle: Base > Derived"});
    // The component stays, but gets none of what Derived or Base would have put into it; otherwise
    // "down/down" would follow.
    EXPECT_EQ(componentPaths(dumpTree(*root)), " down");
}

TEST_F(ComponentBuilderTest, EachBoundOfABuildStopsItAndKeepsWhatWasBuilt)
{
    struct Case
    {
        std::string model;
        // The order is loop iterations, components, parameters. Empty braces leave the defaults in
        // place.
        ComponentBuilder::Limits limits;
        const char* warning;
        const char* kept;
    };
    // Three parameters per use, so two components ask for six and a bound of 4 falls inside the
    // second list.
    const std::string list =
        R"(<qx:Parameters><qx:ParamList id="L"><qx:Param id="a"/><qx:Param id="b"/><qx:Param id="c"/></qx:ParamList></qx:Parameters>)";
    // A loop from 0 to 2147483647 has 2147483648 passes, one more than a signed 32-bit count can
    // hold. It is refused before its first pass, so no "ch0" is kept, and the build stops there,
    // without "never". With a bound of 3 components, ch1 to ch3 stay and the fourth stops the
    // build. With 4 parameters, x takes three and y one, so "b" of y is the fifth; y itself was
    // already in the tree and is kept.
    const Case cases[] = {
        {templates(R"(<qx:Template id="M"><qx:Component id="first"/>
            <qx:foreach id="$i" min="0" max="2147483647"><qx:Component id="ch$i"/></qx:foreach>
            <qx:Component id="never"/></qx:Template>)"),
         {},
         "QX Component loop too long: qx:foreach \"$i\" from 0 to 2147483647 exceeds 65536 iterations",
         " first"},
        {templates(
             R"(<qx:Template id="M"><qx:foreach id="$i" min="1" max="10"><qx:Component id="ch$i"/></qx:foreach></qx:Template>)"),
         {ComponentBuilder::kMaxLoopIterations, 3, ComponentBuilder::kMaxParameters},
         "QX Component build too large: qx:Component \"ch$i\" exceeds 3 components",
         " ch1 ch2 ch3"},
        {templates(
             R"(<qx:Template id="M"><qx:Component id="x" paramlist="L"/><qx:Component id="y" paramlist="L"/></qx:Template>)",
             list),
         {ComponentBuilder::kMaxLoopIterations, ComponentBuilder::kMaxComponents, 4},
         "QX Component build too large: qx:Param \"b\" exceeds 4 parameters",
         " x y"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        clearWarnings();
        auto builder = makeShared<ConsoloComponentBuilder>();
        // Must be set before the build, which checks its counts against these bounds.
        builder->setLimits(c.limits);
        ASSERT_TRUE(readModel(builder->getModel(), c.model));
        auto root = makeShared<RemoteComponent>();
        // Unlike a stale name or a cycle, a bound that is passed makes the build fail, although
        // the root keeps its partial tree.
        EXPECT_FALSE(builder->build(*root, "M", RemoteComponent::kClass));
        // Exactly one warning: the build ends at the first bound instead of telling every further
        // element.
        EXPECT_EQ(warnings(), std::vector<std::string>{c.warning});
        EXPECT_EQ(componentPaths(dumpTree(*root)), c.kept);
    }
}

TEST_F(ComponentBuilderTest, AParameterWhosePathCannotBeAddressedIsLeftOutWithItsFullPath)
{
    // Two nested components of 60 characters: 121 characters of component path.
    const std::string outer(60, 'o');
    const std::string inner(60, 'i');
    // The same list of four goes to three components: the deep one, one with a non-ASCII id, and a
    // plain one that comes last and shows that the build goes on. The parameter "abcdeX" differs
    // from "abcdef" only in its last character, so both would shrink to the same path if cut.
    const std::string text =
        templates("<qx:Template id=\"M\"><qx:Component id=\"" + outer + "\"><qx:Component id=\"" + inner +
                      "\" paramlist=\"L\"/></qx:Component><qx:Component id=\"k\xC3\xBC\" paramlist=\"L\"/>"
                      "<qx:Component id=\"after\" paramlist=\"L\"/></qx:Template>",
                  "<qx:Parameters><qx:ParamList id=\"L\"><qx:Param id=\"abcde\"/><qx:Param id=\"abcdef\"/>"
                  "<qx:Param id=\"abcdeX\"/><qx:Param id=\"laut\xC3\xA4\"/></qx:ParamList></qx:Parameters>");
    bool built = false;
    auto root = buildFromText(text, "M", &built);
    // Parameters left out for their path do not fail the build.
    EXPECT_TRUE(built);
    // 121 + "/" + 5 = 127 characters still fit; a longer path or a non-ASCII one does not, and
    // the rest of the tree builds.
    const std::string deep = outer + "/" + inner;
    // The component with the non-ASCII id has no parameters at all, because every path below it
    // contains that id.
    EXPECT_EQ(parameterPaths(dumpTree(*root)), deep + "/abcde after/abcde after/abcdef after/abcdeX");
    const std::vector<std::string> told = warnings();
    // Of twelve parameters four remain, and each of the others is told: three in the deep
    // component, all four under the non-ASCII id, and one in "after".
    ASSERT_EQ(told.size(), 8u);
    EXPECT_TRUE(warned("QX Parameter path not addressable: " + deep + "/abcdef"));
    EXPECT_TRUE(warned("QX Parameter path not addressable: " + deep + "/abcdeX"));
    // Searching backwards from position 0 can match only at the start, so this asks whether each
    // warning begins with the prefix.
    for (const std::string& warning : told)
        EXPECT_EQ(warning.rfind("QX Parameter path not addressable: ", 0), 0u) << warning;
    // Cut to 127 characters, either long path would have addressed "abcde".
    String path(deep.c_str());
    // Gives the longest path that still fits, 121 + 1 + 5 = 127 characters, which has to be found.
    path.append("/abcde");
    EXPECT_NE(root->findParameterByPath(path), nullptr);
    // One character more makes 128. The lookup must find nothing here, not the neighbour whose
    // path is the first 127 characters.
    path.append("f");
    EXPECT_EQ(root->findParameterByPath(path), nullptr);
}
