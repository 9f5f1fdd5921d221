/*
 * Checks how the parameter classes bound, map, step, print, copy and announce their values. A
 * typical test makes a parameter, drives it through its setters and reads it back as a double,
 * often from a table of rows whose text names the failing case. A setter's last argument decides
 * whether the controller is called directly, while observers hear of a change from a queue that
 * pump() delivers, returning 0 once nothing is left. That queue outlives a single test, so tests
 * that may leave messages in it drain it before they end, by hand or through the fixture. Checks
 * made before and after a pump therefore mean different things, and their order matters.
 */
#include "framework/components/aliasparam.h"
#include "framework/components/colorparam.h"
#include "framework/components/commandparam.h"
#include "framework/components/floatparam.h"
#include "framework/components/intparam.h"
#include "framework/components/listparam.h"
#include "framework/components/paramcurve.h"
#include "framework/components/stringparam.h"
#include "framework/components/tests/paramtesthelpers.h"
#include "framework/core/formatters/formatter.h"
#include "framework/core/portable/interpolator.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace Zyk;
using namespace ZykTest;

namespace
{

// Reads through the interface into a Variant, so toggles, integers, floats, lists and aliases can
// all be compared as one type. A double holds each 32-bit integer and each float exactly, so exact
// comparison of the result is sound.
double valueOf(const IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

// Gives each test a new controller and observer, neither of them attached to anything until
// watch() or connect() is called.
class Params : public ::testing::Test
{
protected:
    SharedPtr<RecordingController> controller = makeShared<RecordingController>();
    SharedPtr<RecordingObserver> observer = makeShared<RecordingObserver>();

    // Runs after the test body has returned and its local handles are gone, but while the
    // fixture's controller and observer still exist. Repeats until a pump delivers nothing, so
    // that messages left by one test are not counted in the next.
    void TearDown() override
    {
        while (pump() > 0)
        {
        }
    }
    // Attaches both listeners, so a test can compare what is told directly with what arrives
    // through the queue. The parameter must also be an Object, or the reference cast throws. The
    // controller is the one held at this moment: a test that replaces it has to connect the new
    // one itself.
    void watch(IParameter& parameter, int32 tag = 1)
    {
        parameter.connect(controller.get(), tag);
        static_cast<ISubject&>(dynamic_cast<Object&>(parameter)).addObserver(observer.get());
    }
};

TEST(ParameterBounds, EachClassBoundsItsValue)
{
    struct Row
    {
        const char* what;
        // A factory instead of a finished object, so that each row starts from an unused
        // parameter.
        std::function<SharedPtr<Parameter>()> make;
        Variant in;
        double expected;
    };
    // The type inside the Variant is part of the case: 0.7 and 3.9 are doubles that lose their
    // fraction, giving 0 and 3, while 5 and -3 are integers cut to the toggle's 0..1. A float
    // parameter keeps single precision, so the expected value is the float nearest to
    // 33.333333333, widened again. With bounds 5 and 2 the minimum wins, so 3 becomes 5. The
    // factories build a second SharedPtr from get(), which takes its own reference before the
    // temporary one lets go.
    const Row rows[] = {
        {"toggle 0.7 is off", [] { return makeShared<Parameter>("t"); }, Variant(0.7), 0},
        {"toggle 5 is on", [] { return makeShared<Parameter>("t"); }, Variant(int64(5)), 1},
        {"toggle -3 is off", [] { return makeShared<Parameter>("t"); }, Variant(int64(-3)), 0},
        {"float above max",
         [] { return SharedPtr<Parameter>(makeShared<FloatParam>(0.0, 100.0, "f").get()); }, Variant(150.0),
         100},
        {"float below min",
         [] { return SharedPtr<Parameter>(makeShared<FloatParam>(-10.0, 10.0, "f").get()); },
         Variant(int64(-20)), -10},
        {"float in single precision",
         [] { return SharedPtr<Parameter>(makeShared<FloatParam>(0.0, 100.0, "f").get()); },
         Variant(33.333333333), double(33.333333333f)},
        {"int truncates", [] { return SharedPtr<Parameter>(makeShared<IntParam>(0, 7, "i").get()); },
         Variant(3.9), 3},
        {"int above max", [] { return SharedPtr<Parameter>(makeShared<IntParam>(0, 7, "i").get()); },
         Variant(int64(9)), 7},
        {"int min above max gives min",
         [] { return SharedPtr<Parameter>(makeShared<IntParam>(5, 2, "i").get()); }, Variant(int64(3)), 5},
    };
    for (const Row& row : rows)
    {
        SharedPtr<Parameter> p = row.make();
        p->setValue(row.in, false);
        EXPECT_EQ(valueOf(*p), row.expected) << row.what;
    }
}

// A parameter under test and, for an alias, the original it stands for (an alias does not
// count its original).
struct Bounded
{
    // Null when the parameter is no alias. Declared before the parameter because members are
    // destroyed in reverse order: the alias goes first and never outlives what it points to.
    SharedPtr<IParameter> original;
    SharedPtr<IParameter> parameter;
};

Bounded floatParam()
{
    return {nullptr, SharedPtr<IParameter>(makeShared<FloatParam>(0.0, 10.0, "f").get())};
}

Bounded intParam()
{
    return {nullptr, SharedPtr<IParameter>(makeShared<IntParam>(0, 10, "i").get())};
}

// Hands the original back next to the alias; were it left in the local variable, it would be
// released on return and the alias would point to a dead object.
Bounded aliasOf(Bounded (*makeOriginal)())
{
    auto alias = makeShared<AliasParam>("alias");
    Bounded made = makeOriginal();
    alias->setOriginal(made.parameter.get());
    return {made.parameter, SharedPtr<IParameter>(static_cast<IParameter*>(alias.get()))};
}

// Applies one operation to a parameter standing at 4 and checks value, minimum and maximum
// together, so a refused bound is seen as well as a refused value.
TEST(ParameterBounds, NaNIsRefusedAndInfinitiesEndAtTheBounds)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    enum Operation
    {
        kSetValue,
        kSetNormalized,
        kSetMin,
        kSetMax
    };
    struct Row
    {
        const char* what;
        Bounded (*make)();
        Operation operation;
        Variant in;
        double value, min, max; // every parameter starts at 4 in 0..10
    };
    // Row::make is a plain function pointer, and a lambda converts to one only while it captures
    // nothing.
    auto aliasOfFloat = [] { return aliasOf(floatParam); };
    auto aliasOfInt = [] { return aliasOf(intParam); };
    // A double beyond the range goes to the nearer bound, so 1e10 gives 10, but an integer is
    // first cut to its low 32 bits: 0x100000003 becomes 3, which is inside 0..10 and stays. An
    // infinite bound on an integer parameter becomes the end of the 32-bit range and leaves the
    // value at 4. The alias rows expect the same results as the parameter behind the alias.
    const Row rows[] = {
        {"float: setValue NaN", floatParam, kSetValue, Variant(nan), 4, 0, 10},
        {"float: setNormalized NaN", floatParam, kSetNormalized, Variant(nan), 4, 0, 10},
        {"float: setMin NaN", floatParam, kSetMin, Variant(nan), 4, 0, 10},
        {"float: setMax NaN", floatParam, kSetMax, Variant(nan), 4, 0, 10},
        {"float: setValue +inf", floatParam, kSetValue, Variant(inf), 10, 0, 10},
        {"float: setValue -inf", floatParam, kSetValue, Variant(-inf), 0, 0, 10},
        {"float: setValue 1e10", floatParam, kSetValue, Variant(1e10), 10, 0, 10},
        {"float: setValue 1e300", floatParam, kSetValue, Variant(1e300), 10, 0, 10},
        {"float: setNormalized +inf", floatParam, kSetNormalized, Variant(inf), 10, 0, 10},
        {"float: setNormalized -inf", floatParam, kSetNormalized, Variant(-inf), 0, 0, 10},
        {"float alias: setValue NaN", aliasOfFloat, kSetValue, Variant(nan), 4, 0, 10},
        {"float alias: setNormalized NaN", aliasOfFloat, kSetNormalized, Variant(nan), 4, 0, 10},
        {"int: setValue NaN", intParam, kSetValue, Variant(nan), 4, 0, 10},
        {"int: setNormalized NaN", intParam, kSetNormalized, Variant(nan), 4, 0, 10},
        {"int: setMin NaN", intParam, kSetMin, Variant(nan), 4, 0, 10},
        {"int: setMax NaN", intParam, kSetMax, Variant(nan), 4, 0, 10},
        {"int: setValue +inf", intParam, kSetValue, Variant(inf), 10, 0, 10},
        {"int: setValue -inf", intParam, kSetValue, Variant(-inf), 0, 0, 10},
        {"int: setValue 1e10", intParam, kSetValue, Variant(1e10), 10, 0, 10},
        {"int: setNormalized +inf", intParam, kSetNormalized, Variant(inf), 10, 0, 10},
        {"int: setNormalized -inf", intParam, kSetNormalized, Variant(-inf), 0, 0, 10},
        {"int: an integer keeps its low 32 bits", intParam, kSetValue, Variant(int64(0x100000003)), 3, 0, 10},
        {"int: setMin -inf", intParam, kSetMin, Variant(-inf), 4, std::numeric_limits<int32>::min(), 10},
        {"int: setMax +inf", intParam, kSetMax, Variant(inf), 4, 0, std::numeric_limits<int32>::max()},
        {"int alias: setValue NaN", aliasOfInt, kSetValue, Variant(nan), 4, 0, 10},
        {"int alias: setValue +inf", aliasOfInt, kSetValue, Variant(inf), 10, 0, 10},
    };
    for (const Row& row : rows)
    {
        Bounded made = row.make();
        IParameter& p = *made.parameter;
        auto controller = makeShared<RecordingController>();
        p.connect(controller.get(), 1);
        // Set without update, so the controller's count is still 0 when the operation under test
        // begins.
        p.setValue(Variant(4.0), false);
        // Empties the queue of what the starting value caused. Without this the check for zero
        // messages after a NaN could fail on a message from the set-up.
        while (pump() > 0)
        {
        }
        switch (row.operation)
        {
        case kSetValue:
            p.setValue(row.in, true);
            break;
        case kSetNormalized:
            // Narrowing to float keeps NaN and the infinities as they are, so one Variant column
            // can serve this setter too.
            p.setNormalized(row.in.asFloat(), true);
            break;
        case kSetMin:
            p.setMin(row.in);
            break;
        case kSetMax:
            p.setMax(row.in);
            break;
        }
        Variant min, max;
        p.getMin(min);
        p.getMax(max);
        EXPECT_EQ(valueOf(p), row.value) << row.what;
        EXPECT_EQ(min.asDouble(), row.min) << row.what;
        EXPECT_EQ(max.asDouble(), row.max) << row.what;
        if (std::isnan(row.in.asDouble()))
        {
            // Refused: nothing was told or signalled.
            EXPECT_EQ(controller->changed, 0) << row.what;
            EXPECT_EQ(pump(), 0) << row.what;
        }
        // Delivers what the accepted operations queued while this row's parameter and controller
        // are still in scope.
        while (pump() > 0)
        {
        }
    }
}

// Covers fromNormalized, which hands out a number without storing it, together with the setters
// that must cope with such a number. NaN stays recognisable on the way out, so a setter given the
// result can still refuse it.
TEST(ParameterBounds, NormalizedPositionsOutsideTheRangeGiveNumbersTheSettersPlace)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    Variant out;
    makeShared<IntParam>(0, 7, "i")->fromNormalized(out, nan);
    EXPECT_TRUE(Parameter::isNotANumber(out)) << "no integer stands for NaN";

