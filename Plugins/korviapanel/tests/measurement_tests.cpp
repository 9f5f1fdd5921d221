// The panel's side of the measurement server: the payload decoders and the spectrum's
// reassembly as a peer's bytes reach them, and a spectrum component fed through its client.
#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxpayload.h"
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxtracedisplay.h"
#include "Plugins/korviapanel/measurement/sonalyxtracemodel.h"
#include "Plugins/korviapanel/measurement/sonalyxwizard.h"

#include "Plugins/korviapanel/measurement/sonalyxdefinitions.h"
#include "componenttree/wire/messageattributes.h"
#include "dspkit/meterdisplaymodel.h"
#include "dspkit/spectrumcomponent.h"
#include "dspkit/spectrumoutput.h"
#include "dspkit/tests/viewtesthelpers.h"
#include "dspkit/views/levelmeterdisplay.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Vantorin::Quillon;
using Zyk::int32;

using Bytes = std::vector<Zyk::uint8>;

// Appends the raw bytes of value in the machine's own byte order. The argument's type decides how
// many bytes go in, which is why callers write int32(2) or 0.25f: a size_t or a double would shift
// each field after it.
template <typename T>
void put(Bytes& bytes, T value)
{
    const auto* raw = reinterpret_cast<const Zyk::uint8*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// A chunk as the server writes it, with count values first + i (or fewer written, to make one
// whose count runs past its bytes).
Bytes spectrumChunk(int32 port, int32 chunkCount, int32 chunkIndex, int32 total, int32 offset, int32 count,
                    int32 written = -1)
{
    // The header is six int32 fields, 24 bytes, followed by the floats. Each value equals its own
    // position in the whole spectrum, so chunk 1 with offset 2048 starts at 2048.f and a
    // reassembled spectrum must read 0, 1, 2 and so on.
    Bytes bytes;
    for (int32 field : {port, chunkCount, chunkIndex, total, offset, count})
        put(bytes, field);
    // A negative written means "as many as count says". With count 4000 and written 10 the payload
    // is 24 + 40 = 64 bytes while its header claims 16000 bytes of values. A count of -1 writes no
    // values.
    for (int32 i = 0; i < (written < 0 ? count : written); i++)
        put(bytes, float(offset + i));
    return bytes;
}

struct ChunkCase
{
    // Printed when the expectation fails, as the loop runs all cases through one check.
    const char* what;
    Bytes payload;
    // The result decode must return for this payload.
    bool taken;
};

// Each refused case is built to break one rule while its other numbers stay plausible, so a check
// dropped from decode shows up under that case's name.
TEST(SonalyxPayloadTest, ChunksAreTakenOnlyWhenTheirNumbersFitTheirBytes)
{
    // The short header is 23 bytes, one less than the six fields need. The huge total has a count
    // that fits its bytes, so only a limit on the total can refuse it. In the case past the total,
    // 0x7ffffffe + 2 does not fit an int32, so a plain sum of offset and count could turn negative
    // and pass. Index 2 of 2 chunks is the first one out of range, as indexes start at 0.
    const ChunkCase cases[] = {
        {"whole chunk", spectrumChunk(3, 2, 0, 10, 0, 6), true},
        {"empty last chunk of an empty spectrum", spectrumChunk(3, 1, 0, 0, 0, 0), true},
        {"header short", Bytes(23, 0), false},
        {"count past the payload", spectrumChunk(3, 1, 0, 4000, 0, 4000, 10), false},
        {"negative count", spectrumChunk(3, 1, 0, 4, 0, -1, 0), false},
        {"huge total", spectrumChunk(3, 1, 0, 0x7fffffff, 0, 2), false},
        {"negative total", spectrumChunk(3, 1, 0, -8, 0, 0), false},
        {"chunk past the total", spectrumChunk(3, 2, 1, 4, 0x7ffffffe, 2), false},
        {"index outside the chunks", spectrumChunk(3, 2, 2, 10, 0, 2), false},
        {"no chunks", spectrumChunk(3, 0, 0, 2, 0, 2), false},
    };
    for (const ChunkCase& c : cases)
    {
        // A new chunk for each case keeps the fields of an accepted payload from reaching the next
        // one.
        SonalyxSpectrumChunk chunk;
        EXPECT_EQ(chunk.decode(c.payload.data(), c.payload.size()), c.taken) << c.what;
    }
}

// Chunks 0, 1 and 3 of a four-chunk spectrum, then a whole one: the gap drops the first.
TEST(SonalyxPayloadTest, ALostChunkSkipsTheSpectrumUntilTheNextFirstChunk)
{
    // One assembler takes all the chunks, as what it remembers between calls is the subject here.
    SonalyxSpectrumAssembler assembler;
    // Decoding must succeed for each chunk, so a false from this lambda is the assembler's answer:
    // the spectrum is not complete yet.
    auto add = [&](const Bytes& payload)
    {
        SonalyxSpectrumChunk chunk;
        EXPECT_TRUE(chunk.decode(payload.data(), payload.size()));
        return assembler.add(chunk);
    };
    // A spectrum of 4 * 2048 = 8192 values. Chunk 2 is left out, so chunk 3 must not complete it
    // although it is the last one.
    EXPECT_FALSE(add(spectrumChunk(3, 4, 0, 8192, 0, 2048)));
    EXPECT_FALSE(add(spectrumChunk(3, 4, 1, 8192, 2048, 2048)));
    EXPECT_FALSE(add(spectrumChunk(3, 4, 3, 8192, 6144, 2048)));
    // Chunk 0 starts a new spectrum without any reset call; chunks 0 to 2 still leave it
    // incomplete.
    for (int32 chunk = 0; chunk < 3; chunk++)
        EXPECT_FALSE(add(spectrumChunk(3, 4, chunk, 8192, chunk * 2048, 2048)));
    // The last chunk covers 6144 up to 8192 and is the one for which add returns true. The
    // assertion guards the reads of values() below.
    ASSERT_TRUE(add(spectrumChunk(3, 4, 3, 8192, 6144, 2048)));
    ASSERT_EQ(assembler.values().size(), 8192u);
    // Since each value was written as its own index, a chunk put at the wrong offset fails at the
    // first wrong position.
    for (int32 i = 0; i < 8192; i++)
        ASSERT_EQ(assembler.values()[size_t(i)], float(i)) << i;
}

// Three decoders are held to the same two rules: a count must be covered by the bytes that follow
// it, and a refused payload leaves the caller's vector as it was.
TEST(SonalyxPayloadTest, CompactSpectrumAndTracesRefuseCountsPastTheirBytesOrCap)
{
    // The layout is port, count and a float step, then one byte per value. A value is exp(step *
    // byte), so the third byte, 4, gives exp(-0.5 * 4) = exp(-2), about 0.135.
    Bytes compact;
    put(compact, int32(2));
    put(compact, int32(3));
    put(compact, -0.5f);
    compact.insert(compact.end(), {0, 2, 4});
    std::vector<float> values;
    int32 port = -1;
    ASSERT_TRUE(decodeCompactSpectrum(compact.data(), compact.size(), port, values));
    EXPECT_EQ(port, 2);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[2], std::exp(-2.f));
    // The header still says 3 but only two value bytes are left.
    compact.pop_back();
    EXPECT_FALSE(decodeCompactSpectrum(compact.data(), compact.size(), port, values));
    // The size is that of the earlier successful decode: the refusal has not cleared or resized
    // the vector.
    EXPECT_EQ(values.size(), 3u);

    // A grid is a count followed by that many int32 indexes. An index of -1 is valid data and must
    // come through unchanged.
    Bytes grid;
    put(grid, int32(3));
    for (int32 index : {0, 5, -1})
        put(grid, index);
    std::vector<int32> gridIndex;
    ASSERT_TRUE(decodeTraceGrid(grid.data(), grid.size(), gridIndex));
    EXPECT_EQ(gridIndex, (std::vector<int32>{0, 5, -1}));
    // Overwrites only the count in the first four bytes; the three indexes behind it stay. The
    // count is now the cap itself, so it is the missing bytes that must get it refused.
    std::memcpy(grid.data(), &SonalyxPayload::kMaxTracePoints, sizeof(int32));
    EXPECT_FALSE(decodeTraceGrid(grid.data(), grid.size(), gridIndex));
    // 0x40000000 indexes of 4 bytes are 2^32 bytes, which is 0 in 32-bit arithmetic. A size worked
    // out that way would seem to fit any payload.
    const int32 huge = 0x40000000;
    std::memcpy(grid.data(), &huge, sizeof(int32));
    EXPECT_FALSE(decodeTraceGrid(grid.data(), grid.size(), gridIndex));
    EXPECT_EQ(gridIndex.size(), 3u);

    // Trace data is two float markers, a count and the values. The count says 2 and only one value
    // is written at first, so the decode must fail and leave trace empty.
    Bytes data;
    put(data, 1234.5678f);
    put(data, 1235.5678f);
    put(data, int32(2));
    put(data, 0.25f);
    float markers[2] = {};
    std::vector<float> trace;
    EXPECT_FALSE(decodeTraceData(data.data(), data.size(), markers, trace));
    EXPECT_TRUE(trace.empty());
    // The missing second value makes the same buffer valid.
    put(data, -0.25f);
    ASSERT_TRUE(decodeTraceData(data.data(), data.size(), markers, trace));
    // Exact comparison is right for these floats, as they are carried as bytes and no arithmetic
    // is done on them.
    EXPECT_EQ(markers[0], 1234.5678f);
    EXPECT_EQ(markers[1], 1235.5678f);
    EXPECT_EQ(trace, (std::vector<float>{0.25f, -0.25f}));
}

