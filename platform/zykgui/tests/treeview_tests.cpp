// The tree view over a tree model seen only through IItemModel: expansion, keys, the selection
// the model hears of, nodes that go while they are shown, the context menu and the drop on a
// node, and the form kind.
#include "guitestsupport.h"
#include "platform/base/gccstringwarnings.h"
#include "treetestmodel.h"

#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/windows/headlesswindow.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace GuiTest;

namespace
{

KeyEvent keyDown(int32 key, int32 modifiers = 0)
{
    KeyEvent event;
    event.key = key;
    event.modifiers = modifiers;
    return event;
}

class TreeViewTest : public ::testing::Test
{
protected:
    SharedPtr<TreeModel> model = makeShared<TreeModel>();
    SharedPtr<HeadlessWindow> window = makeShared<HeadlessWindow>(200, 120);
    SharedPtr<TreeView> tree = makeShared<TreeView>();

    void SetUp() override
    {
        tree->setRect({0, 0, 200, 120});
        window->setContent(tree.get());
        tree->setModel(model.get());
        window->setFocusView(tree.get());
        model->heard.clear();
    }
    void TearDown() override
    {
        SetHeadlessDialogHook(nullptr);
        tree->setModel(nullptr);
    }
    void press(int32 key, int32 modifiers = 0) { window->dispatchKey(keyDown(key, modifiers)); }
    // The shown rows, each indented by two spaces per level, "+" before a collapsed node that
    // has children and "-" before an expanded one.
    ZYK_BEGIN_GCC12_STRING_BUILDING
    std::string rows() const
    {
        std::string text;
        for (int32 row = 0; row < tree->countRows(); ++row)
        {
            const ItemIndex index = tree->getRowItem(row);
            text += (row ? "|" : "") + std::string(size_t(2 * tree->getRowDepth(row)), ' ');
            if (model->canExpandItem(index))
                text += tree->isRowExpanded(row) ? "-" : "+";
            text += nodeOf(index).title;
        }
        return text;
    }
    ZYK_END_GCC12_STRING_BUILDING
    std::string focused() const
    {
        const int32 row = tree->getFocusRow();
        return row < 0 ? "" : nodeOf(tree->getRowItem(row)).title;
    }
    Point onRow(int32 row) const { return {120, row * tree->getRowHeight() + 5}; }
};

TEST_F(TreeViewTest, AThreeLevelTreeExpandsCollapsesAndMovesByKeysAndTellsTheModelWhatIsSelected)
{
    EXPECT_EQ(rows(), "+Inputs|+Outputs|Notes");
    press(KeyEvent::kKeyArrowDown);
    EXPECT_EQ(focused(), "Inputs");
    EXPECT_EQ(model->heard, std::vector<std::string>{"selectionChanged"});
    EXPECT_EQ(model->selection(), std::vector<std::string>{"Inputs"});

    press(KeyEvent::kKeyArrowRight); // expands
    EXPECT_EQ(rows(), "-Inputs|  +Channel 1|  Channel 2|+Outputs|Notes");
    press(KeyEvent::kKeyArrowRight); // into the first child
    press(KeyEvent::kKeyArrowRight); // expands it
    press(KeyEvent::kKeyArrowDown);
    EXPECT_EQ(rows(), "-Inputs|  -Channel 1|    EQ|    Dynamics|  Channel 2|+Outputs|Notes");
    EXPECT_EQ(focused(), "EQ");
    EXPECT_EQ(model->selection(), std::vector<std::string>{"EQ"});

    // Shift extends the selection downwards; the model reads it in row order.
    press(KeyEvent::kKeyArrowDown, kShiftKey);
    EXPECT_EQ(model->selection(), (std::vector<std::string>{"EQ", "Dynamics"}));
    press(KeyEvent::kKeyArrowUp);

    const std::string png = "treeview.png";
    std::filesystem::remove(png);
    ASSERT_TRUE(window->renderToPng(png.c_str()));
    EXPECT_TRUE(std::filesystem::exists(png));
    const Bitmap& bitmap = window->getBitmap();
    const int32 height = tree->getRowHeight();
    const int32 indent = tree->getIndent();
    // Each row's icon sits right of its expander, one indentation deeper per level: the folder
    // icon on "Channel 1" (row 1, level 1), the item icon on "EQ" (row 2, level 2).
    EXPECT_EQ(bitmap.getPixel(2 * indent + 8, height + 8) & 0xFFFFFF, 0xE6B43Cu);
    EXPECT_EQ(bitmap.getPixel(3 * indent + 8, 2 * height + 8) & 0xFFFFFF, 0x5AC878u);

    // Left on a leaf steps to its parent, then collapses it; the selection stays on shown rows.
    press(KeyEvent::kKeyArrowLeft);
    EXPECT_EQ(focused(), "Channel 1");
    press(KeyEvent::kKeyArrowLeft);
    EXPECT_EQ(rows(), "-Inputs|  +Channel 1|  Channel 2|+Outputs|Notes");
    press(KeyEvent::kKeyArrowRight);
    press(KeyEvent::kKeyArrowUp);
    ASSERT_EQ(focused(), "Inputs");
    // A parent collapsed over an expanded child keeps the child's expansion for the next time.
    press(KeyEvent::kKeyArrowLeft);
    EXPECT_EQ(rows(), "+Inputs|+Outputs|Notes");
    press(KeyEvent::kKeyArrowRight);
    EXPECT_EQ(rows(), "-Inputs|  -Channel 1|    EQ|    Dynamics|  Channel 2|+Outputs|Notes");
}

TEST_F(TreeViewTest, AClickSelectsTheExpanderTogglesAndCollapsingDropsTheSelectionBelow)
{
    tree->expandRow(0, true);
    tree->expandRow(1, true);
    window->click(onRow(2));              // "EQ"
    window->click(onRow(3), kCommandKey); // and "Dynamics"
    EXPECT_EQ(model->selection(), (std::vector<std::string>{"EQ", "Dynamics"}));
    model->heard.clear();
    window->click({tree->getIndent() / 2, 5}); // the expander of "Inputs"
    EXPECT_EQ(rows(), "+Inputs|+Outputs|Notes");
    EXPECT_TRUE(model->selection().empty());
    EXPECT_EQ(model->heard, std::vector<std::string>{"selectionChanged"});
    // A double click opens a leaf through the model; a folder the model leaves expands.
    window->dispatchMouseDown(onRow(2), 0, 2);
    window->dispatchMouseDown(onRow(1), 0, 2);
    EXPECT_EQ(model->heard, (std::vector<std::string>{"selectionChanged", "open Notes", "open Outputs"}));
    EXPECT_EQ(rows(), "+Inputs|-Outputs|  Main|Notes");
}

TEST_F(TreeViewTest, ANodeRemovedWithItsExpandedSubtreeLeavesNoRowSelectionOrFocusBehind)
{
    tree->expandRow(0, true);
    tree->expandRow(1, true);
    window->click(onRow(3)); // "Dynamics", two levels down in "Channel 1"
    ASSERT_EQ(focused(), "Dynamics");
    model->heard.clear();
    // The model drops "Channel 1" and the last reference to it and its children.
    model->remove(*model->root->children[0], "Channel 1");
    EXPECT_EQ(rows(), "-Inputs|  Channel 2|+Outputs|Notes");
    EXPECT_EQ(model->heard, std::vector<std::string>{"selectionChanged"});
    EXPECT_TRUE(model->selection().empty());
    EXPECT_EQ(focused(), "");
    ItemIndex index;
    EXPECT_FALSE(tree->getFocusItem(index));
    std::vector<uint8> png;
    EXPECT_TRUE(window->renderToPng(png)); // draws every row left
    press(KeyEvent::kKeyArrowDown);
    EXPECT_EQ(focused(), "Inputs");

    // An expanded subtree that holds no selection goes without touching it.
    tree->expandRow(2, true); // "Outputs"
    window->click(onRow(4));  // "Notes"
    model->heard.clear();
    model->remove(*model->root, "Outputs");
    EXPECT_EQ(rows(), "-Inputs|  Channel 2|Notes");
    EXPECT_EQ(model->selection(), std::vector<std::string>{"Notes"});
    EXPECT_EQ(focused(), "Notes");
    EXPECT_TRUE(model->heard.empty());
}

TEST_F(TreeViewTest, ANodesContextMenuSelectsItAndRunsItsCommandForThatNode)
{
    tree->expandRow(0, true);
    GetHeadlessDialogScript().queueAnswer(2); // "Delete"
    ASSERT_TRUE(window->dispatchContextMenu(onRow(1)));
    EXPECT_EQ(model->selection(), std::vector<std::string>{"Channel 1"});
    EXPECT_EQ(model->heard, (std::vector<std::string>{"selectionChanged", "Delete Channel 1"}));
    // Below the rows the model offers nothing.
    EXPECT_FALSE(window->dispatchContextMenu({20, 110}));

    // The model goes while its menu is open: the menu closes and runs nothing.
    SharedPtr<IMenu> shown;
    SetHeadlessDialogHook(
        [&](HeadlessWindow&, View&)
        {
            shown = SharedPtr<IMenu>(tree->getOpenMenu());
            tree->setModel(nullptr);
        });
    GetHeadlessDialogScript().queueAnswer(1);
    model->heard.clear();
    window->dispatchContextMenu(onRow(1));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isClosed());
    EXPECT_FALSE(shown->invokeItem(0, false));
    EXPECT_FALSE(tree->getOpenMenu());
    EXPECT_EQ(model->heard, std::vector<std::string>{"viewRemoved"}); // and no command
}

