// Drags that views start from a press carried past the drag threshold (a list's rows here),
// walked by the headless window to the drop target's handler, and the theme cursors the window
// shows over the views that name them.
#include "guitestsupport.h"

#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/windows/guiclasses.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Zyk;
using namespace GuiTest;

namespace
{

// What a row carries into a drag.
struct RowData final : RefCounted<IUnknown>
{
    explicit RowData(int32 row) : row(row) {}
    // Lets a test tell from the items in a session which rows are being dragged.
    int32 row;
};

// One colour for each row, so that a single pixel tells which row was drawn.
constexpr Color kRowColors[] = {Color(200, 40, 40), Color(40, 200, 40), Color(40, 40, 200)};

// Three rows, each filled with its own colour, each with its RowData.
class ColourRows final : public RefCounted<IItemModel>
{
public:
    ColourRows()
    {
        for (int32 row = 0; row < 3; ++row)
            data.push_back(makeShared<RowData>(row));
    }
    // Open to the tests, which empty it or put a null in it to get rows that have nothing to drag.
    std::vector<SharedPtr<RowData>> data;

    void viewAttached(IItemView*) override {}
    void viewDetached(IItemView*) override {}
    int32 countFlatItems() override { return int32(data.size()); }
    bool getItemTitle(String&, const ItemIndex&) override { return false; }
    bool isItemEnabled(const ItemIndex&) override { return true; }
    bool openItem(const ItemIndex&) override { return false; }
    bool onColumnClick(const ItemIndex&, int32, const ColumnClick&) override { return false; }
    bool drawCell(const ItemIndex& index, int32, const ItemDrawInfo& info) override
    {
        // The row is used as an index without a check, so the model must not hold more rows than
        // there are colours.
        info.graphics->fillRect(info.rect, SolidBrush{kRowColors[index.getRow()]});
        return true;
    }
    String getItemTooltip(const ItemIndex&) override { return String(); }
    IColumnHeaderList* getColumnHeaders() override { return nullptr; }
    bool getSortColumn(MutableCString&, bool&) override { return false; }
    // Gives the object a drag of this row carries. A row outside the data, such as -1 below the
    // rows, or a null entry gives null, and then no drag starts.
    IUnknown* getItemObject(const ItemIndex& index) override
    {
        const int32 row = index.getRow();
        if (row < 0 || row >= int32(data.size()) || !data[size_t(row)])
            return nullptr;
        // The caller gets a reference of its own, while data keeps the one it has.
        data[size_t(row)]->retain();
        return data[size_t(row)].get();
    }
    bool appendItemMenu(IContextMenu&, const ItemIndex&, IItemView*) override { return false; }
    bool interpretCommand(const CommandMsg&, const ItemIndex&, IItemView*) override { return false; }

    // Drops onto the list: asked and taken only while acceptDrops; each step records the row
    // under the pointer (-1 below the rows).
    bool acceptDrops = false;
    // Entries read like "can 2" for a question and "insert 2 carrying 0" for a drop of row 0 onto
    // row 2.
    std::vector<std::string> dropSteps;
    bool canInsertData(const ItemIndex& index, IDragSession&, IItemView*) override
    {
        // Recorded before the answer, so a refused question shows up in the steps as well.
        dropSteps.push_back("can " + std::to_string(index.getRow()));
        return acceptDrops;
    }
    bool insertData(const ItemIndex& index, IDragSession& session) override
    {
        // The cast holds because the sessions in these tests carry RowData objects only. Just the
        // first item is written down, even if the session has more.
        dropSteps.push_back("insert " + std::to_string(index.getRow()) + " carrying " +
                            std::to_string(static_cast<RowData*>(session.getItem(0))->row));
        return true;
    }
};

// A drop target's handler: records each step with the rows the session carries, and accepts
// the drop unless told to refuse it.
struct RowDropHandler final : RefCounted<IDragHandler>
{
    std::vector<std::string> steps;
    std::vector<int32> keys; // the keys each step carried
    bool refuse = false;