    // On the full 32-bit range the top position must not wrap to the bottom.
    auto full =
        makeShared<IntParam>(std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max(), "full");
    // A float cannot hold 2147483647; the nearest one is 2147483648, one more than an int32 can
    // take. The conversion has to stop at the limit.
    full->setNormalized(1.f, false);
    EXPECT_EQ(valueOf(*full), std::numeric_limits<int32>::max());
    full->setNormalized(-inf, false);
    EXPECT_EQ(valueOf(*full), std::numeric_limits<int32>::min());

    // The range 3..3 has width 0, and infinity times 0 is NaN in floating point. The result must
    // still be the integer 3, not NaN.
    auto empty = makeShared<IntParam>(3, 3, "empty");
    empty->fromNormalized(out, inf);
    EXPECT_EQ(out.getType(), Variant::kInt);
    EXPECT_EQ(out.asInt(), 3);

    auto colour = makeShared<ColorParam>("colour");
    // The starting colour is distinctive, so the check further down shows that neither
    // setNormalized nor setValue replaced it when given NaN.
    colour->setColor(0xFF123456u, false);
    colour->fromNormalized(out, nan);
    EXPECT_TRUE(Parameter::isNotANumber(out));
    colour->setNormalized(nan, false);
    colour->setValue(Variant(double(nan)), false);
    uint32 kept = 0;
    colour->getColor(kept);
    EXPECT_EQ(kept, 0xFF123456u);
    // The top position is 0xFFFFFF, the three colour bytes without the alpha byte that setColor
    // and getColor carry.
    colour->fromNormalized(out, inf);
    EXPECT_EQ(out.asInt64(), 0xFFFFFF);
    colour->fromNormalized(out, -1.f);
    EXPECT_EQ(out.getType(), Variant::kInt);