TEST_F(TreeViewTest, ADragSessionDropsOnTheNodeTheModelAcceptsAndNowhereElse)
{
    auto session = makeShared<DragSession>();
    session->addItem(model->root.get());
    session->dragTo(tree.get(), onRow(2)); // "Notes", a leaf: refused
    EXPECT_EQ(session->getResult(), IDragSession::kDropNone);
    EXPECT_EQ(tree->getDropRow(), -1);
    session->dragTo(tree.get(), onRow(1)); // "Outputs"
    EXPECT_EQ(session->getResult(), IDragSession::kDropMove);
    EXPECT_EQ(tree->getDropRow(), 1);
    session->dropAt(tree.get(), onRow(1));
    EXPECT_EQ(model->heard, std::vector<std::string>{"drop root on Outputs"});
    EXPECT_EQ(tree->getDropRow(), -1);
}

// The source reads the session's result after the drop: a drop the model failed must not stay
// the move that the step before it promised.
TEST_F(TreeViewTest, ADropTheModelFailsLeavesTheSessionWithNoResult)
{
    auto session = makeShared<DragSession>();
    session->addItem(model->root.get());
    session->dragTo(tree.get(), onRow(1)); // "Outputs"
    ASSERT_EQ(session->getResult(), IDragSession::kDropMove);
    model->takesDrops = false;
    session->dropAt(tree.get(), onRow(1));
    EXPECT_EQ(model->heard, std::vector<std::string>{"drop root on Outputs"});
    EXPECT_EQ(session->getResult(), IDragSession::kDropNone);
    EXPECT_EQ(tree->getDropRow(), -1);
}