    // Writes one entry such as "drop 0 1 2", made of the step's name and the rows in the session,
    // and one entry in keys, so the two lists match index by index.
    bool record(const char* type, const GUIDragEvent& event)
    {
        keys.push_back(event.keys);
        std::string step(type);
        for (int32 i = 0; i < event.session->countItems(); ++i)
            step.append(" ").append(std::to_string(static_cast<RowData*>(event.session->getItem(i))->row));
        steps.push_back(step);
        // The answer to a drag travels in the session's result. The return value stays true even
        // for a refusal, since the handler did deal with the event.
        event.session->setResult(refuse ? IDragSession::kDropNone : IDragSession::kDropCopy);
        return true;
    }
    bool dragEnter(const GUIDragEvent& event) override { return record("enter", event); }
    bool dragOver(const GUIDragEvent& event) override { return record("over", event); }
    bool dragLeave(const GUIDragEvent& event) override { return record("leave", event); }
    bool drop(const GUIDragEvent& event) override { return record("drop", event); }
    bool afterDrop(const GUIDragEvent&) override { return true; }
    bool hasSprite() override { return false; }
    bool isNullHandler() override { return false; }
};

// A control that, as drop targets do, gives the session its handler when a drag enters.
struct DropZone final : RefCounted<IUserControl>
{
    SharedPtr<RowDropHandler> handler = makeShared<RowDropHandler>();
    bool handleEvent(GUIEvent& event) override
    {
        // The category is tested first because only a drag event may be cast to GUIDragEvent. The
        // session gets the handler on entering, and the later steps then go to that handler.
        if (event.category == GUIEvent::kDragEvent && event.type == GUIDragEvent::kDragEnter)
            static_cast<GUIDragEvent&>(event).session->setDragHandler(handler.get());
        return event.category == GUIEvent::kDragEvent;
    }
    IMouseHandler* createMouseHandler(const GUIMouseEvent&) override { return nullptr; }
};

// The list (0,0)-(100,60) beside the drop zone (100,0)-(200,60); rows are 18 pixels high.
class RowDragTest : public testing::Test
{
protected:
    // Builds the tree from the model outwards and puts it into the window last. The root has the
    // same size as the window, so the coordinates in the tests are window coordinates.
    RowDragTest()
    {
        root->setRect({0, 0, 200, 60});
        list->setRect({0, 0, 100, 60});
        list->setModel(model.get());
        zone->setRect({100, 0, 200, 60});
        zone->setUserControl(zoneControl.get());
        root->addChild(list.get());
        root->addChild(zone.get());
        window->setContent(root.get());
    }
    // Takes the tree out of the window before the members are destroyed.
    ~RowDragTest() override { window->setContent(nullptr); }

    RowDropHandler& target() { return *zoneControl->handler; }

