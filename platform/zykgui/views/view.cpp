/*
 * Implements the view tree: geometry, ownership, repaint requests, drawing and hit testing. Each
 * rectangle is relative to the parent, so requests climb to the root, adding offsets and clipping,
 * and reach the window there, while drawing and hit testing descend and shift the coordinates at
 * each level. Anything that changes the look calls invalidate, which needs the parent chain and
 * the visible flag intact; removing or hiding a view therefore notifies the window before the
 * state changes.
 */
#include "platform/zykgui/views/view.h"

#include "platform/base/zykassert.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>

namespace Zyk
{

View* View::fromIView(IView* view)
{
    if (!view)
        return nullptr;
    void* object = nullptr;
    if (view->queryInterface(ViewClassID::iid, &object) != kResultOk || !object)
        return nullptr;
    // The query added a reference that the caller's own one already covers.
    auto* found = static_cast<View*>(static_cast<IView*>(object));
    found->release();
    return found;
}

View::View() = default;

View::~View()
{
    // A child may live on through another reference; its parent pointer must not lead to this view
    // any more, as getWindow and invalidate follow it.
    for (SharedPtr<View>& child : children)
        child->parent = nullptr;
}

tresult View::queryInterface(const UIDBytes& iid, void** object)
{
    if (iid == ViewClassID::iid)
    {
        // The pointer is stored as an IView, the type that fromIView casts it back from, and it
        // carries a reference that the caller must release.
        retain();
        *object = static_cast<IView*>(this);
        return kResultOk;
    }
    return RefCounted<IView>::queryInterface(iid, object);
}

namespace
{

// One axis of a child's place after its parent's size changed by delta.
void follow(int32& low, int32& high, int32 delta, bool toLow, bool toHigh)
{
    // For 10 to 30 and a delta of 5, both edges attached give 10 to 35, only the high one gives 15
    // to 35, and any other combination leaves 10 to 30.
    if (toHigh)
    {
        high += delta;
        if (!toLow)
            low += delta;
    }
}

} // namespace

// The inner max keeps the range valid, as std::clamp needs the lower bound not above the upper
// one. The minimum wins: with minimum 200 and maximum 100 the result is 200.
Point SizeLimits::clamp(Point size) const
{
    return {std::clamp(size.x, minimum.x, std::max(minimum.x, maximum.x)),
            std::clamp(size.y, minimum.y, std::max(minimum.y, maximum.y))};
}

void View::setRect(const Rect& newRect)
{
    if (newRect == rect)
        return;
    // Once with the old rectangle and once with the new one, so that the place left behind is
    // repainted too.
    invalidate();
    const Point delta{newRect.getWidth() - rect.getWidth(), newRect.getHeight() - rect.getHeight()};
    rect = newRect;
    invalidate();
    // A pure move ends here: the children are placed relative to this view and move along with it.
    if (delta.x == 0 && delta.y == 0)
        return;
    for (const SharedPtr<View>& child : children)
    {
        Rect place = child->rect;
        const int32 edges = child->attachment;
        follow(place.left, place.right, delta.x, edges & kAttachLeft, edges & kAttachRight);
        follow(place.top, place.bottom, delta.y, edges & kAttachTop, edges & kAttachBottom);
        // A stretched child stops at size 0 instead of turning inside out: 0 to 10 with a delta of
        // -20 would end at -10 and is set back to 0.
        place.right = std::max(place.right, place.left);
        place.bottom = std::max(place.bottom, place.top);
        child->setRect(place);
    }
    sizeChanged();
}

void View::contentScaleChanged(float scale)
{
    scaleChanged(scale);
    for (const SharedPtr<View>& child : children)
        child->contentScaleChanged(scale);
}

// The casts undo those of setStyle step by step. This holds because setStyle stores nothing but a
// VisualStyle here.
VisualStyle* View::getStyle() const
{
    return static_cast<VisualStyle*>(static_cast<IVisualStyle*>(style.get()));
}

void View::setStyle(VisualStyle* newStyle)
{
    style = SharedPtr<IUnknown>(static_cast<IVisualStyle*>(newStyle));
    invalidate();
}

ThemeTables* View::getThemeTables() const
{
    VisualStyle* held = getStyle();
    return held ? held->getTables() : nullptr;
}

std::string View::getCursorName() const
{
    if (!cursor.empty())
        return cursor;
    VisualStyle* held = getStyle();
    return held ? held->getString("cursor") : std::string();
}

void View::setCursorName(std::string cursorName)
{
    if (cursorName == cursor)
        return;
    cursor = std::move(cursorName);
    if (Window* owner = getWindow())
        owner->updateCursor();
}

void View::setVisible(bool state)
{
    if (state == visible)
        return;
    // Must run before the flag falls: a hidden view has an empty window rectangle, so invalidate
    // would mark nothing. For the same reason only a view being shown gains from the invalidate at
    // the end.
    if (!state)
    {
        invalidate();
        if (Window* owner = getWindow())
            owner->viewRemoved(this);
    }
    visible = state;
    invalidate();
}

void View::setEnabled(bool state)
{
    if (state == enabled)
        return;
    enabled = state;
    invalidate();
}

// The new child goes to the end of the list and so on top of its siblings. Null and a view that is
// already a child here are ignored.
void View::addChild(View* child)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    if (!child || child->parent == this)
        return;
    if (child->parent)
        child->parent->removeChild(child);
    children.emplace_back(child);
    // Set before the repaint request, which finds the window through the parent.
    child->parent = this;
    child->invalidate();
    childrenChanged();
}

