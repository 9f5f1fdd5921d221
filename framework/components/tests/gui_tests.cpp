// Item models with the GUI library's list view, on the headless back end.
#include "framework/components/gui/draghandler.h"
#include "framework/components/gui/listviewmodel.h"
#include "framework/components/gui/tooltippopup.h"
#include "framework/components/gui/usercontrol.h"
#include "framework/components/tests/guitesthelpers.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/containers/objectarray.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/base/istream.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/views/clipboard.h"
#include "platform/zykgui/views/contexthelp.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/iatomtable.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Zyk;
using namespace ZykGuiTest;

namespace
{

// Records the messages a subject sends: the id, and the title of a row argument ("-" for none).
class Recorder : public Object
{
public:
    std::vector<std::string> heard;
    ZYK_BEGIN_GCC12_STRING_BUILDING
    void notify(ISubject*, IMessage& message) override
    {
        std::string entry = message.getID().str();
        if (message.getArgCount() > 0)
        {
            // The cast gives null for an argument that is not a row, so such messages end in "-".
            // A message without arguments, such as "sortColumnChanged", is recorded as its id
            // alone.
            ListViewItem* row = unknown_cast<ListViewItem>(message.getArg(0).getObject());
            entry += row ? " " + text(row->getTitle()) : " -";
        }
        heard.push_back(entry);
    }
    ZYK_END_GCC12_STRING_BUILDING
};

int32 compareDetails(const ListViewItem& a, const ListViewItem& b)
{
    Variant x, y;
    a.getDetail(x, "size");
    b.getDetail(y, "size");
    // Negative puts a first, so the order is ascending: sizes 3 and 1 give 2, and the row with 3
    // goes after the other. The sizes used here are small enough for the difference not to
    // overflow.
    return x.asInt() - y.asInt();
}

// A list of rows with a check column, a title column and a size column, shown in a list view
// inside a headless window.
class ListFixture : public ::testing::Test
{
protected:
    // The widths are named because tests add them up to find a header: title covers x from 20 to
    // 120 and size starts at 120.
    static constexpr int32 kCheckWidth = 20;
    static constexpr int32 kTitleWidth = 100;

    SharedPtr<ListViewModel> model = SharedPtr<ListViewModel>::adopt(new ListViewModel);
    SharedPtr<Recorder> recorder = SharedPtr<Recorder>::adopt(new Recorder);
    SharedPtr<HeadlessWindow> window = makeShared<HeadlessWindow>(300, 200);
    SharedPtr<ListView> list = makeShared<ListView>();

    void SetUp() override
    {
        IColumnHeaderList* columns = model->getColumns();
        ASSERT_NE(columns, nullptr);
        columns->addColumn(kCheckWidth, "", "check", 0);
        columns->addColumn(kTitleWidth, "Title", "title", 0);
        columns->addColumn(60, "Size", "size", 0);
        // The temporary pointer gives up its reference at the end of the statement, so the sorter
        // lives on through the model. Its id must equal the column's, which is how a header click
        // finds it.
        model->addSorter(SharedPtr<ListViewSorter>::adopt(new ListViewSorter("title", "Title")).get());
        // This one brings its own comparison, because it orders by a detail and not by the title.
        model->addSorter(
            SharedPtr<ListViewSorter>::adopt(new ListViewSorter("size", "Size", &compareDetails)).get());
        model->addObserver(recorder.get());
        list->setRect({0, 0, 300, 200});
        // The list starts at the window's origin and has its size, so a point inside the list can
        // be passed to window->click() unchanged.
        window->setContent(list.get());
    }
    void TearDown() override
    {
        // The recorder is taken off and the view let go of the model while all of them still
        // exist, before pump() runs what is left.
        model->removeObserver(recorder.get());
        list->setModel(nullptr);
        pump();
    }

    // The returned pointer is borrowed from the model, which keeps the row after the local
    // reference ends. It must not be used once the row has been removed.
    ListViewItem* add(const char* title, int32 size = 0, bool enabled = true)
    {
        auto row = SharedPtr<ListViewItem>::adopt(new ListViewItem(String(title)));
        row->getDetails().setAttribute("size", Variant(size), 0);
        row->setEnabled(enabled);
        model->addItem(row.get());
        return row.get();
    }
    void show() { list->setModel(model.get()); }

