// Parameter costs: a value change that reaches one observer through the main loop, finding a
// parameter by name in a list of 1,000, and tearing down 10,000 parameters whose change notices
// are still queued (a tree built and dropped without a turn of the main loop), and a preset of
// 5,000 parameters saved and loaded as XML.
#include "framework/components/floatparam.h"
#include "framework/components/paramcontainer.h"
#include "framework/core/archives/attribute.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/messaging/message.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Zyk;

namespace
{

class CountingObserver : public Object
{
public:
    int64 received = 0;
    void notify(ISubject*, IMessage&) override { ++received; }
};

// setValue with an update, its deferred "changed" delivered by the loop to one observer.
void BM_SetValueWithOneObserver(benchmark::State& state)
{
    auto parameter = SharedPtr<FloatParam>::adopt(new FloatParam(0.0, 1.0, "fader"));
    auto observer = SharedPtr<CountingObserver>::adopt(new CountingObserver);
    parameter->addObserver(observer.get());
    double value = 0;
    for (auto _ : state)
    {
        value = value > 0.5 ? 0.1 : 0.9;
        parameter->setValue(Variant(value), true);
        GetMainLoop().pump(0);
    }
    parameter->removeObserver(observer.get());
    state.counters["delivered"] = double(observer->received);
}
BENCHMARK(BM_SetValueWithOneObserver);

// The same without the loop: what the caller's thread pays for one change.
void BM_SetValueOnly(benchmark::State& state)
{
    auto parameter = SharedPtr<FloatParam>::adopt(new FloatParam(0.0, 1.0, "fader"));
    auto observer = SharedPtr<CountingObserver>::adopt(new CountingObserver);
    parameter->addObserver(observer.get());
    double value = 0;
    for (auto _ : state)
    {
        value = value > 0.5 ? 0.1 : 0.9;
        parameter->setValue(Variant(value), true);
    }
    GetMainLoop().pump(0);
    parameter->removeObserver(observer.get());
}
BENCHMARK(BM_SetValueOnly);

// Lookup of the first, the middle and the last of 1,000 parameters by name.
void BM_LookupByName(benchmark::State& state)
{
    constexpr int kCount = 1000;
    auto container = SharedPtr<ParamContainer>::adopt(new ParamContainer);
    for (int i = 0; i < kCount; ++i)
        container->addFloat(0, 1, MutableCString().appendFormat("ch%d/volume", i), i);
    const MutableCString name = MutableCString().appendFormat("ch%d/volume", int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(container->lookup(name));
}
BENCHMARK(BM_LookupByName)->Arg(0)->Arg(500)->Arg(999);

// The last of 10,000 parameters found by name, beside std::unordered_map::find on the same names.
constexpr int kManyParameters = 10000;

std::vector<std::string> parameterNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < kManyParameters; ++i)
        names.push_back("ch" + std::to_string(i) + "/volume");
    return names;
}

void ParamLookupLastOurs(benchmark::State& state)
{
    auto container = SharedPtr<ParamContainer>::adopt(new ParamContainer);
    const std::vector<std::string> names = parameterNames();
    for (int i = 0; i < kManyParameters; ++i)
        container->addFloat(0, 1, names[size_t(i)].c_str(), i);
    const MutableCString name(names.back().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(container->lookup(name));
}
BENCHMARK(ParamLookupLastOurs)->Name("ParamLookupLastOf10000/ours");

void ParamLookupLastPeer(benchmark::State& state)
{
    const std::vector<std::string> names = parameterNames();
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < kManyParameters; ++i)
        map.emplace(names[size_t(i)], i);
    const std::string& wanted = names.back();
    for (auto _ : state)
    {
        auto found = map.find(wanted);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(ParamLookupLastPeer)->Name("ParamLookupLastOf10000/peer");

std::vector<SharedPtr<FloatParam>> manyParameters()
{
    std::vector<SharedPtr<FloatParam>> parameters;
    parameters.reserve(kManyParameters);
    for (int i = 0; i < kManyParameters; ++i)
        parameters.push_back(SharedPtr<FloatParam>::adopt(new FloatParam(0.0, 1.0, "volume")));
    return parameters;
}

// Only the destruction is timed: each parameter takes its queued change notice with it.
void TeardownPendingOurs(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<SharedPtr<FloatParam>> parameters = manyParameters();
        for (auto& parameter : parameters)
            parameter->signalChanged();
        state.ResumeTiming();
        parameters.clear();
    }
}
BENCHMARK(TeardownPendingOurs)->Name("TeardownPendingChangesOf10000/ours")->Unit(benchmark::kMicrosecond);

// The same parameters in a plain vector, destroyed with nothing queued.
void TeardownPendingPeer(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<SharedPtr<FloatParam>> parameters = manyParameters();
        state.ResumeTiming();
        parameters.clear();
    }
}
BENCHMARK(TeardownPendingPeer)->Name("TeardownPendingChangesOf10000/peer")->Unit(benchmark::kMicrosecond);

