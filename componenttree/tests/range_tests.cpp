// Mutable parameters: a change of a range (minimum, maximum, default, formatter, curve) or of a
// list's entries reaches the clients, both as it happens ('PR', 'PL') and with "Synchronize".
#include "componenttree/tests/sessiontestsupport.h"
#include "componenttree/wire/parampackets.h"
#include "framework/components/floatparam.h"
#include "framework/components/listparam.h"
#include "framework/components/paramcurve.h"
#include "framework/components/parameter.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/formatters/formatter.h"
#include "platform/base/iformatter.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Vantorin::QX::Test
{
namespace
{

using namespace Zyk;

// Checks that a client ends up with the same ranges and list entries as the server, and that
// unusable ranges are handled where they are applied. The session tests change a parameter on the
// server, signal the change once it is complete, and compare both sides through copies of their
// state taken by RangeView and entriesOf(). A client that subscribed earlier gets the change as
// packets, and one that subscribes later gets it with the tree. The RangeBounds tests need no
// session and call ParamPackets directly.
struct RangeView
{
    double minimum, maximum, defaultValue;
    std::string formatter, curve;

    explicit RangeView(IParameter& parameter)
    {
        Variant value;
        parameter.getMin(value);
        minimum = value.asDouble();
        parameter.getMax(value);
        maximum = value.asDouble();
        parameter.getDefault(value);
        defaultValue = value.asDouble();
        // A missing formatter or curve, or one without a name, becomes an empty string, because a
        // std::string must not be made from a null pointer.
        IFormatter* f = parameter.getFormatter();
        formatter = f && f->getFactoryName() ? f->getFactoryName() : "";
        IParamCurve* c = parameter.getCurve();
        curve = c && c->getName() ? c->getName() : "";
    }
    // The numbers are compared exactly. That works for bounds such as -2, 2 and 0.5, which survive
    // single precision unchanged; a bound such as 0.1 could differ after the transfer.
    bool operator==(const RangeView&) const = default;
};

// The maximum of a list parameter is the index of its last entry, hence the <= in the loop: four
// entries have a maximum of 3. The texts come from formatting each index.
std::vector<std::string> entriesOf(IParameter& parameter)
{
    std::vector<std::string> entries;
    Variant maximum;
    parameter.getMax(maximum);
    for (int32 i = 0; i <= maximum.asInt(); ++i)
    {
        String text;
        parameter.toString(text, Variant(i));
        entries.push_back(MutableCString(text, kEncodingUTF8).str());
    }
    return entries;
}

// The helpers change the server alone. Whether a test covers a live change or the first
// synchronization depends on whether the client subscribes before or after they are called.
class Ranges : public SessionTest
{
protected:
    // A new range for the server's "pan" of a channel, with formatter and curve.
    void changePanRange(const char* channel)
    {
        IParameter* pan = parameter(*server, (std::string(channel) + "/pan").c_str());
        pan->setMin(Variant(-2.0));
        pan->setMax(Variant(2.0));
        pan->setDefault(Variant(0.5));
        // adopt() takes over the reference that the factory created, and the temporary gives it up
        // at the end of the statement, so the formatter lives on through the parameter.
        pan->setFormatter(
            SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter("System.Percent")).get());
        auto curve = SharedPtr<IParamCurve>::adopt(ParamCurveFactory::instance().createCurve("exp"));
        // The curve has a range of its own, which is set to the same ends as the parameter's, -2
        // and 2.
        unknown_cast<InterpolatorCurve>(curve.get())->setRange(-2.f, 2.f, 0.f);
        pan->setCurve(curve.get());
        pan->setValue(Variant(1.0), true);
        // Signalled once, after the range, formatter, curve and value are all in place, so that
        // one 'PR' describes the finished state; the live test expects exactly one.
        unknown_cast<Parameter>(pan)->signalRangeChanged();
    }
    void changeModeEntries(const char* channel)
    {
        IParameter* mode = parameter(*server, (std::string(channel) + "/mode").c_str());
        auto* list = unknown_cast<ListParam>(mode);
        list->removeAll();
        for (const char* entry : {"Alpha", "Beta", "Gamma", "Delta"})
            list->appendString(String(entry), -1);
        // Index 3 is "Delta", which exists once all four entries have been added, so the value is
        // set after them and the signal comes last.
        mode->setValue(Variant(3), true);
        list->signalRangeChanged();
    }
    void expectSameRanges(ConsoloComponent& client, const char* channel)
    {
        const std::string pan = std::string(channel) + "/pan", mode = std::string(channel) + "/mode";
        IParameter* theirs = parameter(client, pan.c_str());
        IParameter* mine = parameter(*server, pan.c_str());
        EXPECT_TRUE(RangeView(*theirs) == RangeView(*mine));
        // Besides comparing both sides, fixed values are checked here and for the entries, so a
        // change that took effect on neither side does not pass as equal.
        EXPECT_EQ(RangeView(*theirs).curve, "exp");
        // The normalized value depends on range and curve together, so this also shows that the
        // client's curve works over the new range.
        EXPECT_NEAR(theirs->getNormalized(), mine->getNormalized(), 1e-6);
        EXPECT_EQ(entriesOf(*parameter(client, mode.c_str())),
                  (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Delta"}));
        EXPECT_EQ(entriesOf(*parameter(client, mode.c_str())), entriesOf(*parameter(*server, mode.c_str())));
        Variant value;
        parameter(client, mode.c_str())->getValue(value);
        EXPECT_EQ(value.asInt(), 3);
    }
};

TEST_F(Ranges, ARangeOrListChangeReachesTheClientsAsItHappens)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    changePanRange("line/ch1");
    changeModeEntries("line/ch1");
    // The list is changed after the range, so the arrival of its packet serves as the sign that
    // the 'PR' has come too, and its count can be checked without more waiting.
    ASSERT_TRUE(pumpUntil([&] { return client->received[kParamStrList] == 1; }));
    EXPECT_EQ(client->received[kParamRange], 1);
    expectSameRanges(*client, "line/ch1");
}

TEST_F(Ranges, ASubscriberGetsTheCurrentRangesAndListsWithTheTree)
{
    changePanRange("line/ch2");
    changeModeEntries("line/ch2");
    // Nothing is pumped after this call, so the client has to come back with its tree complete,
    // including the changes made before it subscribed.
    SharedPtr<RecordingClient> client = subscribedClient();
    expectSameRanges(*client, "line/ch2");
}

TEST_F(Ranges, ARangeChangeOfAStringParameterSendsItsText)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    IParameter* label = parameter(*server, "line/ch1/label");
    label->fromString(String("Keys"), false);
    unknown_cast<Parameter>(label)->signalRangeChanged();
    // Waits for the text to arrive as a string packet; the next check makes sure that no 'PR' was
    // sent for a parameter that has no numeric range.
    ASSERT_TRUE(pumpUntil([&] { return client->received[kParamString] >= 1; }));
    EXPECT_EQ(client->received[kParamRange], 0);
    String text;
    parameter(*client, "line/ch1/label")->getString(text);
    EXPECT_EQ(MutableCString(text).str(), std::string("Keys"));
}

// A server's range bound that is not finite as a float (an infinity, NaN, or a double beyond
// single precision) is refused, as a 'PR' and inside "Synchronize"; the parameter keeps its
// last good range and takes values afterwards.
TEST(RangeBounds, ABoundThatIsNotFiniteAsAFloatIsRefusedAndTheLastGoodRangeKept)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* field;
        double bound;
    } cases[] = {{"min", -inf}, {"max", inf}, {"max", 1e39}, {"def", std::nan("")}, {"mid", -1e39}};
    // Each case spoils one of the four bounds and leaves the others usable, so a refusal can be
    // put down to that bound.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.bound));
        double bounds[] = {-10, 10, 0, 0};
        const char* fields[] = {"min", "max", "def", "mid"};
        for (int i = 0; i < 4; ++i)
            if (std::string(fields[i]) == c.field)
                bounds[i] = c.bound;

        auto fromPacket = makeShared<FloatParam>(0.0, 100.0, CString("gain"));
        ParamRangePacket packet;
        packet.init();
        // What a double beyond single precision becomes on the wire.
        auto onWire = [](double bound)
        {
            // Converting a double beyond the float range is undefined in C++, so the infinity is
            // made explicitly with the sign of the bound: -1e39 becomes minus infinity. NaN fails
            // the comparison and passes through the plain conversion as NaN.
            return std::fabs(bound) > std::numeric_limits<float>::max()
                       ? float(std::copysign(HUGE_VAL, bound))
                       : float(bound);
        };
        packet.minimum = onWire(bounds[0]);
        packet.maximum = onWire(bounds[1]);
        packet.defaultValue = onWire(bounds[2]);
        packet.mid = onWire(bounds[3]);
        packet.value = 5;
        EXPECT_FALSE(ParamPackets::applyRange(*fromPacket, packet));

        auto fromSync = makeShared<FloatParam>(0.0, 100.0, CString("gain"));
        // The attributes hold doubles, so 1e39 arrives here as a finite number, and the receiver
        // itself has to see that it does not fit a float.
        Attributes range;
        range.setDouble("min", bounds[0]);
        range.setDouble("max", bounds[1]);
        range.setDouble("def", bounds[2]);
        range.setDouble("mid", bounds[3]);
        EXPECT_FALSE(ParamPackets::applyRangeObject(*fromSync, range));

        // A refusal must leave nothing half applied on either path: the range is still 0 to 100,
        // and 25 still lies at 0.25 of it.
        for (FloatParam* parameter : {fromPacket.get(), fromSync.get()})
        {
            RangeView view(*parameter);
            EXPECT_EQ(view.minimum, 0.0);
            EXPECT_EQ(view.maximum, 100.0);
            parameter->setValue(Variant(25.0), false);
            EXPECT_FLOAT_EQ(parameter->getNormalized(), 0.25f);
        }
    }
}