    auto scroll = makeShared<ScrollParam>(100, "s");
    // The page size is a fraction of the range, and 0.25 gives 1 / 0.25 = 4 pages. NaN is tried
    // through both ways of setting it, and the 0.25 has to survive each.
    scroll->setPageSize(0.25f);
    scroll->setPageSize(nan);
    scroll->setRange(50, nan);
    EXPECT_EQ(scroll->getPageSize(), 0.25f) << "a NaN page size is refused";
    Variant pages;
    ASSERT_TRUE(scroll->getProperty(pages, "numPages"));
    EXPECT_EQ(pages.asDouble(), 4.0);
    scroll->setRange(100, inf);
    scroll->setValue(Variant(int64(50)), false);
    scroll->increment(); // an endless page steps to the end, not past the 32-bit range
    EXPECT_EQ(valueOf(*scroll), 100);
    scroll->decrement();
    EXPECT_EQ(valueOf(*scroll), 0);
    // With so small a page the number of the current page would be around 1e30 at the end of the
    // range, so it is held at the largest int32.
    scroll->setRange(100, 1e-30f);
    scroll->setValue(Variant(int64(100)), false);
    Variant page;
    ASSERT_TRUE(scroll->getProperty(page, "currentPage"));
    EXPECT_EQ(page.asInt64(), std::numeric_limits<int32>::max());
    while (pump() > 0)
    {
    }
}

