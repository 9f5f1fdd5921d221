/*
 * Allocates the rings once, at construction and all of one size, and resets them in place, so a
 * reference to a ring outlasts a reset.
 */
#include "dspkit/levelmeter.h"

namespace DSPKit
{

LevelMeter::LevelMeter(int floatRings, int intRings, int ringSize)
{
    for (int i = 0; i < floatRings; i++)
        floatValues.push_back(std::make_unique<ValueBuffer<float>>(ringSize));
    for (int i = 0; i < intRings; i++)
        intValues.push_back(std::make_unique<ValueBuffer<int>>(ringSize));
}

void LevelMeter::reset()
{
    for (auto& ring : floatValues)
        ring->reset();
    for (auto& ring : intValues)
        ring->reset();
}

} // namespace DSPKit
