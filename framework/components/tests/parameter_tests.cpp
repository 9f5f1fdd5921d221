#include "framework/components/parameter.h"
#include "framework/core/variant.h"

#include <gtest/gtest.h>

using namespace Zyk;

TEST(Parameter, StartsOff)
{
    SharedPtr<Parameter> p = SharedPtr<Parameter>::adopt(new Parameter("mute"));
    Variant v;
    p->getValue(v);
    EXPECT_EQ(v.asInt(), 0);
}