// Both values are set without update, so a call to the controller could come only from the change
// of range. Lowering the maximum to 50 pulls 80 down to 50, and raising the minimum to 10 pushes 5
// up to 10.
TEST(ParameterRange, RangeChangesMoveTheValueWithoutTellingTheController)
{
    auto controller = makeShared<RecordingController>();
    auto f = makeShared<FloatParam>(0.0, 100.0, "f");
    f->connect(controller.get(), 1);
    f->setValue(Variant(80.0), false);
    f->setMax(Variant(50.0));
    EXPECT_EQ(valueOf(*f), 50.0);
    auto i = makeShared<IntParam>(0, 100, "i");
    i->connect(controller.get(), 2);
    i->setValue(Variant(int64(5)), false);
    i->setMin(Variant(int64(10)));
    EXPECT_EQ(valueOf(*i), 10.0);
    EXPECT_EQ(controller->changed, 0);
    while (pump() > 0)
    {
    }
}

TEST(ParameterStepping, StepsStopAtTheLimitsAndSkipSeparators)
{
    auto i = makeShared<IntParam>(0, 2, "i");
    i->increment();
    i->increment();
    // The third step has nowhere to go. The decrement below then has to give 1, which shows that
    // the extra step was not remembered.
    i->increment();
    EXPECT_EQ(valueOf(*i), 2);
    i->decrement();
    EXPECT_EQ(valueOf(*i), 1);

    // A hundredth of the range 0..1 is 0.01, so from 0.995 a full step would pass the end and must
    // stop at exactly 1.0. A step count of 0 is refused, and the count stays at 100.
    auto f = makeShared<FloatParam>(0.0, 1.0, "f");
    f->setValue(Variant(0.995), false);
    f->increment();
    EXPECT_EQ(valueOf(*f), 1.0);
    f->increment();
    EXPECT_EQ(valueOf(*f), 1.0);
    EXPECT_FALSE(f->setStepCount(0));
    EXPECT_EQ(f->getStepCount(), 100);

    // A list's value is the index of an entry, so three entries give a maximum of 2. The entry "-"
    // at index 1 is a separator: stepping up goes from 0 to 2 and stepping down from 2 to 0, never
    // resting on 1.
    auto list = makeShared<ListParam>("l");
    EXPECT_EQ(list->countEntries(), 0);
    list->appendString(String("Off"), -1);
    list->appendString(String("-"), -1);
    list->appendString(String("On"), -1);
    Variant max;
    list->getMax(max);
    EXPECT_EQ(max.asInt(), 2);
    list->increment();
    EXPECT_EQ(valueOf(*list), 2);
    list->decrement();
    EXPECT_EQ(valueOf(*list), 0);
    list->decrement();
    EXPECT_EQ(valueOf(*list), 0);
    list->fromString(String("on"), false); // case-sensitive: no entry
    EXPECT_EQ(valueOf(*list), 0);
    list->fromString(String("On"), false);
    EXPECT_EQ(valueOf(*list), 2);

    auto scroll = makeShared<ScrollParam>(100, "s");
    scroll->setPageSize(0.25f);
    // A quarter of 100 is 25 and a twelfth of that is 2.08, kept as the integer 2.
    scroll->increment();
    EXPECT_EQ(valueOf(*scroll), 2); // a twelfth of a quarter of 100
    while (pump() > 0)
    {
    }
}

// A list's formatter gives its entries their text, except an entry given a text of its own.
TEST(ParameterText, AListEntryWithItsOwnTextKeepsItUnderTheListsFormatter)
{
    auto list = makeShared<ListParam>("rate");
    // createFormatter returns a reference that the caller already owns, so it is adopted; the
    // ordinary SharedPtr constructor would take a second one and leak the object.
    auto formatter =
        SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter(CString("Media.SampleRate")));
    ASSERT_TRUE(formatter);
    list->setFormatter(formatter.get());
    list->appendValue(Variant(int64(44100)), -1);
    list->appendValue(Variant(int64(-1)), String("unknown"), -1);
    String text;
    // The Variant passed to toString is the index of the entry, not the value stored in it: 0
    // stands for 44100 and 1 for -1.
    list->toString(text, Variant(int64(0)));
    EXPECT_EQ(text.toUtf8(), "44.1 kHz");
    list->toString(text, Variant(int64(1)));
    EXPECT_EQ(text.toUtf8(), "unknown");
}

