// Binding controls to parameters and creating views through the pure interfaces. This program
// links no framework library: the parameter, its formatter, the controller and the view factory
// below are written against platform/base and the text library's value types alone, as any
// module's classes are seen by the GUI library.
#include "platform/base/icontroller.h"
#include "platform/base/iformatter.h"
#include "platform/base/iparameter.h"
#include "platform/base/iviewfactory.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/parambinding.h"
#include "platform/zykgui/views/parameterbase.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// A heap message as the framework's objects send them: the signal handler releases it.
struct HeapMessage final : RefCounted<IMessage>
{
    MutableCString id;

    explicit HeapMessage(const char* id) : id(id) {}
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 0; }
    const Variant& getArg(int32) const override
    {
        // The method returns a reference, so the empty value has to outlive the call. One static
        // serves every index, as the message has no arguments.
        static const Variant none;
        return none;
    }
};

// Decibel text with one decimal.
struct DecibelFormatter final : Uncounted<IFormatter>
{
    int32 getFlags() override { return 0; }
    bool printString(String& text, const Variant& value) override
    {
        // Clears the text, unlike the query of the same name in the standard containers; isEmpty
        // is the query here. Without it the number would be appended to whatever the caller's
        // string held.
        text.empty();
        text.appendFloatValue(value.asDouble(), 1).append(" dB");
        return true;
    }
    bool scanString(Variant&, const String&) override { return false; }
    const char* getFactoryName() override { return nullptr; }
};

// A float parameter from -60 to +10 that signals "changed" through the signal handler, as the
// framework's parameters do, and forgets itself there when it is destroyed.
class GainParam final : public ParameterBase
{
public:
    // The optional flag lets a test see the moment of destruction. The destructor writes through
    // the pointer, so the bool must outlive the parameter.
    explicit GainParam(const char* name, bool* destroyed = nullptr)
        : ParameterBase(name, -1), destroyed(destroyed)
    {
    }
    ~GainParam() override
    {
        if (destroyed)
            *destroyed = true;
    }

    int32 getType() const override { return kFloat; }
    void getValue(Variant& result) const override { result = value; }
    void setValue(const Variant& newValue, bool) override
    {
        Variant bounded;
        boundValue(bounded, newValue);
        // The comparison uses the bounded value, so setting 20 while the value is already 10
        // signals nothing, and neither does setting 0 on a new parameter. The bool argument plays
        // no part.
        if (bounded == value)
            return;
        value = bounded;
        // The value is stored before the signal, and the message is delivered later from the main
        // loop, so a listener that reads the parameter when told finds the new value.
        GetSignalHandler().signalChange(this, new HeapMessage("changed"));
    }
    void getMin(Variant& result) const override { result = Variant(kMin); }
    void getMax(Variant& result) const override { result = Variant(kMax); }
    void getDefault(Variant& result) const override { result = Variant(0.0); }
    void boundValue(Variant& result, const Variant& in) const override
    {
        result = Variant(std::clamp(in.asDouble(), kMin, kMax));
    }
    IFormatter* getFormatter() const override { return formatter; }
    void setFormatter(IFormatter* newFormatter) override { formatter = newFormatter; }
    void toString(String& text, const Variant& in) const override
    {
        // Falls back to the variant's own text when there is no formatter or it declines. Thus 5.0
        // reads "5" without a formatter, while DecibelFormatter makes it "5.0 dB".
        if (!formatter || !formatter->printString(text, in))
            in.toString(text);
    }

    static constexpr double kMin = -60.0;
    static constexpr double kMax = 10.0;

private:
    Variant value{0.0};
    IFormatter* formatter = nullptr; // the fixture's, which outlives every parameter
    bool* destroyed;
};

// A view that remembers how it was made.
struct TestView final : RefCounted<IView>
{
    MutableCString name;
    Rect bounds;

    TestView(const CString& name, const Rect& bounds) : name(name), bounds(bounds) {}
};

// A controller with named parameters that makes the view "MeterDisplay".
class Panel final : public Uncounted<IController, IViewFactory>
{
public:
    // Takes a reference of its own. The caller keeps the one it had and must release it
    // separately, as SetUp does.
    void add(IParameter* parameter) { params.push_back(SharedPtr<IParameter>(parameter)); }

    int32 countParameters() override { return int32(params.size()); }
    IParameter* getParameterAt(int32 index) override
    {
        return index >= 0 && index < countParameters() ? params[size_t(index)].get() : nullptr;
    }
    IParameter* findParameter(const CString& name) override
    {
        // The first parameter added under a name wins. The returned pointer carries no extra
        // reference and stays valid as long as the panel holds the parameter.
        for (auto& parameter : params)
            if (parameter->getName() == name)
                return parameter.get();
        return nullptr;
    }
    IUnknown* getObject(const CString&) override { return nullptr; }
    IParameter* getParameterByTag(int32) override { return nullptr; }