// A preset of a container of 5,000 storable float parameters: saved as XML (the container's
// values into a list, the list through the XML archive into memory) beside the same bytes
// written by hand into a std::string, and loaded back (the archive's parse into a list, the
// list's values into the container) beside expat's bare parse of those bytes.
constexpr int kPresetParameters = 5000;

SharedPtr<ParamContainer> presetContainer()
{
    auto container = SharedPtr<ParamContainer>::adopt(new ParamContainer);
    for (int i = 0; i < kPresetParameters; ++i)
    {
        const std::string name = "ch" + std::to_string(i / 50) + "_p" + std::to_string(i % 50);
        IParameter* parameter = container->addFloat(-1, 1, name.c_str(), i);
        parameter->setState(IParameter::kStorable, true);
        parameter->setValue(Variant(float(i % 977) * 0.001 - 0.25), false);
    }
    return container;
}

std::string savePreset(const ParamContainer& container)
{
    auto list = SharedPtr<Attributes>::adopt(new Attributes);
    if (!container.save(Storage(*list)))
        return std::string();
    auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    XmlArchive archive(*stream, nullptr, CString());
    if (!archive.saveAttributes("Preset", *list))
        return std::string();
    const auto* data = static_cast<const char*>(stream->getDataPointer());
    return std::string(data, data + stream->getDataSize());
}

void ParamPresetSaveOurs(benchmark::State& state)
{
    SharedPtr<ParamContainer> container = presetContainer();
    for (auto _ : state)
        benchmark::DoNotOptimize(savePreset(*container).size());
}
BENCHMARK(ParamPresetSaveOurs)->Name("ParamPresetSave5000/ours")->Unit(benchmark::kMicrosecond);

// What the archive writes, by hand: the declaration, one element, one XML attribute per
// parameter with its value's shortest text.
std::string writePresetByHand(const std::vector<std::string>& names, const std::vector<double>& values)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset";
    char number[32];
    for (std::size_t i = 0; i < names.size(); ++i)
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

void ParamPresetSavePeer(benchmark::State& state)
{
    SharedPtr<ParamContainer> container = presetContainer();
    auto list = SharedPtr<Attributes>::adopt(new Attributes);
    container->save(Storage(*list));
    std::vector<std::string> names;
    std::vector<double> values;
    for (int32 i = 0; i < list->countAttributes(); ++i)
    {
        names.push_back(list->getAttributeAt(i)->getID().str());
        values.push_back(list->getAttributeAt(i)->getValue().asDouble());
    }
    if (writePresetByHand(names, values) != savePreset(*container))
        state.SkipWithError("the hand-written bytes differ from the archive's");
    for (auto _ : state)
    {
        std::string out = writePresetByHand(names, values);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(ParamPresetSavePeer)->Name("ParamPresetSave5000/peer")->Unit(benchmark::kMicrosecond);

void ParamPresetLoadOurs(benchmark::State& state)
{
    SharedPtr<ParamContainer> container = presetContainer();
    const std::string text = savePreset(*container);
    auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    stream->write(text.data(), int32(text.size()));
    for (auto _ : state)
    {
        stream->seek(0, IStream::kSeekSet);
        auto list = SharedPtr<Attributes>::adopt(new Attributes);
        XmlArchive archive(*stream, nullptr, CString());
        if (!archive.loadAttributes("Preset", *list) || !container->load(Storage(*list)))
            state.SkipWithError("load failed");
    }
}
BENCHMARK(ParamPresetLoadOurs)->Name("ParamPresetLoad5000/ours")->Unit(benchmark::kMicrosecond);

void ParamPresetLoadPeer(benchmark::State& state)
{
    const std::string text = savePreset(*presetContainer());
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
BENCHMARK(ParamPresetLoadPeer)->Name("ParamPresetLoad5000/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
