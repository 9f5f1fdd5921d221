// ParamDisplay: the common base of the kit's curve views (the EQ and the dynamics displays). It
// holds the component it shows, tells the component while it is shown (addDisplay and
// removeDisplay), and paints the background: the style's "backimage", else its "displayback"
// colour.
//
// Made by the component's view factory; the host view holds it. Main thread only.
#pragma once

#include "dspkit/idisplaycomponent.h"

#include "framework/components/gui/usercontrol.h"

namespace Zyk
{
class Image;
class VisualStyle;
} // namespace Zyk

namespace DSPKit
{

using Zyk::int32;

class ParamDisplay : public Zyk::UserControl
{
    ZYK_DECLARE_CLASS(ParamDisplay, Zyk::UserControl)

    // Bits of the view options' mode word.
    enum Mode : int32
    {
        kMicro = 2, // a small read-out version
        kSelect = 8 // with kMicro: curves only, no input
    };

    // The view options every component's view factory gives its curve views.
    static constexpr int32 kViewStyle = 16;

    ParamDisplay(const Zyk::Rect& size, IDisplayComponent* component, int32 viewStyle, int32 mode);
    ~ParamDisplay() override;

    IDisplayComponent* getComponent() const { return component.get(); }
    bool isAttached() const { return attached; }
    bool isMicro() const { return micro; }
    bool isSelect() const { return select; }
    Zyk::Color getBackgroundColor() const { return backgroundColor; }

    // The mode of a curve view by the name a form asks for: "CurveDisplay" 0,
    // "CurveMicroDisplay" 2, "CurveSelectDisplay" 10; -1 for any other name.
    static int32 modeForViewName(const char* name);

protected:
    void onAttached(const Zyk::GUIViewEvent& event) override;
    void onRemoved() override;
    bool draw(Zyk::GUIViewEvent& event) override;

    Zyk::VisualStyle* style() const;
    // The view's size from its origin (never negative).
    Zyk::Point viewSize() const;
    void invalidate();

private:
    Zyk::SharedPtr<IDisplayComponent> component;
    Zyk::SharedPtr<Zyk::Image> backgroundImage;
    Zyk::Color backgroundColor{0, 0, 0, 255};
    bool attached = false;
    bool micro = false;
    bool select = false;
};

} // namespace DSPKit