// Drives the component directly, without a client, so the choice by port checked here is the
// component's own.
TEST(SonalyxSpectrumPayloadTest, ChunksOfItsPortReachTheViewsAsOneSpectrum)
{
    SonalyxSpectrumComponent spectrum;
    spectrum.setPortIndex(3);
    // The counter is compared with its starting value, so the test does not depend on where it
    // begins.
    const Zyk::int64 before = spectrum.getSpectrum()->getFrameCounter();
    for (int32 port : {4, 3})
        for (int32 chunk = 0; chunk < 2; chunk++)
        {
            // Two chunks of 2048 and 952 make up 3000 values. The complete spectrum for port 4
            // comes first and must add no frame; port 3 then adds one, when its second chunk
            // arrives, not one per chunk.
            const Bytes payload = spectrumChunk(port, 2, chunk, 3000, chunk * 2048, chunk ? 952 : 2048);
            spectrum.receivePayload(SonalyxPayload::kSpectrumChunkCode, payload.data(), payload.size());
        }
    EXPECT_EQ(spectrum.getSpectrum()->getFrameCounter(), before + 1);
    // The port matches this time, so it is the total that has to stop the chunk before it counts
    // as a frame.
    const Bytes malformed = spectrumChunk(3, 1, 0, 0x7fffffff, 0, 2);
    spectrum.receivePayload(SonalyxPayload::kSpectrumChunkCode, malformed.data(), malformed.size());
    EXPECT_EQ(spectrum.getSpectrum()->getFrameCounter(), before + 1);
}

