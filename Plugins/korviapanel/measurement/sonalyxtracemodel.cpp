/*
 * Holds the trace grid, the live trace and the stored traces, filled from the server's payloads,
 * and computes the stored traces' average on request. Observers are signalled when trace values
 * change, and are expected to read the traces back.
 */
#include "Plugins/korviapanel/measurement/sonalyxtracemodel.h"

#include "Plugins/korviapanel/measurement/sonalyxpayload.h"

#include <algorithm>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(SonalyxTraceModel, Object)

SonalyxTraceModel::SonalyxTraceModel() = default;

SonalyxTraceModel::~SonalyxTraceModel() = default;

void SonalyxTraceModel::receivePayload(uint32 subtype, const void* payload, std::size_t length)
{
    // A new grid sends no signal of its own; it shows with the next trace data or redraw.
    if (subtype == SonalyxPayload::kTraceGridCode)
        decodeTraceGrid(payload, length, gridIndex);
    else if (subtype == SonalyxPayload::kTraceDataCode)
    {
        if (decodeTraceData(payload, length, live.markers, live.values))
            signalChanged();
    }
}

void SonalyxTraceModel::storeTrace(int32 n)
{
    // Storing over an existing index also drops the traces after it: with three stored, n = 1
    // leaves trace 0 and the new one. A negative n, or one past the end, simply appends.
    if (n >= 0 && std::size_t(n) < stored.size())
        stored.resize(std::size_t(n));
    stored.push_back(live);
    signalChanged();
}

void SonalyxTraceModel::clearTrace()
{
    stored.clear();
    live.values.clear();
    signalChanged();
}

SonalyxTraceModel::Trace SonalyxTraceModel::average() const
{
    Trace result;
    if (stored.empty())
        return result;
    const Trace& first = stored.front();
    std::copy(std::begin(first.markers), std::end(first.markers), result.markers);
    result.values.resize(gridIndex.size());
    for (std::size_t k = 0; k < result.values.size(); k++)
    {
        // One marker decides the whole point: 0.2, 0.4 and 0.6 average to 0.4, but with the middle
        // one missing the result is the missing marker. Each trace is tested against its own
        // markers, and the result uses those of the first.
        float sum = 0.f;
        for (const Trace& trace : stored)
        {
            // A trace stored with fewer values than the grid has no value here.
            const float value = k < trace.values.size() ? trace.values[k] : trace.markers[0];
            if (value == trace.markers[0])
                sum = result.markers[0];
            else if (value == trace.markers[1])
                sum = result.markers[1];
            else if (!result.isMarker(sum))
                sum += value;
        }
        result.values[k] = result.isMarker(sum) ? sum : sum / float(stored.size());
    }
    return result;
}

} // namespace Vantorin::Quillon
