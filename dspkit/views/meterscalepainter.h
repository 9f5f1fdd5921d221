// MeterScalePainter: the tick lines and dB labels along one level meter. It asks the meter's
// scale (kinds 1 every dB, 2 ticks, 3 labels, dense to sparse) for its marks and draws the
// densest set whose lines stand more than 6 pixels apart. Works without a style. Main thread only.
#pragma once

#include "dspkit/iscale.h"

#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/graphics.h"

namespace Zyk
{
class VisualStyle;
}

namespace DSPKit
{

class MeterScalePainter
{
public:
    enum Mode : int32
    {
        kHorizontal = 1,    // positions run to the right
        kVertical = 2,      // positions run upwards
        kLeftLabels = 0x200 // vertical meters: labels aligned left instead of right
    };

    // Direction 1, the default colours and font, the scale retained.
    void init(IScale* scale);
    // "textfont", "scale.tickcolor", "scale.textcolor", "opacity". A null style changes nothing.
    void readStyle(const Zyk::VisualStyle* style);
    // The alpha of both colours.
    void setOpacity(float opacity);

    void drawTicks(Zyk::Graphics& port, const Zyk::Rect& rect, int32 mode);
    void drawLabels(Zyk::Graphics& port, const Zyk::Rect& rect, int32 mode);

    // A negative direction reverses the scale.
    double direction = 1.0;
    Zyk::Color tickColor{211, 211, 211, 255};
    Zyk::Color textColor{211, 211, 211, 255};
    Zyk::Font font = Zyk::Font::getDefaultFont();

private:
    Zyk::SharedPtr<IScale> scale;

    double directed(double position) const;
    // Draws the kind's lines from the last mark to the first, none closer than 6 pixels.
    void drawKind(Zyk::Graphics& port, const Zyk::Rect& rect, int32 mode, int32 kind, float width);
};

} // namespace DSPKit