// The spectrum requests a client sends, as "id port".
class RecordingClient final : public SonalyxClientComponent
{
public:
    // Kept in the order of sending, so tests can check that leaving one port comes before joining
    // the next.
    std::vector<std::string> sent;

protected:
    // Takes the place of the real sending: the message is only written down, and no server is
    // needed.
    void sendSpectrumMessage(Vantorin::QX::MessageAttributes& message) override
    {
        sent.push_back(std::string(message.getId()) + " " +
                       std::to_string(message.getInt64("audioPortIndex")));
    }
};

// The deferred signals delivered.
void settle()
{
    // Several passes, so that a signal posted while another is being delivered can still go out in
    // a later pass.
    for (int i = 0; i < 4; ++i)
        Zyk::GetMainLoop().pump(0);
}

// A spectrum component shown by one view, attached to a client.
struct ShownSpectrum
{
    // Declared before the view, so the view is destroyed first. That is why the destructor has to
    // take the view out of the outputs itself.
    Zyk::SharedPtr<SonalyxSpectrumComponent> component = Zyk::makeShared<SonalyxSpectrumComponent>();
    DSPKit::SpectrumOutput view;

    // The output is attached before any client or port is known; a later setPortIndex on a
    // component with a client can then subscribe at once.
    ShownSpectrum() { component->getSpectrum()->addOutput(&view); }
    ~ShownSpectrum()
    {
        // Some tests have already removed this view, so removeOutput is also called here for an
        // output that is no longer attached. It comes before terminate, while the component is
        // still in working order.
        component->getSpectrum()->removeOutput(&view);
        component->terminate();
    }
};

