// The rack channel strips: the classes the rack templates name, with their forms, short names,
// kinds and gate-reduction display, the R16's digital-only strips and the aux stereo widths of
// a linked input pair, on panels built from the model documents.
#include "Plugins/korviapanel/rack/kvfiltergroupcomponent.h"
#include "Plugins/korviapanel/rack/kvrackchannelkinds.h"
#include "Plugins/korviapanel/rack/kvrackmodels.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "Plugins/korviapanel/tests/racktestsupport.h"
#include "componenttree/model/componentclassregistry.h"
#include "componenttree/model/consolocomponent.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;

namespace
{

// The assertion returns from this helper only, not from the calling test, so a wrong path is
// reported as a failure and the test carries on. Signals are delivered before returning, which
// lets the caller read dependent parameters or the message log straight after the call.
void setValue(IParameter* parameter, double value)
{
    ASSERT_NE(parameter, nullptr);
    parameter->setValue(Variant(value), true);
    deliverSignals();
}

// A null parameter raises no failure here: the default-constructed variant is converted instead. A
// test that must tell a missing parameter from a wrong value has to check the pointer itself.
double doubleOf(IParameter* parameter)
{
    Variant value;
    if (parameter)
        parameter->getValue(value);
    return value.asDouble();
}

std::string utf8(const String& text)
{
    // The temporary MutableCString lives until the end of the full expression, so std::string has
    // copied its characters before the buffer goes away.
    return std::string(MutableCString(text, kEncodingUTF8).str());
}

// Looks the path up from the mixer's root component, such as "line/ch5". The class check comes
// before the static_cast, so a path that leads nowhere or to another kind of component gives
// nullptr, which callers assert on before using the result.
KVChannelComponent* strip(Component& panel, const std::string& path)
{
    auto* found = unknown_cast<Component>(static_cast<IObjectNode*>(panel.lookupChild(String(path.c_str()))));
    return found && found->isKindOf(KVChannelComponent::kClass) ? static_cast<KVChannelComponent*>(found)
                                                                : nullptr;
}

// The messages a strip signals on itself, by id.
class MessageIds final : public Uncounted<IObserver>
{
public:
    // Each id is copied into its own string in order of arrival, so the log stays readable after
    // the message is gone and tests can check which message directly follows another.
    void notify(ISubject*, IMessage& message) override { ids.emplace_back(message.getID().str()); }
    std::vector<std::string> ids;
};

} // namespace

