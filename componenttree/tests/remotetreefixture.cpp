/*
 * Builds a component tree from a model document, visits its parameters by path and fills them with
 * repeatable values. The values depend on the order of the visit: giveDistinctValues numbers the
 * parameters as forEachParameter reaches them and derives each value from that number. Two
 * processes that load the same document can therefore compare their trees without exchanging the
 * expected values. The scenario lists stand apart from the tree and are fixed.
 */
#include "componenttree/tests/remotetreefixture.h"

#include "componenttree/model/consolocomponentbuilder.h"
#include "componenttree/model/modeltext.h"
#include "framework/core/files/url.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::QX::Test
{

using namespace Zyk;

namespace
{

// A node's own parameters come before those of its children. The root's name is not part of a
// path, so "volume" in "ch1" below "line" is reported as "line/ch1/volume". A child of another
// class is skipped with everything below it, which also keeps the cast valid.
void walk(ConsoloComponent& node, const std::string& prefix,
          const std::function<void(const std::string&, IParameter&)>& each)
{
    for (int32 i = 0; i < node.getParams().count(); ++i)
        if (IParameter* parameter = node.getParams().at(i))
            each(prefix + parameter->getName().str(), *parameter);
    for (int32 i = 0; i < node.countChildren(); ++i)
    {
        ObjectNode* child = node.getChild(i);
        if (child && child->isKindOf(ConsoloComponent::kClass))
            walk(*static_cast<ConsoloComponent*>(child), prefix + child->getName().toUtf8() + "/", each);
    }
}

// The channel whose parameters the tests change from a client: they stay enabled.
constexpr const char* kEnabledChannel = "line/ch1/";

std::string repeated(const std::string& unit, int count)
{
    std::string text;
    while (count-- > 0)
        text += unit;
    return text;
}

} // namespace

bool buildRemoteTree(ConsoloComponent& root, const char* modelPath, const MetaClass& defaultClass,
                     bool resolveClasses)
{
    auto builder = makeShared<ConsoloComponentBuilder>();
    builder->setResolveClasses(resolveClasses);
    Url url;
    url.fromUtf8Path(modelPath, IUrl::kFile);
    // The template is built only if the document could be loaded; a failure of either gives false.
    return builder->getModel().load(url) && builder->build(root, "Mixer", defaultClass);
}

void forEachParameter(ConsoloComponent& root,
                      const std::function<void(const std::string&, IParameter&)>& each)
{
    walk(root, std::string(), each);
}

void giveDistinctValues(ConsoloComponent& root)
{
    // Counts just the parameters that get a value, so private ones and aliases do not shift the
    // numbers of the others.
    int index = 0;
    const std::string aliases = std::string(kAliasComponent) + "/";
    forEachParameter(
        root,
        [&](const std::string& path, IParameter& parameter)
        {
            // The prefix ends in a slash, so a component whose name merely starts with the same
            // letters would still get values.
            if (!parameter.getState(IParameter::kRemote) || path.rfind(aliases, 0) == 0)
                return;
            ++index;
            switch (parameter.getType())
            {
            case IParameter::kString:
                parameter.fromString(fromUtf8("Text " + std::to_string(index) + " ü"), false);
                break;
            case IParameter::kColor:
                // Each step adds 1, 2 and 3 to red, green and blue: number 3 gives 0x80030609. The
                // bytes do not run into each other up to number 85.
                UnknownPtr<IColorParam>(&parameter)->setColor(0x80000000u | uint32(index * 0x010203), false);
                break;
            // Number 1 gives 38/99, number 2 gives 75/99 and number 3 gives 15/99. The numerator
            // stays within 1 to 97, so neither end of the range is hit, and it repeats only after
            // 97 numbers.
            default:
                // Fractions that fall between the steps of most parameters, so none lands on its default.
                parameter.setNormalized(float((index * 37) % 97 + 1) / 99.f, false);
                break;
            }
            // A multiple of four inside the enabled channel is passed over, not made up for by the
            // next parameter.
            if (index % 4 == 0 && path.rfind(kEnabledChannel, 0) != 0)
                parameter.enable(false);
        });
}

ZYK_BEGIN_GCC12_STRING_BUILDING
std::vector<std::string> listScenario(int index)
{
    switch (index)
    {
    case 1:
        return {"Low", "Mid", "High", "Über"};
    case 2:
        return {"Left", "Centre", "Right"};
    case 3:
        return {"A", "", "C"};
    case 4:
        // 1,202 bytes: more than a PL carries, and its 1,023rd byte begins a two-byte letter.
        return {"x" + repeated("é", 500), repeated("ü", 100)};
    default:
        return {};
    }
}
ZYK_END_GCC12_STRING_BUILDING

} // namespace Vantorin::QX::Test
