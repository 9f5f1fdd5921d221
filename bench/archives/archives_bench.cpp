// Archive load speed in MB/s of document text: the XML archive beside expat's raw parse of the
// same file, the JSON archive beside RapidJSON's raw SAX parse of the same text, and the binary
// archive for comparison. The tree is shaped like a large settings file or preset: sections of
// numbers and strings, with queues of small objects. Then beside their peers: a preset of 5,000
// values saved and loaded, 5,000 parameters saved, and a tree document of 2,000 elements saved
// and loaded.
#include "framework/components/floatparam.h"
#include "framework/components/paramcontainer.h"
#include "framework/core/archives/attribute.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/archives/storage.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/core/containers/association.h"
#include "framework/core/containers/memorystream.h"
#include "framework/module/binaryarchive.h"
#include "platform/zyktext/string.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace Zyk;

namespace
{

// These counts fix the size of the document: 400 sections of 12 values and 4 queued objects make
// 4,800 values and 1,600 objects. Changing one changes the text that an archive and its peer both
// read, so figures compare only between runs with the same counts.
constexpr int kSections = 400;
constexpr int kValuesPerSection = 12;
constexpr int kObjectsPerSection = 4;

// Objects are Associations (key and value) where the JSON form has none: it keeps lists only.
SharedPtr<Attributes> makeTree(bool withObjects)
{
    SharedPtr<Attributes> root = SharedPtr<Attributes>::adopt(new Attributes);
    char name[32];
    for (int s = 0; s < kSections; ++s)
    {
        SharedPtr<Attributes> section = SharedPtr<Attributes>::adopt(new Attributes);
        for (int v = 0; v < kValuesPerSection; ++v)
        {
            // The remainder of v picks the kind, which gives each section four integers, four
            // doubles and four strings. In section 3, value3 is the integer 3003, value4 the
            // double 4.75 and value5 the text.
            std::snprintf(name, sizeof(name), "value%d", v);
            if (v % 3 == 0)
                section->setInt64(name, s * 1000 + v);
            else if (v % 3 == 1)
                section->setDouble(name, s * 0.25 + v);
            else
                section->setAttribute(name, Variant(String("channel name")), 0);
        }
        for (int o = 0; o < kObjectsPerSection; ++o)
        {
            SharedPtr<Object> item;
            if (withObjects)
                item = SharedPtr<Object>::adopt(new Association(String("key"), String("value")));
            else
            {
                // For JSON each queued object is a list with one integer, 0 to 3, so the queue has
                // four entries in either form. The variable list still holds the object when item
                // is made from its raw pointer, hence the plain constructor and not adopt.
                SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
                list->setInt64("index", o);
                item = SharedPtr<Object>(list.get());
            }
            // The local item goes out of scope at the end of each pass, so the section has to hold
            // the object too; kShare asks for that.
            section->queueObject("items", item.get(), IAttributes::kShare);
        }
        std::snprintf(name, sizeof(name), "section%d", s);
        root->setObject(name, section.get(), IAttributes::kShare);
    }
    return root;
}

// Builds the tree and saves it through the given archive into memory, as input for the load rows.
// A failed save gives an empty string, which loadArchive checks for and which the raw parsers
// reject as a document without content.
template <class ArchiveKind>
std::string saved(bool withObjects)
{
    SharedPtr<Attributes> tree = makeTree(withObjects);
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    ArchiveKind archive(*stream, nullptr, CString());
    if (!archive.saveAttributes("Root", *tree))
        return std::string();
    // The copy is made by length, not up to a terminator, because the binary archive's bytes may
    // contain zeros.
    const auto* data = static_cast<const char*>(stream->getDataPointer());
    return std::string(data, data + stream->getDataSize());
}

// Times loading one document again and again from memory, so no file access is measured.
// ArchiveKind must be the kind that saved the text, and the root name must be the "Root" that
// saved() wrote.
template <class ArchiveKind>
void loadArchive(benchmark::State& state, const std::string& text)
{
    if (text.empty())
    {
        state.SkipWithError("the tree did not save");
        return;
    }
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    stream->write(text.data(), int32(text.size()));
    for (auto _ : state)
    {
        // The write above, and later each load, leaves the stream away from its start, so every
        // pass has to rewind before it reads.
        stream->seek(0, IStream::kSeekSet);
        // A new list for each pass keeps the values of one load from meeting those of the one
        // before. Creating it and freeing the loaded tree are therefore part of the measured time.
        SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
        ArchiveKind archive(*stream, nullptr, CString());
        if (!archive.loadAttributes("Root", *list))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.get());
    }
    // The library divides these bytes by the elapsed time to print the rate. The count is the
    // document's size times the passes, so a rate refers to the format's own text and not to the
    // number of values.
    state.SetBytesProcessed(int64(state.iterations()) * int64(text.size()));
}

