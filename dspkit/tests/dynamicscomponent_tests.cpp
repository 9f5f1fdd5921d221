/*
 * Checks how a dynamics component turns class data into a type and a set of roles, reads and
 * writes parameters through those roles, and reports changes to its observers. Class data names a
 * parameter for each role, and the getters take an index that picks the role, falling back to a
 * default where no parameter is found. Parameter changes only mark the component; the signal goes
 * out on the next idle tick, and only while a display is attached. The tests therefore change a
 * value first, then tick, then compare the recorded messages.
 */
#include "componenttree/model/consolocomponent.h"
#include "dspkit/dynamicscomponent.h"
#include "dspkit/dynamicscurve.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/messaging/message.h"
#include "platform/base/observer.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <string>

using namespace DSPKit;
using namespace Zyk;

namespace
{

// Uncounted lets the recorder live on the stack, so each test has to remove it from the component
// before it goes out of scope. Joining the ids into one string lets a single comparison check both
// how many messages came and which.
struct Recorder final : Uncounted<IObserver>
{
    std::string messages;
    void notify(ISubject*, IMessage& message) override
    {
        messages += std::string(message.getID().str()) + ";";
    }
};

// The panel's compressor: threshold, ratio, gain, kneewidth, on.
SharedPtr<DynamicsComponent> compressor(const char* type = "Compressor")
{
    auto component = SharedPtr<DynamicsComponent>::adopt(new DynamicsComponent(String("comp")));
    ParamContainer& params = component->getParams();
    params.addFloat(-56, 0, "threshold", 1)->setValue(Variant(-20.0), false);
    params.addFloat(1, 20, "ratio", 2)->setValue(Variant(4.0), false);
    params.addFloat(0, 24, "gain", 3);
    params.addFloat(0, 10, "kneewidth", 4)->setValue(Variant(3.0), false);
    // Starts at 0 so that isActive() must come from the parameter behind the "active" role to be
    // false.
    params.addInteger(0, 1, "on", 5)->setValue(Variant(int32(0)), false);

    // Roles map a fixed role name to a parameter's name. lowRatio names a parameter that does not
    // exist, and no role for the root threshold is given, so both kinds of fallback can be tested.
    Attributes classData;
    classData.setAttribute("dynamicsType", Variant::held(String(type)), 0);
    auto roles = SharedPtr<Attributes>::adopt(new Attributes);
    roles->setAttribute("active", Variant::held(String("on")), 0);
    roles->setAttribute("midHighThreshold", Variant::held(String("threshold")), 0);
    roles->setAttribute("highRatio", Variant::held(String("ratio")), 0);
    roles->setAttribute("gain", Variant::held(String("gain")), 0);
    roles->setAttribute("knee", Variant::held(String("kneewidth")), 0);
    roles->setAttribute("lowRatio", Variant::held(String("no such parameter")), 0);
    classData.setObject("params", roles.get(), 0);
    component->setClassData(classData);
    return component;
}

} // namespace

TEST(DynamicsComponent, TypeNamesCompareWithoutRegardToCase)
{
    // "Gate" and the empty string both give 0, the same value as the plain compressor.
    const std::pair<const char*, int32> rows[] = {{"expander", 1}, {"Gate", 0},        {"INNERRANGE", 4},
                                                  {"", 0},         {"CompLimiter", 2}, {"expandercomp", 3}};
    for (auto [name, type] : rows)
        EXPECT_EQ(DynamicsComponent::typeFromName(String(name)), type) << name;
    EXPECT_EQ(compressor("expander")->getDynamicsType(), 1);
}