// The two directions are not exact inverses on integers. Position 0.5 of 0..7 lies at 3.5 and
// gives 4, yet 4 maps back to 4/7, about 0.571. A range of width 0 gives 0 instead of dividing by
// zero.
TEST(ParameterNormalized, IntegerAndFloatMapping)
{
    auto i = makeShared<IntParam>(0, 7, "i");
    Variant v;
    i->fromNormalized(v, 0.5f);
    EXPECT_EQ(v.asInt(), 4);
    EXPECT_FLOAT_EQ(i->toNormalized(Variant(int64(4))), 0.5714286f);
    auto flat = makeShared<FloatParam>(3.0, 3.0, "flat");
    EXPECT_EQ(flat->toNormalized(Variant(3.0)), 0.f);
}

TEST(ParameterCurves, PositionsThroughCurvesBipolarAndReverse)
{
    auto concave = makeShared<ConcaveCurve>();
    auto convex = makeShared<ConvexCurve>();
    struct Row
    {
        const char* what;
        // Not owned by the row, so the curves made above must live as long as the table.
        IParamCurve* curve;
        uint32 flags;
        double normalized;
        double position;
    };
    // Bipolar applies the curve to each half, outward from the centre. For 0.375 the distance from
    // 0.5 is 0.125, a quarter of the half; concave turns 0.25 into 0.5, and half of the half is
    // 0.25, so the position is 0.5 - 0.25 = 0.25. Reverse comes after the curve: 0.25 becomes 0.5
    // and then 1 - 0.5 = 0.5, whereas reversing first would feed 0.75 to the curve. With both
    // flags 0.375 becomes 0.25 and then 0.75.
    const Row rows[] = {
        {"concave", concave.get(), 0, 0.25, 0.5},
        {"convex", convex.get(), 0, 0.75, 0.5},
        {"bipolar concave below centre", concave.get(), IParameter::kBipolar, 0.375, 0.25},
        {"bipolar concave centre", concave.get(), IParameter::kBipolar, 0.5, 0.5},
        {"bipolar concave above centre", concave.get(), IParameter::kBipolar, 0.625, 0.75},
        {"reverse without curve", nullptr, IParameter::kReverse, 0.2, 0.8},
        {"reverse concave", concave.get(), IParameter::kReverse, 0.25, 0.5},
        {"bipolar reverse", concave.get(), IParameter::kBipolar | IParameter::kReverse, 0.375, 0.75},
    };
    for (const Row& row : rows)
    {
        auto p = makeShared<FloatParam>(0.0, 1.0, "p");
        p->setCurve(row.curve);
        p->setState(row.flags, true);
        // Each row is checked in both directions, so toPosition and fromPosition must remain
        // inverses when either is changed.
        EXPECT_NEAR(Parameter::toPosition(*p, row.normalized), row.position, 1e-9) << row.what;
        EXPECT_NEAR(Parameter::fromPosition(*p, row.position), row.normalized, 1e-9) << row.what;
    }
    EXPECT_EQ(concave->applyOffset(0.2, 0.5, 0.9), 1.0);
    while (pump() > 0)
    {
    }
}

TEST(ParameterCurves, NamedCurvesAndTheirCopiesOwnTheirParts)
{
    EXPECT_EQ(ParamCurveFactory::instance().createCurve("no such curve"), nullptr);
    // A curve without an interpolator must still answer: position 0 and no name.
    auto empty = makeShared<InterpolatorCurve>();
    EXPECT_EQ(empty->normalizedToPosition(0.5), 0.0);
    EXPECT_EQ(empty->getName(), nullptr);

    auto curve = SharedPtr<IParamCurve>::adopt(ParamCurveFactory::instance().createCurve("fader"));
    ASSERT_TRUE(curve);
    // The factory returns the interface. The cast relies on "fader" being an InterpolatorCurve,
    // which is what gives access to setRange and clone.
    auto* fader = static_cast<InterpolatorCurve*>(curve.get());
    fader->setRange(-80.f, 10.f, 0.f);
    // Read before the source is released, to be compared exactly with what the copy returns; a
    // copy that lost the range set above would give itself away here.
    const double position = fader->normalizedToPosition(0.8);
    auto copy = SharedPtr<Object>::adopt(fader->clone());
    // The raw pointer fader dangles from here on and must not be used again.
    curve.reset(); // the source goes; the copy keeps working on its own parts
    auto* copied = static_cast<InterpolatorCurve*>(copy.get());
    EXPECT_STREQ(copied->getName(), "fader");
    EXPECT_EQ(copied->normalizedToPosition(0.8), position);

    // A curve made directly has no name to re-create it by: its copies share it safely.
    auto direct = makeShared<InterpolatorCurve>(new Core::LinearInterpolator(0.f, 10.f));
    auto shared = SharedPtr<Object>::adopt(direct->clone());
    direct.reset();
    // On a linear curve the middle maps to the middle, so a correct answer after direct is gone
    // shows that the shared interpolator is still alive.
    EXPECT_NEAR(static_cast<InterpolatorCurve*>(shared.get())->positionToNormalized(0.5), 0.5, 1e-6);
}

