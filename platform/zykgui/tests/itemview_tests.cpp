// The list view over a model seen only through IItemModel, the clipboard's converters, the
// tooltip popup, and the classes of this family that the plug-in manager creates.
#include "guitestsupport.h"

#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/clipboard.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/ipluginmanager.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Zyk;
using namespace GuiTest;

namespace
{

// Rows "row 0" .. "row n-1" in one column; records which rows it drew and the messages the
// view sent it.
class PlainModel final : public RefCounted<IItemModel, IObserver>
{
public:
    int32 rows = 0;
    // Held without a reference. viewAttached sets it and viewDetached clears it, so tests can read
    // from it whether a list is connected at the moment.
    IItemView* view = nullptr;
    std::vector<int32> drawn;
    std::vector<std::string> heard;
    std::string sortID;
    bool descending = false;
    IColumnHeaderList* columns = nullptr;

    void viewAttached(IItemView* v) override { view = v; }
    void viewDetached(IItemView* v) override
    {
        // Only the view on record clears the pointer, so a late detach by an earlier view leaves a
        // newer one in place.
        if (view == v)
            view = nullptr;
    }
    int32 countFlatItems() override { return rows; }
    bool getItemTitle(String& title, const ItemIndex& index) override
    {
        title = String("row ");
        title.appendIntValue(index.getRow());
        return true;
    }
    bool isItemEnabled(const ItemIndex&) override { return true; }
    bool openItem(const ItemIndex& index) override
    {
        heard.push_back("open " + std::to_string(index.getRow()));
        return true;
    }
    bool onColumnClick(const ItemIndex&, int32, const ColumnClick&) override { return false; }
    bool drawCell(const ItemIndex& index, int32, const ItemDrawInfo&) override
    {
        // Rows pile up over successive renders, in drawing order. A test that looks at one render
        // has to clear the vector first, or front() still gives a row of an earlier one.
        drawn.push_back(index.getRow());
        return true;
    }
    String getItemTooltip(const ItemIndex&) override { return String(); }
    IColumnHeaderList* getColumnHeaders() override { return columns; }
    bool getSortColumn(MutableCString& id, bool& down) override
    {
        // An empty sortID stands for an unsorted model: the answer is false, and id and down are
        // left as the caller had them.
        if (sortID.empty())
            return false;
        id = MutableCString(sortID.c_str());
        down = descending;
        return true;
    }
    IUnknown* getItemObject(const ItemIndex&) override { return nullptr; }
    bool appendItemMenu(IContextMenu&, const ItemIndex&, IItemView*) override { return false; }
    bool interpretCommand(const CommandMsg&, const ItemIndex&, IItemView*) override { return false; }

    void notify(ISubject*, IMessage& message) override
    {
        std::string entry = message.getID().str();
        // This message alone is recorded with its arguments, the column id and a flag that is
        // nonzero for descending, giving for example "sortColumnChanged name down". Other messages
        // are recorded by their id, without reading arguments.
        if (entry == "sortColumnChanged")
        {
            MutableCString id(message.getArg(0).asString());
            entry += std::string(" ") + id.str() + (message.getArg(1).asInt() ? " down" : " up");
        }
        heard.push_back(entry);
    }
};

// Creates an object of the class and returns it as Interface, or null when the manager reports
// anything but kResultOk. The same template argument supplies the iid and the cast from void*,
// because the cast is right only if the pointer was written for that very interface.
template <class Interface>
SharedPtr<Interface> create(const UIDBytes& classID)
{
    void* object = nullptr;
    if (GetPlugInManager().createInstance(classID, Interface::iid, &object) != kResultOk)
        return nullptr;
    // The new object arrives with a reference that belongs to the caller. adopt takes it over
    // without adding another, which would never be released.
    return SharedPtr<Interface>::adopt(static_cast<Interface*>(object));
}

TEST(ItemViewClasses, AreCreatedThroughThePlugInManagerWithTheirInterface)
{
    EXPECT_TRUE(create<IUserControlHost>(kHostViewClassID));
    EXPECT_TRUE(create<IView>(kHostViewClassID));
    EXPECT_TRUE(create<IColumnHeaderList>(kColumnHeaderListClassID));
    EXPECT_TRUE(create<IDragSession>(kDragSessionClassID));
    EXPECT_TRUE(create<ITooltipPopup>(kTooltipPopupClassID));
    // The class exists, as the line above shows, but it is asked for an interface it does not
    // offer. createInstance has to fail then, and create turns that into null.
    EXPECT_FALSE(create<IItemView>(kTooltipPopupClassID));
}

class ListViewTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the fixture lets go of the list first, then the
    // window, and the model last.
    SharedPtr<PlainModel> model = makeShared<PlainModel>();
    SharedPtr<HeadlessWindow> window = makeShared<HeadlessWindow>(200, 100);
    SharedPtr<ListView> list = makeShared<ListView>();

