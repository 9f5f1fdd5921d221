// The level meter's value rings: the current value, and the ring of missed readings that a
// ring of two or more items keeps.
#include "dspkit/levelmeter.h"

#include <gtest/gtest.h>

using namespace DSPKit;

// A ring of one item keeps only the current value; its write index never moves.
TEST(LevelMeterValues, RingOfOneKeepsOnlyTheCurrentValue)
{
    LevelMeter meter;
    ASSERT_EQ(meter.getFloatRingCount(), 1);
    ASSERT_EQ(meter.getIntRingCount(), 0);
    LevelMeter::ValueBuffer<float>& ring = meter.getFloatValues(0);
    EXPECT_EQ(ring.getSize(), 1);
    EXPECT_EQ(ring.getWriteIndex(), 0);
    EXPECT_EQ(ring.getCurrent(), 0.0f);
    ring.push(0.5f);
    ring.push(0.25f);
    EXPECT_EQ(ring.getCurrent(), 0.25f);
    EXPECT_EQ(ring.getWriteIndex(), 0);
    EXPECT_EQ(ring.getItem(0), 0.0f);
}

// Readings go to the item the write index names, starting at the last item and wrapping to 0;
// reset forgets them and puts the index back on the last item.
TEST(LevelMeterValues, LongerRingKeepsReadingsAndWraps)
{
    LevelMeter meter(1, 1, 3);
    LevelMeter::ValueBuffer<int>& ring = meter.getIntValues(0);
    EXPECT_EQ(ring.getWriteIndex(), 2);
    const int expectedIndex[] = {0, 1, 2, 0};
    for (int value = 1; value <= 4; value++)
    {
        ring.push(value);
        EXPECT_EQ(ring.getCurrent(), value);
        EXPECT_EQ(ring.getWriteIndex(), expectedIndex[value - 1]) << "after reading " << value;
    }
    EXPECT_EQ(ring.getItem(0), 2);
    EXPECT_EQ(ring.getItem(1), 3);
    EXPECT_EQ(ring.getItem(2), 4);

    meter.getFloatValues(0).push(1.5f);
    meter.reset();
    EXPECT_EQ(ring.getWriteIndex(), 2);
    EXPECT_EQ(ring.getCurrent(), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(ring.getItem(i), 0);
    EXPECT_EQ(meter.getFloatValues(0).getCurrent(), 0.0f);
}
