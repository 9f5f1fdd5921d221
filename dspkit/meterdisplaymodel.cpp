/*
 * Binds parameters into four rows of equal length, one column per channel, and polls them for the
 * views. setParameter hands a parameter the shared scale and copies the current range into it, so
 * a later setRange does not itself change the limits of parameters already bound. update compares
 * each bound value with the one kept from the last poll and ends in notify, which also carries
 * channel count and threshold changes.
 */
#include "dspkit/meterdisplaymodel.h"

#include "framework/components/floatparam.h"
#include "framework/core/portable/interpolator.h"
#include "platform/zyktext/string.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace DSPKit
{

using namespace Zyk;

ZYK_DEFINE_CLASS_HIDDEN(MeterDisplayModel, Object)

bool MeterLevelFormatter::printString(String& text, const Variant& value)
{
    const float level = value.asFloat();
    // NaN needs its own test: its comparison with the floor is false and would let it through to
    // the number text.
    if (floor >= level || std::isnan(level))
    {
        text = String::fromUTF8("-\xE2\x88\x9E");
        return true;
    }
    // The bounds are strict: with a floor below them all, -9.5 prints as -9.50, -10 as -10.0 and
    // -100 as -100.
    const int precision = level > -10.0f ? 2 : level > -100.0f ? 1 : 0;
    char buffer[64];
    // to_chars writes no terminator, so one byte is held back for it; even the largest float needs
    // only some 40 characters here.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer) - 1, double(level),
                                      std::chars_format::fixed, precision);
    *result.ptr = 0;
    text = String::fromUTF8(buffer);
    return true;
}

MeterDisplayModel::MeterDisplayModel()
    : scale(SharedPtr<MeterScaleCurve>::adopt(new MeterScaleCurve)),
      levelFormatter(SharedPtr<MeterLevelFormatter>::adopt(new MeterLevelFormatter(-60.0f)))
{
    scale->setFlags(flags);
}

MeterDisplayModel::~MeterDisplayModel() = default;

void MeterDisplayModel::setFlags(uint32 value)
{
    flags = value;
    scale->setFlags(value);
}

bool MeterDisplayModel::setRange(float min, float max)
{
    if (!scale->setRange(min, max))
        return false;
    levelFormatter->setFloor(min);
    return true;
}

bool MeterDisplayModel::setCurve(const Core::Interpolator* curve)
{
    if (!curve || !setRange(curve->getMin(), curve->getMax()))
        return false;
    scale->setInterpolator(curve);
    return true;
}

void MeterDisplayModel::setThresholds(float warn, float clip)
{
    warnThreshold = warn;
    clipThreshold = clip;
    notify(2);
}

bool MeterDisplayModel::setChannelCount(int32 n)
{
    if (n < 0 || n > kMaxChannels)
        return false;
    if (n == channelCount)
        return true;
    // Rows only grow here: going from 8 channels to 2 keeps 8 columns with their parameters, ready
    // if the count rises again.
    if (n > rowLength() && !resizeRows(n))
        return false;
    channelCount = n;
    notify(1);
    return true;
}

bool MeterDisplayModel::resizeRows(int32 n)
{
    // Clamps where setChannelCount refuses. Shrinking drops the references held in the cut columns
    // and leaves channelCount as it was.
    n = std::clamp(n, 0, kMaxChannels);
    if (n == rowLength())
        return true;
    for (int32 row = 0; row < kRows; ++row)
    {
        parameterRows[row].resize(size_t(n));
        valueRows[row].resize(size_t(n));
    }
    return true;
}

bool MeterDisplayModel::validSlot(int32 row, int32 column) const
{
    return row >= 0 && row < kRows && column >= 0 && column < rowLength();
}

bool MeterDisplayModel::setParameter(int32 row, int32 column, IParameter* parameter)
{
    if (!validSlot(row, column))
        return false;
    if (parameter)
    {
        // A curve or formatter the parameter already has is kept, but its limits and value are
        // overwritten.
        if (!parameter->getCurve())
            parameter->setCurve(scale.get());
        if (!parameter->getFormatter() && (row == 1 || row == 3))
            parameter->setFormatter(levelFormatter.get());
        parameter->setMin(Variant(double(getMinLevel())));
        parameter->setMax(Variant(double(getMaxLevel())));
        Variant minimum;
        parameter->getMin(minimum);
        parameter->setValue(minimum, false);
    }
    parameterRows[row][size_t(column)] = SharedPtr<IParameter>(parameter);
    return true;
}

IParameter* MeterDisplayModel::addDefaultParameter(int32 row, int32 column)
{
    if (!validSlot(row, column) || parameterRows[row][size_t(column)])
        return nullptr;
    // The 0 to 1 range is temporary, as setParameter replaces it; the slot's reference keeps the
    // returned pointer valid after the local one goes.
    auto parameter = SharedPtr<IParameter>::adopt(new FloatParam(0.0, 1.0));
    setParameter(row, column, parameter.get());
    return parameter.get();
}

IParameter* MeterDisplayModel::getParameter(int32 row, int32 column) const
{
    return validSlot(row, column) ? parameterRows[row][size_t(column)].get() : nullptr;
}

double MeterDisplayModel::getPosition(int32 row, int32 column) const
{
    IParameter* parameter = getParameter(row, column);
    if (!parameter)
        return -1.0;
    IParamCurve* curve = parameter->getCurve();
    const double normalized = parameter->getNormalized();
    double position = curve ? curve->normalizedToPosition(normalized) : normalized;
    // Reversal comes after the curve, so a curve position of 0.25 becomes 0.75.
    if (parameter->getState(IParameter::kReverse))
        position = 1.0 - position;
    return position;
}

void MeterDisplayModel::addListener(IMeterListener* listener)
{
    // A listener added twice is told twice, and removeListener takes out one entry per call.
    if (listener)
        listeners.push_back(listener);
}

void MeterDisplayModel::removeListener(IMeterListener* listener)
{
    auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase(found);
}

void MeterDisplayModel::notify(int32 code)
{
    // A listener may remove itself while it is told: work on a copy, checking membership.
    const std::vector<IMeterListener*> current = listeners;
    // A listener added during the round is not in the copy and waits for the next notify.
    for (IMeterListener* listener : current)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->meterChanged(code);
}

void MeterDisplayModel::update()
{
    // Without listeners the kept values go stale, so the first poll after a view attaches reports
    // whatever differs from them.
    if (listeners.empty())
        return;
    bool changed = false;
    for (int32 row = 0; row < kRows; ++row)
    {
        valueRows[row].resize(parameterRows[0].size());
        for (size_t column = 0; column < parameterRows[row].size(); ++column)
        {
            IParameter* parameter = parameterRows[row][column].get();
            if (!parameter)
                continue;
            Variant value;
            parameter->getValue(value);
            if (value != valueRows[row][column])
            {
                valueRows[row][column] = value;
                changed = true;
            }
        }
    }
    if (changed)
        notify(0);
}

} // namespace DSPKit
