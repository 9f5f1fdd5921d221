// The component-model reader over arbitrary text, with conditional sections in force, and then
// the builder over every template the text defines, through a build handler that only counts:
// reading, every lookup and the build's loops, substitutions and bounds see the input.
#include "componenttree/model/componentbuilder.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/xmlparserclient.h"
#include "framework/core/containers/memorystream.h"
#include "platform/zyktext/string.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzComponentModel
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;
using namespace Vantorin::QX;

// Any non-empty value but "win" skips, whatever the key, so every condition moves the flag.
bool fuzzCondition(const String&, const String& value, bool)
{
    return !value.isEmpty() && value != String("win");
}

// One class plays both parts of a build: the handler passed in receives the callbacks and gathers
// the counts, while further instances serve as the target and the created components.
class CountingHandler : public Unknown, public IComponentBuildHandler
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IComponentBuildHandler, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    IUnknown* createComponent(IUnknown*, const ComponentDefinition&, const String&, const String&,
                              const String&, ComponentModel&) override
    {
        components++;
        // The cast picks the base through which the object becomes an IUnknown. This handler keeps
        // no pointer to it.
        return static_cast<IComponentBuildHandler*>(new CountingHandler);
    }
    void setClassData(IUnknown*, const Attributes& classData) override
    {
        entries += classData.countAttributes();
    }
    bool addChild(IUnknown* parent, IUnknown* component) override { return parent && component; }
    bool addParameter(IUnknown*, const ParamDefinition& definition, ComponentModel& model) override
    {
        RangeRecord range;
        // The range is dropped; the call is here so that its bounds are worked out against the
        // model.
        definition.getRange(range, model);
        // The sum is unsigned, so tags taken from arbitrary text wrap around instead of
        // overflowing a signed integer.
        tags += definition.getTag();
        return true;
    }
    // Component and loop scopes share one balance: a loop inside a component gives 1, 2, 1, 0.
    void componentScope(const ComponentDefinition&, bool begin) override { scopes += begin ? 1 : -1; }
    void loopScope(const ForeachElement&, bool begin) override { scopes += begin ? 1 : -1; }

    int64_t components = 0;
    int64_t entries = 0;
    uint32_t tags = 0;
    int64_t scopes = 0;
};

// Recursion goes as deep as the elements nest, and pairs carries the running total through every
// level.
void listAll(const ModelElement& element, size_t& pairs)
{
    ModelAttributeList list;
    element.listAttributes(list);
    pairs += list.size();
    for (const auto& child : element.getChildren())
        listAll(*child, pairs);
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    // The evaluator is static state of the parser, so the previous one is put back at the end; a
    // return added in between would leave this one in force for later inputs.
    XmlParserClient::ConditionEvaluator previous = XmlParserClient::getConditionEvaluator();
    XmlParserClient::setConditionEvaluator(fuzzCondition);
    if (size > std::size_t(std::numeric_limits<int32>::max()))
        size = std::size_t(std::numeric_limits<int32>::max());
    auto input = makeShared<MemoryStream>();
    input->write(data, int32(size));
    // Writing leaves the position at the end, so without this the model would read nothing.
    input->seek(0, IStream::kSeekSet);

    auto builder = makeShared<ComponentBuilder>();
    ComponentModel& model = builder->getModel();
    // The result is not looked at: whatever the model holds after a failed load still goes through
    // the lookups and builds below.
    model.loadFromStream(*input, "fuzz.xml", nullptr);
    size_t pairs = 0;
    listAll(model.getRoot(), pairs);

    if (const ModelElement* lists = model.getRoot().findSection("qx:Parameters"))
        for (const auto& list : lists->getChildren())
        {
            std::vector<const ParamDefinition*> parameters;
            model.getParameters(list->getId(), parameters);
        }
    if (const ModelElement* templates = model.getRoot().findSection("qx:Templates"))
        for (const auto& element : templates->getChildren())
        {
            // Both objects are new for each template, so scopes and components are judged per
            // build, not summed over the text.
            auto handler = makeShared<CountingHandler>();
            auto target = makeShared<CountingHandler>();
            builder->buildFromTemplate(static_cast<IComponentBuildHandler*>(target.get()),
                                       element->getId().c_str(), handler.get());
            // Every scope that opened has closed, whatever stopped the build.
            if (handler->scopes != 0)
                std::abort();
            // Reaching the limit exactly is allowed; one component more aborts.
            if (handler->components > ComponentBuilder::kMaxComponents)
                std::abort();
        }
    XmlParserClient::setConditionEvaluator(previous);
    return 0;
}
