// A transfer function's result snapshot: CDataSetTransferFunction holds the arrays,
// DataSetTransferFunction is the public object that the caller owns and releases.
#pragma once

#include "sonalyx/signaltools.h"
#include "sonalyx/sonalyxspectra.h"

#include <memory>
#include <vector>

namespace sonalyxtransferfunction
{

struct CDataSetTransferFunction
{
    // Zeroed arrays for count points; coherence only when averaged.
    void allocate(int32 count, bool averaged);

    int32 count = 0;
    std::vector<float> frequency;  // Hz
    std::vector<double> magnitude; // dB
    std::vector<double> phase;     // degrees
    std::vector<double> coherence; // empty when averaging was off
    bool hasCoherence = false;
    int32 averages = 0; // the averaging count in force; 0 when off
    float delayMs = 0.0f;
    double missingValue = kMissingValue;
};

} // namespace sonalyxtransferfunction

namespace sonalyxspectra
{

class DataSetTransferFunction final : public IDataSetTransferFunction
{
public:
    // Takes the snapshot; null when memory is exhausted (the snapshot is then freed).
    static DataSetTransferFunction*
    create(std::unique_ptr<sonalyxtransferfunction::CDataSetTransferFunction> data);

    int32 count() const override;
    const double* magnitude() const override;
    const double* coherence() const override;
    const float* frequency() const override;
    double missingValue() const override;
    void release() override;

    // Reached only inside the engine.
    const double* phase() const;
    int32 averages() const;
    float delayMs() const;

private:
    DataSetTransferFunction() = default;
    ~DataSetTransferFunction() = default;

    std::unique_ptr<sonalyxtransferfunction::CDataSetTransferFunction> data;
};

} // namespace sonalyxspectra