    IView* createView(const CString& name, const Variant&, const Rect& bounds) override
    {
        // The new view carries one reference that passes to the caller, who has to adopt it. Any
        // other name gives null, which tells the caller that this factory has no such view.
        return name == "MeterDisplay" ? new TestView(name, bounds) : nullptr;
    }

private:
    std::vector<SharedPtr<IParameter>> params;
};

struct Control final : ParamBinding::Listener
{
    ParamBinding binding{*this};
    std::vector<std::string> shown; // the text at each change

    void paramChanged(ParamBinding& changed) override
    {
        // The text is read when the change is delivered, not when the value was set, so shown
        // holds what the parameter says at that moment.
        String text;
        changed.getText(text);
        shown.push_back(text.toUtf8());
    }
};

class ParamBindingTest : public ::testing::Test
{
protected:
    // Declared before the panel so that it is destroyed after it: the parameters keep a plain
    // pointer to this formatter, and the panel holds the last references on them.
    DecibelFormatter decibels;
    Panel panel;
    GainParam* gain = new GainParam("gain");
    GainParam* pan = new GainParam("pan");

    void SetUp() override
    {
        // The tests pump the main loop from the thread they run on, so that thread is made the
        // main one before any parameter signals.
        GetMainLoop().setMainThread();
        gain->setFormatter(&decibels);
        panel.add(gain);
        panel.add(pan);
        // This must come after the panel has added the parameters. Released earlier, the creation
        // reference would be the last one, and gain and pan would point to destroyed objects.
        gain->release(); // the panel's references keep them
        pan->release();
    }
    void deliver() { GetMainLoop().pump(0); }
};

TEST_F(ParamBindingTest, FindsTheParameterByNameThroughTheController)
{
    Control control;
    EXPECT_TRUE(control.binding.bind(&panel, "gain"));
    EXPECT_EQ(control.binding.getParameter(), gain);
    EXPECT_FALSE(control.binding.bind(&panel, "missing"));
    // A failed lookup does not keep the earlier binding: "gain" is let go although "missing" was
    // not found.
    EXPECT_EQ(control.binding.getParameter(), nullptr);
    EXPECT_FALSE(control.binding.bind(nullptr, "gain"));
}