// Makes each class by name through the registry, without a mixer around it, and compares it with
// its row. The parent is the direct one: KVRackDigitalLineComponent must name
// KVRackMicLineComponent, not the KVMicLineComponent one step further up.
TEST(RackStripClasses, EachNameMakesItsStripWithItsFormPrefixAndKind)
{
    struct Row
    {
        const char* className;
        const char* parent;
        const char* form;
        int32 kindCode;
        // One flag drives two opposite expectations: true means the gate reduction is inverted and
        // its meter is not. The talkback is the only row with false, so its meter must be
        // inverted.
        bool rackGateReduction;
    };
    const Row rows[] = {
        {"KVRackMicLineComponent", "KVMicLineComponent", "KorviaNext/ChannelViewNext", 0, true},
        {"KVRackDigitalLineComponent", "KVRackMicLineComponent", "KorviaNext/ChannelViewNext", 0, true},
        {"KVRackTalkbackComponent", "KVMicLineComponent", "KorviaNext/TalkbackChannelViewNext", 0, false},
        {"KVRackFXReturnComponent", "KVChannelComponent", "KorviaNext/StereoFXReturnChannelViewNext", 2,
         true},
        {"KVRackStereoLineComponent", "KVStereoLineComponent", "KorviaNext/StereoReturnChannelViewNext", 1,
         true},
        {"KVRackMonoBusComponent", "KVMonoBusComponent", "KorviaNext/AuxChannelViewNext", 4, true},
        {"KVRackDigitalMonoBusComponent", "KVRackMonoBusComponent", "KorviaNext/AuxChannelViewNext", 4, true},
        {"KVRackFXBusComponent", "KVFXBusComponent", "KorviaNext/FxChannelViewNext", 5, true},
        {"KVRackMonoMainComponent", "KVMonoOutputComponent", "KorviaNext/MonoMainChannelViewNext", 8, true},
        {"KVRackStereoMainComponent", "KVStereoMainComponent", "KorviaNext/MainChannelViewNext", 7, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.className);
        auto made = SharedPtr<Object>::adopt(Vantorin::QX::ComponentClassRegistry::instance().createComponent(
            CString(row.className), nullptr, 0));
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getMetaClass().getName(), row.className);
        ASSERT_NE(made->getMetaClass().getParent(), nullptr);
        EXPECT_STREQ(made->getMetaClass().getParent()->getName(), row.parent);
        // Must be fatal, because the static_cast that follows is valid only for a
        // KVChannelComponent.
        ASSERT_TRUE(made->isKindOf(KVChannelComponent::kClass));
        const auto& channel = static_cast<const KVChannelComponent&>(*made);
        EXPECT_STREQ(channel.getForm().str(), row.form);
        EXPECT_EQ(utf8(channel.getPlenstripForm()), "PlenstripNext");
        EXPECT_EQ(channel.getKindCode(), row.kindCode);
        EXPECT_EQ(channel.isGateReductionInverted(), row.rackGateReduction);
        // The console strips show the gate reduction on an inverted meter; the rack strips do not.
        EXPECT_EQ(channel.isGateReductionMeterInverted(), !row.rackGateReduction);
        // A clone is the same class.
        auto copy = SharedPtr<Object>::adopt(made->clone());
        // Comparing the exact class name catches a copy made as the parent class, which a kind
        // check against the parent would let pass.
        EXPECT_STREQ(copy->getMetaClass().getName(), row.className);
    }
}

// GoogleTest builds a new fixture object for each test, so every test gets its own r32 and no
// parameter change leaks into the next one. The definitions are loaded once for the whole suite.
class RackStripTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GetMainLoop().setMainThread(); // the parameters then change at once
        ASSERT_TRUE(loadDefinitions());
    }

    SharedPtr<VelkMixerComponent> r32 = makeShared<VelkMixerComponent>();

    void SetUp() override
    {
        ASSERT_EQ(r32->initialize(nullptr), kResultOk);
        // Delivers what initialisation has signalled, so a test that attaches an observer later
        // starts from a quiet mixer.
        deliverSignals();
    }
    // Runs even when an assertion has ended the test body early, so tests need not terminate r32
    // themselves.
    void TearDown() override { r32->terminate(); }

    IParameter* param(const std::string& path) { return r32->findParameterByPath(String(path.c_str())); }
};

