// The contract between the GUI library's item views (the list view, the tree view) and the item
// models that the framework writes: a view owns no data, it asks its model (IItemModel) for
// everything it shows and reports every user action back to it; the model reaches the view it is
// attached to through IItemView. Neither counts the other: the view holds its model, the model
// keeps a plain pointer to the view between viewAttached and viewDetached. Main thread only.
#pragma once

#include "platform/base/iviewfactory.h"
#include "platform/zykgui/views/graphics.h"

#include <vector>

namespace Zyk
{

class String;
class MutableCString;
class VisualStyle;
class View;
struct GUIEvent;
struct CommandMsg;
struct IContextMenu;
struct IDragSession;

// Names one item of a model: a row number, the item itself, or a tree node that yields it. A
// view that has no item to give answers kObject with a null object.
struct ItemIndex
{
    enum Kind : int16
    {
        kRow = 0,
        kObject = 1,
        kNode = 2
    };
    int16 kind = kObject;
    int32 position = 0;         // with kRow
    IUnknown* object = nullptr; // with kObject and kNode; not counted

    static ItemIndex fromRow(int32 row)
    {
        ItemIndex index;
        index.kind = kRow;
        index.position = row;
        return index;
    }
    // The row number, or -1 when the index is not a row.
    int32 getRow() const { return kind == kRow ? position : -1; }
    bool operator==(const ItemIndex&) const = default;
};

// What a view hands its model to draw or measure one cell: the view, its graphics port, the
// cell in the view's coordinates and the list's style (font, text colour, second colour).
struct ItemDrawInfo
{
    View* view = nullptr;
    Graphics* graphics = nullptr;
    Rect rect;
    VisualStyle* style = nullptr; // may be null
    Font font;
    Color textColor{0, 0, 0, 0};   // alpha 0: none given
    Color secondColor{0, 0, 0, 0}; // alpha 0: none given
};

// The columns of a list: each has an id (ASCII, compared byte for byte), a title and a width.
// {DC299B1A-2B1C-497A-A468-75DDE2262CAD}
struct IColumnHeaderList : IUnknown
{
    virtual int32 countColumns() const = 0;
    virtual void addColumn(int32 width, const char* title, const char* id, int32 flags) = 0;
    // Null outside 0..count-1.
    virtual const char* getColumnID(int32 index) const = 0;
    virtual const char* getColumnTitle(int32 index) const = 0;
    virtual int32 getColumnWidth(int32 index) const = 0;
    virtual void removeAll() = 0;

    ZYK_DECLARE_IID(0xDC299B1A, 0x2B1C, 0x497A, 0xA4, 0x68, 0x75, 0xDD, 0xE2, 0x26, 0x2C, 0xAD)
};
// The class of the column list that models create through the plug-in manager.
// {E0C5B54B-BAA3-4DAA-BE2D-E14CB50D5613}
constexpr UIDBytes kColumnHeaderListClassID{0xE0C5B54B, 0xBAA3, 0x4DAA, 0xBE, 0x2D, 0xE1,
                                            0x4C,       0xB5,   0x0D,   0x56, 0x13};

// A click into a cell, with the GUI event that made it (a mouse event of category 2 from a
// pointer; anything else from the keyboard).
struct ColumnClick
{
    const GUIEvent* event = nullptr;
};

struct IItemView;

// What a drag over an item view would do at the item under the pointer, as a drop target
// finder tells the view's drop helper: drop on the item named (kDropOnItem), or into the whole
// view, at no item (kDropOnView).
namespace ItemDropModes
{
constexpr int32 kDropOnItem = 0;
constexpr int32 kDropOnView = 4;
} // namespace ItemDropModes

// The ways an item view's drop helper serves a drag: kFindTarget asks a drop target finder on
// each step of the drag where the drop lands.
namespace ItemDropHelperModes
{
constexpr int32 kFindTarget = 2;
} // namespace ItemDropHelperModes

// Finds where a drag over an item view lands; made by whoever decides about the drop (a drag
// handler) and asked by the view's drop helper on each step the model accepted.
// {7C3E51A2-94D0-4B8E-A1F6-2D5C08E93B47}
struct IDropTargetFinder : IUnknown
{
    // position: the item under the pointer (a kObject index with a null object over no item),
    // which the finder may move onto the item that takes the drop; dropMode: one of
    // ItemDropModes. False when the drag finds no target there.
    virtual bool findDropTarget(ItemIndex& position, int32& dropMode) = 0;

    ZYK_DECLARE_IID(0x7C3E51A2, 0x94D0, 0x4B8E, 0xA1, 0xF6, 0x2D, 0x5C, 0x08, 0xE9, 0x3B, 0x47)
};

// The drop helper an item view hands out: it asks its finder where each step of a drag lands
// and frames that item, or the whole view.
// {B0A4D6E3-1F7C-4E25-8D39-6A2B9C4E0F18}
struct IItemDropHelper : IUnknown
{
    // The finder's owner goes: the helper stops asking it (when it is still the one it asks).
    virtual void forgetFinder(IDropTargetFinder* finder) = 0;