class SonalyxClientTest : public ::testing::Test
{
protected:
    // The test framework builds a new fixture for each test, so sent starts empty.
    Zyk::SharedPtr<RecordingClient> client = Zyk::makeShared<RecordingClient>();
    // Runs after the test body's locals are gone and before the client member is released, so
    // signals still queued by their destructors are delivered here and not in the next test.
    void TearDown() override { settle(); }
};

// The client counts the components on a port and sends a message only when the first one joins and
// the last one leaves.
TEST_F(SonalyxClientTest, OnePortIsSubscribedOnceAndLeftWhenItsLastViewGoes)
{
    ShownSpectrum first, second;
    for (ShownSpectrum* shown : {&first, &second})
    {
        // The component joins the client first, so it is the port change that makes it subscribe.
        client->addSpectrumComponent(shown->component.get());
        shown->component->setPortIndex(7);
    }
    settle();
    EXPECT_EQ(client->sent, (std::vector<std::string>{"SubscribeSpectrum 7"}));
    // Two components share the port although only one message went out: the count is of users, not
    // of requests.
    EXPECT_EQ(client->countSubscriptions(7), 2);
    // Port -1 stands for no port. The count for port 7 goes from 2 to 1, which must send nothing.
    first.component->setPortIndex(-1);
    EXPECT_EQ(client->sent.size(), 1u) << "the second view still shows port 7";
    // This time the port stays set and the view goes. The component learns of that through a
    // deferred signal, hence the settle before the checks.
    second.component->getSpectrum()->removeOutput(&second.view);
    settle();
    EXPECT_EQ(client->sent, (std::vector<std::string>{"SubscribeSpectrum 7", "UnsubscribeSpectrum 7"}));
    EXPECT_FALSE(second.component->isSubscribed());
    EXPECT_EQ(client->countSubscriptions(7), 0);
}

// Port and client changes take effect within the call, so nothing here waits for the main loop.
TEST_F(SonalyxClientTest, APortChangeWhileShownMovesTheSubscription)
{
    ShownSpectrum shown;
    client->addSpectrumComponent(shown.component.get());
    shown.component->setPortIndex(3);
    shown.component->setPortIndex(5);
    // The old port is left before the new one is joined, and the intermediate port 3 is not
    // skipped.
    EXPECT_EQ(client->sent, (std::vector<std::string>{"SubscribeSpectrum 3", "UnsubscribeSpectrum 3",
                                                      "SubscribeSpectrum 5"}));
    // A component belongs to one client at a time: adding it to another takes it off the first
    // one's list and ends its subscription there.
    auto other = Zyk::makeShared<RecordingClient>();
    other->addSpectrumComponent(shown.component.get());
    EXPECT_EQ(client->sent.back(), "UnsubscribeSpectrum 5") << "the earlier client is left";
    EXPECT_TRUE(client->getSpectrumComponents().empty());
    // The second client is declared after shown and so is destroyed before it; the component is
    // taken out while both exist.
    other->removeSpectrumComponent(shown.component.get());
}

// Outputs leave while the client goes: the deferred activation then finds no client, and no call
// reaches the one destroyed (the sanitizer would see it).
TEST_F(SonalyxClientTest, DestroyingTheClientDetachesItsSpectra)
{
    // Held by pointer so that the test decides when each one is destroyed, after the client in
    // this case.
    auto first = std::make_unique<ShownSpectrum>();
    auto second = std::make_unique<ShownSpectrum>();
    for (ShownSpectrum* shown : {first.get(), second.get()})
    {
        client->addSpectrumComponent(shown->component.get());
        shown->component->setPortIndex(2);
    }
    // Makes sure there is a subscription to lose; without one the checks after the client's end
    // would pass for no reason.
    ASSERT_TRUE(first->component->isSubscribed());
    // Queues the deferred activation. No settle follows, so the signal is still waiting when the
    // client is released on the next line.
    first->component->getSpectrum()->removeOutput(&first->view);
    client = nullptr;
    for (ShownSpectrum* shown : {first.get(), second.get()})
    {
        // Checked before the main loop runs: the client has to detach its components as it goes,
        // not through a later signal.
        EXPECT_EQ(shown->component->getClient(), nullptr);
        EXPECT_FALSE(shown->component->isSubscribed());
    }
    settle();
    // A component without a client must accept a new port and then its own destruction, with the
    // queued signals already delivered.
    second->component->setPortIndex(4);
    second.reset();
    first.reset();
    settle();
}

