// ItemView: what the list view and the tree view share: rows of an item model (iitemview.h)
// shown one under the other below an optional header, scrolled by whole rows and zoomed as the
// user asks; the attaching and detaching of the model with the messages the model hears; the
// context menu, the drag of the pressed row (or of the selection it is in) and the drop onto the
// row under the pointer through the view's drop helper (itemdrophelper.h), which frames where a
// drop lands; and the observers, through the system library's signal handler.
//
// A subclass says what a row is (its item, its selection, its focus) and draws the rows. Its
// destructor calls endView first, while the model may still ask the whole view about the
// selection it is losing. The view holds its model and is an IItemView to it; the model
// observes the view for "viewAttached", "viewRemoved" and "selectionChanged", and the view
// observes the model for "changed". Main thread only.
#pragma once

#include "platform/base/iparameter.h" // Control holds its parameter
#include "platform/base/observer.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zykgui/itemviews/itemdrophelper.h"
#include "platform/zykgui/itemviews/itemviewmenu.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/idraghandler.h"

#include <string>

namespace Zyk
{

class ZYKGUI_API ItemView : public Control, public IItemView, public ISubject, public IObserver
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Control)

    // Attaches the model (counted); null detaches. What the view kept of the old model's items
    // (selection, focus, expansion) goes.
    void setModel(IItemModel* model);
    IItemModel* getModel() const { return model.get(); }
    IUnknown* getViewArgument() const { return viewArgument.get(); }

    virtual int32 countRows() const = 0;
    // The height of the header above the rows; 0 without one.
    virtual int32 getHeaderHeight() const { return 0; }
    // The style's row height times the zoom.
    int32 getRowHeight() const;
    // Larger rows for a user who wants them (1: as the style says); redraws.
    void setZoom(float factor);
    float getZoom() const { return zoom; }
    int32 getScrollRow() const { return scrollRow; }
    void scrollToRow(int32 row);
    // The row at a point of the view; -1 outside rows.
    int32 getRowAt(Point where) const;
    // The whole width of a row.
    Rect getRowRect(int32 row) const;
    virtual bool isRowSelected(int32 row) const = 0;
    // -1 without a focus.
    virtual int32 getFocusRow() const = 0;

    bool wantsFocus() const override { return true; }
    bool onWheel(const WheelEvent& event) override;
    // A context menu asked for on a row (which becomes the selection unless it is selected
    // already), else for the view itself, filled by the model.
    bool onContextMenu(Point where) override;
    // A press carried past the drag threshold drags the pressed row's object, or the
    // selection's objects when the row is selected; rows without an object stay behind.
    bool onDragDetected(const MouseEvent& press) override;
    // A step of a drag session over the view: the model decides about the row under the point.
    bool onDrag(const GUIDragEvent& event);
    // The row a drag is over now (drawn framed), -1 when none.
    int32 getDropRow() const { return dropRow; }
    std::string getTooltipText() const override;
    // The context menu opened last, while its model is attached; null otherwise.
    IMenu* getOpenMenu() const { return menu.getMenu(); }

    // IItemView (the rest is the subclass's)
    void selectItem(const ItemIndex& index, bool state) override;
    bool getFocusItem(ItemIndex& index) override;
    void setFocusItem(const ItemIndex& index, bool select) override;
    void invalidateItem(const ItemIndex& index) override;
    void invalidateView() override { invalidate(); }
    void setViewArgument(IUnknown* argument) override;
    IItemDropHelper* createDropHelper(int32 mode, IDropTargetFinder* finder) override;
    const ItemDropHelper& getDropHelper() const { return *dropHelper; }

    // ISubject: observers through the system library's signal handler.
    void addObserver(IObserver* observer) override;
    void removeObserver(IObserver* observer) override;
    void signal(IMessage& message) override;
    void deferSignal(IMessage* message) override;

    // IObserver: "changed" of the model.
    void notify(ISubject* subject, IMessage& message) override;

protected:
    ItemView();
    ~ItemView() override;

    SharedPtr<IItemModel> model;
    ItemViewMenu menu;
    int32 scrollRow = 0;
    int32 dropRow = -1;

    // For the subclass's destructor: detaches the model while the view is still whole.
    void endView();
    void send(const char* id);
    void makeVisible(int32 row);
    int32 visibleRows() const;
    Color getSelectColor() const;
    Color getFrameColor() const;

    // What the view kept of the model's items goes (a new model is coming).
    virtual void forgetItems() = 0;
    // The model was attached: the view may ask it for its items now.
    virtual void loadItems() {}
    // The model's items changed: the view lets go of what it no longer gives.
    virtual void onModelChanged() = 0;
    // The item shown in a row (the kObject null index outside the rows), and the row that shows
    // an item (-1 when none does).
    virtual ItemIndex itemAtRow(int32 row) const = 0;
    virtual int32 rowOfItem(const ItemIndex& index) const = 0;
    // Moves the focus to the row and selects as a click with the modifiers does.
    virtual void moveFocus(int32 row, int32 modifiers) = 0;
    // Moves the focus to the row and leaves the selection.
    virtual void setFocusRow(int32 row) = 0;
    virtual void setRowSelected(int32 row, bool state) = 0;
    // Whether the model lets the row be selected.
    virtual bool canSelectRow(int32 row) const
    {
        (void)row;
        return true;
    }
    // Draws the rows (and the header) inside the view's clip; info holds the style's font and
    // colours.
    virtual void drawItems(Graphics& graphics, ItemDrawInfo& info) = 0;
    void draw(Graphics& graphics) override;

private:
    SharedPtr<IUnknown> viewArgument;
    SharedPtr<ItemDropHelper> dropHelper;
    float zoom = 1.0f;

    void attachModel();
    void detachModel();
};

} // namespace Zyk