void XmlArchiveLoad(benchmark::State& state)
{
    // The benchmark library calls this function several times while it looks for a suitable number
    // of iterations. The static keeps the tree from being built and saved again on each call.
    static const std::string text = saved<XmlArchive>(true);
    loadArchive<XmlArchive>(state, text);
}
BENCHMARK(XmlArchiveLoad);

void ExpatRawParse(benchmark::State& state)
{
    static const std::string text = saved<XmlArchive>(true);
    for (auto _ : state)
    {
        // An expat parser takes one document and would need a reset before the next, so each pass
        // creates and frees its own, and that cost is counted. The null encoding leaves the choice
        // to the document's XML declaration.
        XML_Parser parser = XML_ParserCreate(nullptr);
        // The handlers do nothing, but setting them makes expat prepare and hand over the element
        // names and attributes, as it must for a real reader. Lambdas without captures convert to
        // the plain function pointers the C interface takes.
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        // The final argument of 1 says that this one buffer is the whole document, so expat also
        // reports a root element that is not closed.
        if (XML_Parse(parser, text.data(), int(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(text.size()));
}
BENCHMARK(ExpatRawParse);

void JsonArchiveLoad(benchmark::State& state)
{
    // Saved without Associations, as is the text of the RapidJSON row, so both parse identical
    // bytes.
    static const std::string text = saved<JsonArchive>(false);
    loadArchive<JsonArchive>(state, text);
}
BENCHMARK(JsonArchiveLoad);

void RapidJsonRawParse(benchmark::State& state)
{
    static const std::string text = saved<JsonArchive>(false);
    for (auto _ : state)
    {
        // BaseReaderHandler accepts each event and drops it, so this row measures reading and
        // number conversion without building anything. The parse is not in situ: it leaves the
        // text unchanged, which lets every pass read the same string.
        rapidjson::Reader reader;
        rapidjson::StringStream input(text.c_str());
        rapidjson::BaseReaderHandler<> handler;
        // Full precision makes RapidJSON round each number to the nearest double; its default mode
        // is faster but may be off in the last digits.
        if (reader.Parse<rapidjson::kParseFullPrecisionFlag>(input, handler).IsError())
            state.SkipWithError("RapidJSON failed");
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(text.size()));
}
BENCHMARK(RapidJsonRawParse);

void BinaryArchiveLoad(benchmark::State& state)
{
    // This is the tree of the XML rows, with Associations. The rate counts the binary form's own
    // bytes, so it has to be read together with the document sizes when set beside the text
    // formats.
    static const std::string bytes = saved<BinaryArchive>(true);
    loadArchive<BinaryArchive>(state, bytes);
}
BENCHMARK(BinaryArchiveLoad);

// A preset of 5,000 parameter values, saved and loaded as XML and as JSON, beside the bare
// libraries on the same bytes. Values are what a float parameter saves: the double nearest to
// its float's shortest text.
constexpr int kPresetParameters = 5000;

// Gives each index its own name, 50 to a channel: 0 is ch0_p0, 50 is ch1_p0 and 4999 is ch99_p49.
// The names start with a letter and contain only letters, digits and underscores, so they are
// valid XML attribute names and need no escaping.
std::string parameterName(int i)
{
    return "ch" + std::to_string(i / 50) + "_p" + std::to_string(i % 50);
}

double parameterValue(int i)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof(text), float(i % 977) * 0.001f - 0.25f).ptr;
    double value = 0;
    std::from_chars(text, end, value);
    return value;
}

SharedPtr<Attributes> makePreset()
{
    SharedPtr<Attributes> preset = SharedPtr<Attributes>::adopt(new Attributes);
    for (int i = 0; i < kPresetParameters; ++i)
        preset->setDouble(parameterName(i).c_str(), parameterValue(i));
    return preset;
}

// The preset counterpart of saved(): one flat list under the root name "Preset", or an empty
// string when the save fails. The load rows parse this text, and the XML save peer compares its
// own output with it.
template <class ArchiveKind>
std::string savedPreset()
{
    SharedPtr<Attributes> preset = makePreset();
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    ArchiveKind archive(*stream, nullptr, CString());
    if (!archive.saveAttributes("Preset", *preset))
        return std::string();
    const auto* data = static_cast<const char*>(stream->getDataPointer());
    return std::string(data, data + stream->getDataSize());
}

template <class ArchiveKind>
void savePreset(benchmark::State& state)
{
    // The list is built once outside the loop, so only the archive's work and the stream's growth
    // are timed.
    SharedPtr<Attributes> preset = makePreset();
    for (auto _ : state)
    {
        // Each pass needs an empty stream; writing on into the same one would append a second
        // document and hide the cost of growing the buffer.
        SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
        ArchiveKind archive(*stream, nullptr, CString());
        if (!archive.saveAttributes("Preset", *preset))
            state.SkipWithError("save failed");
        benchmark::DoNotOptimize(stream->getDataPointer());
    }
}

void XmlPresetSaveOurs(benchmark::State& state)
{
    savePreset<XmlArchive>(state);
}
// Both rows of a pair share the name before the slash, so one filter pattern selects them together
// and the report shows them side by side.
BENCHMARK(XmlPresetSaveOurs)->Name("XmlPresetSave5000/ours")->Unit(benchmark::kMicrosecond);

// The same bytes written by hand into a std::string.
std::string writeXmlByHand(const std::vector<std::string>& names, const std::vector<double>& values)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset";
    char number[32];
    // The two vectors run in parallel, so values must have at least as many entries as names.
    // Names are written as they are and must not contain characters that XML reserves.
    for (size_t i = 0; i < names.size(); ++i)
    {
        out += ' ';
        out += names[i];
        out += "=\"";
        // to_chars writes the shortest text that reads back as the same double and adds no
        // terminator, so the end pointer it returns marks where to stop. That text has at most 24
        // characters, which fits the buffer of 32.
        out.append(number, std::to_chars(number, number + sizeof(number), values[i]).ptr);
        out += '"';
    }
    out += "/>\n";
    return out;
}

