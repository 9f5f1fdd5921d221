/*
 * Checks the conversion between a parameter's normalized value and the value sent over the wire,
 * in both directions and through the reverse and bipolar states and a curve. A table of worked
 * values is compared with RemoteParamValue and with the network library's own mapping, then
 * written to a real parameter and read back. The remaining tests cover when the controller is
 * told, how values out of range or not finite are treated, and what happens without a parameter.
 */
#include "componenttree/wire/remoteparamvalue.h"
#include "framework/components/floatparam.h"
#include "framework/components/paramcurve.h"
#include "platform/base/icontroller.h"
#include "platform/qxnet/remotevalue.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

// Counts what a parameter tells its controller.
class CountingController : public Object, public IParamObserver
{
public:
    int changed = 0;

    // Answers for the observer interface itself and leaves other requests to Object.
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IParamObserver, iid, object)
        return Object::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    bool paramChanged(IParameter*) override
    {
        ++changed;
        return true;
    }
    void paramEdit(IParameter*, bool) override {}
};

// The range 0 to 1 makes the plain and the normalized value the same number, so the tables need no
// scaling.
SharedPtr<FloatParam> unitParam(uint32 states, bool concave)
{
    auto parameter = SharedPtr<FloatParam>::adopt(new FloatParam(0.0, 1.0, CString("volume")));
    parameter->setState(states, true);
    if (concave)
    {
        auto curve = SharedPtr<ConcaveCurve>::adopt(new ConcaveCurve);
        parameter->setCurve(curve.get());
    }
    return parameter;
}

} // namespace

TEST(RemoteParamValue, MapsLikeTheWireTableThroughTheParametersStatesAndCurve)
{
    struct Row
    {
        const char* name;
        uint32 states;
        bool concave;
        double normalized;
        double wire;
    } rows[] = {
        {"plain", 0, false, 0.75, 0.75},
        {"reversed", IParameter::kReverse, false, 0.75, 0.25},
        {"bipolar above centre", IParameter::kBipolar, false, 0.75, 0.75},
        {"bipolar below centre", IParameter::kBipolar, false, 0.25, 0.25},
        {"bipolar with curve", IParameter::kBipolar, true, 0.625, 0.75},
        {"bipolar with curve below centre", IParameter::kBipolar, true, 0.375, 0.25},
        {"bipolar reversed", IParameter::kBipolar | IParameter::kReverse, false, 0.75, 0.25},
        {"curve", 0, true, 0.25, 0.5},
        {"reversed with curve", IParameter::kReverse, true, 0.25, 0.5},
    };
    // The forward function and its inverse, both ignoring their first argument. They have to match
    // what ConcaveCurve does, or the comparison with the network library fails.
    RemoteValueCurve squareRoot{[](void*, double x) { return std::sqrt(x); },
                                [](void*, double x) { return x * x; }, nullptr};
    for (const Row& row : rows)
    {
        // A new parameter for each row, so no state, curve or value carries over from the row
        // before.
        auto parameter = unitParam(row.states, row.concave);
        RemoteParamValue remote(parameter.get());
        EXPECT_NEAR(remote.toRemote(row.normalized), row.wire, 1e-12) << row.name;
        EXPECT_NEAR(remote.fromRemote(row.wire), row.normalized, 1e-12) << row.name;

        // The same answer as the network library's mapping with the same flags and curve.
        uint32 flags = (row.states & IParameter::kBipolar ? kRemoteFlagBipolar : 0) |
                       (row.states & IParameter::kReverse ? kRemoteFlagReversed : 0);
        EXPECT_DOUBLE_EQ(remote.toRemote(row.normalized),
                         toRemoteValue(row.normalized, flags, row.concave ? &squareRoot : nullptr))
            << row.name;

        // The tolerance is wider from here on because the value now passes through the parameter's
        // stored state instead of the bare mapping.
        ASSERT_TRUE(remote.setRemote(row.wire, false)) << row.name;
        EXPECT_NEAR(parameter->getNormalized(), row.normalized, 1e-6) << row.name;
        EXPECT_NEAR(remote.getRemote(), row.wire, 1e-6) << row.name;
    }
}

TEST(RemoteParamValue, SetRemoteTellsTheControllerOnlyWhenAsked)
{
    auto controller = SharedPtr<CountingController>::adopt(new CountingController);
    auto parameter = unitParam(0, false);
    parameter->connect(controller.get(), 1);
    RemoteParamValue remote(parameter.get());

    remote.setRemote(0.3, false);
    EXPECT_EQ(controller->changed, 0);
    EXPECT_NEAR(parameter->getNormalized(), 0.3, 1e-6);
    // Differs from the 0.3 set before, so there is a real change to report, and it must be
    // reported exactly once.
    remote.setRemote(0.6, true);
    EXPECT_EQ(controller->changed, 1);
}

TEST(RemoteParamValue, WireValuesFromAPeerAreBoundedBeforeUse)
{
    auto parameter = unitParam(IParameter::kBipolar, true);
    RemoteParamValue remote(parameter.get());
    // Sets a known value first: 0.75 on the wire is halfway from the centre to the top, squared
    // 0.25, so 0.625 normalized. The refused values below must leave it there.
    ASSERT_TRUE(remote.setRemote(0.75, false));

    // NaN compares false with any bound, so clamping cannot be relied on to catch it. Infinity is
    // refused as well, not cut to 1.
    EXPECT_FALSE(remote.setRemote(std::numeric_limits<double>::quiet_NaN(), false));
    EXPECT_FALSE(remote.setRemote(std::numeric_limits<double>::infinity(), false));
    EXPECT_NEAR(parameter->getNormalized(), 0.625, 1e-6) << "a refused value changes nothing";

    // Finite values out of range are accepted and cut to the nearest end, 7 to 1 and -3 to 0.
    EXPECT_TRUE(remote.setRemote(7.0, false));
    EXPECT_NEAR(parameter->getNormalized(), 1.0, 1e-6);
    EXPECT_TRUE(remote.setRemote(-3.0, false));
    EXPECT_NEAR(parameter->getNormalized(), 0.0, 1e-6);
}

TEST(RemoteParamValue, WithoutAParameterNothingIsMappedOrSet)
{
    // Both mappings hand their input back unchanged, hence the exact comparisons, while setRemote
    // reports failure even when asked to notify.
    RemoteParamValue remote(nullptr);
    EXPECT_EQ(remote.getRemote(), 0.0);
    EXPECT_EQ(remote.toRemote(0.3), 0.3);
    EXPECT_EQ(remote.fromRemote(0.3), 0.3);
    EXPECT_FALSE(remote.setRemote(0.5, true));
}