    void SetUp() override
    {
        // The list covers the whole 200 by 100 window, so the mouse positions in the tests are
        // also positions within the list.
        list->setRect({0, 0, 200, 100});
        window->setContent(list.get());
    }
    // Detaches the model while the list and the model both still exist. A test that has already
    // set the model to null simply does so a second time.
    void TearDown() override { list->setModel(nullptr); }
};

TEST_F(ListViewTest, AttachingAndDetachingTellTheModel)
{
    list->setModel(model.get());
    EXPECT_EQ(model->view, static_cast<IItemView*>(list.get()));
    list->setModel(nullptr);
    EXPECT_EQ(model->view, nullptr);
    // These entries are messages received through notify. The viewAttached and viewDetached
    // methods above write nothing to heard, so the two ways of telling the model are checked
    // separately.
    EXPECT_EQ(model->heard, (std::vector<std::string>{"viewAttached", "viewRemoved"}));
}

TEST_F(ListViewTest, DrawsOnlyTheRowsInSightAndScrollsWithTheWheel)
{
    model->rows = 100;
    list->setModel(model.get());
    window->invalidateAll();
    window->render();
    ASSERT_FALSE(model->drawn.empty());
    EXPECT_EQ(model->drawn.front(), 0);
    // The quotient allows for one row cut off at the bottom edge. If rows were 16 high, 100 / 16
    // would give 6, and row 6, starting at 96, would still be partly in sight.
    EXPECT_LE(model->drawn.back(), 100 / list->getRowHeight());

    window->dispatchWheel({10, 10}, -2);
    // A wheel step moves three rows, and negative steps move down the list: -2 leads from row 0 to
    // row 6.
    EXPECT_EQ(list->getScrollRow(), 6);
    model->drawn.clear();
    window->render();
    ASSERT_FALSE(model->drawn.empty());
    EXPECT_EQ(model->drawn.front(), 6);
    // Far past the end, the last rows stay in sight.
    window->dispatchWheel({10, 10}, -1000);
    // The limit is the row count less the rows that fit completely. If rows were 20 high, five
    // would fit and scrolling would stop at 100 - 5 = 95, with rows 95 to 99 in sight.
    EXPECT_EQ(list->getScrollRow(), 100 - 100 / list->getRowHeight());
}

TEST_F(ListViewTest, HeaderClicksAskTheModelToSortOneWayThenTheOther)
{
    auto columns = create<IColumnHeaderList>(kColumnHeaderListClassID);
    // The first column takes x from 0 to 80 and the second the next 80, so the clicks at x = 10
    // land on "Name" and the one at x = 100 on the column without an id.
    columns->addColumn(80, "Name", "name", 0);
    columns->addColumn(80, "", "", 0);
    model->columns = columns.get();
    model->rows = 2;
    list->setModel(model.get());
    window->click({10, 5});
    // PlainModel only records the request and does not sort, so the test plays the model's part
    // here. With "name" now reported as ascending, the next click on that header has to ask for
    // descending.
    model->sortID = "name";
    window->click({10, 5});
    window->click({100, 5}); // a column without an id does not sort
    EXPECT_EQ(model->heard, (std::vector<std::string>{"viewAttached", "sortColumnChanged name up",
                                                      "sortColumnChanged name down"}));
}

