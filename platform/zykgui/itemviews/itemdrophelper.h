// ItemDropHelper: the part of an item view (the list view, the tree view) that says where a drag
// over it lands and frames that place. Each view owns one. Without a finder the item under the
// pointer that the model accepted is framed; a drag handler that knows better (a file browser's,
// which drops onto the folder that holds a file row, or into the shown folder below the rows)
// hands in a finder through IItemView::createDropHelper, and the helper asks it on every step:
// the finder may move the place onto another item, or answer the whole view, which is then
// framed all round. The view forgets the finder when the drag leaves or drops.
//
// Owned (counted) by its view and by whoever asked for it; holds the view and the finder
// without counting them (the view's end calls viewGone, the finder's owner forgetFinder).
// Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zykgui/itemviews/iitemview.h"

#include <functional>

namespace Zyk
{

class View;

class ZYKGUI_API ItemDropHelper final : public RefCounted<IItemDropHelper>
{
public:
    // itemRect: the rectangle of an item in the view; empty when the view does not show it.
    ItemDropHelper(View& view, std::function<Rect(const ItemIndex&)> itemRect);

    void setFinder(IDropTargetFinder* finder) { this->finder = finder; }
    IDropTargetFinder* getFinder() const { return finder; }
    // A step of a drag that the model accepted at position (moved where the finder moves it):
    // false when the finder finds no target, and then nothing is framed.
    bool findTarget(ItemIndex& position);
    // The drag left the view or dropped: no frame and no finder.
    void finish();
    // ItemDropModes of the place framed now.
    int32 getDropMode() const { return dropMode; }
    // The framed rectangle in the view; empty while nothing is framed.
    const Rect& getFrame() const { return frame; }
    void draw(Graphics& graphics, Color color) const;
    void viewGone() { view = nullptr; }

    // IItemDropHelper
    void forgetFinder(IDropTargetFinder* owned) override;

private:
    View* view;
    std::function<Rect(const ItemIndex&)> itemRect;
    IDropTargetFinder* finder = nullptr;
    int32 dropMode = ItemDropModes::kDropOnItem;
    Rect frame;

    void setFrame(const Rect& rect);
};

} // namespace Zyk
