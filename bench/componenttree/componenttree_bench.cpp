// Building a component tree from model XML: a document that spells out 5,000 parameters (100
// strips of 50, with ranges, units, curves and flags as a mixer's model has them) read and
// built into a tree, beside expat's bare parse of the same text.
#include "componenttree/client/remotecomponent.h"
#include "componenttree/model/consolocomponentbuilder.h"
#include "framework/core/containers/memorystream.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>

using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

// The product, 100 × 50 = 5,000, is what the benchmark names spell out and what the parameter
// count is checked against after a build. Changing either constant leaves the 5000 in the names
// behind.
constexpr int kStrips = 100;
constexpr int kParametersPerStrip = 50;

// Writes the document as plain text, so that both sides parse identical bytes. Ids are linked by
// spelling only: the parameters refer to "Fader" and "Modes" from the definitions, and the build
// asks for the template "Mixer". Renaming one means renaming it everywhere.
std::string modelText()
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<qx:ComponentModel xmlns:qx=\"urn:consolo:component-model\" namespace=\"Bench\">\n"
        "<qx:Definitions>\n"
        "<qx:StringList id=\"Modes\"><qx:String text=\"Pre\"/><qx:String text=\"Post\"/></qx:StringList>\n"
        "<qx:Range id=\"Fader\" min=\"-84\" max=\"10\" mid=\"-9\" def=\"0\" units=\"gain\" curve=\"exp\"/>\n"
        "</qx:Definitions>\n<qx:Templates>\n<qx:Template id=\"Mixer\">\n"
        "<qx:Component id=\"line\" name=\"Inputs\">\n";
    for (int s = 1; s <= kStrips; ++s)
    {
        // Strips count from 1 (ch1 to ch100). The parameter ids param0 to param49 start over in
        // each strip, so an id is unique only together with its strip.
        text += "<qx:Component id=\"ch" + std::to_string(s) + "\" name=\"Input " + std::to_string(s) +
                "\">\n<qx:ParamList starttag=\"218\">\n";
        for (int p = 0; p < kParametersPerStrip; ++p)
        {
            const std::string id = "param" + std::to_string(p);
            // Five kinds of parameter take turns: 50 per strip gives ten of each kind, or 1,000 of
            // each in the whole document.
            switch (p % 5)
            {
            case 0:
                text += "<qx:Param id=\"" + id + "\" name=\"Volume " + id +
                        "\" type=\"float\" range=\"Fader\" flags=\"storable linkable user1\"/>\n";
                break;
            case 1:
                text += "<qx:Param id=\"" + id + "\" name=\"Mute " + id +
                        "\" type=\"toggle\" def=\"0\" units=\"onoff\" flags=\"storable\"/>\n";
                break;
            case 2:
                text += "<qx:Param id=\"" + id + "\" name=\"Pan " + id +
                        "\" type=\"float\" min=\"-1\" max=\"1\" curve=\"linear\" units=\"pan\" "
                        "flags=\"bipolar storable\"/>\n";
                break;
            case 3:
                text += "<qx:Param id=\"" + id + "\" name=\"Gain " + id +
                        "\" type=\"int\" min=\"0\" max=\"60\" def=\"20\" flags=\"storable\"/>\n";
                break;
            default:
                text += "<qx:Param id=\"" + id + "\" name=\"Mode " + id +
                        "\" type=\"list\" units=\"Modes\" flags=\"mutable\"/>\n";
                break;
            }
        }
        text += "</qx:ParamList>\n</qx:Component>\n";
    }
    // Closes the elements opened in the header text, innermost first. The strips have closed
    // themselves in the loop.
    text += "</qx:Component>\n</qx:Template>\n</qx:Templates>\n</qx:ComponentModel>\n";
    return text;
}

const std::string& document()
{
    // Made on the first call and kept until exit, so the references handed out stay valid and the
    // benchmarks share one text.
    static const std::string text = modelText();
    return text;
}

// The document in memory, as the peer has it.
SharedPtr<MemoryStream> documentStream()
{
    const std::string& text = document();
    auto stream = makeShared<MemoryStream>();
    stream->write(text.data(), int32(text.size()));
    return stream;
}

void BuildTree5000Ours(benchmark::State& state)
{
    // The benchmark's own thread takes the main thread's part, because it both builds the tree and
    // pumps the loop below.
    GetMainLoop().setMainThread();
    auto stream = documentStream();
    for (auto _ : state)
    {
        // One stream serves all the passes. Without the rewind, the second pass would start
        // reading where the first one stopped.
        stream->seek(0, IStream::kSeekSet);
        auto builder = makeShared<ConsoloComponentBuilder>();
        auto root = makeShared<RemoteComponent>();
        // The order matters: the build runs only if the model was read, and the count only after a
        // successful build. Comparing the count with 5,000 catches a build that reports success
        // but leaves parameters out.
        if (!builder->getModel().loadFromStream(*stream, "bench.xml", nullptr) ||
            !builder->build(*root, "Mixer", RemoteComponent::kClass) ||
            builder->countBuiltParameters() != kStrips * kParametersPerStrip)
            state.SkipWithError("build failed");
        // Whatever notices the build queued, as the main loop delivers them after a build.
        // Taking the tree down again is not part of building it.
        GetMainLoop().pump(0);
        benchmark::DoNotOptimize(root.get());
        // The pointers are cleared by hand while the clock is stopped. Left to the end of the loop
        // body, they would be released after timing had resumed and the teardown would count.
        state.PauseTiming();
        root = nullptr;
        builder = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BuildTree5000Ours)->Name("BuildTree5000/ours")->Unit(benchmark::kMicrosecond);

// The reading alone, without the build, to tell the two apart.
void ReadModel5000(benchmark::State& state)
{
    auto stream = documentStream();
    for (auto _ : state)
    {
        // Here the model goes out of scope while the clock runs, so its release is part of the
        // figure, unlike in BuildTree5000Ours.
        stream->seek(0, IStream::kSeekSet);
        auto model = makeShared<ComponentModel>();
        if (!model->loadFromStream(*stream, "bench.xml", nullptr))
            state.SkipWithError("read failed");
    }
}
BENCHMARK(ReadModel5000)->Unit(benchmark::kMicrosecond);

void BuildTree5000Peer(benchmark::State& state)
{
    const std::string& text = document();
    for (auto _ : state)
    {
        // An expat parser handles one document, so each pass creates and frees its own, and both
        // are timed. The null encoding leaves expat to follow the document's own declaration.
        XML_Parser parser = XML_ParserCreate(nullptr);
        // The empty handlers make expat report each element with its attributes, so the peer pays
        // for the callbacks but keeps nothing.
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        // The final 1 marks this as the last piece of input, so an element left open counts as an
        // error.
        if (XML_Parse(parser, text.data(), int(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
    }
}
BENCHMARK(BuildTree5000Peer)->Name("BuildTree5000/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