// A range whose minimum lies above its maximum bounds every value to the minimum: no NaN.
TEST(RangeBounds, AMinimumAboveTheMaximumClampsToTheMinimumWithoutNaN)
{
    auto parameter = makeShared<FloatParam>(0.0, 100.0, CString("gain"));
    Attributes range;
    range.setDouble("min", 20.0);
    range.setDouble("max", 10.0);
    range.setDouble("def", 15.0);
    // Unlike a bound that is not finite, a reversed range is accepted; the test is about what
    // happens to values afterwards.
    ASSERT_TRUE(ParamPackets::applyRangeObject(*parameter, range));
    // One value below both bounds, one between them and one above both; each has to end up at 20,
    // the minimum.
    for (double value : {0.0, 15.0, 50.0})
    {
        parameter->setValue(Variant(value), false);
        Variant now;
        parameter->getValue(now);
        EXPECT_EQ(now.asDouble(), 20.0);
        EXPECT_FALSE(std::isnan(parameter->getNormalized()));
        Attributes values;
        // The value is written under the parameter's name, "gain", and has to be finite there as
        // well, since this is what a client would be sent.
        ParamPackets::writeSyncValue(values, *parameter);
        Variant written;
        ASSERT_TRUE(values.getAttribute(written, "gain"));
        EXPECT_TRUE(std::isfinite(written.asDouble()));
    }
}

} // namespace
} // namespace Vantorin::QX::Test