TEST_F(SonalyxClientTest, SpectrumPayloadsAndRepliesReachTheSpectraOfTheirPort)
{
    ShownSpectrum shown;
    client->addSpectrumComponent(shown.component.get());
    shown.component->setPortIndex(3);
    // The server's answer to a subscription carries the port it is meant for, and its FFT size and
    // sample rate are taken over by the spectrum shown on that port.
    Vantorin::QX::MessageAttributes reply("SubscribeSpectrumReply");
    reply.setInt64("audioPortIndex", 3);
    reply.setInt64("fftSize", 16384);
    reply.setDouble("sampleRate", 44100.0);
    client->notify(nullptr, reply);
    EXPECT_EQ(shown.component->getSpectrum()->getConfig().fftSize, 16384);
    EXPECT_EQ(shown.component->getSpectrum()->getSampleRate(), 44100.f);
    const Zyk::int64 before = shown.component->getSpectrum()->getFrameCounter();
    // A whole spectrum in one chunk: 100 values of a total of 100, so a single payload is enough
    // for a frame.
    const Bytes chunk = spectrumChunk(3, 1, 0, 100, 0, 100);
    // The same bytes are sent under the trace code first. Only the spectrum code may lead them to
    // the spectrum, so the counter rises by one, not two.
    client->receivePayload(SonalyxPayload::kTraceDataCode, chunk.data(), chunk.size());
    client->receivePayload(SonalyxPayload::kSpectrumChunkCode, chunk.data(), chunk.size());
    EXPECT_EQ(shown.component->getSpectrum()->getFrameCounter(), before + 1);
    client->removeSpectrumComponent(shown.component.get());
}

// Marks a point without a value. Points are recognised by this number, so test data must use the
// very same float.
constexpr float kMissing = 1234.5678f;
// A second marker, one above the first so that the two stay distinct; it travels in the header of
// each trace.
constexpr float kLowCoherence = kMissing + 1.f;

// Builds the payload decodeTraceGrid reads: the count, then the indexes.
Bytes traceGrid(const std::vector<int32>& indexes)
{
    Bytes bytes;
    put(bytes, int32(indexes.size()));
    for (int32 index : indexes)
        put(bytes, index);
    return bytes;
}

// Builds the payload decodeTraceData reads: both markers, the count, then the values, where
// kMissing may stand for a point.
Bytes traceData(const std::vector<float>& values)
{
    Bytes bytes;
    put(bytes, kMissing);
    put(bytes, kLowCoherence);
    put(bytes, int32(values.size()));
    for (float value : values)
        put(bytes, value);
    return bytes;
}