TEST_F(TreeViewTest, ARowCarriedPastTheThresholdIsDraggedAndASelectionGoesWhole)
{
    // A plain press on "Notes" selects it; carried onto "Outputs" it drops there.
    window->drag(onRow(2), onRow(1));
    EXPECT_EQ(model->heard.back(), "drop Notes on Outputs");
    EXPECT_EQ(focused(), "Notes");

    // Two rows selected: the drag from one of them takes both.
    press(KeyEvent::kKeyArrowUp);
    press(KeyEvent::kKeyArrowUp, kShiftKey);
    ASSERT_EQ(model->selection(), (std::vector<std::string>{"Inputs", "Outputs"}));
    window->drag(onRow(0), onRow(1), kShiftKey);
    EXPECT_EQ(model->heard.back(), "drop Inputs Outputs on Outputs");

    // Carried onto a leaf, or within the threshold, nothing drops.
    model->heard.clear();
    window->drag(onRow(0), onRow(2));
    window->drag(onRow(1), {onRow(1).x + 1, onRow(1).y});
    for (const std::string& each : model->heard)
        EXPECT_EQ(each.rfind("drop", 0), std::string::npos) << each;
}

// A finder handed to the view's drop helper moves the framed place or takes the whole view; the
// view forgets it when the drag leaves.
TEST_F(TreeViewTest, ADropHelpersFinderMovesTheFramedPlaceOrFramesTheWholeView)
{
    struct Finder final : Uncounted<IDropTargetFinder>
    {
        ItemIndex moveTo;
        int32 mode = ItemDropModes::kDropOnItem;
        int32 asked = 0;
        bool findDropTarget(ItemIndex& position, int32& dropMode) override
        {
            ++asked;
            position = moveTo;
            dropMode = mode;
            return true;
        }
    } finder;
    finder.moveTo = tree->getRowItem(0);
    EXPECT_FALSE(tree->createDropHelper(0, &finder)) << "an unknown mode";
    auto helper =
        SharedPtr<IItemDropHelper>::adopt(tree->createDropHelper(ItemDropHelperModes::kFindTarget, &finder));
    ASSERT_TRUE(helper);
    auto session = makeShared<DragSession>();
    session->addItem(model->root.get());
    session->dragTo(tree.get(), onRow(1)); // "Outputs", moved onto the row above
    EXPECT_EQ(tree->getDropRow(), 0);
    EXPECT_EQ(tree->getDropHelper().getFrame(), tree->getRowRect(0));
    finder.mode = ItemDropModes::kDropOnView;
    session->dragTo(tree.get(), onRow(1));
    EXPECT_EQ(tree->getDropRow(), -1);
    EXPECT_EQ(tree->getDropHelper().getFrame(), tree->getLocalRect());
    session->dragTo(nullptr, {});
    EXPECT_EQ(tree->getDropHelper().getFrame(), Rect{});
    const int32 asked = finder.asked;
    session->dragTo(tree.get(), onRow(1));
    EXPECT_EQ(finder.asked, asked) << "forgotten when the drag left";
    EXPECT_EQ(tree->getDropRow(), 1);
    session->dragTo(nullptr, {});
}