TEST(DynamicsComponent, RolesReadTheirParametersAndMissingRolesTheirDefaults)
{
    auto component = compressor();
    // Index 2 stands for the midHighThreshold and highRatio roles, index 1 for lowRatio.
    EXPECT_EQ(component->getThreshold(2), -20.0f);
    EXPECT_EQ(component->getRatio(2), 4.0f);
    EXPECT_EQ(component->getKnee(), 3.0f);
    EXPECT_FALSE(component->isActive());
    EXPECT_EQ(component->getThreshold(0), -144.0f); // no root threshold
    EXPECT_EQ(component->getRatio(1), 1.0f);        // a name that matches no parameter
    EXPECT_EQ(component->getRatio(7), 1.0f);        // an index outside the roles
    // Start values that differ from the expected range, so a call that leaves them alone fails.
    float min = 1, max = 2;
    component->getThresholdRange(min, max);
    EXPECT_EQ(min, -56.0f);
    EXPECT_EQ(max, 0.0f);

    component->setThreshold(-30.0f, 2);
    EXPECT_EQ(component->getThreshold(2), -30.0f);
    // A read-only parameter refuses the write through its role, so the -30 set before must
    // survive.
    component->findParameter("threshold")->setState(IParameter::kReadOnly, true);
    component->setThreshold(-10.0f, 2);
    EXPECT_EQ(component->getThreshold(2), -30.0f);

    // The view's curve from the component: threshold -30 of -56..0, ratio 4, knee 3 dB.
    DynamicsTransferCurve curve;
    // The -144..0 passed in gives way to the threshold parameter's own -56..0: -30 lands at 1 -
    // 30/56 = 0.4643, whereas over 144 dB it would be 0.7917.
    ASSERT_TRUE(curve.compute(*component, -144, 0));
    EXPECT_NEAR(curve.threshold.x, 1.0f - 30.0f / 56.0f, 1e-5f);
    EXPECT_NEAR(curve.knee1.x, curve.threshold.x - 3.0f / 56.0f, 1e-5f);
}

TEST(DynamicsComponent, ChangesCoalesceIntoOneSignalPerIdleTickWhileAViewIsAttached)
{
    auto component = compressor();
    Recorder recorder;
    component->addObserver(&recorder);
    const UnknownPtr<ISubject> threshold(component->findParameter("threshold"));
    const UnknownPtr<ISubject> unrelated(component->getParams().addFloat(0, 1, "other", 9));
    ASSERT_TRUE(threshold && unrelated);
    Message changed("changed");

    // Calls notify directly because this component is never initialized here; the next test covers
    // delivery from the parameters themselves.
    for (int i = 0; i < 5; ++i)
        component->notify(threshold.get(), changed);
    component->onIdle();
    EXPECT_EQ(recorder.messages, ""); // no view attached

    // The ticks come down from a node above, as in a panel's tree, which passes them only to
    // nodes that say they do idle work.
    auto strip = makeShared<Vantorin::QX::ConsoloComponent>(String("strip"));
    // The temporary SharedPtr holds a reference of its own and detach hands that one to the strip,
    // so the test's component pointer stays valid.
    ASSERT_TRUE(strip->addChild(SharedPtr<DynamicsComponent>(component.get()).detach()));
    component->addDisplay();
    for (int i = 0; i < 5; ++i)
        component->notify(threshold.get(), changed);
    // The first tick sends the one signal for five changes and clears the mark; the second shows
    // that nothing is left to send.
    strip->onIdle();
    strip->onIdle();
    EXPECT_EQ(recorder.messages, "dynamicsChanged;");

    // "other" fills no role, so its change must not signal even though a view is attached.
    component->notify(unrelated.get(), changed);
    component->onIdle();
    EXPECT_EQ(recorder.messages, "dynamicsChanged;");
    component->removeDisplay();
    component->removeObserver(&recorder);
}

TEST(DynamicsComponent, ParameterChangesReachTheComponentOnceInitialized)
{
    auto component = compressor();
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    Recorder recorder;
    component->addObserver(&recorder);
    component->addDisplay();
    component->setThreshold(-12.0f, 2);
    component->setKnee(1.0f);
    // Empties the main loop before the tick, so that change notices waiting there reach the
    // component first. Two parameters were changed, yet one signal is expected.
    while (GetMainLoop().pump(0) > 0)
    {
    }
    component->onIdle();
    EXPECT_EQ(recorder.messages, "dynamicsChanged;");
    component->removeObserver(&recorder);
    component->terminate();
}