    SharedPtr<ColourRows> model = makeShared<ColourRows>();
    SharedPtr<View> root = makeShared<View>();
    SharedPtr<ListView> list = makeShared<ListView>();
    SharedPtr<HostView> zone = makeShared<HostView>();
    SharedPtr<DropZone> zoneControl = makeShared<DropZone>();
    SharedPtr<HeadlessWindow> window = makeShared<HeadlessWindow>(200, 60);
};

// Row 1 lies from y 18 to 36.
constexpr Point kOnRow1{10, 25};

// Follows one whole drag: the press on row 1, the start of the drag with its item, source and
// image, the walk to the drop zone, and the drop that ends it.
TEST_F(RowDragTest, APressCarriedPastTheThresholdDragsTheRowShowingItToTheTargetsHandler)
{
    window->render();
    // This point is the middle of row 1, 9 pixels below its top at 18. The drag image is compared
    // with it at (50, 9).
    const uint32 rowPixel = window->getBitmap().getPixel(50, 27);
    window->dispatchMouseDown(kOnRow1);
    // One pixel more than the threshold is the shortest move that starts a drag, and the pointer
    // is still over the list.
    window->dispatchMouseMove({kOnRow1.x + Window::kDefaultDragThreshold + 1, kOnRow1.y});
    DragSession* drag = window->getDrag();
    ASSERT_TRUE(drag);
    ASSERT_EQ(drag->countItems(), 1);
    EXPECT_EQ(drag->getItem(0), model->data[1].get());
    // The cast picks the IItemView part of the list, since pointers to different bases of one
    // object need not be equal.
    EXPECT_EQ(drag->getSource(), static_cast<IItemView*>(list.get()));

    // The drag image is the row as the list draws it, held where it was grabbed.
    ASSERT_TRUE(drag->getDragImage());
    EXPECT_EQ(drag->getDragImageSize(), (Rect{0, 0, 100, 18}));
    // The press at (10, 25) lies 10 from the left edge and 25 - 18 = 7 below the top of the row.
    EXPECT_EQ(drag->getDragImageHotspot(), (Point{10, 7}));
    Bitmap image(100, 18);
    {
        // The inner block ends the Graphics before the bitmap's pixels are read.
        Graphics graphics(image);
        drag->getDragImage()->draw(graphics, {0, 0, 100, 18});
    }
    EXPECT_EQ(image.getPixel(50, 9), rowPixel);
    const HeadlessGuiLog& log = GetHeadlessGuiLog();
    EXPECT_TRUE(log.spriteVisible);
    EXPECT_EQ(log.spriteWidth, 100);
    EXPECT_EQ(log.spriteHeight, 18);
    // The image's left edge is the pointer's x less the 10 pixels at which the row was grabbed.
    EXPECT_EQ(log.spriteX, kOnRow1.x + Window::kDefaultDragThreshold + 1 - 10);

    window->dispatchMouseMove({150, 30});
    window->dispatchMouseUp({150, 30});
    // The move into the zone gives "enter" and "over"; the release gives one more "over" before
    // "drop".
    EXPECT_EQ(target().steps, (std::vector<std::string>{"enter 1", "over 1", "over 1", "drop 1"}));
    EXPECT_FALSE(window->getDrag());
    // The log is held by reference, so this reads the state after the drop and not the one tested
    // above.
    EXPECT_FALSE(log.spriteVisible);
}

// Here the list itself is the drop target. Row 0 is pressed at y 5 and carried to y 45, which lies
// in row 2, from 36 to 54.
TEST_F(RowDragTest, AListAsksItsModelAboutTheRowUnderTheDragAndFramesTheRowThatTakesIt)
{
    model->acceptDrops = true;
    window->dispatchMouseDown({10, 5});
    window->dispatchMouseMove({10, 45});
    ASSERT_TRUE(window->getDrag());
    EXPECT_EQ(list->getDropRow(), 2);
    window->dispatchMouseUp({10, 45});
    EXPECT_EQ(model->dropSteps.back(), "insert 2 carrying 0");
    // The frame must go with the drag, or the list would go on marking a row that nothing hovers
    // over.
    EXPECT_EQ(list->getDropRow(), -1);

    // Below the rows the model hears of no row; a model that refuses leaves the drop undone.
    model->dropSteps.clear();
    model->acceptDrops = false;
    // Three rows of 18 end at y 54 and the list at 60, so y 57 is inside the list but on no row.
    window->drag({10, 25}, {10, 57});
    EXPECT_EQ(model->dropSteps.back(), "can -1");
    EXPECT_EQ(std::count(model->dropSteps.begin(), model->dropSteps.end(), "insert -1 carrying 1"), 0);
    EXPECT_EQ(list->getDropRow(), -1);
}

// A horizontal move of exactly the threshold is still a click. The release over the zone starts
// nothing there, and row 1 is the one selected in the list.
TEST_F(RowDragTest, AMoveWithinTheThresholdStaysAClick)
{
    window->dispatchMouseDown(kOnRow1);
    window->dispatchMouseMove({kOnRow1.x + Window::kDefaultDragThreshold, kOnRow1.y + 3});
    EXPECT_FALSE(window->getDrag());
    window->dispatchMouseUp({150, 30});
    EXPECT_FALSE(window->getDrag());
    EXPECT_TRUE(target().steps.empty());
    EXPECT_EQ(list->getSelectedRows(), (std::set<int32>{1}));
}

// A click on row 0 and a Shift click on row 2 select rows 0 to 2. The drag then starts on row 1,
// which is part of the selection, so all three rows travel in ascending order.
TEST_F(RowDragTest, ADragOfASelectedRowCarriesTheWholeSelection)
{
    window->click({10, 5});
    window->click({10, 45}, kShiftKey);
    window->drag(kOnRow1, {150, 30});
    EXPECT_EQ(target().steps.back(), "drop 0 1 2");
}

TEST_F(RowDragTest, TheKeysHeldWhileTheDragMovesReachTheHandlerWithoutTheButton)
{
    // The press had none; Shift comes during the drag, the command key replaces it at the drop.
    window->dispatchMouseDown(kOnRow1);
    window->dispatchMouseMove({150, 30}, kLButton | kShiftKey);
    window->dispatchMouseMove({160, 30}, kLButton);
    window->dispatchMouseUp({160, 30}, kLButton | kCommandKey);
    EXPECT_EQ(target().steps, (std::vector<std::string>{"enter 1", "over 1", "over 1", "over 1", "drop 1"}));
    // The first move enters the zone with Shift held, which marks both "enter" and "over". The
    // second move has only the button, leaving 0, and the release passes the command key to its
    // "over" and its "drop". The button's bit is in none of them.
    EXPECT_EQ(target().keys, (std::vector<int32>{kShiftKey, kShiftKey, 0, kCommandKey, kCommandKey}));
}

// Refuses the drop and moves out of the zone and back in. Each visit begins with an "enter" and
// finishes with a "leave", and the release over the zone brings no "drop".
TEST_F(RowDragTest, TheTargetsHandlerDecidesAndAnswersOnlyWhileTheDragIsOverIt)
{
    target().refuse = true;
    window->dispatchMouseDown(kOnRow1);
    window->dispatchMouseMove({150, 30});
    ASSERT_TRUE(window->getDrag());
    window->dispatchMouseMove({50, 50}); // back over the list: the zone's handler is gone
    // The drag goes on over the list, but with no handler set, so the zone cannot answer for a
    // place it does not cover.
    EXPECT_EQ(window->getDrag()->getDragHandler(), nullptr);
    window->dispatchMouseMove({160, 30});
    window->dispatchMouseUp({160, 30});
    EXPECT_EQ(target().steps,
              (std::vector<std::string>{"enter 1", "over 1", "leave 1", "enter 1", "over 1", "leave 1"}));
    EXPECT_FALSE(window->getDrag());
}

// Tries both ways in which a press has nothing to carry: on a row whose object is null, and on the
// empty space below the rows.
TEST_F(RowDragTest, RowsWithoutDataAndPressesOutsideRowsDragNothing)
{
    model->data.clear();
    model->data.push_back(nullptr); // one row whose object is null
    window->dispatchMouseDown({10, 5});
    window->dispatchMouseMove({40, 5});
    EXPECT_FALSE(window->getDrag());
    window->dispatchMouseUp({40, 5});
    // With a single row the rows end at y 18, so y 50 is free space inside the list.
    window->dispatchMouseDown({10, 50}); // below the rows
    window->dispatchMouseMove({40, 50});
    EXPECT_FALSE(window->getDrag());
}

// A form whose strip names the grab cursor through its style; the label on it names none.
class CursorTest : public testing::Test
{
protected:
    // Adds a form to the standard test theme, loads the theme and shows the form. The file has to
    // be written before the load, which is when the theme is read.
    CursorTest()
    {
        writeTestTheme(folder);
        folder.write("forms/cursor.xml", R"(<Forms>
  <Form name="Test/Cursor" size="100,40">
    <Container name="grip" rect="0,0,50,40" cursor="GrabCursor">
      <Label name="inside" rect="0,0,50,20" title="Drag"/>
    </Container>
    <Label name="plain" rect="50,0,50,40" title="Plain"/>
  </Form>
</Forms>
)");
        SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder.getUrl());
        std::string error;
        theme = Theme::load(source.get(), "en", error);
        // A failed load reports its reason here, ahead of the lines that use the theme.
        EXPECT_TRUE(theme) << error;
        form = theme->createFormView("Test/Cursor", nullptr);
        window->setContent(form.get());
    }
    ~CursorTest() override { window->setContent(nullptr); }

