// Mutable parameters: a change of a range (minimum, maximum, default, formatter, curve) or of a
// list's entries reaches the clients, both as it happens ('PR', 'PL') and with "Synchronize".
#include "componenttree/tests/sessiontestsupport.h"
#include "framework/components/listparam.h"
#include "framework/components/paramcurve.h"
#include "framework/components/parameter.h"
#include "framework/core/formatters/formatter.h"
#include "platform/base/iformatter.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <string>
#include <vector>

namespace Vantorin::QX::Test
{
namespace
{

using namespace Zyk;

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
        IFormatter* f = parameter.getFormatter();
        formatter = f && f->getFactoryName() ? f->getFactoryName() : "";
        IParamCurve* c = parameter.getCurve();
        curve = c && c->getName() ? c->getName() : "";
    }
    bool operator==(const RangeView&) const = default;
};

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
        pan->setFormatter(
            SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter("System.Percent")).get());
        auto curve = SharedPtr<IParamCurve>::adopt(ParamCurveFactory::instance().createCurve("exp"));
        unknown_cast<InterpolatorCurve>(curve.get())->setRange(-2.f, 2.f, 0.f);
        pan->setCurve(curve.get());
        pan->setValue(Variant(1.0), true);
        unknown_cast<Parameter>(pan)->signalRangeChanged();
    }
    void changeModeEntries(const char* channel)
    {
        IParameter* mode = parameter(*server, (std::string(channel) + "/mode").c_str());
        auto* list = unknown_cast<ListParam>(mode);
        list->removeAll();
        for (const char* entry : {"Alpha", "Beta", "Gamma", "Delta"})
            list->appendString(String(entry), -1);
        mode->setValue(Variant(3), true);
        list->signalRangeChanged();
    }
    void expectSameRanges(ConsoloComponent& client, const char* channel)
    {
        const std::string pan = std::string(channel) + "/pan", mode = std::string(channel) + "/mode";
        IParameter* theirs = parameter(client, pan.c_str());
        IParameter* mine = parameter(*server, pan.c_str());
        EXPECT_TRUE(RangeView(*theirs) == RangeView(*mine));
        EXPECT_EQ(RangeView(*theirs).curve, "exp");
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
    ASSERT_TRUE(pumpUntil([&] { return client->received[kParamStrList] == 1; }));
    EXPECT_EQ(client->received[kParamRange], 1);
    expectSameRanges(*client, "line/ch1");
}

TEST_F(Ranges, ASubscriberGetsTheCurrentRangesAndListsWithTheTree)
{
    changePanRange("line/ch2");
    changeModeEntries("line/ch2");
    SharedPtr<RecordingClient> client = subscribedClient();
    expectSameRanges(*client, "line/ch2");
}

TEST_F(Ranges, ARangeChangeOfAStringParameterSendsItsText)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    IParameter* label = parameter(*server, "line/ch1/label");
    label->fromString(String("Keys"), false);
    unknown_cast<Parameter>(label)->signalRangeChanged();
    ASSERT_TRUE(pumpUntil([&] { return client->received[kParamString] >= 1; }));
    EXPECT_EQ(client->received[kParamRange], 0);
    String text;
    parameter(*client, "line/ch1/label")->getString(text);
    EXPECT_EQ(MutableCString(text).str(), std::string("Keys"));
}

} // namespace
} // namespace Vantorin::QX::Test