    Point cell(int32 row, int32 column) const
    {
        const Rect r = list->getCellRect(row, column);
        // The centre of the cell keeps clicks away from the borders to neighbouring rows and
        // columns.
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    ZYK_BEGIN_GCC12_STRING_BUILDING
    std::string titles() const
    {
        std::string result;
        for (int32 i = 0; i < model->countItems(); ++i)
            result += (i ? "," : "") + text(model->getItemAt(i)->getTitle());
        return result;
    }
    ZYK_END_GCC12_STRING_BUILDING
    std::string checks() const
    {
        std::string result;
        // One character a row in model order, the same form as in the check cases, so "x..x" means
        // that the first and last of four rows are checked.
        for (int32 i = 0; i < model->countItems(); ++i)
            result += model->getItemAt(i)->isChecked() ? "x" : ".";
        return result;
    }
};

//------------------------------------------------------------------------------------------------
// Check column

struct CheckCase
{
    const char* name;
    int32 modifiers;   // of the click (window modifiers)
    int32 row;         // clicked in the check column
    const char* start; // check marks before ("x" checked); row 1 is disabled
    const char* after;
    // The complete list of messages expected from the click, so an extra message fails the case as
    // well as a missing one.
    std::vector<std::string> heard;
    int32 focusRow; // -1: unchanged (none)
};

class CheckColumnClicks : public ListFixture, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(CheckColumnClicks, GiveTheRowsTheirMarksAndOneMessage)
{
    const CheckCase& c = GetParam();
    const char* names[] = {"a", "b", "c", "d"};
    // Builds the four rows with b disabled, and sets each mark from the character at the same
    // place in start.
    for (int32 i = 0; i < 4; ++i)
        add(names[i], 0, i != 1)->setChecked(c.start[i] == 'x');
    show();
    // Drops what adding and showing the rows has sent, so that the comparison below covers the
    // click alone.
    recorder->heard.clear();

    window->click(cell(c.row, 0), c.modifiers);
    pump();