    ThemeFolder folder{"cursor.theme"};
    SharedPtr<Theme> theme;
    SharedPtr<View> form;
    SharedPtr<HeadlessWindow> window = makeShared<HeadlessWindow>(100, 40);
};

// Moves over a label inside the grip, over the bare grip and over a plain label, checking name,
// image and number of changes at each stage that matters.
TEST_F(CursorTest, TheWindowShowsTheCursorOfTheViewsUnderThePointer)
{
    Point hotspot;
    EXPECT_EQ(window->getCursorName(), "");
    window->dispatchMouseMove({10, 10}); // the label inside the grip names none: the grip's
    EXPECT_EQ(window->getCursorName(), "GrabCursor");
    // Fills in the hotspot as well as returning the image.
    SharedPtr<Image> image = window->getCursorImage(hotspot);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 16);
    EXPECT_EQ(hotspot, (Point{8, 8}));
    window->dispatchMouseMove({10, 30});
    // The pointer has left the inner label for the bare grip, but the cursor is the same one, so
    // the move does not count as a change.
    EXPECT_EQ(window->getCursorChangeCount(), 1);
    window->dispatchMouseMove({70, 10});
    EXPECT_EQ(window->getCursorName(), "");
    EXPECT_FALSE(window->getCursorImage(hotspot));
    EXPECT_EQ(window->getCursorChangeCount(), 2);
}