void View::removeChild(View* child)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    auto found = std::find_if(children.begin(), children.end(),
                              [&](const SharedPtr<View>& held) { return held.get() == child; });
    if (found == children.end())
        return;
    // Both the repaint and the notice to the window come while the child is still attached, as its
    // place in the window is found through its parents.
    child->invalidate();
    if (Window* owner = getWindow())
        owner->viewRemoved(child);
    // The moved reference keeps the child alive past the erase, until its parent pointer is
    // cleared and childrenChanged has run.
    SharedPtr<View> keep = std::move(*found);
    children.erase(found);
    child->parent = nullptr;
    childrenChanged();
}

void View::removeAllChildren()
{
    // Goes through removeChild so that each child gets the same notices; taking the last one
    // spares moving the rest.
    while (!children.empty())
        removeChild(children.back().get());
}

View* View::getChild(int32 index) const
{
    return index >= 0 && index < countChildren() ? children[size_t(index)].get() : nullptr;
}

// Searches each child's whole subtree before the next sibling and returns the first match; this
// view's own name is not tested.
View* View::findChild(const std::string& childName) const
{
    for (const SharedPtr<View>& child : children)
    {
        if (child->name == childName)
            return child.get();
        if (View* found = child->findChild(childName))
            return found;
    }
    return nullptr;
}

Window* View::getWindow() const
{
    const View* top = this;
    while (top->parent)
        top = top->parent;
    return top->window;
}

Rect View::getWindowRect() const
{
    Rect result = rect;
    for (const View* up = parent; up; up = up->parent)
    {
        // Clips in the parent's coordinates first and only then shifts to the next level. A view
        // from -10 to 20 in a parent that is 50 wide at left 100 is cut to 0 to 20 and ends as 100
        // to 120. One hidden ancestor makes the result empty.
        result = rectIntersect(result, up->getLocalRect());
        result = rectOffset(result, up->rect.left, up->rect.top);
        if (!up->visible)
            return {};
    }
    return visible ? result : Rect{};
}

Point View::windowToLocal(Point where) const
{
    for (const View* up = this; up; up = up->parent)
    {
        where.x -= up->rect.left;
        where.y -= up->rect.top;
    }
    return where;
}

void View::invalidate()
{
    invalidate(getLocalRect());
}

void View::invalidate(const Rect& local)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    Window* owner = getWindow();
    if (!owner)
        return;
    // The window's origin seen from this view, the negative of the view's own place: for a view at
    // (100, 40) it is (-100, -40), hence the minus signs below.
    const Point origin = windowToLocal({0, 0});
    const Rect shown = rectIntersect(rectOffset(local, -origin.x, -origin.y), getWindowRect());
    if (!rectIsEmpty(shown))
        owner->invalidate(shown);
}

void View::drawTree(Graphics& graphics, const Rect& clip, std::span<const Rect> region)
{
    drawTreeIn(graphics, clip, region, {0, 0});
}

// The clip is shifted into each child's coordinates on the way down, while the region stays in
// those of the view drawTree was called on; origin carries this view's place there, so the two can
// be tested side by side.
void View::drawTreeIn(Graphics& graphics, const Rect& clip, std::span<const Rect> region, Point origin)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    graphics.save();
    // Confines this view and everything below it to its rectangle until the matching restore.
    graphics.clipRect(getLocalRect());
    draw(graphics);
    for (const SharedPtr<View>& child : children)
    {
        if (!child->visible)
            continue;
        const Rect childClip =
            rectOffset(rectIntersect(clip, child->rect), -child->rect.left, -child->rect.top);
        if (rectIsEmpty(childClip))
            continue;
        const Rect placed = rectOffset(child->rect, origin.x, origin.y);
        // An empty region means no filter, not that nothing needs drawing.
        if (!region.empty() &&
            std::none_of(region.begin(), region.end(),
                         [&](const Rect& part) { return !rectIsEmpty(rectIntersect(part, placed)); }))
            continue;
        graphics.save();
        graphics.translate(float(child->rect.left), float(child->rect.top));
        child->drawTreeIn(graphics, childClip, region, {placed.left, placed.top});
        graphics.restore();
    }
    // After the children, so it lies on top, but before the restore, so it is still clipped to
    // this view.
    drawOver(graphics);
    graphics.restore();
}

View* View::findViewAt(Point where)
{
    if (!visible || !rectContains(getLocalRect(), where))
        return nullptr;
    if (coversChildrenAt(where))
        return this;
    // From the last child to the first, the reverse of drawing, so the topmost one is hit. A
    // hidden child, or one not under the point, returns null and the search goes on to the sibling
    // below.
    for (auto child = children.rbegin(); child != children.rend(); ++child)
    {
        const Rect& r = (*child)->rect;
        if (View* found = (*child)->findViewAt({where.x - r.left, where.y - r.top}))
            return found;
    }
    return this;
}

bool View::onMouseDown(const MouseEvent&)
{
    return false;
}

bool View::onMouseMove(const MouseEvent&)
{
    return false;
}

bool View::onMouseUp(const MouseEvent&)
{
    return false;
}

bool View::onWheel(const WheelEvent&)
{
    return false;
}

bool View::onKey(const KeyEvent&)
{
    return false;
}

// Gaining and losing the focus both repaint, for views that draw it.
void View::onFocus(bool)
{
    invalidate();
}

bool View::onContextMenu(Point)
{
    return false;
}

void View::draw(Graphics&) {}

} // namespace Zyk
