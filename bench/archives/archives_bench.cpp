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
#include <rapidjson/reader.h>

#include <cstdio>
#include <string>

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

} // namespace

BENCHMARK_MAIN();