TEST_F(Params, SetValueWithAndWithoutUpdate)
{
    // The same update flag goes to both setValue calls, and the counts are totals over the two.
    struct Row
    {
        const char* what;
        uint32 flags;
        double first;
        bool update;
        double second;
        int controllerCalls;
        int changedNotices; // to a controller with kNotifyController
    };
    // With update, 0 to 10 to 20 is two changes and two calls. A repeated 10 is no change, so one
    // call remains, unless kSignalAlways asks for the second. kNotifyBefore doubles each change, 2
    // x 2 = 4. With kNotifyController the notices come even without update, and changed stays at
    // 0.
    const Row rows[] = {
        {"mirrored value, no update", 0, 10, false, 20, 0, 0},
        {"user change with update", 0, 10, true, 20, 2, 0},
        {"equal value with update does nothing", 0, 10, true, 10, 1, 0},
        {"equal value with signalAlways", IParameter::kSignalAlways, 10, true, 10, 2, 0},
        {"notifyBefore calls twice per change", IParameter::kNotifyBefore, 10, true, 20, 4, 0},
        {"controller as observer", IParameter::kNotifyController, 10, false, 20, 0, 2},
    };
    for (const Row& row : rows)
    {
        // A new controller for each row, so its counts start from zero.
        controller = makeShared<RecordingController>();
        auto p = makeShared<FloatParam>(0.0, 100.0, "gain");
        p->connect(controller.get(), 7);
        p->setState(row.flags, true);
        p->setValue(Variant(row.first), row.update);
        p->setValue(Variant(row.second), row.update);
        EXPECT_EQ(controller->changed, row.controllerCalls) << row.what;
        // Checked without a pump: these notices reach the controller directly and not through the
        // queue.
        EXPECT_EQ(int(controller->notices.size()), row.changedNotices) << row.what;
        EXPECT_EQ(valueOf(*p), row.second) << row.what;
    }
    // kNotifyBefore: the controller sees the old value first.
    controller = makeShared<RecordingController>();
    auto p = makeShared<FloatParam>(0.0, 100.0, "gain");
    p->connect(controller.get(), 7);
    p->setState(IParameter::kNotifyBefore, true);
    p->setValue(Variant(30.0), true);
    EXPECT_EQ(controller->valueSeen, 30.0);
}

// Two changes make two immediate controller calls but a single "changed" for the observer, since a
// notice that is still waiting covers the later change too. An observer should therefore read the
// current value and not count notices.
TEST_F(Params, ChangedIsDeferredToTheObserversAndCoalesced)
{
    auto p = makeShared<FloatParam>(0.0, 100.0, "gain");
    watch(*p);
    p->setValue(Variant(10.0), true);
    p->setValue(Variant(20.0), true);
    EXPECT_EQ(controller->changed, 2); // the controller hears at once
    EXPECT_EQ(observer->count("changed"), 0);
    pump();
    EXPECT_EQ(observer->count("changed"), 1);
    // What others signal on a parameter arrives later too.
    Message other("custom");
    p->signal(other);
    EXPECT_EQ(observer->count("custom"), 0);
    pump();
    EXPECT_EQ(observer->count("custom"), 1);
}

// The whole message list is compared before any pump, so it also shows that no "changed" has
// slipped in between "beginEdit" and "endEdit". The two value changes reach the observer after the
// gesture has ended, merged into one.
TEST_F(Params, EditGesturesReachTheControllerAndTheObserversAtOnce)
{
    auto p = makeShared<FloatParam>(0.0, 1.0, "fader");
    watch(*p);
    p->beginEdit();
    p->setNormalized(0.5f, true);
    p->setNormalized(0.6f, true);
    p->endEdit();
    EXPECT_EQ(controller->edits, (std::vector<std::string>{"begin fader", "end fader"}));
    EXPECT_EQ(controller->changed, 2);
    EXPECT_EQ(observer->messages, (std::vector<std::string>{"beginEdit", "endEdit"}));
    pump();
    EXPECT_EQ(observer->count("changed"), 1);
}

