// The components' view factories: the curve views by name, in their modes.

#include "dspkit/dynamicscomponent.h"
#include "dspkit/eqcomponent.h"
#include "dspkit/views/paramdisplay.h"

#include "framework/core/objects/object.h"
#include "platform/zykgui/iusercontrol.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

using namespace DSPKit;
using namespace Zyk;

namespace
{

// The display behind a view that the factory made, or null.
ParamDisplay* displayOf(IView* view)
{
    IUserControlHost* host = nullptr;
    if (!view || view->queryInterface(IUserControlHost::iid, reinterpret_cast<void**>(&host)) != kResultOk)
        return nullptr;
    ParamDisplay* display = unknown_cast<ParamDisplay>(host->getUserControl());
    host->release();
    return display;
}

} // namespace

TEST(CurveViews, EachComponentMakesItsCurveViewByNameInItsMode)
{
    auto eq = SharedPtr<EQComponent>::adopt(new EQComponent(String("eq")));
    auto dynamics = SharedPtr<DynamicsComponent>::adopt(new DynamicsComponent(String("dyn")));
    IViewFactory* factories[] = {eq.get(), dynamics.get()};
    struct Case
    {
        const char* name;
        bool made;
        bool micro;
        bool select;
    };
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
            ASSERT_EQ(view != nullptr, c.made) << c.name;
            if (!c.made)
                continue;
            ParamDisplay* display = displayOf(view.get());
            ASSERT_NE(display, nullptr) << c.name;
            EXPECT_EQ(display->isMicro(), c.micro) << c.name;
            EXPECT_EQ(display->isSelect(), c.select) << c.name;
        }
}