void XmlPresetSavePeer(benchmark::State& state)
{
    std::vector<std::string> names;
    std::vector<double> values;
    for (int i = 0; i < kPresetParameters; ++i)
    {
        names.push_back(parameterName(i));
        values.push_back(parameterValue(i));
    }
    // Checked before the timed loop, which then makes no pass if the error is set, so a writer
    // whose output differs from the archive's gets no time. A change in how the archive formats
    // XML has to be followed in writeXmlByHand.
    if (writeXmlByHand(names, values) != savedPreset<XmlArchive>())
        state.SkipWithError("the hand-written bytes differ from the archive's");
    for (auto _ : state)
    {
        // The string starts empty in each pass, so its growth is timed just as the stream's is on
        // the archive's side.
        std::string out = writeXmlByHand(names, values);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(XmlPresetSavePeer)->Name("XmlPresetSave5000/peer")->Unit(benchmark::kMicrosecond);

void XmlPresetLoadOurs(benchmark::State& state)
{
    static const std::string text = savedPreset<XmlArchive>();
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    stream->write(text.data(), int32(text.size()));
    for (auto _ : state)
    {
        stream->seek(0, IStream::kSeekSet);
        SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
        XmlArchive archive(*stream, nullptr, CString());
        if (!archive.loadAttributes("Preset", *list))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.get());
    }
}
BENCHMARK(XmlPresetLoadOurs)->Name("XmlPresetLoad5000/ours")->Unit(benchmark::kMicrosecond);

void XmlPresetLoadPeer(benchmark::State& state)
{
    static const std::string text = savedPreset<XmlArchive>();
    for (auto _ : state)
    {
        // Only the parse is timed here: no list is built and no attribute text is turned into a
        // number, both of which a load through the archive has to do.
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        if (XML_Parse(parser, text.data(), int(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
    }
}
BENCHMARK(XmlPresetLoadPeer)->Name("XmlPresetLoad5000/peer")->Unit(benchmark::kMicrosecond);

void JsonPresetSaveOurs(benchmark::State& state)
{
    savePreset<JsonArchive>(state);
}
BENCHMARK(JsonPresetSaveOurs)->Name("JsonPresetSave5000/ours")->Unit(benchmark::kMicrosecond);

void JsonPresetSavePeer(benchmark::State& state)
{
    std::vector<std::string> names;
    std::vector<double> values;
    for (int i = 0; i < kPresetParameters; ++i)
    {
        names.push_back(parameterName(i));
        values.push_back(parameterValue(i));
    }
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        for (size_t i = 0; i < names.size(); ++i)
        {
            // The key's length is passed along, which spares the writer a search for the
            // terminator.
            writer.Key(names[i].c_str(), rapidjson::SizeType(names[i].size()));
            writer.Double(values[i]);
        }
        writer.EndObject();
        benchmark::DoNotOptimize(buffer.GetString());
    }
}
BENCHMARK(JsonPresetSavePeer)->Name("JsonPresetSave5000/peer")->Unit(benchmark::kMicrosecond);

void JsonPresetLoadOurs(benchmark::State& state)
{
    static const std::string text = savedPreset<JsonArchive>();
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    stream->write(text.data(), int32(text.size()));
    for (auto _ : state)
    {
        stream->seek(0, IStream::kSeekSet);
        SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
        JsonArchive archive(*stream, nullptr, CString());
        if (!archive.loadAttributes("Preset", *list))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.get());
    }
}
BENCHMARK(JsonPresetLoadOurs)->Name("JsonPresetLoad5000/ours")->Unit(benchmark::kMicrosecond);

void JsonPresetLoadPeer(benchmark::State& state)
{
    static const std::string text = savedPreset<JsonArchive>();
    for (auto _ : state)
    {
        // This peer builds a document tree, unlike the expat rows, so allocating and freeing its
        // nodes is part of each pass.
        rapidjson::Document document;
        if (document.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str()).HasParseError())
            state.SkipWithError("RapidJSON failed");
        benchmark::DoNotOptimize(document.MemberCount());
    }
}
BENCHMARK(JsonPresetLoadPeer)->Name("JsonPresetLoad5000/peer")->Unit(benchmark::kMicrosecond);

// 5,000 storable float parameters saved as an XML preset (the container's values into a list,
// the list through the XML archive into a memory stream) beside a writer of the same bytes
// from the parameters' names and values in plain vectors.
SharedPtr<ParamContainer> parameterContainer()
{
    // The values set below run from -0.25 to 0.726 and so stay inside the -1 and 1 given to
    // addFloat. The container is built before the timed loop of either row.
    auto container = SharedPtr<ParamContainer>::adopt(new ParamContainer);
    for (int i = 0; i < kPresetParameters; ++i)
    {
        IParameter* parameter = container->addFloat(-1, 1, parameterName(i).c_str(), i);
        parameter->setState(IParameter::kStorable, true);
        parameter->setValue(Variant(double(i % 977) * 0.001 - 0.25), false);
    }
    return container;
}

// Saves in two steps, container to list and list to XML, and returns false if either fails. The
// text goes in at the stream's current position, so callers pass a new stream to get exactly one
// document.
bool saveParameters(const ParamContainer& container, MemoryStream& stream)
{
    auto list = SharedPtr<Attributes>::adopt(new Attributes);
    if (!container.save(Storage(*list)))
        return false;
    XmlArchive archive(stream, nullptr, CString());
    return archive.saveAttributes("Preset", *list);
}

void ParamPresetSaveBytesOurs(benchmark::State& state)
{
    SharedPtr<ParamContainer> container = parameterContainer();
    for (auto _ : state)
    {
        auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
        if (!saveParameters(*container, *stream))
            state.SkipWithError("save failed");
        benchmark::DoNotOptimize(stream->getDataPointer());
    }
}
BENCHMARK(ParamPresetSaveBytesOurs)->Name("ParamPresetSave5000Bytes/ours")->Unit(benchmark::kMicrosecond);

void ParamPresetSaveBytesPeer(benchmark::State& state)
{
    // Names and values are read back from a list that the container itself saved, not from
    // parameterName and the formula. The hand-written text then has the order and the stored
    // values that the archive sees.
    SharedPtr<ParamContainer> container = parameterContainer();
    auto list = SharedPtr<Attributes>::adopt(new Attributes);
    container->save(Storage(*list));
    std::vector<std::string> names;
    std::vector<double> values;
    for (int32 i = 0; i < list->countAttributes(); ++i)
    {
        names.push_back(list->getAttributeAt(i)->getID().str());
        values.push_back(list->getAttributeAt(i)->getValue().asDouble());
    }
    auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    const std::string expected = writeXmlByHand(names, values);
    // The order matters: saveParameters fills the stream first, and the comparison looks at its
    // bytes only if that succeeded. The view does not copy, so it is valid only while the stream
    // is unchanged.
    if (!saveParameters(*container, *stream) ||
        std::string_view(static_cast<const char*>(stream->getDataPointer()), size_t(stream->getDataSize())) !=
            expected)
        state.SkipWithError("the hand-written bytes differ from the archive's");
    state.counters["bytes"] = double(expected.size());
    for (auto _ : state)
    {
        std::string out = writeXmlByHand(names, values);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(ParamPresetSaveBytesPeer)->Name("ParamPresetSave5000Bytes/peer")->Unit(benchmark::kMicrosecond);

// A tree document of 2,000 elements six levels deep, each element a list of four values (two
// texts, an integer and a number) with its children queued under the empty name: about 180 KB
// of XML. The same tree is kept as plain structures for the peers.
constexpr int kTreeElements = 2000;
// With a fan-out of 5 the first five levels hold 1, 5, 25, 125 and 625 elements, 781 together,
// which leaves 1,219 for the sixth.
constexpr int kTreeDepth = 6;
constexpr int kTreeFanOut = 5;

// One element of the tree in plain form. The children are indices into the vector that holds all
// nodes; each is greater than its parent's index, so walking down from node 0 always ends.
struct TreeNode
{
    std::string name;
    std::string label;
    int64 index = 0;
    double gain = 0;
    std::vector<int> children;
};

// Level by level: each parent of a level gets up to five children in turn, the last level
// what is left of the 2,000 elements.
std::vector<TreeNode> makeTreeNodes()
{
    // The first label contains an ampersand, so 400 of the 2,000 elements make the writers escape
    // a character. The remainder taken below must match the number of labels.
    static const char* const kLabels[] = {"Kick & snare", "Bass guitar", "Lead vocal", "Piano left",
                                          "Ambience"};
    std::vector<TreeNode> nodes(kTreeElements);
    for (int i = 0; i < kTreeElements; ++i)
    {
        nodes[size_t(i)].name = "Node " + std::to_string(i);
        nodes[size_t(i)].label = kLabels[i % 5];
        nodes[size_t(i)].index = i;
        // Gains run from -12.125 to 11.875 in steps of a quarter. All are exact in binary, so
        // their text is short, and none is a whole number.
        nodes[size_t(i)].gain = (i % 97) * 0.25 - 12.125;
    }
    std::vector<int> level{0};
    int next = 1;
    for (int depth = 2; depth <= kTreeDepth && next < kTreeElements; ++depth)
    {
        // The last level takes all that is left and ignores the fan-out: 1,219 children for 625
        // parents, so the first 594 get two and the other 31 get one. Raising kTreeElements alone
        // widens only this level.
        const int wanted = depth == kTreeDepth ? kTreeElements - next : int(level.size()) * kTreeFanOut;
        std::vector<int> below;
        for (int k = 0; k < wanted && next < kTreeElements; ++k, ++next)
        {
            // Children are dealt round the parents in turn, not five at a time. On the third level
            // nodes 6 to 10 go to parents 1 to 5, then 11 to 15 start again at parent 1, so node 1
            // ends up with 6, 11, 16, 21 and 26.
            nodes[size_t(level[size_t(k) % level.size()])].children.push_back(next);
            below.push_back(next);
        }
        level = std::move(below);
    }
    return nodes;
}

// Turns a node and everything below it into nested lists, children in the order of their indices.
// The four values are set in the order in which writeTreeNode writes them, so a change to one has
// to be made in the other.
SharedPtr<Attributes> makeTreeList(const std::vector<TreeNode>& nodes, int at)
{
    const TreeNode& node = nodes[size_t(at)];
    SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
    list->setAttribute("name", Variant(String(node.name.c_str())), 0);
    list->setAttribute("label", Variant(String(node.label.c_str())), 0);
    list->setInt64("index", node.index);
    list->setDouble("gain", node.gain);
    // The list returned for a child is a temporary that ends with the statement, so the parent has
    // to keep the object itself, as kShare asks.
    for (int child : node.children)
        list->queueObject("", makeTreeList(nodes, child).get(), IAttributes::kShare);
    return list;
}

// The root "Tree" holds the first element as its only child.
SharedPtr<Attributes> makeTreeDocument(const std::vector<TreeNode>& nodes)
{
    SharedPtr<Attributes> root = SharedPtr<Attributes>::adopt(new Attributes);
    root->queueObject("", makeTreeList(nodes, 0).get(), IAttributes::kShare);
    return root;
}

// The tree counterpart of saved(), with the root name "Tree", which the loads and writeTreeByHand
// repeat. It builds its nodes anew, and since makeTreeNodes uses no random input, each call
// describes the same tree.
template <class ArchiveKind>
std::string savedTree()
{
    SharedPtr<Attributes> tree = makeTreeDocument(makeTreeNodes());
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    ArchiveKind archive(*stream, nullptr, CString());
    if (!archive.saveAttributes("Tree", *tree))
        return std::string();
    const auto* data = static_cast<const char*>(stream->getDataPointer());
    return std::string(data, data + stream->getDataSize());
}

void XmlTreeSaveOurs(benchmark::State& state)
{
    SharedPtr<Attributes> tree = makeTreeDocument(makeTreeNodes());
    for (auto _ : state)
    {
        SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
        XmlArchive archive(*stream, nullptr, CString());
        if (!archive.saveAttributes("Tree", *tree))
            state.SkipWithError("save failed");
        benchmark::DoNotOptimize(stream->getDataPointer());
    }
}
BENCHMARK(XmlTreeSaveOurs)->Name("XmlTreeSave/ours")->Unit(benchmark::kMicrosecond);

// The peer escapes the texts as an XML writer must, though these need no entity but "&amp;".
void appendEscaped(std::string& out, const std::string& text)
{
    for (char c : text)
    {
        // Each character is looked at once and the replacements are not scanned again, so the
        // ampersand of an entity is not escaped a second time. An apostrophe passes unchanged,
        // which XML allows between double quotes.
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

// Writes one element and, by recursion, its children; depth is the number of tabs in front. Each
// element puts its line break before itself, so the caller adds none, and the closing tag of a
// parent brings its own.
void writeTreeNode(std::string& out, const std::vector<TreeNode>& nodes, int at, size_t depth)
{
    const TreeNode& node = nodes[size_t(at)];
    char number[32];
    out += '\n';
    out.append(depth, '\t');
    out += "<Attributes name=\"";
    appendEscaped(out, node.name);
    out += "\" label=\"";
    appendEscaped(out, node.label);
    out += "\" index=\"";
    out.append(number, std::to_chars(number, number + sizeof(number), node.index).ptr);
    out += "\" gain=\"";
    out.append(number, std::to_chars(number, number + sizeof(number), node.gain).ptr);
    // An element without children closes itself and stays on one line; only one with children gets
    // a separate closing tag.
    if (node.children.empty())
    {
        out += "\"/>";
        return;
    }
    out += "\">";
    for (int child : node.children)
        writeTreeNode(out, nodes, child, depth + 1);
    out += '\n';
    out.append(depth, '\t');
    out += "</Attributes>";
}

std::string writeTreeByHand(const std::vector<TreeNode>& nodes)
{
    // No line break follows the opening tag because the first node writes it. That node starts at
    // depth 1, one tab inside the root.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tree>";
    writeTreeNode(out, nodes, 0, 1);
    out += "\n</Tree>\n";
    return out;
}

void XmlTreeSavePeer(benchmark::State& state)
{
    const std::vector<TreeNode> nodes = makeTreeNodes();
    const std::string expected = writeTreeByHand(nodes);
    // The saved tree went through the lists and the archive, the expected text straight from the
    // nodes, so equal bytes show that both sides write the same document. The size is then
    // reported as a counter beside the time.
    if (expected != savedTree<XmlArchive>())
        state.SkipWithError("the hand-written bytes differ from the archive's");
    state.counters["bytes"] = double(expected.size());
    for (auto _ : state)
    {
        std::string out = writeTreeByHand(nodes);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(XmlTreeSavePeer)->Name("XmlTreeSave/peer")->Unit(benchmark::kMicrosecond);

void XmlTreeLoadOurs(benchmark::State& state)
{
    static const std::string text = savedTree<XmlArchive>();
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    stream->write(text.data(), int32(text.size()));
    for (auto _ : state)
    {
        stream->seek(0, IStream::kSeekSet);
        SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
        XmlArchive archive(*stream, nullptr, CString());
        if (!archive.loadAttributes("Tree", *list))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.get());
    }
}
BENCHMARK(XmlTreeLoadOurs)->Name("XmlTreeLoad/ours")->Unit(benchmark::kMicrosecond);

// expat's SAX parse with element handlers that take the names and attributes it hands them.
void XmlTreeLoadPeer(benchmark::State& state)
{
    static const std::string text = savedTree<XmlArchive>();
    for (auto _ : state)
    {
        XML_Parser parser = XML_ParserCreate(nullptr);
        // The empty handlers take the names and attributes but store nothing, so this row has no
        // cost for building lists, unlike the JSON tree peer, which keeps a document.
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        if (XML_Parse(parser, text.data(), int(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
    }
}
BENCHMARK(XmlTreeLoadPeer)->Name("XmlTreeLoad/peer")->Unit(benchmark::kMicrosecond);

void JsonTreeLoadOurs(benchmark::State& state)
{
    static const std::string text = savedTree<JsonArchive>();
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    stream->write(text.data(), int32(text.size()));
    for (auto _ : state)
    {
        stream->seek(0, IStream::kSeekSet);
        SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
        JsonArchive archive(*stream, nullptr, CString());
        if (!archive.loadAttributes("Tree", *list))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.get());
    }
}
BENCHMARK(JsonTreeLoadOurs)->Name("JsonTreeLoad/ours")->Unit(benchmark::kMicrosecond);

// RapidJSON's DOM parse: like the archive, it builds the tree it reads.
void JsonTreeLoadPeer(benchmark::State& state)
{
    static const std::string text = savedTree<JsonArchive>();
    state.counters["bytes"] = double(text.size());
    for (auto _ : state)
    {
        rapidjson::Document document;
        if (document.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str()).HasParseError())
            state.SkipWithError("RapidJSON failed");
        benchmark::DoNotOptimize(document.MemberCount());
    }
}
BENCHMARK(JsonTreeLoadPeer)->Name("JsonTreeLoad/peer")->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies main(), which reads the library's command-line options and runs the benchmarks that the
// BENCHMARK lines registered during static initialisation.
BENCHMARK_MAIN();
