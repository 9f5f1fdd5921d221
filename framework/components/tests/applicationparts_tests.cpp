// The small parts around the application: component singletons, parameter references, the
// single-parameter load and save of a parameter container, and command dispatch tables.
#include "framework/components/application/commanddispatcher.h"
#include "framework/components/application/componentsingleton.h"
#include "framework/components/application/parameterref.h"
#include "framework/components/floatparam.h"
#include "framework/components/intparam.h"
#include "framework/components/paramcontainer.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/components/stringparam.h"
#include "framework/components/tests/paramtesthelpers.h"
#include "framework/core/archives/attributes.h"
#include "platform/zykgui/commands/commandmsg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// Counts the managers in existence, so the tests can tell whether one was really deleted or merely
// no longer found.
int liveManagers = 0;

// Passing itself as the template argument gives the class its own instance() and peekInstance().
class Manager : public Component, public ComponentSingleton<Manager>
{
public:
    Manager() : Component(String("Manager")) { ++liveManagers; }
    ~Manager() override { --liveManagers; }
};

TEST(ComponentSingleton, IsMadeOnceUnderTheRootAndForgottenWhenItGoes)
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    // peekInstance only looks and creates nothing, so it can show that no manager exists before
    // the first instance() call.
    EXPECT_EQ(Manager::peekInstance(), nullptr);
    Manager& first = Manager::instance();
    EXPECT_EQ(&Manager::instance(), &first);
    EXPECT_EQ(liveManagers, 1);
    EXPECT_EQ(first.getParent(), static_cast<IObjectNode*>(&root));

    ASSERT_TRUE(root.removeChild(&first)); // hands the root's reference back
    first.release();
    EXPECT_EQ(liveManagers, 0);
    // The stored pointer must be cleared when the manager goes, or the next instance() would
    // return a deleted object.
    EXPECT_EQ(Manager::peekInstance(), nullptr);

    // Asked for again (as during a shut-down), it is made anew.
    Manager& second = Manager::instance();
    EXPECT_EQ(liveManagers, 1);
    ASSERT_TRUE(root.removeChild(&second));
    second.release();
}

TEST(ParameterRef, HoldsTheParameterOfAnObjectOrNothing)
{
    // Reads the count by retaining once and subtracting that reference: with two holders retain
    // gives 3 and the result is 2.
    auto references = [](IUnknown& object)
    {
        const int32 count = object.retain();
        object.release();
        return count - 1;
    };
    auto parameter = SharedPtr<IParameter>::adopt(new IntParam(0, 10, "level"));
    ParameterRef reference(parameter.get());
    ASSERT_EQ(reference.getParameter(), parameter.get());
    // One reference belongs to the local pointer and one to the ParameterRef.
    EXPECT_EQ(references(*parameter), 2); // the reference holds it

    auto plain = SharedPtr<IntParam>::adopt(new IntParam);
    auto* asObject = static_cast<IObject*>(plain.get());
    // Assigned as a plain object, so the reference has to find the parameter interface itself.
    reference.assign(asObject);
    EXPECT_NE(reference.getParameter(), nullptr);
    auto bare = SharedPtr<ParameterRef>::adopt(new ParameterRef);
    reference.assign(static_cast<IObject*>(bare.get())); // an object without a parameter
    EXPECT_EQ(reference.getParameter(), nullptr);
    // Back to the local pointer's own reference, so assigning something else released the first
    // parameter.
    EXPECT_EQ(references(*parameter), 1);
    EXPECT_EQ(ParameterRef(nullptr).getParameter(), nullptr);
}

// make is a function because each case needs two separate parameters of the same name, one to save
// and one to load into. other must differ from saved, or loading would change nothing.
struct ParamCase
{
    const char* label;
    std::function<IParameter*()> make;
    Variant saved;
    Variant other;
};

