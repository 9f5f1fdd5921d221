// DynamicsCurveDisplay: the transfer curve of a dynamics processor over a level grid. The user
// drags the threshold handle (across only) and, for the compressor, the end point (the ratio),
// and turns the wheel over the threshold handle to change the knee. A press away from the
// handles grabs the threshold, or the ratio near the right edge. Everything goes through the
// component's IDynamicsEditor.
//
// The curve, grid and handles are rendered into a bitmap whenever the component signals a
// change or the hovered handle changes; a repaint draws the bitmap. A threshold range of zero
// width draws only the background and offers no handles.
//
// DynamicsHandleDragHandler: the drag of one handle.
//
// Made by the dynamics component's view factory; the host view holds it. Main thread only.
#pragma once

#include "dspkit/dynamicscurve.h"
#include "dspkit/idynamicseditor.h"
#include "dspkit/views/axisscales.h"
#include "dspkit/views/handledraghandler.h"
#include "dspkit/views/handlepainter.h"
#include "dspkit/views/paramdisplay.h"

#include "framework/core/portable/interpolator.h"

namespace Zyk
{
class Bitmap;
}

namespace DSPKit
{

class DynamicsCurveDisplay : public ParamDisplay
{
    ZYK_DECLARE_CLASS(DynamicsCurveDisplay, ParamDisplay)

    enum Handle : int32
    {
        kThreshold = 1,
        kRatio = 2,     // the compressor's end point
        kStart = 3,     // the start point of the other kinds
        kNear = 0x10000 // grabbed by proximity, not on the handle itself
    };

    struct Hit
    {
        int32 code = -1; // a handle, possibly with kNear
        Zyk::Point offset;
    };

    DynamicsCurveDisplay(const Zyk::Rect& size, IDynamicsEditor* editor, int32 viewStyle, int32 mode);
    ~DynamicsCurveDisplay() override;

    IDynamicsEditor* getEditor() const { return editor.get(); }
    const DynamicsTransferCurve& getCurve() const { return curve; }
    bool hasCurve() const { return curveValid; }
    int32 getHoverHandle() const { return hoverHandle; }
    void setHoverHandle(int32 code);
    Zyk::Bitmap* getCurveBitmap() const { return curveBitmap.get(); }
    Zyk::Bitmap* getGridBitmap() const { return grid.get(); }
    Hit hitTest(Zyk::Point where) const;
    // Applies a handle's position (view coordinates) to the editor.
    void moveHandle(int32 code, float x, float y);

    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    Zyk::IMouseHandler* createMouseHandler(const Zyk::GUIMouseEvent& event) override;

protected:
    void onAttached(const Zyk::GUIViewEvent& event) override;
    void onRemoved() override;
    void onSize(Zyk::Point size) override;
    void onScaleChanged(int32 kind, float scale) override;
    bool draw(Zyk::GUIViewEvent& event) override;
    bool onMouseMove(Zyk::GUIMouseEvent& event) override;
    bool onMouseWheel(Zyk::GUIMouseEvent& event) override;

private:
    Zyk::SharedPtr<IDynamicsEditor> editor;
    HandlePainter handlePainter;
    Core::LinearInterpolator unitAxis;
    Core::LinearInterpolator xPixelAxis;
    Core::LinearInterpolator yPixelAxis;
    DynamicsTransferCurve curve;
    bool curveValid = false;
    Zyk::SharedPtr<LevelScale> levelScale;
    Zyk::SharedPtr<Zyk::Bitmap> grid;
    Zyk::SharedPtr<Zyk::Bitmap> curveBitmap;
    int32 width = 0;
    int32 height = 0;
    float contentScale = 1.f; // the window's, taken on attach; the bitmaps are made at it
    float maxLevel = 0.f;
    float minLevel = -50.f;
    float range = -1.f;
    float s = -1.f;
    int32 hoverHandle = -1;
    bool observing = false;

    float styleMetric(const char* key, float fallback) const;
    Zyk::Color styleColor(const char* key, Zyk::Color fallback) const;
    void readHandleStyle();
    void updateCurveModel();
    void prepareGrid();
    void render();
    void renderCurve(Zyk::Graphics& port);
    void addKnee(Zyk::Graphics& port, const CurvePoint& k1, const CurvePoint& k2) const;
};

class DynamicsHandleDragHandler : public HandleDragHandler
{
    ZYK_DECLARE_CLASS(DynamicsHandleDragHandler, HandleDragHandler)

    DynamicsHandleDragHandler(DynamicsCurveDisplay* view = nullptr, int32 code = -1, Zyk::Point offset = {});
    Zyk::Object* clone() const override { return new DynamicsHandleDragHandler(*this); }

protected:
    bool canEdit() const override;
    void beginDrag() override;
    void dragTo(float x, float y) override;
    void endDrag() override;

private:
    DynamicsCurveDisplay* view; // the control, held by the gesture's host view
    int32 code;

    void edit(bool begin);
};

} // namespace DSPKit
