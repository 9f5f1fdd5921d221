// GraphPainter: the grid lines and labels of a two-axis graph (frequency across, level up) for
// the EQ, dynamics and spectrum views. It asks each axis (an IScale) for its marks and picks,
// from the room available, the set of marks to draw, so that lines never crowd and labels never
// overlap. Views derive from it to add their own drawing.
//
// Every look attribute has a built-in default, so a painter works without a style. The grid
// lines go through the shared LineBatch. Main thread only.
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

// Where the y labels stand.
enum GraphLabelAlignment : int32
{
    kGraphLabelCentred = 0,
    kGraphLabelLeft = 1,
    kGraphLabelRight = 2
};

class GraphPainter
{
public:
    GraphPainter(const Zyk::Rect& rect, IScale* xScale, IScale* yScale);
    virtual ~GraphPainter();

    // "textfont", "textColor", "gridColor", "fineColor", "labelWidthX", "labelWidthY",
    // "labelMarginX", "labelMarginY", "labelY" ("left", "right", "center" or 0..2),
    // "tickDistance", "opacity". A null style leaves the defaults.
    void readStyle(const Zyk::VisualStyle* style);

    void setXScale(IScale* scale);
    void setYScale(IScale* scale);
    IScale* getXScale() const { return xScale.get(); }
    IScale* getYScale() const { return yScale.get(); }
    virtual void setRect(const Zyk::Rect& area) { rect = area; }
    const Zyk::Rect& getRect() const { return rect; }

    // Grids (without the edge lines), then the labels.
    void draw(Zyk::Graphics& port);
    // With edges true the main lines at the rectangle's edges are drawn too.
    void drawXGrid(Zyk::Graphics& port, bool edges);
    void drawYGrid(Zyk::Graphics& port, bool edges);
    void drawXLabels(Zyk::Graphics& port);
    void drawYLabels(Zyk::Graphics& port);

    Zyk::Color fineColor{255, 255, 255, 255};
    Zyk::Color gridColor{255, 255, 255, 255};
    Zyk::Color textColor{255, 255, 255, 255};
    Zyk::Font font = Zyk::Font::getDefaultFont();
    int32 labelWidthX = 30;
    int32 labelWidthY = 30;
    int32 labelMarginX = 3;
    int32 labelMarginY = 3;
    int32 labelY = kGraphLabelLeft;
    // Minimum spacing of grid lines in pixels; below 1 the painter's own minimum applies.
    int32 tickDistance = -1;
    // y positions run downwards.
    bool flipY = false;

protected:
    Zyk::Rect rect;
    Zyk::SharedPtr<IScale> xScale;
    Zyk::SharedPtr<IScale> yScale;

private:
    int32 fontHeight() const;
    // The y pixel (from the top of the rectangle) of a position, with flipY applied.
    int32 yPixel(double position) const;
};

} // namespace DSPKit