// Three stored traces: drawn faded, no live trace, and their average with the average pen; a
// point missing in one trace is missing in the average, and no segment touches it.
TEST(SonalyxTraceDisplayTest, ThreeStoredTracesDrawTheirAverage)
{
    auto model = Zyk::makeShared<SonalyxTraceModel>();
    // The host view holds the control; the test holds the view.
    auto* display = new Vantorin::Quillon::SonalyxTraceDisplay(model.get());
    // The fatal check has to come before the adoption, as the view pointer is used from there on.
    ASSERT_NE(display->getView(), nullptr);
    auto view = Zyk::SharedPtr<Zyk::IView>::adopt(display->getView());
    auto feed = [&](Zyk::uint32 code, const Bytes& payload)
    { model->receivePayload(code, payload.data(), payload.size()); };
    feed(SonalyxPayload::kTraceGridCode, traceGrid({0, 10, 20, 30, -1}));
    // At the third point the first trace has no value, so the average has none. At the fourth it
    // has one, (0.1 + 0.4 + 0.1) / 3 = 0.2, but no segment reaches it, because its left neighbour
    // is missing.
    const std::vector<float> traces[] = {{0.5f, 0.25f, kMissing, 0.1f, kMissing},
                                         {0.25f, 0.5f, 0.4f, 0.4f, kMissing},
                                         {0.75f, 0.75f, 0.5f, 0.1f, kMissing}};
    for (int32 i = 0; i < 3; i++)
    {
        // Each payload replaces the live trace, which storeTrace then copies into slot i.
        feed(SonalyxPayload::kTraceDataCode, traceData(traces[i]));
        model->storeTrace(i);
    }
    ASSERT_EQ(model->countStoredTraces(), 3);
    std::vector<Vantorin::Quillon::SonalyxTraceDisplay::Line> lines;
    display->collectLines(200, lines);
    // Each stored trace: 0-0 and 0-10 only (20 is missing in the first; the others have all
    // three segments up to 30), then the average: 0-0, 0-10.
    std::vector<Vantorin::Quillon::SonalyxTraceDisplay::Line> average;
    for (const auto& line : lines)
    {
        // Width 2 singles out the average, as the stored pens are 1 wide. The faded alpha of 102
        // is 0.4 * 255.
        EXPECT_TRUE(line.pen.width == 2.f || line.pen.color.alpha == 102) << "stored traces fade";
        if (line.pen.width == 2.f)
            average.push_back(line);
    }
    // One zero-length line for the first point and one segment from 0 to 10.
    ASSERT_EQ(average.size(), 2u);
    // h = 100: (0.5 + 0.25 + 0.75) / 3 = 0.5 gives y 50, and so does the second point.
    EXPECT_EQ(average[0].x0, 0.f);
    EXPECT_EQ(average[0].y0, 50.f);
    EXPECT_EQ(average[1].x1, 10.f);
    EXPECT_EQ(average[1].y1, 50.f);
    // The first trace loses both segments touching point 20 and keeps 2 lines, the other two have
    // 4 each, and the average has 2: 12 in all.
    EXPECT_EQ(lines.size(), 2u + 4u + 4u + 2u) << "3 segments + the first point each, less the gaps";

    // Storing into a slot that is already filled empties it, so the count falls from 3 to 2.
    model->storeTrace(1);
    EXPECT_EQ(model->countStoredTraces(), 2);
    lines.clear();
    display->collectLines(200, lines);
    // The average is drawn only with all three slots filled.
    EXPECT_TRUE(
        std::none_of(lines.begin(), lines.end(), [](const auto& line) { return line.pen.width == 2.f; }));
    // A malformed payload changes nothing.
    feed(SonalyxPayload::kTraceDataCode, Bytes(20, 0xff));
    // Twenty 0xff bytes give a count of -1 after the two markers, so the payload is refused and
    // the same number of lines is drawn.
    std::vector<Vantorin::Quillon::SonalyxTraceDisplay::Line> again;
    display->collectLines(200, again);
    EXPECT_EQ(again.size(), lines.size());
}

// The trace display in a view of the client's: null for any other view.
Vantorin::Quillon::SonalyxTraceDisplay* traceDisplayOf(Zyk::IView* view)
{
    // Two steps can fail: the view may not host a control, and the control may be of another
    // class. Both give null.
    Zyk::UnknownPtr<Zyk::IUserControlHost> host(view);
    return host ? unknown_cast<Vantorin::Quillon::SonalyxTraceDisplay>(host->getUserControl()) : nullptr;
}