TEST_F(ParamBindingTest, ReadsValueNormalizedValueAndFormattedText)
{
    Control control;
    ASSERT_TRUE(control.binding.bind(&panel, "gain"));
    // No delivery is needed before reading, because the getters below ask the parameter itself
    // instead of waiting for "changed".
    gain->setValue(Variant(-25.0), true);

    Variant value;
    control.binding.getValue(value);
    EXPECT_EQ(value, Variant(-25.0));
    // The range from -60 to 10 spans 70, and -25 lies 35 above its lower end, so the normalized
    // value is 35 / 70 = 0.5.
    EXPECT_FLOAT_EQ(control.binding.getNormalized(), 0.5f);
    String text;
    control.binding.getText(text);
    EXPECT_EQ(text.toUtf8(), "-25.0 dB");

    // Unbound, a control shows nothing.
    control.binding.unbind();
    control.binding.getValue(value);
    // value still held -25 from above, so an unbound binding has to overwrite the result with an
    // empty variant and not merely leave it alone.
    EXPECT_EQ(value.getType(), Variant::kEmpty);
    EXPECT_EQ(control.binding.getNormalized(), 0.f);
    control.binding.getText(text);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(ParamBindingTest, TellsTheControlOfEachChangeWithTheNewText)
{
    Control control;
    ASSERT_TRUE(control.binding.bind(&panel, "gain"));
    gain->setValue(Variant(-6.0), true);
    EXPECT_TRUE(control.shown.empty()); // "changed" arrives through the main loop
    // Delivering between the two changes matters: the text is read on delivery, so without this
    // the first entry could not show -6.0.
    deliver();
    gain->setValue(Variant(20.0), true); // bounded to +10
    deliver();
    EXPECT_EQ(control.shown, (std::vector<std::string>{"-6.0 dB", "10.0 dB"}));
}

TEST_F(ParamBindingTest, IgnoresMessagesOtherThanChanged)
{
    Control control;
    ASSERT_TRUE(control.binding.bind(&panel, "gain"));
    // A local object must not be passed to signalChange, which releases its message, so this one
    // is sent through the parameter's own signal.
    HeapMessage beginEdit("beginEdit");
    gain->signal(beginEdit);
    EXPECT_TRUE(control.shown.empty());
}

TEST_F(ParamBindingTest, HearsOnlyTheParameterItIsBoundTo)
{
    Control control;
    ASSERT_TRUE(control.binding.bind(&panel, "gain"));
    // Binding again replaces the first parameter. gain changes below as well, but only the text of
    // pan may show up.
    ASSERT_TRUE(control.binding.bind(&panel, "pan"));
    gain->setValue(Variant(-12.0), true);
    pan->setValue(Variant(5.0), true);
    deliver();
    EXPECT_EQ(control.shown, std::vector<std::string>{"5"}); // pan has no formatter

    control.binding.unbind();
    pan->setValue(Variant(-5.0), true);
    deliver();
    EXPECT_EQ(control.shown.size(), 1u);
}

TEST_F(ParamBindingTest, AChangeQueuedBeforeUnbindingIsNotDelivered)
{
    Control control;
    ASSERT_TRUE(control.binding.bind(&panel, "gain"));
    gain->setValue(Variant(-3.0), true);
    // The message is already queued at this point, so unbinding has to cut off a pending delivery
    // as well as later changes.
    control.binding.unbind();
    deliver();
    EXPECT_TRUE(control.shown.empty());
}

TEST(ParamBinding, HoldsItsParameterUntilUnbound)
{
    bool destroyed = false;
    auto* solo = new GainParam("solo", &destroyed);
    struct : ParamBinding::Listener
    {
        void paramChanged(ParamBinding&) override {}
    } listener;
    {
        ParamBinding binding(listener);
        binding.bind(solo);
        // Gives up the creation reference, which leaves the binding's as the only one. The
        // parameter survives here and goes when the binding leaves its scope.
        solo->release();
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

// A listener that unbinds, or destroys the binding, when it is told.
struct Dropper final : ParamBinding::Listener
{
    // Held by pointer so that the listener can destroy the binding from inside its own callback.
    std::unique_ptr<ParamBinding> binding = std::make_unique<ParamBinding>(*this);
    bool destroyBinding = false;
    // Has to be set before a change is delivered, as paramChanged reads through it without a
    // check.
    const bool* parameterDestroyed = nullptr;
    int calls = 0;
    bool parameterAliveInCall = false;

    void paramChanged(ParamBinding& told) override
    {
        ++calls;
        if (destroyBinding)
            binding.reset();
        else
            told.unbind();
        // After a reset, told refers to a destroyed binding, so this line uses only the listener's
        // own members. The binding has dropped its reference by now, and the flag shows whether
        // the delivery still keeps the parameter alive.
        parameterAliveInCall = !*parameterDestroyed;
    }
};

// The binding holds the only reference on the parameter when the control drops it while the
// parameter's "changed" is being delivered: the parameter survives the delivery, then goes.
TEST(ParamBinding, TheControlMayUnbindOrDestroyTheBindingWhileTold)
{
    // Each pass uses a new parameter and a new listener, so the flag and the call count start
    // afresh for both ways of dropping the binding.
    for (bool destroyBinding : {false, true})
    {
        SCOPED_TRACE(destroyBinding ? "binding destroyed" : "unbound");
        bool destroyed = false;
        auto* solo = new GainParam("solo", &destroyed);
        Dropper control;
        control.destroyBinding = destroyBinding;
        control.parameterDestroyed = &destroyed;
        control.binding->bind(solo);
        solo->release();
        solo->setValue(Variant(1.0), true);
        GetMainLoop().pump(0);
        EXPECT_EQ(control.calls, 1);
        EXPECT_TRUE(control.parameterAliveInCall);
        // Once pump has returned, the delivery no longer holds the parameter either. With no
        // reference left, it must be gone.
        EXPECT_TRUE(destroyed);
    }
}

TEST_F(ParamBindingTest, TheControllerCreatesNamedViewsThroughItsViewFactory)
{
    // Starts from the controller interface and asks the object for its view factory, as the GUI
    // library would with a controller it knows nothing more about.
    UnknownPtr<IViewFactory> factory(static_cast<IController*>(&panel));
    ASSERT_TRUE(factory);
    // The values are left, top, right and bottom, so the width is 20 - 0 = 20 and the height 500 -
    // 100 = 400.
    const Rect bounds{0, 100, 20, 500};
    auto view = SharedPtr<IView>::adopt(factory->createView("MeterDisplay", Variant(), bounds));
    ASSERT_TRUE(view);
    EXPECT_TRUE(UnknownPtr<IView>(view.get()));
    // The cast holds because Panel creates nothing but TestView objects. It gives access to the
    // bounds the view was made with.
    auto* made = static_cast<TestView*>(view.get());
    EXPECT_EQ(made->bounds, bounds);
    EXPECT_EQ(made->bounds.getWidth(), 20);
    EXPECT_EQ(made->bounds.getHeight(), 400);
    EXPECT_EQ(factory->createView("Unknown", Variant(), bounds), nullptr);
}

} // namespace
