// The components' view factories: the curve and spectrum views by name, in their modes.

#include "dspkit/dynamicscomponent.h"
#include "dspkit/eqcomponent.h"
#include "dspkit/spectrumcomponent.h"
#include "dspkit/views/paramdisplay.h"
#include "dspkit/views/spectrummeterdisplay.h"

#include "framework/core/objects/object.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

using namespace DSPKit;
using namespace Zyk;

namespace
{

// The control of the kind asked for behind a view that a factory made, or null.
template <class Control>
Control* controlOf(IView* view)
{
    // Asks the view for its control host, takes the control from it and casts it to the class
    // wanted, so one null stands for a missing view, a view without a host or a control of another
    // class. The pointer is not counted for the caller, so the tests hold the view in a SharedPtr
    // while they use it.
    IUserControlHost* host = nullptr;
    if (!view || view->queryInterface(IUserControlHost::iid, reinterpret_cast<void**>(&host)) != kResultOk)
        return nullptr;
    Control* control = unknown_cast<Control>(host->getUserControl());
    // Gives back the reference that queryInterface handed out; an early return between the query
    // and this line would leak the host.
    host->release();
    return control;
}

} // namespace

TEST(CurveViews, EachComponentMakesItsCurveViewByNameInItsMode)
{
    auto eq = SharedPtr<EQComponent>::adopt(new EQComponent(String("eq")));
    auto dynamics = SharedPtr<DynamicsComponent>::adopt(new DynamicsComponent(String("dyn")));
    IViewFactory* factories[] = {eq.get(), dynamics.get()};
    // micro and select are read only where made is true, so the rows for unknown names just fill
    // them with false.
    struct Case
    {
        const char* name;
        bool made;
        bool micro;
        bool select;
    };
    // The select view is expected to be micro as well, so the two flags are not exclusive. "Curve"
    // is a mere prefix of the known names and must make no view, which rules out a match by
    // prefix.
    const Case cases[] = {{"CurveDisplay", true, false, false},
                          {"CurveMicroDisplay", true, true, false},
                          {"CurveSelectDisplay", true, true, true},
                          {"Curve", false, false, false},
                          {"", false, false, false}};
    for (IViewFactory* factory : factories)
        for (const Case& c : cases)
        {
            auto view =
                SharedPtr<IView>::adopt(factory->createView(CString(c.name), Variant(), {0, 0, 200, 100}));
            // Compares in both directions: a known name without a view fails, and so does an
            // unknown name that yields one.
            ASSERT_EQ(view != nullptr, c.made) << c.name;
            if (!c.made)
                continue;
            ParamDisplay* display = controlOf<ParamDisplay>(view.get());
            ASSERT_NE(display, nullptr) << c.name;
            EXPECT_EQ(display->isMicro(), c.micro) << c.name;
            EXPECT_EQ(display->isSelect(), c.select) << c.name;
        }
}

TEST(SpectrumViews, TheComponentMakesEachSpectrumViewByNameWithItsOptions)
{
    auto spectrum = SharedPtr<SpectrumComponent>::adopt(new SpectrumComponent);
    constexpr int32 kNone = -1; // no view, or the colour legend (which has no options)
    struct Case
    {
        const char* name;
        bool made;
        int32 options;
    };
    // spectrumTransparentDisplay and spectrumBackground expect the same options, so two names may
    // lead to equally configured displays.
    const Case cases[] = {{"spectrumDisplay", true, 0},
                          {"spectrumTransparentDisplay", true, SpectrumMeterDisplay::kTransparent},
                          {"microSpectrumDisplay", true, SpectrumMeterDisplay::kCompact},
                          {"spectrumSecondaryDisplay", true, SpectrumMeterDisplay::kSecondary},
                          {"spectrumBackground", true, SpectrumMeterDisplay::kTransparent},
                          {"spectrumColorDisplay", true, kNone},
                          {"spectrum", false, kNone}};
    for (const Case& c : cases)
    {
        auto view =
            SharedPtr<IView>::adopt(spectrum->createView(CString(c.name), Variant(), {0, 0, 300, 120}));
        ASSERT_EQ(view != nullptr, c.made) << c.name;
        if (!c.made)
            continue;
        // The legend is a different control class without options, so its class is all that is
        // checked; asking it for a SpectrumMeterDisplay would give null.
        if (c.options == kNone)
        {
            EXPECT_NE(controlOf<SpectrumColorDisplay>(view.get()), nullptr) << c.name;
            continue;
        }
        SpectrumMeterDisplay* display = controlOf<SpectrumMeterDisplay>(view.get());
        ASSERT_NE(display, nullptr) << c.name;
        EXPECT_EQ(display->getOptions(), c.options) << c.name;
    }
}