TEST_F(RackStripTest, TheTemplatesGroupsAreTheirRackStripsWithTheirShortNames)
{
    struct Row
    {
        const char* path;
        const char* className;
        const char* shortName;
    };
    const Row rows[] = {
        {"line/ch1", "KVRackMicLineComponent", "Ch 1"},
        {"line/ch32", "KVRackMicLineComponent", "Ch 32"},
        {"talkback/ch1", "KVRackTalkbackComponent", "Talkback"},
        {"fxreturn/ch1", "KVRackFXReturnComponent", "FX RET A"},
        {"fxreturn/ch2", "KVRackFXReturnComponent", "FX RET B"},
        {"return/ch1", "KVRackStereoLineComponent", "Ret A"},
        {"aux/ch16", "KVRackMonoBusComponent", "Aux 16"},
        {"fxbus/ch3", "KVRackFXBusComponent", "FX C"},
        {"mono/ch1", "KVRackMonoMainComponent", "Mono"},
        {"main/ch1", "KVRackStereoMainComponent", "Main"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        KVChannelComponent* channel = strip(*r32, row.path);
        ASSERT_NE(channel, nullptr);
        EXPECT_STREQ(channel->getMetaClass().getName(), row.className);
        EXPECT_EQ(utf8(channel->getShortName()), row.shortName);
    }
    // The FX returns have meters as every strip.
    KVChannelComponent* fxReturn = strip(*r32, "fxreturn/ch2");
    ASSERT_NE(fxReturn, nullptr);
    // The meter model is asked for only after it has been created with this call.
    fxReturn->createMeterModel(1);
    EXPECT_NE(fxReturn->getMeterModel(), nullptr);
}

TEST_F(RackStripTest, TheR16MarksItsDigitalOnlyInputsAndAuxBuses)
{
    auto r16 = makeShared<MirpMixerComponent>();
    ASSERT_EQ(r16->initialize(nullptr), kResultOk);
    struct Row
    {
        const char* path;
        bool digitalOnly;
    };
    // The rows sit on both sides of each boundary: inputs 16 and 17, aux buses 8 and 9. The
    // highest digital-only rows checked are input 20 and aux 12.
    const Row rows[] = {{"line/ch3", false}, {"line/ch16", false}, {"line/ch17", true}, {"line/ch20", true},
                        {"aux/ch8", false},  {"aux/ch9", true},    {"aux/ch12", true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        KVChannelComponent* channel = strip(*r16, row.path);
        ASSERT_NE(channel, nullptr);
        Variant value;
        // The return value is itself the expectation: a strip that is not digital-only must not
        // answer the property at all, rather than answer it with 0. The value is therefore read
        // only for the digital-only rows.
        EXPECT_EQ(channel->getProperty(value, CString("isDigitalOnly")), row.digitalOnly);
        if (row.digitalOnly)
        {
            EXPECT_EQ(value.asInt(), 1);
        }
    }
    // The fixture's teardown covers r32 only, so this second mixer is terminated here.
    r16->terminate();
}

// With both inputs linked, a width w puts the odd input's pan at 0.5 - w/2 and the even input's at
// 0.5 + w/2. A width of 0.5 gives 0.25 and 0.75, 0 puts both in the centre, and 1 spreads them to
// 0 and 1.
TEST_F(RackStripTest, TheAuxWidthOfALinkedPairSteersBothPans)
{
    // A width for each aux pair, named after its two buses.
    for (int32 pair = 0; pair < 8; ++pair)
    {
        // The two bus numbers are joined without a separator: pair 0 gives "aux12_stereopan", pair
        // 4 "aux910_stereopan" and pair 7 "aux1516_stereopan". The tags run on in the same order
        // from kTagFirstAuxWidth.
        const std::string name =
            "aux" + std::to_string(2 * pair + 1) + std::to_string(2 * pair + 2) + "_stereopan";
        IParameter* width = param("line/ch5/" + name);
        ASSERT_NE(width, nullptr) << name;
        EXPECT_EQ(width->getTag(), KVRackMicLineComponent::kTagFirstAuxWidth + pair);
    }
    // Unlinked, a width moves no pan.
    setValue(param("line/ch5/aux12_pan"), 0.5);
    setValue(param("line/ch6/aux12_pan"), 0.5);
    setValue(param("line/ch5/aux12_stereopan"), 1.0);
    EXPECT_EQ(doubleOf(param("line/ch5/aux12_pan")), 0.5);
    EXPECT_EQ(doubleOf(param("line/ch6/aux12_pan")), 0.5);

    // The link is set on both strips of the pair before any width is tried again.
    setValue(param("line/ch5/link"), 1);
    setValue(param("line/ch6/link"), 1);
    struct Step
    {
        const char* width;
        double value, odd, even;
    };
    // The third step writes the width on the even strip, and the pans must still open the same
    // way, odd to 0 and even to 1. The fourth repeats that width from the odd strip and must leave
    // both pans unchanged.
    const Step steps[] = {{"line/ch5/aux12_stereopan", 0.5, 0.25, 0.75},
                          {"line/ch5/aux12_stereopan", 0.0, 0.5, 0.5},
                          {"line/ch6/aux12_stereopan", 1.0, 0.0, 1.0},
                          {"line/ch5/aux12_stereopan", 1.0, 0.0, 1.0}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::string(step.width) + " " + std::to_string(step.value));
        setValue(param(step.width), step.value);
        EXPECT_DOUBLE_EQ(doubleOf(param("line/ch5/aux12_pan")), step.odd);
        EXPECT_DOUBLE_EQ(doubleOf(param("line/ch6/aux12_pan")), step.even);
    }
    // Another pair stays where it was.
    EXPECT_EQ(doubleOf(param("line/ch5/aux34_pan")), doubleOf(param("line/ch6/aux34_pan")));
}

TEST_F(RackStripTest, FilterGroupsAreStripsNamedByTheMixer)
{
    struct Row
    {
        const char* path;
        const char* className;
        const char* shortName;
    };
    const Row rows[] = {{"filtergroup/ch1", "KVFilterGroupComponent", "User 1"},
                        {"filtergroup/ch30", "KVFilterGroupComponent", "User 30"},
                        {"autofiltergroup/ch1", "KVAutoFilterGroupComponent", "Auto 1"},
                        {"autofiltergroup/ch12", "KVAutoFilterGroupComponent", "Auto 12"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        KVChannelComponent* group = strip(*r32, row.path);
        ASSERT_NE(group, nullptr);
        EXPECT_STREQ(group->getMetaClass().getName(), row.className);
        EXPECT_EQ(utf8(group->getShortName()), row.shortName);
        EXPECT_EQ(group->getKindCode(), KVChannelComponent::kRackFilterGroup);
        EXPECT_STREQ(group->getForm().str(), "KorviaNext/FilterGroupMasterNext");
    }

    KVChannelComponent* group = strip(*r32, "filtergroup/ch3");
    ASSERT_NE(group, nullptr);
    MessageIds log;
    // The observer is attached before the first name change, so both changes below land in the
    // log.
    static_cast<ISubject*>(static_cast<Object*>(group))->addObserver(&log);
    IParameter* name = group->getParameterByTag(KVFilterGroupComponent::kTagGroupName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(propertyText(*group, "isConfigured"), "0");
    name->fromString(String("Drums"), true);
    deliverSignals();
    EXPECT_EQ(propertyText(*group, "isConfigured"), "1");
    name->fromString(String(""), true);
    deliverSignals();
    EXPECT_EQ(propertyText(*group, "isConfigured"), "0");
    int32 changes = 0;
    // Written as i + 1 < size because size() - 1 would wrap around on an empty log. It also keeps
    // the look at the following entry inside the vector.
    for (size_t i = 0; i + 1 < log.ids.size(); ++i)
        if (log.ids[i] == "filterGroupChanged")
        {
            ++changes;
            EXPECT_EQ(log.ids[i + 1], "propertyChanged");
        }
    // One change comes from naming the group "Drums" and one from clearing the name again.
    EXPECT_EQ(changes, 2);
    // The log is a local object while the group lives on in r32 until teardown, so it has to be
    // detached before the test returns.
    static_cast<ISubject*>(static_cast<Object*>(group))->removeObserver(&log);

    // The select is the panel's own: it carries no remote state, so the mixer never hears of it.
    IParameter* select = group->findParameter("select");
    ASSERT_NE(select, nullptr);
    EXPECT_FALSE(select->getState(Vantorin::QX::ConsoloComponent::kRemote));
    EXPECT_TRUE(name->getState(IParameter::kNotifyController));
}

TEST(FilterGroupStrip, AnnouncesItsDestruction)
{
    // Declared outside the inner block so that it outlives the group, whose last reference held
    // here is dropped at the closing brace.
    MessageIds log;
    {
        auto group = makeShared<KVAutoFilterGroupComponent>();
        static_cast<ISubject*>(static_cast<Object*>(group.get()))->addObserver(&log);
    }
    // Calling back() on an empty vector is undefined, so an empty log must end the test here.
    // Other messages may come before "destroyed", but none may follow it.
    ASSERT_FALSE(log.ids.empty());
    EXPECT_EQ(log.ids.back(), "destroyed");
}
