// Archive load speed in MB/s of document text: the XML archive beside expat's raw parse of the
// same file, the JSON archive beside RapidJSON's raw SAX parse of the same text, and the binary
// archive for comparison. The tree is shaped like a large settings file or preset: sections of
// numbers and strings, with queues of small objects.
#include "framework/core/containers/association.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/containers/memorystream.h"
#include "platform/zyktext/string.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/module/binaryarchive.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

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
                SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
                list->setInt64("index", o);
                item = SharedPtr<Object>(list.get());
            }
            section->queueObject("items", item.get(), IAttributes::kShare);
        }
        std::snprintf(name, sizeof(name), "section%d", s);
        root->setObject(name, section.get(), IAttributes::kShare);
    }
    return root;
}

template <class ArchiveKind>
std::string saved(bool withObjects)
{
    SharedPtr<Attributes> tree = makeTree(withObjects);
    SharedPtr<MemoryStream> stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    ArchiveKind archive(*stream, nullptr, CString());
    if (!archive.saveAttributes("Root", *tree))
        return std::string();
    const auto* data = static_cast<const char*>(stream->getDataPointer());
    return std::string(data, data + stream->getDataSize());
}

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
        stream->seek(0, IStream::kSeekSet);
        SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
        ArchiveKind archive(*stream, nullptr, CString());
        if (!archive.loadAttributes("Root", *list))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.get());
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(text.size()));
}

void XmlArchiveLoad(benchmark::State& state)
{
    static const std::string text = saved<XmlArchive>(true);
    loadArchive<XmlArchive>(state, text);
}
BENCHMARK(XmlArchiveLoad);

void ExpatRawParse(benchmark::State& state)
{
    static const std::string text = saved<XmlArchive>(true);
    for (auto _ : state)
    {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        if (XML_Parse(parser, text.data(), int(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(text.size()));
}
BENCHMARK(ExpatRawParse);

void JsonArchiveLoad(benchmark::State& state)
{
    static const std::string text = saved<JsonArchive>(false);
    loadArchive<JsonArchive>(state, text);
}
BENCHMARK(JsonArchiveLoad);

void RapidJsonRawParse(benchmark::State& state)
{
    static const std::string text = saved<JsonArchive>(false);
    for (auto _ : state)
    {
        rapidjson::Reader reader;
        rapidjson::StringStream input(text.c_str());
        rapidjson::BaseReaderHandler<> handler;
        if (reader.Parse<rapidjson::kParseFullPrecisionFlag>(input, handler).IsError())
            state.SkipWithError("RapidJSON failed");
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(text.size()));
}
BENCHMARK(RapidJsonRawParse);

void BinaryArchiveLoad(benchmark::State& state)
{
    static const std::string bytes = saved<BinaryArchive>(true);
    loadArchive<BinaryArchive>(state, bytes);
}
BENCHMARK(BinaryArchiveLoad);

// A preset of 5,000 parameter values, saved and loaded as XML and as JSON, beside the bare
// libraries on the same bytes. Values are what a float parameter saves: the double nearest to
// its float's shortest text.
constexpr int kPresetParameters = 5000;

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
    SharedPtr<Attributes> preset = makePreset();
    for (auto _ : state)
    {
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
BENCHMARK(XmlPresetSaveOurs)->Name("XmlPresetSave5000/ours")->Unit(benchmark::kMicrosecond);

// The same bytes written by hand into a std::string.
std::string writeXmlByHand(const std::vector<std::string>& names, const std::vector<double>& values)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset";
    char number[32];
    for (size_t i = 0; i < names.size(); ++i)
    {
        out += ' ';
        out += names[i];
        out += "=\"";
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
    if (writeXmlByHand(names, values) != savedPreset<XmlArchive>())
        state.SkipWithError("the hand-written bytes differ from the archive's");
    for (auto _ : state)
    {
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
        rapidjson::Document document;
        if (document.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str()).HasParseError())
            state.SkipWithError("RapidJSON failed");
        benchmark::DoNotOptimize(document.MemberCount());
    }
}
BENCHMARK(JsonPresetLoadPeer)->Name("JsonPresetLoad5000/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