TEST_F(ListViewTest, ADoubleClickOpensTheRowAndAClickBelowTheRowsClearsTheSelection)
{
    model->rows = 2;
    list->setModel(model.get());
    // The last argument is the click count. A single press with count 2 is enough for a double
    // click; no first click is sent.
    window->dispatchMouseDown({10, 5}, 0, 2);
    window->dispatchMouseUp({10, 5});
    window->click({10, 25});
    EXPECT_EQ(list->getSelectedRows(), std::set<int32>{1});
    window->click({10, 90});
    EXPECT_TRUE(list->getSelectedRows().empty());
    // The whole sequence is compared: the double click adds "open 0" and no selectionChanged,
    // while selecting row 1 and clearing the selection add one each.
    EXPECT_EQ(model->heard,
              (std::vector<std::string>{"viewAttached", "open 0", "selectionChanged", "selectionChanged"}));
}

TEST_F(ListViewTest, ShiftArrowsGrowTheRangeFromTheLastPlainClick)
{
    model->rows = 5;
    list->setModel(model.get());
    window->click({10, 25}); // row 1
    KeyEvent down;
    down.key = KeyEvent::kKeyArrowDown;
    down.modifiers = kShiftKey;
    window->dispatchKey(down);
    window->dispatchKey(down);
    EXPECT_EQ(list->getSelectedRows(), (std::set<int32>{1, 2, 3}));
    EXPECT_EQ(list->getFocusRow(), 3);
    // The copy keeps the shift modifier, so the arrows go on changing the range instead of
    // starting a new selection.
    KeyEvent up = down;
    up.key = KeyEvent::kKeyArrowUp;
    for (int32 i = 0; i < 3; ++i)
        window->dispatchKey(up);
    // Row 1 stays the fixed end. Three steps up take the focus from 3 to 0, so the range first
    // shrinks to row 1 alone and then grows upwards to rows 0 and 1.
    EXPECT_EQ(list->getSelectedRows(), (std::set<int32>{0, 1}));
}

//------------------------------------------------------------------------------------------------

// Answers the bytes it was given, as a stream.
class BytesConverter final : public RefCounted<IClipboardConverter>
{
public:
    // Read anew at each conversion, so a test can change what the registered converter delivers
    // between two setData calls.
    std::vector<uint8> bytes;
    bool canConvert(IUnknown*, const UIDBytes& format) override { return format == kClipboardTextFormat; }
    IUnknown* convert(IUnknown*, const UIDBytes&) override
    {
        auto stream = makeShared<Stream>();
        stream->data = bytes;
        // detach gives up the local reference without releasing it, so the stream outlives this
        // method and its reference passes to the caller.
        return static_cast<IStream*>(stream.detach());
    }

private:
    struct Stream final : RefCounted<IStream>
    {
        std::vector<uint8> data;
        size_t at = 0;
        int32 read(void* buffer, int32 size) override
        {
            // Gives at most what is left: with 4 bytes and at = 3, a request for 8 returns 1, and
            // the request after that returns 0, which marks the end.
            const int32 count = std::min(size, int32(data.size() - at));
            std::memcpy(buffer, data.data() + at, size_t(count));
            at += size_t(count);
            return count;
        }
        int32 write(const void*, int32) override { return 0; }
        int64 tell() override { return int64(at); }
        bool isSeekable() override { return true; }
        int64 seek(int64 offset, int32) override { return int64(at = size_t(offset)); }
    };
};