// A host view gets its cursor by attribute instead of from a form's style, and needs a theme of
// its own to find the image for the name.
TEST_F(CursorTest, AHostViewsCursorComesFromTheThemeItWasGivenAndFollowsItsControl)
{
    auto host = makeShared<HostView>();
    host->setRect({50, 0, 100, 40});
    host->setViewAttribute(IUserControlHost::kTheme,
                           Variant::borrowedObject(static_cast<ITheme*>(theme.get())));
    // The plain label covers the same rectangle as the host, so it is hidden to leave the host
    // alone under the pointer.
    form->findChild("plain")->setVisible(false);
    form->addChild(host.get());
    window->dispatchMouseMove({70, 10});
    EXPECT_EQ(window->getCursorName(), "");
    // The control names the cursor while the pointer is over it already.
    host->setViewAttribute(IUserControlHost::kCursor, Variant(String("GrabCursor")));
    // The name changes with no mouse move in between, so setting the attribute is enough to update
    // the window.
    EXPECT_EQ(window->getCursorName(), "GrabCursor");
    Point hotspot;
    EXPECT_TRUE(window->getCursorImage(hotspot));
    host->setViewAttribute(IUserControlHost::kCursor, Variant(String("NoSuchCursor")));
    // An unknown name is still reported as given; only its image is missing.
    EXPECT_EQ(window->getCursorName(), "NoSuchCursor");
    EXPECT_FALSE(window->getCursorImage(hotspot));
    // An empty name takes the cursor away again.
    host->setViewAttribute(IUserControlHost::kCursor, Variant(String()));
    EXPECT_EQ(window->getCursorName(), "");
}

} // namespace

namespace
{

// A view that takes drags over its area, recording each step with the view under the pointer.
class DataDropView final : public View
{
public:
    // Each entry pairs the event's type with the view under the pointer, which may be a descendant
    // of this one.
    std::vector<std::pair<int32, View*>> steps;
    // While false the view still records a step but lets it pass on to its parent.
    bool takes = true;

    bool onDataDrag(const GUIDragEvent& event, View& over) override
    {
        steps.emplace_back(event.type, &over);
        return takes;
    }
};

} // namespace

// Nests a label in an inner drop view in an outer one, and drives a session by hand, without mouse
// events, to see which of the two drop views hears each step.
TEST(DataDropViewTest, AViewHearsTheDragOverThePlainViewsInsideItUntilOneNearerTheDragTakesIt)
{
    HeadlessWindow window(200, 100);
    auto outer = SharedPtr<DataDropView>::adopt(new DataDropView);
    outer->setRect({0, 0, 200, 100});
    auto inner = SharedPtr<DataDropView>::adopt(new DataDropView);
    inner->setRect({0, 0, 100, 100});
    auto label = SharedPtr<View>::adopt(new View);
    label->setRect({10, 10, 50, 50});
    inner->addChild(label.get());
    outer->addChild(inner.get());
    window.setContent(outer.get());

    auto session = SharedPtr<DragSession>::adopt(new DragSession);
    // The point (20, 20) lies in the label, which ignores drags, so the inner view hears the steps
    // with the label as the view under the pointer.
    session->follow(window, {20, 20});
    session->finish(window, {20, 20});
    using Steps = std::vector<std::pair<int32, View*>>;
    EXPECT_EQ(inner->steps, (Steps{{GUIDragEvent::kDragEnter, label.get()},
                                   {GUIDragEvent::kDragOver, label.get()},
                                   {GUIDragEvent::kDragOver, label.get()},
                                   {GUIDragEvent::kDrop, label.get()}}));
    // The inner view took each step, so none went on to the outer one.
    EXPECT_TRUE(outer->steps.empty());

    // One that leaves the step lets it go on to the view around it.
    inner->takes = false;
    inner->steps.clear();
    auto again = SharedPtr<DragSession>::adopt(new DragSession);
    again->follow(window, {20, 20});
    EXPECT_EQ(outer->steps,
              (Steps{{GUIDragEvent::kDragEnter, label.get()}, {GUIDragEvent::kDragOver, label.get()}}));
    // At x 150 the pointer is past the inner view's right edge at 100. The outer view is now
    // itself the view under the pointer and is named in the drop.
    again->finish(window, {150, 20});
    EXPECT_EQ(outer->steps.back(), (std::pair<int32, View*>{GUIDragEvent::kDrop, outer.get()}));
    // The window was declared first and so is destroyed after the view pointers; it lets go of the
    // tree here.
    window.setContent(nullptr);
}
