// The ready-made flat list: ListViewModel holds ListViewItem rows in display order, with named
// columns, check marks, sorting by column (ListViewSorter) and, when asked, the first selected
// row remembered while no view shows the list. ListViewItemConverter puts selected rows on the
// clipboard as their titles, one a line. Main thread only.
#pragma once

#include "framework/components/gui/itemmodel.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/containers/container.h"
#include "platform/zykgui/views/clipboard.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <deque>
#include <vector>

namespace Zyk
{

class ListViewItem : public Object
{
    ZYK_DECLARE_CLASS(ListViewItem, Object)

    ListViewItem() = default;
    explicit ListViewItem(const String& title);
    // The copy shares the details list.
    ListViewItem(const ListViewItem& other);

    const String& getTitle() const { return title; }
    void setTitle(const String& text) { title = text; }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool state) { enabled = state; }
    bool isChecked() const { return checked; }
    void setChecked(bool state) { checked = state; }
    virtual Image* getIcon() const { return icon.get(); }
    void setIcon(Image* image) { icon = SharedPtr<Image>(image); }
    Image* getThumbnail() const { return thumbnail.get(); }
    void setThumbnail(Image* image) { thumbnail = SharedPtr<Image>(image); }
    // Per-column values, by column id; made on first use.
    Attributes& getDetails();
    // False when the row has no value for the column.
    virtual bool getDetail(Variant& value, const CString& columnID) const;
    virtual bool drawDetail(const ItemDrawInfo& info, const CString& columnID);
    virtual String getTooltip() const { return String(); }
    virtual bool editDetail(IUnknown* argument, const CString& columnID);
    // What a drag of the row carries (a new reference, null: the row stays behind): the row
    // itself unless the row stands for something else.
    virtual IUnknown* createDragObject();

    // By title, without regard to case.
    int32 compare(const Object& other) const override;
    bool toString(String& text, int32 flags) const override;
    Object* clone() const override { return new ListViewItem(*this); }
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;

private:
    String title;
    SharedPtr<Image> thumbnail;
    bool enabled = true;
    bool checked = false;
    SharedPtr<Image> icon;
    SharedPtr<Attributes> details;
};

class ListViewSorter : public Object
{
    ZYK_DECLARE_CLASS(ListViewSorter, Object)

    // Negative, 0 or positive, as a before b.
    using CompareFunction = int32 (*)(const ListViewItem& a, const ListViewItem& b);

    ListViewSorter(const String& columnID = String(), const String& title = String(),
                   CompareFunction compare = nullptr);

    const MutableCString& getColumnID() const { return columnID; }
    bool isReverse() const { return reverse; }
    void setReverse(bool state) { reverse = state; }
    // With the compare function, or the rows' own compare; then reversed when asked.
    void sort(std::deque<SharedPtr<ListViewItem>>& items) const;

    bool toString(String& text, int32 flags) const override;
    Object* clone() const override { return new ListViewSorter(*this); }

private:
    MutableCString columnID;
    String title;
    CompareFunction compareFunction;
    bool reverse = false;
};

class ListViewModel : public ListViewModelBase
{
    ZYK_DECLARE_CLASS(ListViewModel, ListViewModelBase)

    ListViewModel();
    // The rows and sorters are shared with the original; the copy has no view.
    ListViewModel(const ListViewModel& other);
    ~ListViewModel() override;

    ListViewItem* resolveItem(const ItemIndex& index) override;
    // Removes what the selection names; false (nothing removed) unless a subclass knows how.
    virtual bool removeItems(const ItemIndex& index, IItemView* selection);
    virtual void onSelectionChanged() {}
    virtual void onViewAttached(bool) {}
    virtual void onColumnRectsChanged() {}
    virtual void sortBy(const CString& columnID, bool descending);
    void signalItemChecked(ListViewItem* row) override;

    // The row is counted by the model.
    void addItem(ListViewItem* row);
    // Appends when the position is outside 0..count.
    void insertItem(int32 position, ListViewItem* row);
    // Takes the row out; it stays alive as long as the caller holds it. False when absent.
    bool removeItem(ListViewItem* row);
    // Takes out the first count rows at once (every row when there are fewer).
    void removeFirstItems(int32 count);
    void removeAll();
    int32 countItems() const { return int32(items.size()); }
    ListViewItem* getItemAt(int32 position) const;
    bool isEmpty() const { return items.empty(); }
    // The row's position as an index; false when the model has no such row.
    bool getItemIndex(ItemIndex& index, const ListViewItem* row) const;
    int32 getIndex(const ListViewItem* row) const;
    ListViewItem* getFocusItem();
    ListViewItem* getFirstSelectedItem();
    // -1 without a view, for an empty selection or a first index that is not a row.
    int32 getFirstSelectedIndex();
    // Adds the selected rows (borrowed by a container that does not own them).
    void getSelectedItems(Container& result);

    // The sorters of the sortable columns; the model keeps them.
    void addSorter(ListViewSorter* sorter);
    ListViewSorter* findSorter(const CString& columnID) const;
    ListViewSorter* getCurrentSorter() const { return currentSorter.get(); }
    // Sorts by it (the rows' own order without one), then "changed" and "sortColumnChanged".
    void setSorter(ListViewSorter* sorter);

    void setRestoreSelection(bool state) { restoreSelection = state; }
    // Handed to each view that attaches.
    void setViewArgument(IUnknown* argument) { viewArgument = SharedPtr<IUnknown>(argument); }

    // IItemModel
    int32 countFlatItems() override { return countItems(); }
    bool openItem(const ItemIndex& index) override;
    bool onColumnClick(const ItemIndex& index, int32 column, const ColumnClick& click) override;
    bool drawCell(const ItemIndex& index, int32 column, const ItemDrawInfo& info) override;
    bool getSortColumn(MutableCString& columnID, bool& descending) override;
    // Category "Edit", name "Delete": removeItems (never for a check-only request).
    bool interpretCommand(const char* category, const char* name, bool checkOnly, const ItemIndex& index);
    // A command of the row's context menu: as above.
    bool interpretCommand(const CommandMsg& command, const ItemIndex& index, IItemView* selection) override;

    // Selection, attach and sort messages of the views.
    void notify(ISubject* subject, IMessage& message) override;
    Object* clone() const override { return new ListViewModel(*this); }
    bool getProperty(Variant& value, const CString& name) override;
    bool invokeMethod(Variant& result, IMessage& call) override;

    static constexpr const char* kItemChecked = "itemChecked";
    static constexpr const char* kItemOpened = "itemOpened";
    static constexpr const char* kSortColumnChanged = "sortColumnChanged";

private:
    SharedPtr<IUnknown> viewArgument;
    bool restoreSelection = false;
    // A deque: a list that keeps only its newest rows (a log, a monitor) drops its oldest at
    // every addition, which a vector paid for by moving every row that stays.
    std::deque<SharedPtr<ListViewItem>> items;
    std::vector<SharedPtr<ListViewSorter>> sorters;
    SharedPtr<ListViewSorter> currentSorter;
    SharedPtr<ListViewItem> rememberedRow;

    void signalWithRow(const char* id, ListViewItem* row);
};

// Turns a container of rows into their titles (UTF-16LE, one a line), for the clipboard.
class ListViewItemConverter : public Object, public IClipboardConverter
{
    ZYK_DECLARE_CLASS(ListViewItemConverter, Object)

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    // True when the first row of the data has a title.
    bool canConvert(IUnknown* data, const UIDBytes& format) override;
    IUnknown* convert(IUnknown* data, const UIDBytes& format) override;
};

} // namespace Zyk