TEST(ParamContainerSingleParameter, SavesAndLoadsEachKindUnderItsName)
{
    const std::vector<ParamCase> cases = {
        {"int", [] { return static_cast<IParameter*>(new IntParam(0, 100, "gain")); }, Variant(int32(42)),
         Variant(int32(7))},
        {"float", [] { return static_cast<IParameter*>(new FloatParam(0.0, 10.0, "pan")); }, Variant(2.5),
         Variant(1.0)},
        {"string", [] { return static_cast<IParameter*>(new StringParam("label")); },
         Variant::held(String("Vocals")), Variant::held(String("Drums"))},
    };
    for (const ParamCase& c : cases)
    {
        auto written = SharedPtr<IParameter>::adopt(c.make());
        written->setValue(c.saved, false);
        auto list = SharedPtr<Attributes>::adopt(new Attributes);
        ParamContainer::saveParam(*list, *written);

        auto read = SharedPtr<IParameter>::adopt(c.make());
        read->setValue(c.other, false);
        ZykTest::RecordingController controller;
        // Connected after the first setValue, so only the load can raise the count.
        read->connect(&controller, 1);
        ASSERT_TRUE(ParamContainer::loadParam(*list, *read, true)) << c.label;
        Variant value;
        read->getValue(value);
        EXPECT_EQ(value, c.saved) << c.label;
        EXPECT_EQ(controller.changed, 1) << c.label;

        // Without update the controller hears nothing.
        read->setValue(c.other, false);
        ASSERT_TRUE(ParamContainer::loadParam(*list, *read, false)) << c.label;
        // Still 1 from the load with update, although this load changed the value too.
        EXPECT_EQ(controller.changed, 1) << c.label;
        // The controller is declared after read and so is destroyed first; disconnecting keeps the
        // parameter from pointing at it.
        read->connect(nullptr, 0);
    }
}

TEST(ParamContainerSingleParameter, AListWithoutTheNameLeavesTheParameterAsItWas)
{
    auto list = SharedPtr<Attributes>::adopt(new Attributes);
    // The list is not empty but holds a different name, so the lookup goes by name and not by
    // position.
    list->setAttribute(CString("other"), Variant(int32(3)), 0);
    auto parameter = SharedPtr<IntParam>::adopt(new IntParam(0, 100, "gain"));
    parameter->setValue(Variant(int32(12)), false);
    EXPECT_FALSE(ParamContainer::loadParam(*list, *parameter, true));
    Variant value;
    parameter->getValue(value);
    EXPECT_EQ(value.asInt(), 12);
}

// A target with three commands: one row for any name of a category, and two rows that share a
// name, of which the first wins.
struct Target
{
    std::vector<std::string> calls;
    bool any(const CommandMsg& message)
    {
        calls.push_back(std::string("any ") + message.name.str());
        return true;
    }
    // Returns false on purpose: a dispatcher that went on after a refusal would call second as
    // well and answer true.
    bool first(const CommandMsg&)
    {
        calls.push_back("first");
        return false;
    }
    bool second(const CommandMsg&)
    {
        calls.push_back("second");
        return true;
    }
};

// Rows are tried from the top, so their order decides between equal names. An empty name stands
// for any name of its category, and the row of null pointers ends the table.
constexpr CommandDispatcher<Target>::Row kTargetRows[] = {
    {"Edit", "Same", &Target::first, 0, nullptr},
    {"Edit", "Same", &Target::second, 0, nullptr},
    {"View", "", &Target::any, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

TEST(CommandDispatcher, RunsTheFirstMatchingRowAndAnswersItsResult)
{
    constexpr CommandDispatcher<Target> dispatcher(kTargetRows);
    Target target;
    auto message = [](const char* category, const char* name)
    {
        CommandMsg m;
        m.category = CString(category);
        m.name = CString(name);
        return m;
    };
    EXPECT_FALSE(dispatcher.dispatch(target, message("Edit", "Same")));
    EXPECT_TRUE(dispatcher.dispatch(target, message("View", "Zoom")));
    // No row matches, which also answers false; the recorded calls tell this apart from a handler
    // that refused.
    EXPECT_FALSE(dispatcher.dispatch(target, message("Edit", "Other")));
    EXPECT_FALSE(dispatcher.dispatch(target, message("edit", "Same"))); // byte for byte
    // Four messages led to two calls: the unknown name and the lower-case category reached no
    // handler.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"first", "any Zoom"}));
}

} // namespace
