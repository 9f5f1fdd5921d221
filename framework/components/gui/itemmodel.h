// Item models: the data side of the GUI library's item views (iitemview.h). ItemModel gives
// every operation of IItemModel its "nothing there" answer and keeps the view attached to it
// (not counted: the view holds the model). ListViewModelBase adds the column list and the row
// operations of flat lists, which reach their rows through resolveItem; ItemModelPainter draws
// the cells of a row. Main thread only.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zykgui/itemviews/iitemview.h"

namespace Zyk
{

class ListViewItem;
class Image;

class ItemModel : public Object, public IItemModel
{
    ZYK_DECLARE_CLASS(ItemModel, Object)

    ItemModel() = default;
    ItemModel(const ItemModel& other) : Object(other) {}

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    IItemView* getItemView() const { return itemView; }
    // Repaints the whole attached view; nothing without one.
    void invalidate();

    // IItemModel
    void viewAttached(IItemView* view) override { itemView = view; }
    void viewDetached(IItemView* view) override;
    int32 countFlatItems() override { return 0; }
    bool getItemTitle(String&, const ItemIndex&) override { return false; }
    bool isItemEnabled(const ItemIndex&) override { return false; }
    bool openItem(const ItemIndex&) override { return false; }
    bool onColumnClick(const ItemIndex&, int32, const ColumnClick&) override { return false; }
    bool drawCell(const ItemIndex&, int32, const ItemDrawInfo&) override { return false; }
    String getItemTooltip(const ItemIndex& index) override;
    IColumnHeaderList* getColumnHeaders() override { return nullptr; }
    bool getSortColumn(MutableCString&, bool&) override { return false; }
    IUnknown* getItemObject(const ItemIndex& index) override;
    bool appendItemMenu(IContextMenu&, const ItemIndex&, IItemView*) override { return false; }
    bool interpretCommand(const CommandMsg&, const ItemIndex&, IItemView*) override { return false; }

protected:
    IItemView* itemView = nullptr;
};

// The rows of a flat list, through resolveItem.
class ListViewModelBase : public ItemModel
{
    ZYK_DECLARE_CLASS(ListViewModelBase, ItemModel)

    // What a column shows, by its id: "icon", "title", "check", "edit", anything else the
    // row's detail of that id.
    enum ColumnType : int32
    {
        kIconColumn = 0,
        kTitleColumn = 1,
        kCheckColumn = 2,
        kEditColumn = 3,
        kDetailColumn = 4
    };

    ListViewModelBase() = default;
    ListViewModelBase(const ListViewModelBase& other);
    ~ListViewModelBase() override;

    // The row an index names (not counted), or null.
    virtual ListViewItem* resolveItem(const ItemIndex& index) = 0;

    // Made on first use through the plug-in manager; null when that fails.
    IColumnHeaderList* getColumns();
    // Without columns: column 0 is the title, every other a detail of the empty id.
    int32 getColumnType(MutableCString& columnID, int32 column);
    // Every row (the enabled ones only with enabledOnly) takes the state; one "itemChecked"
    // without a row when any changed.
    void checkAll(bool state, bool enabledOnly);
    // The row numbered row takes state, every other false; same signal.
    void setExclusiveChecked(int32 row, bool state, bool enabledOnly);
    void setAllEnabled(bool state);
    // Sends "itemChecked" with the row (null: several rows).
    virtual void signalItemChecked(ListViewItem* row);

    // IItemModel
    bool getItemTitle(String& title, const ItemIndex& index) override;
    bool isItemEnabled(const ItemIndex& index) override;
    String getItemTooltip(const ItemIndex& index) override;
    IColumnHeaderList* getColumnHeaders() override { return columns.get(); }
    IUnknown* getItemObject(const ItemIndex& index) override;
    Image* getItemIcon(const ItemIndex& index) override;

protected:
    SharedPtr<IColumnHeaderList> columns;

    void invalidateRow(int32 row);
    // Walks every row (the count read again after each one) with the setter.
    template <class Setter>
    bool forEachRow(bool enabledOnly, Setter&& setter);
};

// Cell drawing of lists.
class ItemModelPainter
{
public:
    // The style's text colour; for a disabled row the second colour laid over it at half
    // opacity.
    static Color getTextColor(const ItemDrawInfo& info, bool enabled);
    static void drawTitle(const ItemDrawInfo& info, const String& text, bool enabled);
    static void drawCheckBox(const ItemDrawInfo& info, bool checked, bool enabled);
    static void drawIcon(const ItemDrawInfo& info, Image* image, bool enabled);
};

} // namespace Zyk
