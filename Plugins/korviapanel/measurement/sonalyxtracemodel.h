// SonalyxTraceModel: the room analysis's transfer-function traces as the measurement server
// streams them. The grid ('TrcA') gives each point's pixel column (a -1 ends it); the live trace
// ('TrcD') two marker values (a missing point, a point of low coherence) and one value per point,
// +1 the top and -1 the bottom. The wizard stores up to three copies of the live trace, one per
// microphone position, and shows their average once three are stored.
//
// Owned by the measurement client, which hands it the trace payloads whether a trace view is
// open or not; each trace view holds a reference and redraws when the model signals "changed".
// Main thread only: the client hands payloads on from there.
#pragma once

#include "framework/core/objects/object.h"

#include <cstddef>
#include <vector>

namespace Vantorin::Quillon
{

class SonalyxTraceModel : public Zyk::Object
{
    ZYK_DECLARE_CLASS(SonalyxTraceModel, Zyk::Object)

    // The stored traces whose average the wizard shows.
    static constexpr Zyk::int32 kAveragedTraces = 3;

    struct Trace
    {
        float markers[2] = {}; // the values of a missing point and of a low-coherence point
        std::vector<float> values;

        bool isMarker(float value) const { return value == markers[0] || value == markers[1]; }
    };

    SonalyxTraceModel();
    ~SonalyxTraceModel() override;

    // 'TrcA' and 'TrcD'; a payload that does not fit its bytes is dropped, other subtypes too.
    void receivePayload(Zyk::uint32 subtype, const void* payload, std::size_t length);
    // Keeps the first n stored traces and appends a copy of the live one.
    void storeTrace(Zyk::int32 n);
    // Forgets every stored trace and the live values.
    void clearTrace();

    const std::vector<Zyk::int32>& getGridIndex() const { return gridIndex; }
    const Trace& getLiveTrace() const { return live; }
    const std::vector<Trace>& getStoredTraces() const { return stored; }
    Zyk::int32 countStoredTraces() const { return Zyk::int32(stored.size()); }
    // Three stored traces: the wizard shows them with their average in place of the live trace.
    bool isAveraging() const { return stored.size() == std::size_t(kAveragedTraces); }
    // Point by point over the grid, the mean of the stored traces, with the first trace's
    // markers; a point missing (or of low coherence) in any trace is so in the average.
    Trace average() const;

private:
    std::vector<Zyk::int32> gridIndex;
    Trace live;
    std::vector<Trace> stored;
};

} // namespace Vantorin::Quillon
