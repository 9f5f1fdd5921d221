/*
 * Turns model text into component trees and trees back into text that tests can compare. Text goes
 * through readModel into the builder's model, and buildFromText then builds one template under a
 * new root. dumpTree walks such a tree recursively, writing a line for each component and for each
 * of its parameters. The component classes that models can name are registered while this file's
 * statics are initialised. The warning helpers all work on the debug output's list, so clear it
 * before the step under test.
 */
#include "componenttree/tests/modeltestsupport.h"

#include "componenttree/model/componentclassregistry.h"
#include "componenttree/model/modeltext.h"
#include "framework/core/containers/memorystream.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/base/iformatter.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Vantorin::QX::Test
{

using namespace Zyk;

ZYK_DEFINE_CLASS(TestGroup, RemoteComponent)
ZYK_DEFINE_CLASS(TestStrip, RemoteComponent)

namespace
{

// One creator for each class, all with the signature the registry takes. The arguments are left
// unnamed because the test classes need none of them.
template <class T>
Object* createTestClass(const CString&, ConsoloComponent*, int32)
{
    return new T;
}

// Not a ConsoloComponent: the builder must refuse what this makes.
Object* createForeignClass(const CString&, ConsoloComponent*, int32)
{
    return new Component;
}

// The constant exists for its initialiser, which runs the registrations at start-up. Nothing reads
// its value, hence maybe_unused.
[[maybe_unused]] const bool registered = []
{
    ComponentClassRegistry& registry = ComponentClassRegistry::instance();
    registry.registerClass("TestGroup", &createTestClass<TestGroup>);
    registry.registerClass("TestStrip", &createTestClass<TestStrip>);
    registry.registerClass("TestStrip", &createTestClass<TestGroup>); // the first registration wins
    registry.registerClass("ForeignClass", &createForeignClass);
    return true;
}();

// Strings are quoted so that the text "5" and the number 5 differ in a dump. Types other than
// integer, float and string show as a dash.
ZYK_BEGIN_GCC12_STRING_BUILDING
std::string variantText(const Variant& value)
{
    char text[64];
    switch (value.getType())
    {
    case Variant::kInt:
        // The cast makes the argument match %lld whatever type asInt64 returns.
        std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value.asInt64()));
        return text;
    case Variant::kFloat:
        // %g keeps six significant digits, so a float 0.1 widened to double prints as 0.1 and not
        // 0.100000001. Values that differ only beyond that dump alike.
        std::snprintf(text, sizeof(text), "%g", value.asDouble());
        return text;
    case Variant::kString:
        return "\"" + value.asString().toUtf8() + "\"";
    default:
        return "-";
    }
}
ZYK_END_GCC12_STRING_BUILDING

void dumpParameter(std::ostringstream& out, const ConsoloComponent& node, IParameter& parameter)
{
    String path;
    node.getParameterPath(path, &parameter);
    Variant min, max, def, value;
    parameter.getMin(min);
    parameter.getMax(max);
    parameter.getDefault(def);
    parameter.getValue(value);
    char states[16];
    // Each state is asked for separately and the answers are joined into one mask: 0x8 and 0x100
    // together print as 0x108. A state outside these six doesn't appear in the dump.
    std::snprintf(states, sizeof(states), "0x%03x",
                  unsigned((parameter.getState(0x8) ? 0x8 : 0) | (parameter.getState(0x40) ? 0x40 : 0) |
                           (parameter.getState(0x80) ? 0x80 : 0) | (parameter.getState(0x100) ? 0x100 : 0) |
                           (parameter.getState(0x200) ? 0x200 : 0) |
                           (parameter.getState(0x400) ? 0x400 : 0)));
    // Both may be null, as may their names. The output below writes a dash then, because streaming
    // a null char pointer is undefined.
    IFormatter* formatter = parameter.getFormatter();
    IParamCurve* curve = parameter.getCurve();
    out << "  " << path.toUtf8() << " type=" << parameter.getType() << " tag=" << parameter.getTag()
        << " min=" << variantText(min) << " max=" << variantText(max) << " def=" << variantText(def)
        << " value=" << variantText(value) << " steps=" << parameter.getStepCount() << " states=" << states
        << " formatter=" << (formatter && formatter->getFactoryName() ? formatter->getFactoryName() : "-")
        << " curve=" << (curve && curve->getName() ? curve->getName() : "-");
    // Only parameters that offer IListParam get an entries field.
    if (UnknownPtr<IListParam> list{&parameter})
    {
        out << " entries=";
        // The maximum is itself a valid index, so a maximum of 2 lists three entries, written as
        // a|b|c.
        for (int32 i = 0; i <= max.asInt(); ++i)
        {
            Variant entry;
            list->getValueAt(entry, i);
            out << (i ? "|" : "") << entry.asString().toUtf8();
        }
    }
    String display;
    if (node.getParamDisplayNames().getString(parameter.getName(), display))
        out << " display=\"" << display.toUtf8() << "\"";
    out << "\n";
}