// The room analysis keeps its traces in the client with no trace view open: the streamed trace,
// a copy of it stored as the advanced analysis reaches its first result page, all forgotten on
// the first page. A view opened meanwhile draws what the client holds, and every view of the
// client draws the same traces; a view outlives its client without a call to it.
TEST(SonalyxTraceDisplayTest, TheClientKeepsItsTracesWithNoViewOpenAndItsViewsDrawThem)
{
    // The definitions are loaded before the client is made, as the test then looks its parameters
    // up by tag.
    Zyk::Url url;
    url.fromUtf8Path(SONALYX_DEFINITIONS, Zyk::IUrl::kFile);
    ASSERT_TRUE(loadSonalyxDefinitions(url));
    auto client = Zyk::makeShared<RecordingClient>();
    auto set = [&](int32 tag, int32 value)
    {
        // A failed assertion here leaves only the lambda, not the test, so the tag is printed to
        // tell which parameter was absent.
        Zyk::IParameter* parameter = client->getParameterByTag(tag);
        ASSERT_NE(parameter, nullptr) << tag;
        parameter->setValue(Zyk::Variant(value), true);
    };
    set(SonalyxClientComponent::kCurrentTabTag, SonalyxWizard::kRoomAnalysisTab);
    set(SonalyxClientComponent::kAnalysisTypeTag, 1);
    // The tab and the analysis type are set before any trace arrives; moving to page 3 afterwards
    // is what stores the trace.
    const Bytes grid = traceGrid({0, 10, 20, -1});
    const Bytes data = traceData({0.5f, 0.25f, 0.5f, kMissing});
    client->receivePayload(SonalyxPayload::kTraceGridCode, grid.data(), grid.size());
    client->receivePayload(SonalyxPayload::kTraceDataCode, data.data(), data.size());
    set(SonalyxClientComponent::kCurrentPageTag, 3);
    // Refers to the client's own model, so it is not used once the client has been released.
    const SonalyxTraceModel& traces = client->getTraceModel();
    ASSERT_EQ(traces.countStoredTraces(), 1);
    // The copy keeps kMissing as a value, and the live trace stays in place: storing copies, it
    // does not move.
    EXPECT_EQ(traces.getStoredTraces()[0].values, (std::vector<float>{0.5f, 0.25f, 0.5f, kMissing}));
    EXPECT_EQ(traces.getLiveTrace().values, traces.getStoredTraces()[0].values);

    auto view = Zyk::SharedPtr<Zyk::IView>::adopt(client->createView("TraceDisplay", Zyk::Variant(), {}));
    auto other = Zyk::SharedPtr<Zyk::IView>::adopt(client->createView("TraceDisplay", Zyk::Variant(), {}));
    Vantorin::Quillon::SonalyxTraceDisplay* display = traceDisplayOf(view.get());
    ASSERT_NE(display, nullptr);
    ASSERT_NE(traceDisplayOf(other.get()), nullptr);
    // The same address, not just equal contents: a trace reaching the client needs no forwarding
    // to each view.
    EXPECT_EQ(display->getModel(), &traces);
    EXPECT_EQ(traceDisplayOf(other.get())->getModel(), &traces);
    std::vector<Vantorin::Quillon::SonalyxTraceDisplay::Line> lines;
    display->collectLines(286, lines);
    // The live trace and the stored one: the first point and two segments each.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3].pen.color.toArgb(),
              display->getPen(Vantorin::Quillon::SonalyxTraceDisplay::kStoredPen1).color.toArgb());
    // Closing one view must leave the shared model and the remaining view working.
    other = nullptr;

    set(SonalyxClientComponent::kCurrentPageTag, 0);
    // The first page clears the live trace too, which is why the display has no lines at all.
    EXPECT_EQ(traces.countStoredTraces(), 0);
    lines.clear();
    display->collectLines(286, lines);
    EXPECT_TRUE(lines.empty());

    // A trace streamed after the first page is drawn; the client gone, its view keeps drawing
    // the model it holds.
    client->receivePayload(SonalyxPayload::kTraceDataCode, data.data(), data.size());
    // The view keeps the model alive by itself. The three lines are the live trace alone, drawn on
    // the grid sent before the page change: only the values were streamed again.
    client = nullptr;
    settle();
    lines.clear();
    display->collectLines(286, lines);
    EXPECT_EQ(lines.size(), 3u);
    view = nullptr;
    settle();
}