TEST(TreeViewForms, ATreeShowsTheModelItsControllerOffersByName)
{
    ThemeFolder folder{"treeform.theme"};
    folder.write("theme.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Theme name="trees"/>)");
    folder.write("forms/trees.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Forms>
  <Form name="Trees" size="200,100">
    <TreeView rect="0,0,200,100" name="nodes" model="nodes" rowheight="12" indent="10"/>
  </Form>
</Forms>)");
    SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder.getUrl());
    std::string error;
    SharedPtr<Theme> theme = Theme::load(source.get(), "en", error);
    ASSERT_TRUE(theme) << error;
    auto controller = makeShared<TestController>();
    auto model = makeShared<TreeModel>();
    controller->objects["nodes"] = SharedPtr<IUnknown>(static_cast<IItemModel*>(model.get()));

    auto made =
        SharedPtr<IView>::adopt(theme->createView("Trees", static_cast<IController*>(controller.get())));
    SharedPtr<View> form(View::fromIView(made.get()));
    ASSERT_TRUE(form);
    auto* nodes = static_cast<TreeView*>(form->findChild("nodes"));
    ASSERT_TRUE(nodes);
    EXPECT_EQ(nodes->getKind(), "TreeView");
    EXPECT_EQ(nodes->getModel(), static_cast<IItemModel*>(model.get()));
    EXPECT_EQ(nodes->getRowHeight(), 12);
    EXPECT_EQ(nodes->getIndent(), 10);
    EXPECT_EQ(nodes->countRows(), 3);
    EXPECT_TRUE(theme->getWarnings().empty());
    nodes->setModel(nullptr);
}

} // namespace
