/*
 * Pins down how condition instructions in a document switch skipping on and off, first by calling
 * evaluate directly with a key, a value and the current skip flag, then by parsing a whole
 * document with it installed. The flag that comes out of one condition is the flag that goes into
 * the next, so the direct calls cover both starting states. The definitions live in a shared
 * registry, which is why the tests that need them set them through a guard object that empties
 * them on leaving its block.
 */
#include "framework/core/settings/configuration.h"
#include "framework/core/containers/memorystream.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"
#include "framework/core/archives/xmlconditions.h"
#include "framework/core/archives/xmlparserclient.h"
#include "platform/zyktext/istringdictionary.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;

namespace
{

// Sets the registry's definitions for one test and empties them afterwards.
struct Definitions
{
    explicit Definitions(const char* text)
    {
        String value(text);
        Configuration::Registry::instance().setValue("XML.Parsers", "definitions", Variant(value));
    }
    ~Definitions() { Configuration::Registry::instance().setValue("XML.Parsers", "definitions", Variant()); }
};

TEST(XmlConditionsTest, KeysAndPrefixesDecideTheSkipFlag)
{
    // Two names separated by a space; the rows find them as "pro_edition" and "DEMO", so case is
    // ignored.
    Definitions definitions("PRO_EDITION demo");
    const std::string system = XmlConditions::getSystemName();
    const std::string language = XmlConditions::getLanguage();
    ASSERT_FALSE(system.empty());
    ASSERT_FALSE(language.empty());
    // Differs from the running language on every machine: "fr" when that is "de", otherwise "de".
    const std::string otherLanguage = language == "de" ? "fr" : "de";
    struct Row
    {
        std::string key, value;
        bool before, after;
    };
    // A known key replaces the flag: false on a match, true on a mismatch. An unknown key passes
    // it through, and "not:" inverts the outcome, so not:unknown turns false into true. The same
    // explains not:nested:platform: what follows "not:" is no known key, so the flag is merely
    // inverted and "mac" is never compared.
    const Row rows[] = {
        {"platform", "win", false, false},
        {"platform", "WIN", true, false},
        {"platform", "mac", false, true},
        {"platform", "linux", false, true},
        {"platform", "", true, false},
        {"not:platform", "win", false, true},
        {"not:platform", "mac", true, false},
        {"platform_arch", "Win_X86", true, false},
        {"platform_arch", "win_x64", false, true},
        {"platform64", "0", true, false},
        {"platform64", "1", false, true},
        {"platform64", "", true, false},
        {"config", "Release", true, false},
        {"config", "debug", false, true},
        {"system", "Mac " + system + " and more", true, false},
        {"system", "Plan9", false, true},
        {"language", "xx," + language, true, false},
        {"language", otherLanguage, false, true},
        {"defined", "pro_edition", true, false},
        {"defined", "DEMO", true, false},
        {"defined", "missing", false, true},
        {"defined", "", true, false},
        {"unknown", "x", true, true},
        {"unknown", "x", false, false},
        {"not:unknown", "x", false, true},
        {"not:unknown", "x", true, false},
        {"Platform", "mac", false, false}, // keys are case-sensitive
        // Inside a skipped section a nested condition never reveals content...
        {"nested:platform", "win", true, true},
        {"nested:not:platform", "mac", true, true},
        {"nested:platform", "mac", false, true},
        {"nested:platform", "win", false, false},
        // ...while a condition without "nested:" may end the section.
        {"platform", "win", true, false},
        // The prefixes work only in the order nested:, not:.
        {"not:nested:platform", "mac", false, true},
        {"not:nested:platform", "mac", true, false},
    };
    for (const Row& row : rows)
    {
        // All rows share one assertion, so the trace tells which row failed.
        SCOPED_TRACE(row.key + "=" + row.value + (row.before ? " (skipping)" : ""));
        EXPECT_EQ(XmlConditions::evaluate(String(row.key.c_str()), String(row.value.c_str()), row.before),
                  row.after);
    }
}

// The inner block matters: its end empties the definitions, so the same call must change from
// false to true. A list remembered from the first call would fail here.
TEST(XmlConditionsTest, DefinitionsAreReadAfreshForEveryCondition)
{
    {
        Definitions definitions("ALPHA");
        EXPECT_FALSE(XmlConditions::evaluate(String("defined"), String("alpha"), false));
    }
    EXPECT_TRUE(XmlConditions::evaluate(String("defined"), String("alpha"), false));
}

// Records the names of the elements a reader sees.
class ElementRecorder : public XmlParserClient
{
public:
    std::string seen;

protected:
    tresult onStartElement(const IString& name, const IStringDictionary&) override
    {
        seen +=
            std::string(seen.empty() ? "" : " ") + MutableCString(String(const_cast<IString*>(&name))).str();
        return kResultOk;
    }
    tresult onEndElement(const IString&) override { return kResultOk; }
};

// The flag goes true at "mac" and stays so at nested "release", though that matches; "win" clears
// it. Nested "debug" sets it again, the empty config clears it, platform64="1" hides Wide64, and
// the undefined "nothing", inverted, shows the last element.
TEST(XmlConditionsTest, DocumentsSkipSectionsAndSectionsNestedInSkippedOnes)
{
    XmlParserClient::setConditionEvaluator(&XmlConditions::evaluate);
    const std::string document = R"(<Root>
        <?condition platform="mac"?>
        <MacOnly/>
        <?condition nested:config="release"?>
        <StillSkipped/>
        <?condition platform="win"?>
        <WindowsA/>
        <?condition nested:config="Release"?>
        <WindowsRelease/>
        <?condition nested:config="debug"?>
        <Debug/>
        <?condition config=""?>
        <Everywhere><?condition platform64="1"?><Wide64/></Everywhere>
        <?condition not:defined="nothing"?>
        <Undefined/>
    </Root>)";
    auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    stream->write(document.data(), int32(document.size()));
    // Writing leaves the position at the end, so parsing needs it moved back to the start.
    stream->seek(0, IStream::kSeekSet);
    ElementRecorder reader;
    ASSERT_TRUE(reader.parse(*stream));
    EXPECT_EQ(reader.seen, "Root WindowsA WindowsRelease Everywhere Undefined");
}

} // namespace