// The pens come from the view's style: the live trace and the average take "curve", their
// widths "curvewidth" and "averagewidth"; the stored traces keep their colours until the style
// sets "shade".
TEST(SonalyxTraceDisplayTest, PensFollowTheViewsStyle)
{
    // One style and the pens expected from it; an attribute left out must give the default.
    struct StyleCase
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        Zyk::Color live, stored1, stored3, average;
        float liveWidth, averageWidth;
    };
    // The same colours as "#FF8000" and "#112233" in the cases: 0x80 is 128, and 0x11, 0x22, 0x33
    // are 17, 34, 51.
    const Zyk::Color orange(255, 128, 0, 255), grey(17, 34, 51, 255);
    // The second case shows that "curvewidth" leaves the average's width at 2. The third shows
    // that "shade" colours the stored pens alike, while the live width stays 1.
    const StyleCase cases[] = {
        {{},
         Zyk::Color(134, 134, 134, 255),
         Zyk::Color(255, 255, 0, 255),
         Zyk::Color(0, 255, 0, 255),
         Zyk::Color(255, 255, 255, 255),
         1.f,
         2.f},
        {{{"curve", "#FF8000"}, {"curvewidth", "2"}},
         orange,
         Zyk::Color(255, 255, 0, 255),
         Zyk::Color(0, 255, 0, 255),
         orange,
         2.f,
         2.f},
        {{{"curve", "#FF8000"}, {"shade", "#112233"}, {"averagewidth", "3"}},
         orange,
         grey,
         grey,
         orange,
         1.f,
         3.f},
    };
    for (const StyleCase& c : cases)
    {
        // The style is built on these tables by plain pointer, so they are declared first and
        // destroyed last.
        auto tables = Zyk::makeShared<Zyk::ThemeTables>(nullptr);
        auto style = Zyk::makeShared<Zyk::VisualStyle>("traceDisplay", tables.get());
        for (const auto& [key, value] : c.attributes)
            style->setAttribute(key, value);
        // No model is given, as the pens depend on the style alone.
        auto* display = new Vantorin::Quillon::SonalyxTraceDisplay();
        Zyk::SharedPtr<Zyk::IView> view;
        Zyk::SharedPtr<Zyk::HeadlessWindow> window;
        // Fills in view and window; the style has reached the display by the time this returns.
        DSPKitTest::showInWindow(display, view, window, 820, 286, style.get());
        using Display = Vantorin::Quillon::SonalyxTraceDisplay;
        EXPECT_EQ(display->getPen(Display::kLivePen).color.toArgb(), c.live.toArgb());
        EXPECT_EQ(display->getPen(Display::kLivePen).width, c.liveWidth);
        EXPECT_EQ(display->getPen(Display::kStoredPen1).color.toArgb(), c.stored1.toArgb());
        EXPECT_EQ(display->getPen(Display::kStoredPen3).color.toArgb(), c.stored3.toArgb());
        // The same in all cases: "curvewidth" does not apply to stored traces.
        EXPECT_EQ(display->getPen(Display::kStoredPen3).width, 1.f);
        EXPECT_EQ(display->getPen(Display::kAveragePen).color.toArgb(), c.average.toArgb());
        EXPECT_EQ(display->getPen(Display::kAveragePen).width, c.averageWidth);
        // Takes the view out while window, view and style all exist. The window is declared last
        // and would otherwise be released with its content still set.
        window->setContent(nullptr);
    }
}

// Every microphone meter view of a client shows one model, bound to the mirrored "inputMeter".
TEST(SonalyxClientMeterTest, MeterViewsShareOneModelOfTheInputMeter)
{
    Zyk::Url url;
    url.fromUtf8Path(SONALYX_DEFINITIONS, Zyk::IUrl::kFile);
    ASSERT_TRUE(loadSonalyxDefinitions(url));
    auto client = Zyk::makeShared<RecordingClient>();
    // A plain pointer to a parameter of the client, used only while the client lives.
    Zyk::IParameter* inputMeter = client->getParameterByTag(SonalyxClientComponent::kInputMeterTag);
    ASSERT_NE(inputMeter, nullptr);
    EXPECT_STREQ(inputMeter->getName().str(), "inputMeter");
    auto first = Zyk::SharedPtr<Zyk::IView>::adopt(
        client->createView("MeterDisplay", Zyk::Variant(), {0, 0, 12, 120}));
    auto second = Zyk::SharedPtr<Zyk::IView>::adopt(
        client->createView("MeterDisplay", Zyk::Variant(), {0, 0, 12, 120}));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Gives null for a view that hosts no level meter, so the check on the first view also proves
    // its type.
    auto modelOf = [](Zyk::IView* view)
    {
        Zyk::UnknownPtr<Zyk::IUserControlHost> host(view);
        auto* meter = host ? unknown_cast<DSPKit::LevelMeterDisplay>(host->getUserControl()) : nullptr;
        return meter ? meter->getModel() : nullptr;
    };
    DSPKit::MeterDisplayModel* model = modelOf(first.get());
    ASSERT_NE(model, nullptr);
    // Both views must return the same address, not two models bound to the same parameter.
    EXPECT_EQ(modelOf(second.get()), model);
    EXPECT_EQ(model->getChannelCount(), 1);
    // The level has to be the client's very own parameter, so its changes reach the meter without
    // copying; the second parameter only has to exist.
    EXPECT_EQ(model->getParameter(0, 0), inputMeter);
    EXPECT_NE(model->getParameter(1, 0), nullptr);
    EXPECT_EQ(model->getWarnThreshold(), -12.f);
    EXPECT_EQ(model->getClipThreshold(), -6.f);
    // Masked so that only these two flags are required; others may be set as well.
    EXPECT_EQ(model->getFlags() &
                  (DSPKit::MeterDisplayModel::kLevelBar | DSPKit::MeterDisplayModel::kPeakLine),
              DSPKit::MeterDisplayModel::kLevelBar | DSPKit::MeterDisplayModel::kPeakLine);
}

} // namespace