TEST_F(Params, StateChangesSignalOnlyForDisplayBits)
{
    auto p = makeShared<Parameter>("mute");
    watch(*p);
    p->setState(IParameter::kNotifyBefore, true);
    p->setState(0x3, true); // already tests as set: nothing changes
    // Bit 0x1 is still clear. One set bit is enough for a whole mask to test as set, so a call
    // with several flags may change nothing; set them one at a time.
    EXPECT_FALSE(p->getState(0x1));
    p->setState(IParameter::kStorable, true);
    p->enable(true);
    pump();
    EXPECT_EQ(observer->count("changed"), 0);
    // Bipolar alters how the value is shown, so unlike the flags above it has to reach the
    // observers.
    p->setState(IParameter::kBipolar, true);
    pump();
    EXPECT_EQ(observer->count("changed"), 1);
}

TEST_F(Params, PlainParameterText)
{
    auto p = makeShared<Parameter>("mute");
    struct Row
    {
        const char* text;
        double expected;
    };
    // The order matters: "1" is set again before "yes" so that the 0 after it is a real change and
    // not left over from "2". Text differs from setValue here, since "2" gives 0 while the number
    // 5 is cut to 1.
    for (const Row& row : {Row{"1", 1}, Row{"2", 0}, Row{"1", 1}, Row{"yes", 0}, Row{"1.0", 1}})
    {
        p->fromString(String(row.text), false);
        EXPECT_EQ(valueOf(*p), row.expected) << row.text;
    }
    // The value is 1 after the loop, so this shows that 0.99 switches it off; a toggle is on only
    // at the full 1.
    p->setNormalized(0.99f, false);
    EXPECT_EQ(valueOf(*p), 0);
    p->setNormalized(1.f, false);
    EXPECT_EQ(valueOf(*p), 1);
}

// The copy keeps the tag but has no controller, so changing it calls nobody until it is connected
// again. The curve is the same object in both and is not duplicated.
TEST_F(Params, CloneKeepsEverythingButTheController)
{
    auto curve = makeShared<ConcaveCurve>();
    auto p = makeShared<FloatParam>(0.0, 10.0, "gain");
    p->connect(controller.get(), 42);
    p->setCurve(curve.get());
    p->setState(IParameter::kStorable, true);
    p->setVisualState(2);
    p->setValue(Variant(4.0), false);
    auto copy = SharedPtr<Object>::adopt(p->clone());
    auto* c = static_cast<FloatParam*>(copy.get());
    EXPECT_EQ(c->getTag(), 42);
    EXPECT_EQ(c->getController(), nullptr);
    EXPECT_EQ(c->getCurve(), curve.get());
    EXPECT_TRUE(c->getState(IParameter::kStorable));
    EXPECT_EQ(c->getVisualState(), 2);
    EXPECT_EQ(valueOf(*c), 4.0);
    EXPECT_STREQ(c->getName().str(), "gain");
}

// Setting the "value" property converts to the parameter's own type, where setValue on a string
// parameter ignores a number. Hence 5 is dropped by the one and becomes "5" through the other, and
// the text "12.5" becomes the number 12.5, printed with two decimals.
TEST_F(Params, ScriptAssignmentFollowsTheType)
{
    auto text = makeShared<StringParam>("name");
    text->setValue(Variant(int64(5)), false); // not a string: ignored
    String s;
    text->getString(s);
    EXPECT_TRUE(s.isEmpty());
    text->setProperty("value", Variant(int64(5)));
    text->getString(s);
    EXPECT_TRUE(s == String("5"));

    auto f = makeShared<FloatParam>(0.0, 100.0, "f");
    f->setProperty("value", Variant(String("12.5")));
    EXPECT_EQ(valueOf(*f), 12.5);
    f->getString(s);
    EXPECT_TRUE(s == String("12.50"));
}

TEST_F(Params, ColourValues)
{
    auto c = makeShared<ColorParam>("colour");
    watch(*c);
    // Opaque black stored as a signed 32-bit integer is -16777216. It has to map to 0, so neither
    // the alpha byte nor the sign may enter the calculation.
    EXPECT_EQ(c->toNormalized(Variant(int64(int32(0xFF000000u)))), 0.f);
    Variant v;
    c->fromNormalized(v, 1.f);
    EXPECT_EQ(v.asInt64(), 0xFFFFFF);
    // Three texts but one controller call: the second equals the first and the third cannot be
    // read, so it leaves the colour alone. The text has no alpha, and the stored colour gets 0xFF
    // for it.
    c->fromString(String("#12AB9F"), true);
    c->fromString(String("#12AB9F"), true);
    c->fromString(String("not a colour"), true);
    uint32 colour = 0;
    c->getColor(colour);
    EXPECT_EQ(colour, 0xFF12AB9Fu);
    EXPECT_EQ(controller->changed, 1);
    String text;
    c->getString(text);
    EXPECT_TRUE(text == String("#12AB9F"));
}

