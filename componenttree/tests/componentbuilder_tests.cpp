// Building component trees from model documents: the fixture that uses the whole grammar
// against its golden dump, the builder's and the parameter factory's edge cases and warnings,
// and the bounds of a build.
#include "componenttree/tests/modeltestsupport.h"

#include "componenttree/componentclassregistry.h"
#include "framework/core/files/url.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

std::string model(const std::string& body)
{
    return "<qx:ComponentModel xmlns:qx=\"urn:test\">" + body + "</qx:ComponentModel>";
}

std::string templates(const std::string& body, const std::string& sections = std::string())
{
    return model(sections + "<qx:Templates>" + body + "</qx:Templates>");
}

std::string paramDump(const std::string& paramAttributes, const std::string& definitions = std::string())
{
    auto root = buildFromText(model("<qx:Definitions>" + definitions +
                                    "</qx:Definitions><qx:Parameters><qx:ParamList id=\"L\"><qx:Param id=\"p\" " +
                                    paramAttributes +
                                    "/></qx:ParamList></qx:Parameters>"
                                    "<qx:Templates><qx:Template id=\"T\" paramlist=\"L\"/></qx:Templates>"),
                              "T");
    std::string dump = dumpTree(*root);
    return dump.substr(dump.find('\n') + 1);
}

class ComponentBuilderTest : public ::testing::Test
{
protected:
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
    ASSERT_TRUE(builder->build(*root, "Mixer", RemoteComponent::kClass));

    const std::string dump = dumpTree(*root);
    EXPECT_EQ(dump, readFile(dataPath("model/fixture.golden"))) << dump;

    // The stale names of the fixture are each told once, by the texts the model's authors know.
    const std::vector<std::string> expected = {
        "QX Component Template not found: Missing", "QX Component class not found: NoSuchClass",
        "Formatter not found: nosuchformatter",     "Curve not found: nosuchcurve",
        "Failed to parse JSON data \"BadJson\" from QX XML!"};
    for (const std::string& text : expected)
        EXPECT_TRUE(warned(text)) << text;
}