    ZYK_DECLARE_IID(0xB0A4D6E3, 0x1F7C, 0x4E25, 0x8D, 0x39, 0x6A, 0x2B, 0x9C, 0x4E, 0x0F, 0x18)
};

// Called by item views. Operations the item views do not use keep their slots out of this
// interface; every answer means "nothing there" by default (the tree and drop operations give
// that answer themselves, so that a flat model need not).
// {5A8661F7-CC02-4432-BBCD-98F9929D9CFA}
struct IItemModel : IUnknown
{
    virtual void viewAttached(IItemView* view) = 0;
    virtual void viewDetached(IItemView* view) = 0;
    virtual int32 countFlatItems() = 0;
    virtual bool getItemTitle(String& title, const ItemIndex& index) = 0;
    virtual bool isItemEnabled(const ItemIndex& index) = 0;
    virtual bool openItem(const ItemIndex& index) = 0;
    // A click into column; true when the model handled it (the view then does nothing more).
    virtual bool onColumnClick(const ItemIndex& index, int32 column, const ColumnClick& click) = 0;
    virtual bool drawCell(const ItemIndex& index, int32 column, const ItemDrawInfo& info) = 0;
    virtual String getItemTooltip(const ItemIndex& index) = 0;
    // The list of columns (not retained by the caller), or null when the model has none.
    virtual IColumnHeaderList* getColumnHeaders() = 0;
    virtual bool getSortColumn(MutableCString& columnID, bool& descending) = 0;
    // A new reference on the item's object, or null.
    virtual IUnknown* getItemObject(const ItemIndex& index) = 0;
    // Fills the context menu opened on the item; selection is the view it was opened in (its
    // selection comes with it). True when entries were added. Items added without a handler of
    // their own come back through interpretCommand.
    virtual bool appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemView* selection) = 0;
    // A command of that menu for the item and the selection; true when handled (with the
    // check-only flag: when it would be).
    virtual bool interpretCommand(const CommandMsg& command, const ItemIndex& index,
                                  IItemView* selection) = 0;

    // Tree models; a flat model keeps these answers. The tree's top item: kNode, its object the
    // root node.
    virtual bool getRootItem(ItemIndex& index)
    {
        (void)index;
        return false;
    }
    // Whether the item has children to show (a folder may have none).
    virtual bool canExpandItem(const ItemIndex&) { return false; }
    // False for an item that may not become the selection.
    virtual bool canSelectItem(const ItemIndex&) { return true; }
    // Appends each child of parent, in the order shown; true when parent has children.
    virtual bool getSubItems(std::vector<SharedPtr<IUnknown>>& items, const ItemIndex& parent)
    {
        (void)items;
        (void)parent;
        return false;
    }
    // The item's icon (the folder or the item icon; not retained by the caller), or null.
    virtual Image* getItemIcon(const ItemIndex&) { return nullptr; }
    // Draws a mark over the item's icon (info.rect is the icon's place), such as a list still
    // loading; true when it drew.
    virtual bool drawIconOverlay(const ItemIndex&, const ItemDrawInfo&) { return false; }

    // A drag over the item (a kObject index with a null object: over no item). A model that
    // accepts the drop sets the session's result and answers true.
    virtual bool canInsertData(const ItemIndex&, IDragSession&, IItemView*) { return false; }
    // Performs the drop; true when the model took the data.
    virtual bool insertData(const ItemIndex&, IDragSession&) { return false; }

    ZYK_DECLARE_IID(0x5A8661F7, 0xCC02, 0x4432, 0xBB, 0xCD, 0x98, 0xF9, 0x92, 0x9D, 0x9C, 0xFA)
};

// Implemented by item views; called by their models.
// {2E0176F9-47D7-4046-9DDB-D5256C572FCF}
struct IItemView : IUnknown
{
    // The n-th selected item in ascending order; false past the end.
    virtual bool getSelectedItem(ItemIndex& index, int32 n) = 0;
    virtual void selectItem(const ItemIndex& index, bool state) = 0;
    virtual void selectAll(bool state) = 0;
    virtual bool getFocusItem(ItemIndex& index) = 0;
    // Moves the focus to the item; with select, the selection becomes that item alone.
    virtual void setFocusItem(const ItemIndex& index, bool select) = 0;
    virtual void invalidateItem(const ItemIndex& index) = 0;
    // Repaints the whole view.
    virtual void invalidateView() = 0;
    // Something the model wants the view to keep (counted by the view); null drops it.
    virtual void setViewArgument(IUnknown* argument) = 0;
    // The view's drop helper (a new reference) serving a drag in mode (ItemDropHelperModes)
    // with the finder (not counted: its owner takes it back with forgetFinder before it goes);
    // null for a mode the view does not know (a view without a helper knows none). The helper
    // forgets the finder when the drag leaves the view or drops.
    virtual IItemDropHelper* createDropHelper(int32 mode, IDropTargetFinder* finder)
    {
        (void)mode;
        (void)finder;
        return nullptr;
    }

    ZYK_DECLARE_IID(0x2E0176F9, 0x47D7, 0x4046, 0x9D, 0xDB, 0xD5, 0x25, 0x6C, 0x57, 0x2F, 0xCF)
};

// The messages a view sends to its model's observers (through the model's ISubject).
namespace ItemViewMessages
{
constexpr const char* kSelectionChanged = "selectionChanged";
constexpr const char* kColumnRectsChanged = "columnRectsChanged";
constexpr const char* kSortColumnChanged = "sortColumnChanged";
constexpr const char* kViewAttached = "viewAttached";
constexpr const char* kViewRemoved = "viewRemoved";
} // namespace ItemViewMessages

} // namespace Zyk
