/*
 * Hands a finished result to the caller: create moves the filled arrays into a
 * DataSetTransferFunction, whose getters return pointers straight into them without copying. Those
 * pointers die with the object, so they must not be used after release. An object without data
 * answers with zeros and null pointers.
 */
#include "sonalyx/datasettransferfunction.h"

#include <new>

namespace sonalyxtransferfunction
{

void CDataSetTransferFunction::allocate(int32 n, bool averaged)
{
    count = n;
    frequency.assign(size_t(n), 0.0f);
    magnitude.assign(size_t(n), 0.0);
    phase.assign(size_t(n), 0.0);
    // Readers go by this flag, not by the array's size: coherence is touched only when averaged is
    // set.
    hasCoherence = averaged;
    if (averaged)
        coherence.assign(size_t(n), 0.0);
}

} // namespace sonalyxtransferfunction

namespace sonalyxspectra
{

DataSetTransferFunction*
DataSetTransferFunction::create(std::unique_ptr<sonalyxtransferfunction::CDataSetTransferFunction> data)
{
    auto* set = new (std::nothrow) DataSetTransferFunction();
    if (set)
        set->data = std::move(data);
    return set;
}

int32 DataSetTransferFunction::count() const
{
    return data ? data->count : 0;
}

const double* DataSetTransferFunction::magnitude() const
{
    return data ? data->magnitude.data() : nullptr;
}

// Null for a result without averaging, even when count() is positive.
const double* DataSetTransferFunction::coherence() const
{
    return data && data->hasCoherence ? data->coherence.data() : nullptr;
}

const float* DataSetTransferFunction::frequency() const
{
    return data ? data->frequency.data() : nullptr;
}

double DataSetTransferFunction::missingValue() const
{
    return data ? data->missingValue : 0.0;
}

void DataSetTransferFunction::release()
{
    delete this;
}

const double* DataSetTransferFunction::phase() const
{
    return data ? data->phase.data() : nullptr;
}

int32 DataSetTransferFunction::averages() const
{
    return data ? data->averages : 0;
}

float DataSetTransferFunction::delayMs() const
{
    return data ? data->delayMs : 0.0f;
}

} // namespace sonalyxspectra