// Writes the component's line, then its parameters, then its children, which gives the depth-first
// order. Changing this order changes every dump that has more than one of these parts.
void dumpNode(std::ostringstream& out, const ConsoloComponent& node)
{
    String path;
    node.getPath(path);
    out << "[" << path.toUtf8() << "] class=" << node.getMetaClass().getName() << " title=\""
        << node.getTitle().toUtf8() << "\" group=\"" << node.getGroup().toUtf8() << "\"";
    // The kind check is what makes the static_cast valid.
    if (node.isKindOf(TestStrip::kClass))
        out << " classdata=" << static_cast<const TestStrip&>(node).classDataKeys;
    out << "\n";
    for (int32 i = 0; i < node.getParams().count(); ++i)
        dumpParameter(out, node, *node.getParams().at(i));
    for (int32 i = 0; i < node.countChildren(); ++i)
    {
        ObjectNode* child = node.getChild(i);
        // A child that is null or no ConsoloComponent is passed over together with everything
        // below it.
        if (child && child->isKindOf(ConsoloComponent::kClass))
            dumpNode(out, *static_cast<ConsoloComponent*>(child));
    }
}

} // namespace

ZYK_BEGIN_GCC12_STRING_BUILDING
void TestStrip::setClassData(const Attributes& classData)
{
    // Clearing first makes a second call replace the keys instead of adding to them.
    classDataKeys.clear();
    for (int32 i = 0; i < classData.countAttributes(); ++i)
    {
        MutableCString name;
        classData.getAttributeName(name, i);
        classDataKeys += (i ? "," : "") + std::string(name.str());
    }
}
ZYK_END_GCC12_STRING_BUILDING

std::string dataPath(const std::string& relative)
{
    // Without the variable, paths are relative to the working directory.
    const char* root = std::getenv("ZYK_TEST_DATA");
    return std::string(root ? root : ".") + "/" + relative;
}

bool readModel(ComponentModel& model, const std::string& text)
{
    auto stream = makeShared<MemoryStream>();
    stream->write(text.data(), int32(text.size()));
    // Writing leaves the position at the end, so without the seek the reader would start behind
    // the text.
    stream->seek(0, IStream::kSeekSet);
    return model.loadFromStream(*stream, "test.xml", nullptr);
}

// The root comes back even when reading or building failed, so only built tells success from
// failure. A text that can't be read never reaches build.
SharedPtr<RemoteComponent> buildFromText(const std::string& modelText, const char* templateId, bool* built)
{
    auto builder = makeShared<ConsoloComponentBuilder>();
    auto root = makeShared<RemoteComponent>();
    const bool read = readModel(builder->getModel(), modelText);
    const bool result = read && builder->build(*root, templateId, RemoteComponent::kClass);
    if (built)
        *built = result;
    return root;
}

std::string dumpTree(const ConsoloComponent& root)
{
    std::ostringstream out;
    dumpNode(out, root);
    return out.str();
}

void clearWarnings()
{
    DebugClearWarnings();
}

std::vector<std::string> warnings()
{
    std::vector<std::string> result;
    for (int32 i = 0; i < DebugCountWarnings(); ++i)
    {
        char text[1024] = {};
        const void* module = nullptr;
        // Entries that can't be fetched are left out, so the result may be shorter than the count.
        if (DebugGetWarning(i, text, sizeof(text), &module) == kResultOk)
            result.emplace_back(text);
    }
    return result;
}

// Compares the whole text; part of a warning doesn't match.
bool warned(const std::string& text)
{
    for (const std::string& warning : warnings())
        if (warning == text)
            return true;
    return false;
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps line endings as they are in the file. A file that can't be opened reads as
    // an empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace Vantorin::QX::Test