    EXPECT_EQ(checks(), c.after);
    EXPECT_EQ(recorder->heard, c.heard);
    EXPECT_EQ(list->getFocusRow(), c.focusRow);
}

// With the command key the clicked row decides: its new state goes to every enabled row. In "x.xx"
// row 0 is checked, so the enabled rows are cleared; in ".x.." it is unchecked, so they are
// checked and disabled row 1 keeps its mark, giving "xxxx". One row changed alone is named in the
// message, while a change across rows sends a single message without a row. The focus moves for
// the shift click and the disabled row, not for the others.
INSTANTIATE_TEST_SUITE_P(
    ListViewModel, CheckColumnClicks,
    ::testing::Values(
        CheckCase{"PlainClickTogglesTheRow", 0, 2, "....", "..x.", {"itemChecked c"}, -1},
        CheckCase{"CommandClickOnCheckedRowUnchecksEveryEnabledRow",
                  kCommandKey,
                  0,
                  "x.xx",
                  "....",
                  {"itemChecked -"},
                  -1},
        CheckCase{"CommandClickOnUncheckedRowChecksAllEnabled",
                  kCommandKey,
                  2,
                  "....",
                  "x.xx",
                  {"itemChecked -"},
                  -1},
        CheckCase{"ShiftClickChecksThatRowAlone", kShiftKey, 3, "x.x.", "...x", {"itemChecked -"}, 3},
        CheckCase{"DisabledRowChangesNothing", 0, 1, "x...", "x...", {}, 1},
        CheckCase{
            "CommandClickLeavesDisabledRowsAlone", kCommandKey, 0, ".x..", "xxxx", {"itemChecked -"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListFixture, CheckAllOnRowsAlreadyInThatStateSendsNothing)
{
    add("a")->setChecked(true);
    add("b")->setChecked(true);
    show();
    recorder->heard.clear();
    // Both rows are checked already, so nothing changes and no message is due.
    model->checkAll(true, false);
    EXPECT_TRUE(recorder->heard.empty());
    // Row 0 keeps its mark and b loses its own, which is a change, so one message without a row is
    // sent.
    model->setExclusiveChecked(0, true, false);
    EXPECT_EQ(checks(), "x.");
    EXPECT_EQ(recorder->heard, std::vector<std::string>{"itemChecked -"});
}

TEST_F(ListFixture, AClickOutsideTheCheckColumnSelectsAndDoesNotCheck)
{
    add("a");
    add("b");
    add("c");
    show();
    window->click(cell(0, 1));
    // Extends the selection from the row clicked before, 0, to row 2, taking in the row between
    // them.
    window->click(cell(2, 1), kShiftKey);
    EXPECT_EQ(checks(), "...");
    EXPECT_EQ(list->getSelectedRows(), (std::set<int32>{0, 1, 2}));
    // The command key switches one row and leaves the others selected, so 1 drops out of {0, 1,
    // 2}.
    window->click(cell(1, 1), kCommandKey);
    EXPECT_EQ(list->getSelectedRows(), (std::set<int32>{0, 2}));
    EXPECT_EQ(text(model->getFirstSelectedItem()->getTitle()), "a");
}

//------------------------------------------------------------------------------------------------
// Sorting

TEST_F(ListFixture, HeaderClicksSortByTheColumnThenTheOtherWay)
{
    add("beta", 3);
    add("Alpha", 1);
    add("gamma", 2);
    show();
    recorder->heard.clear();
    // x is 30, inside the title column, and y is 5, inside the header above the rows.
    const Point titleHeader{kCheckWidth + 10, 5};

    window->click(titleHeader);
    pump();
    EXPECT_EQ(titles(), "Alpha,beta,gamma"); // case does not count
    EXPECT_EQ(recorder->heard.back(), "sortColumnChanged");

    // A second click on the same header turns the direction round, where a click on another header
    // starts ascending.
    window->click(titleHeader);
    pump();
    EXPECT_EQ(titles(), "gamma,beta,Alpha");
    MutableCString id;
    bool descending = false;
    ASSERT_TRUE(model->getSortColumn(id, descending));
    EXPECT_STREQ(id.str(), "title");
    EXPECT_TRUE(descending);

    // x is 130, inside the size column. Sizes 1, 2 and 3 belong to Alpha, gamma and beta.
    window->click({kCheckWidth + kTitleWidth + 10, 5});
    EXPECT_EQ(titles(), "Alpha,gamma,beta"); // by the size detail, ascending
}

TEST_F(ListFixture, SortByUnknownColumnOrTheCurrentSortChangesNothing)
{
    add("b");
    add("a");
    show();
    recorder->heard.clear();
    // No sorter has this id, so the order stays and nothing is sent.
    model->sortBy("nothing", false);
    EXPECT_EQ(titles(), "b,a");
    EXPECT_TRUE(recorder->heard.empty());

    model->sortBy("title", false);
    pump();
    EXPECT_EQ(titles(), "a,b");
    recorder->heard.clear();
    // Same column and same direction as the sort in force, so it is not applied or announced
    // again.
    model->sortBy("title", false);
    pump();
    EXPECT_TRUE(recorder->heard.empty());
}

//------------------------------------------------------------------------------------------------
// Selection memory

TEST_F(ListFixture, TheFirstSelectedRowIsSelectedAgainInTheNextView)
{
    add("a");
    add("b");
    add("c");
    model->setRestoreSelection(true);
    show();
    window->click(cell(1, 1));
    list->setModel(nullptr);
    // The rows move while no view shows them: the row itself is remembered, not its place.
    model->sortBy("title", true);

    auto next = makeShared<ListView>();
    next->setRect({0, 0, 300, 200});
    next->setModel(model.get());
    // Sorted downwards the rows are c, b, a, and the selected b is found at row 1.
    EXPECT_EQ(next->getSelectedRows(), std::set<int32>{1});
    EXPECT_EQ(text(model->getFirstSelectedItem()->getTitle()), "b");
    // The view is local and the model belongs to the fixture, so the view lets go of it before it
    // is destroyed.
    next->setModel(nullptr);
}

TEST_F(ListFixture, WithoutRestoreSelectionTheNextViewStartsEmpty)
{
    add("a");
    add("b");
    show();
    window->click(cell(1, 1));
    list->setModel(nullptr);
    // The fixture's model was not told to restore anything, so the earlier click on row 1 has no
    // effect on this view.
    auto next = makeShared<ListView>();
    next->setModel(model.get());
    EXPECT_TRUE(next->getSelectedRows().empty());
    next->setModel(nullptr);
}

TEST_F(ListFixture, ARemovedRowLeavesTheSelection)
{
    add("a");
    add("b");
    show();
    window->click(cell(1, 1));
    model->removeItem(model->getItemAt(1));
    // The test sends the change itself after removing the row, and the view and the model are both
    // checked for the lost selection after that.
    model->signalChanged();
    pump();
    EXPECT_TRUE(list->getSelectedRows().empty());
    EXPECT_EQ(model->getFirstSelectedItem(), nullptr);
}

//------------------------------------------------------------------------------------------------
// Clipboard

TEST_F(ListFixture, SelectedRowsGoToTheClipboardAsTitlesOneALine)
{
    // Starts the kernel unless an earlier test has done so, because turning rows into clipboard
    // text needs it.
    ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());
    add("a");
    // An untitled row in the middle is left out and adds no empty line, so the text is "a\nb".
    add("");
    add("b");
    show();
    list->selectAll(true);
    ObjectArray selection;
    model->getSelectedItems(selection);
    GetClipboard().clear();
    ASSERT_EQ(GetClipboard().setData(static_cast<IObject*>(&selection)), kResultOk);
    String copied;
    ASSERT_TRUE(GetClipboard().getText(copied));
    EXPECT_EQ(text(copied), "a\nb");
}

TEST_F(ListFixture, RowsWhoseFirstIsUntitledAreNotConvertedAndLeaveTheClipboard)
{
    ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());
    add("");
    add("b");
    ObjectArray rows;
    rows.add(model->getItemAt(0));
    rows.add(model->getItemAt(1));
    auto converter = SharedPtr<ListViewItemConverter>::adopt(new ListViewItemConverter);
    // The first row decides: it has no title, so the rows are refused although the second one is
    // called "b".
    EXPECT_FALSE(converter->canConvert(static_cast<IObject*>(&rows), kClipboardTextFormat));
    // Text is put in first, so the test can show that a refused setData() leaves the earlier
    // content in place.
    GetClipboard().setText(String("kept"));
    EXPECT_EQ(GetClipboard().setData(static_cast<IObject*>(&rows)), kResultFalse);
    String copied;
    GetClipboard().getText(copied);
    EXPECT_EQ(text(copied), "kept");
}

TEST(ListViewItemConverterText, IsUtf16LittleEndian)
{
    // The two bytes are the UTF-8 form of U+00E4, a character outside ASCII, so the byte order and
    // the width of the result can both be seen.
    auto row = SharedPtr<ListViewItem>::adopt(new ListViewItem(String::fromUTF8("\xC3\xA4")));
    ObjectArray rows;
    rows.add(row.get());
    auto converter = SharedPtr<ListViewItemConverter>::adopt(new ListViewItemConverter);
    auto converted =
        SharedPtr<IUnknown>::adopt(converter->convert(static_cast<IObject*>(&rows), kClipboardTextFormat));
    UnknownPtr<IStream> stream{converted.get()};
    ASSERT_TRUE(stream);
    uint8 bytes[4] = {};
    // Four bytes are asked for and two arrive: one UTF-16 unit with no byte order mark before it
    // and no terminator after it.
    EXPECT_EQ(stream->read(bytes, 4), 2);
    EXPECT_EQ(bytes[0], 0xE4);
    EXPECT_EQ(bytes[1], 0x00);
}

//------------------------------------------------------------------------------------------------
// Script surface and rendering

Variant call(Object& object, Message& message)
{
    Variant result;
    // Expects the model to know the method. A failure is reported but does not end the test, and
    // the result is still returned.
    EXPECT_TRUE(object.invokeMethod(result, message));
    return result;
}

TEST_F(ListFixture, ScriptAddsTitlesAndIgnoresPositionsOutOfRange)
{
    add("a");
    add("b");
    String title("c");
    Message addItem("addItem", Variant(title));
    call(*model, addItem);
    EXPECT_EQ(titles(), "a,b,c");
    // Position 7 lies outside the three rows. The call still counts as answered, since call()
    // expects true, and the rows stay as they are.
    Message removeSeven("removeItem", Variant(7));
    call(*model, removeSeven);
    EXPECT_EQ(titles(), "a,b,c");
    Message removeFirst("removeItem", Variant(0));
    call(*model, removeFirst);
    EXPECT_EQ(titles(), "b,c");
    // The row is passed as a borrowed object, so the model must keep it alive during the call. The
    // rows are now b and c, which puts c at index 1.
    Message getIndex("getIndex", Variant::borrowedObject(static_cast<IObject*>(model->getItemAt(1))));
    EXPECT_EQ(call(*model, getIndex).asInt(), 1);
}

TEST_F(ListFixture, SelectedRowsAreDrawnHighlightedAndScrolledRowsFromTheTop)
{
    for (const char* title : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"})
        add(title);
    show();
    window->click(cell(2, 1));
    window->render();
    // The same column is compared in rows 2 and 3. Both show size 0, so the pixels differ because
    // of the highlight and not the text.
    const Point selected = cell(2, 2);
    const Point plain = cell(3, 2);
    EXPECT_NE(window->getBitmap().getPixel(selected.x, selected.y),
              window->getBitmap().getPixel(plain.x, plain.y));

    // Arrow keys move the selection and scroll it into view.
    KeyEvent down;
    down.key = KeyEvent::kKeyArrowDown;
    for (int32 i = 0; i < 10; ++i)
        window->dispatchKey(down);
    // The click left the focus on row 2, and ten steps down lead to 12, the last of the 13 rows.
    EXPECT_EQ(list->getFocusRow(), 12);
    EXPECT_GT(list->getScrollRow(), 0);
    // Maps the centre of a cell back to its row, which holds after scrolling only if drawing
    // positions and hit testing use the same scroll row.
    EXPECT_EQ(list->getRowAt(cell(12, 1)), 12);
}

TEST(ListViewModelWithoutColumns, ShowsTheTitleInColumnZeroAndTheEmptyDetailAfter)
{
    auto model = SharedPtr<ListViewModel>::adopt(new ListViewModel);
    auto row = SharedPtr<ListViewItem>::adopt(new ListViewItem(String("a")));
    model->addItem(row.get());
    MutableCString id;
    EXPECT_EQ(model->getColumnType(id, 0), ListViewModelBase::kTitleColumn);
    EXPECT_EQ(model->getColumnType(id, 1), ListViewModelBase::kDetailColumn);
    // The id is empty because there is no column to take it from, though the cell still counts as
    // a detail.
    EXPECT_STREQ(id.str(), "");
    ItemDrawInfo info;
    EXPECT_FALSE(row->drawDetail(info, id));
    // The model answers true for a cell of an existing row even though the row has no such detail
    // to draw. Row 1 does not exist, so there the answer is false.
    EXPECT_TRUE(model->drawCell(ItemIndex::fromRow(0), 1, info));
    EXPECT_FALSE(model->drawCell(ItemIndex::fromRow(1), 0, info));
}

TEST(ItemModelPainterColors, DimDisabledTextWithHalfTheSecondColour)
{
    ItemDrawInfo info;
    info.textColor = Color(200, 100, 0, 255);
    info.secondColor = Color(100, 100, 100, 255);
    // An enabled item keeps its text colour unchanged, and the second colour plays no part.
    EXPECT_EQ(ItemModelPainter::getTextColor(info, true), info.textColor);
    // channel * (1 - 127/255) + overlay (second * 0.5; alpha 127)
    EXPECT_EQ(ItemModelPainter::getTextColor(info, false), Color(150, 100, 50, 255));
    // A default ItemDrawInfo has opaque black text, so an item is readable before any colour is
    // set.
    EXPECT_EQ(ItemModelPainter::getTextColor(ItemDrawInfo{}, true), Color(0, 0, 0, 255));
}

//------------------------------------------------------------------------------------------------
// User controls

} // namespace