TEST(Clipboard, TakesTheTextOfTheFirstConverterAndRefusesBrokenText)
{
    IClipboard& clipboard = GetClipboard();
    auto converter = makeShared<BytesConverter>();
    // Text is passed as 16-bit code units with the low byte first, so these four bytes are "hi".
    converter->bytes = {'h', 0, 'i', 0};
    ASSERT_EQ(clipboard.registerConverter(converter.get()), kResultOk);
    // Registering the same converter again is refused and adds no second entry. The single
    // unregisterConverter below is therefore enough to remove it.
    EXPECT_EQ(clipboard.registerConverter(converter.get()), kResultFalse);
    // Serves only as some object to put on the clipboard. Its own bytes stay empty, since the text
    // comes from the registered converter, which ignores the object it is given.
    auto data = makeShared<BytesConverter>();
    ASSERT_EQ(clipboard.setData(data.get()), kResultOk);
    String text;
    ASSERT_TRUE(clipboard.getText(text));
    EXPECT_EQ(text, String("hi"));

    converter->bytes = {'x', 0, 'y'}; // half a code unit
    EXPECT_EQ(clipboard.setData(data.get()), kResultFalse);
    clipboard.getText(text);
    EXPECT_EQ(text, String("hi"));

    EXPECT_EQ(clipboard.unregisterConverter(converter.get()), kResultOk);
    // These bytes are a complete code unit, so the refusal that follows comes from the missing
    // converter and not from broken text.
    converter->bytes = {'z', 0};
    EXPECT_EQ(clipboard.setData(data.get()), kResultFalse);
    clipboard.clear();
    EXPECT_FALSE(clipboard.getText(text));
}

TEST(TooltipPopups, ASecondPopupIsActiveWhileTheFirstIsOpen)
{
    auto first = create<ITooltipPopup>(kTooltipPopupClassID);
    auto second = create<ITooltipPopup>(kTooltipPopupClassID);
    EXPECT_FALSE(first->isActive());
    first->moveTo({4, 5});
    first->setText(String("-3.5 dB"));
    first->show();
    // Only the first popup was shown, yet the second reports active: the state is shared by all
    // popups and not kept for each object.
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(GetTooltipState().popupText, "-3.5 dB");
    EXPECT_EQ(GetTooltipState().popupPosition, (Point{4, 5}));
    first = nullptr; // closes on destruction
    EXPECT_FALSE(second->isActive());
    EXPECT_FALSE(GetTooltipState().popupVisible);
}

TEST(ListViewForms, AListShowsTheModelItsControllerOffersByName)
{
    ThemeFolder folder{"listform.theme"};
    folder.write("theme.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Theme name="lists"/>)");
    folder.write("forms/lists.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Forms>
  <Form name="Lists" size="200,100">
    <ListView rect="0,0,200,50" name="rows" model="rows" rowheight="10"/>
    <ListView rect="0,50,200,50" name="none" model="missing"/>
  </Form>
</Forms>)");
    SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder.getUrl());
    std::string error;
    SharedPtr<Theme> theme = Theme::load(source.get(), "en", error);
    ASSERT_TRUE(theme) << error;
    auto controller = makeShared<TestController>();
    auto model = makeShared<PlainModel>();
    model->rows = 3;
    // The key matches the model attribute of the first ListView in the form. PlainModel has two
    // interface bases, and the cast picks the one through which it is handed over.
    controller->objects["rows"] = SharedPtr<IUnknown>(static_cast<IItemModel*>(model.get()));

    auto made =
        SharedPtr<IView>::adopt(theme->createView("Lists", static_cast<IController*>(controller.get())));
    SharedPtr<View> form(View::fromIView(made.get()));
    ASSERT_TRUE(form);
    // The casts rely on the form above, which gives both names to ListView elements. The assertion
    // after them stops the test before a missing child is used.
    auto* rows = static_cast<ListView*>(form->findChild("rows"));
    auto* none = static_cast<ListView*>(form->findChild("none"));
    ASSERT_TRUE(rows && none);
    EXPECT_EQ(rows->getModel(), static_cast<IItemModel*>(model.get()));
    EXPECT_EQ(rows->getRowHeight(), 10);
    // A name the controller cannot resolve does not stop the form from being built: the list stays
    // without a model and the theme notes a warning.
    EXPECT_EQ(none->getModel(), nullptr);
    const auto& warnings = theme->getWarnings();
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                            [](const std::string& w)
                            { return w.find("no item model \"missing\"") != std::string::npos; }));
    // Detaches while the form and the model are both still alive, as this test has no fixture to
    // do it.
    rows->setModel(nullptr);
}

} // namespace