// A handler for the command table that answers to "Save" in the category "File" and counts what it
// is asked. Setting refuse makes it decline everything, as a handler does when a command is not
// available.
class Commands : public Object, public ICommandHandler
{
public:
    bool refuse = false;
    int executed = 0;
    int checked = 0;

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(ICommandHandler, iid, object)
        return Object::queryInterface(iid, object);
    }
    // The handler interface also declares retain and release; both are passed to Object so that
    // one count governs the lifetime.
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    bool checkCommandCategory(const CommandMsg& message) override { return message.category == "File"; }
    // A check and a real execution arrive through this same method and are told apart by
    // checkOnly(), so a check must not carry anything out. The return value says whether the
    // command is accepted.
    bool interpretCommand(const CommandMsg& message) override
    {
        if (refuse || message.name != "Save")
            return false;
        (message.checkOnly() ? checked : executed)++;
        return true;
    }
};

TEST_F(Params, CommandButtonExecutesOnceAndReturnsToOff)
{
    auto commands = makeShared<Commands>();
    // The table is shared beyond this test, so the handler is registered before the button is
    // pressed and taken out again at the end.
    GetCommandTable().addHandler(commands.get());
    auto button = makeShared<CommandParam>("save", "File", "Save");
    watch(*button);
    button->setState(IParameter::kNotifyController, true);
    button->setValue(Variant(int64(1)), true);
    EXPECT_EQ(commands->executed, 1);
    // Setting 1 runs the command and falls back to 0 within the same call, which is why no pump is
    // needed and the controller sees two notices.
    EXPECT_EQ(valueOf(*button), 0);
    EXPECT_EQ(controller->changed, 0);
    EXPECT_EQ(controller->notices, (std::vector<std::string>{"changed", "changed"})); // press and release
    EXPECT_TRUE(button->updateEnabled());
    // The enabled state is not live: it follows the handler's answer when updateEnabled() asks
    // again.
    commands->refuse = true;
    EXPECT_FALSE(button->updateEnabled());
    EXPECT_FALSE(button->isEnabled());
    GetCommandTable().removeHandler(commands.get());
}

// An object argument that the observer reads at delivery: ASan sees a read of a freed one.
class Token : public Object
{
public:
    std::string name = "token";
};

// Reads the text and the token of each message while it is told.
class ArgumentReader : public Object
{
public:
    std::vector<std::string> heard; // "id: text, token"
    // Expects the text as argument 0 and the object as argument 1. Any object found there must be
    // a Token because the cast is unchecked; without one the entry ends after the text.
    void notify(ISubject*, IMessage& message) override
    {
        std::string entry = std::string(message.getID().str()) + ": ";
        entry += MutableCString(message.getArg(0).asString()).str();
        if (Object* token = Object::castFrom(message.getArg(1).getObject()))
            entry += ", " + static_cast<Token*>(token)->name;
        heard.push_back(entry);
    }
};

TEST_F(Params, MessagesSignalledOnAParameterHoldTheTextsAndObjectsTheyWereBuiltOn)
{
    auto p = makeShared<FloatParam>(0.0, 1.0, "gain");
    auto reader = makeShared<ArgumentReader>();
    p->addObserver(reader.get());
    {
        // Built at run time by appending, so the characters belong to this String and not to a
        // literal that would outlive the scope.
        String text("temporary text ");
        text.appendIntValue(int32(7));
        auto token = makeShared<Token>();
        Variant object;
        object.setObject(static_cast<IObject*>(token.get()));
        Message message("custom", Variant(text), object);
        p->signal(message);
        EXPECT_TRUE(reader->heard.empty()) << "delivered later";
    } // the text, the token and the caller's message are gone
    // Delivery happens after the scope has closed, so the queued message must hold its own text
    // and a reference to the token. Only the parameter and the reader are still held here.
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(reader->heard, std::vector<std::string>{"custom: temporary text 7, token"});
}

// A setter called off the main thread queues the change itself, not just the notice about it.
// Until the main thread pumps, the old value stands and the controller has heard nothing.
TEST_F(Params, ValuesSetOnAnotherThreadAreAppliedOnTheMainThread)
{
    auto p = makeShared<FloatParam>(0.0, 100.0, "gain");
    auto text = makeShared<StringParam>("name");
    watch(*p);
    std::thread worker(
        [&]
        {
            p->setValue(Variant(42.0), true);
            text->fromString(String("from the network thread"), false);
        });
    // Joining first makes the checks below certain: both setters have returned, so a value still
    // at 0 means the change is waiting and not that the worker is late.
    worker.join();
    EXPECT_EQ(valueOf(*p), 0.0);
    EXPECT_EQ(controller->changed, 0);
    // The change is applied and the controller called on this thread. The string set without
    // update travels the same way.
    pump();
    EXPECT_EQ(valueOf(*p), 42.0);
    EXPECT_EQ(controller->changed, 1);
    String s;
    text->getString(s);
    EXPECT_TRUE(s == String("from the network thread"));
}

} // namespace
