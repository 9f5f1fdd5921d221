// The module's drag control, menus as attribute lists and the about box, over the headless GUI
// library with the framework's own theme.
#include "framework/components/application/application.h"
#include "framework/components/gui/draghandler.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/asyncoperation.h"
#include "framework/module/gui/dialogbuilder.h"
#include "framework/module/gui/dragcontrol.h"
#include "framework/module/gui/menuattributes.h"
#include "framework/module/gui/spritebuilder.h"
#include "framework/module/gui/tasklistcomponent.h"
#include "framework/module/tasks/filetask.h"
#include "framework/module/tasks/tasklist.h"
#include "framework/module/tests/guitesthelpers.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/guiclasses.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iscriptedservice.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

using namespace Zyk;
using namespace ZykModuleGuiTest;

namespace
{

// A drag control whose top ten pixels can be grabbed.
class Grip final : public DragControl
{
public:
    using DragControl::DragControl;

protected:
    // Only y counts, in the view's own coordinates: 9 is still inside and 10 is already outside,
    // whatever x is.
    bool isOverGrabArea(const GUIMouseEvent& event) override { return event.where.y < 10; }
};

// Builds a move event for calling the control directly, with no window in between. x can stay at 5
// because the grab area depends on y alone; keys may mix modifier and button bits.
GUIMouseEvent pointerAt(int32 y, int32 keys = 0)
{
    GUIMouseEvent event;
    event.type = GUIMouseEvent::kMouseMove;
    event.where = {5, y};
    event.keys = keys;
    return event;
}

// Holds a grip without a window: a test calls updateCursor itself and reads the effect from host.
// view is the owned reference, while grip and host are plain pointers to be used only as long as
// it is held.
struct DragControlTest : ::testing::Test
{
    DragControlTest()
    {
        String title("Drag the preset");
        grip = new Grip(Rect{0, 0, 100, 40}, 0, 0, &title);
        view = SharedPtr<IView>::adopt(grip->getView());
        // static_cast checks no type, so this relies on the grip's view being a HostView, whose
        // cursor count and tooltip the tests read.
        host = static_cast<HostView*>(View::fromIView(view.get()));
        // This text differs from the title, so a test can tell whether the title is showing or the
        // view's own tooltip has come back.
        host->setTooltip("Preset 1");
        // There is no window here to attach the view, so the event is sent by hand.
        GUIViewEvent attached;
        attached.type = GUIViewEvent::kAttached;
        grip->handleEvent(attached);
    }

    Grip* grip = nullptr;
    SharedPtr<IView> view;
    HostView* host = nullptr;
};

TEST_F(DragControlTest, TheGrabCursorAndTheTitleShowOnlyWhenThePointerCrossesIntoTheGrabArea)
{
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->getCursorChangeCount(), 0);
    // The tooltip counts are not the fixture's own and may carry over from earlier tests, so they
    // are compared with this copy and not with zero.
    const TooltipState before = GetTooltipState();

    EXPECT_FALSE(grip->updateCursor(pointerAt(20))); // below the area: nothing changes
    EXPECT_EQ(host->getCursorChangeCount(), 0);
    EXPECT_TRUE(grip->updateCursor(pointerAt(5)));
    // The second move stays inside the area. It still returns true, but the change count remains
    // 1, because the cursor is set on crossing the border and not on each move.
    EXPECT_TRUE(grip->updateCursor(pointerAt(6)));
    EXPECT_EQ(host->getCursorChangeCount(), 1);
    EXPECT_EQ(text(host->getCursorName()), "GrabCursor");
    EXPECT_EQ(host->getTooltip(), "Drag the preset");
    EXPECT_EQ(GetTooltipState().showCount, before.showCount + 1);
    EXPECT_EQ(GetTooltipState().shownTooltip, "Drag the preset");
    EXPECT_EQ(GetTooltipState().hideCount, before.hideCount);

    // Off the area: the default cursor and the view's own tooltip come back.
    EXPECT_FALSE(grip->updateCursor(pointerAt(30)));
    // Going back to the default cursor counts as a change too, which makes two: one on entering
    // and one on leaving.
    EXPECT_EQ(host->getCursorChangeCount(), 2);
    EXPECT_TRUE(host->getCursorName().isEmpty());
    EXPECT_EQ(host->getTooltip(), "Preset 1");
    EXPECT_EQ(GetTooltipState().hideCount, before.hideCount + 1);
}

TEST_F(DragControlTest, WithoutATitleTheTooltipIsLeftAlone)
{
    // An empty title replaces the one given by the fixture, so the control has nothing to show in
    // place of the tooltip.
    grip->setTitle(String());
    grip->setCursorName(CString("CopyCursor"));
    const TooltipState before = GetTooltipState();
    EXPECT_TRUE(grip->updateCursor(pointerAt(0)));
    EXPECT_EQ(text(host->getCursorName()), "CopyCursor");
    // y 10 is the first row outside the grab area, just as y 0 above is the first one inside.
    EXPECT_FALSE(grip->updateCursor(pointerAt(10)));
    EXPECT_EQ(host->getTooltip(), "Preset 1");
    // Neither count moves, on entering or on leaving: where no title was shown, none is hidden.
    EXPECT_EQ(GetTooltipState().showCount, before.showCount);
    EXPECT_EQ(GetTooltipState().hideCount, before.hideCount);
}

// A drop target as the framework writes one: its control gives the session a handler when a
// drag enters, and the handler keeps what was dropped.
class DropRecorder final : public DragHandler
{
public:
    // These are plain pointers without a reference. They serve for comparing identity while the
    // fixture still owns the items.
    std::vector<IUnknown*> dropped;
    bool drop(const GUIDragEvent& event) override
    {
        for (int32 i = 0; i < event.session->countItems(); ++i)
            dropped.push_back(event.session->getItem(i));
        // The base class gives the answer to the drop, so recording the items does not change the
        // result.
        return DragHandler::drop(event);
    }
};

class DropTarget final : public UserControl
{
public:
    using UserControl::UserControl;
    // The handler belongs to the control and not to the drag session, so a test can still read
    // dropped after the session has ended.
    SharedPtr<DropRecorder> handler = SharedPtr<DropRecorder>::adopt(new DropRecorder);

protected:
    bool onDragEnter(GUIEvent& event) override
    {
        // The event arrives under its general type; the cast relies on a drag-enter event being a
        // GUIDragEvent. Without this call the session would not know the recorder, and dropped
        // would stay empty.
        static_cast<GUIDragEvent&>(event).session->setDragHandler(handler.get());
        return true;
    }
};

// The grip (0,0)-(100,40) beside a drop target (100,0)-(200,40) in a headless window.
struct DragControlGestureTest : DragControlTest
{
    DragControlGestureTest()
    {
        auto* made = new DropTarget(Rect{0, 0, 100, 40});
        zone = made;
        zoneView = SharedPtr<IView>::adopt(made->getView());
        // The target is made with the same rectangle as the grip and is moved beside it here. In
        // window coordinates x 5 then falls on the grip and x 150 on the target.
        View::fromIView(zoneView.get())->setRect({100, 0, 200, 40});
        root->setRect({0, 0, 200, 40});
        root->addChild(host);
        root->addChild(View::fromIView(zoneView.get()));
        window->setContent(root.get());
        // Source and item are two objects, so a test can tell getSource from getItem. Both are
        // passed as IObject, and the tests compare with the same cast, since another base of the
        // same object may have another address.
        grip->setDragSource(static_cast<IObject*>(source.get()));
        grip->setDragItem(static_cast<IObject*>(item.get()));
    }
    // The content is taken out while the window and the views all still exist. After this body the
    // members go in reverse order, the window before root and zoneView, and the grip's view last
    // with the base class.
    ~DragControlGestureTest() override { window->setContent(nullptr); }

    DropTarget* zone = nullptr;
    SharedPtr<IView> zoneView;
    SharedPtr<View> root = makeShared<View>();
    SharedPtr<HeadlessWindow> window = makeShared<HeadlessWindow>(200, 40);
    SharedPtr<Attributes> source = SharedPtr<Attributes>::adopt(new Attributes);
    SharedPtr<Attributes> item = SharedPtr<Attributes>::adopt(new Attributes);
};

TEST_F(DragControlGestureTest, APressOnTheGrabAreaCarriedPastTheThresholdDragsTheItemToTheTarget)
{
    window->dispatchMouseMove({5, 5});
    EXPECT_EQ(window->getCursorName(), "GrabCursor");
    window->dispatchMouseDown({5, 5});
    // A press on the grab area alone starts no drag; the pointer has to travel first.
    EXPECT_FALSE(window->getDrag());
    // One pixel past the threshold is enough. The next test stops exactly on the threshold and
    // gets no drag, so the distance must be greater than kDefaultDragThreshold.
    window->dispatchMouseMove({5 + Window::kDefaultDragThreshold + 1, 5});
    // This plain pointer is used only before the button is released; after that getDrag gives
    // null.
    DragSession* drag = window->getDrag();
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->getSource(), static_cast<IObject*>(source.get()));
    ASSERT_EQ(drag->countItems(), 1);
    EXPECT_EQ(drag->getItem(0), static_cast<IObject*>(item.get()));
    EXPECT_EQ(drag->getDragImageSize(), (Rect{0, 0, 100, 40})); // the control shows itself
    // The grab cursor set by the first move is gone from the view once the drag runs.
    EXPECT_TRUE(host->getCursorName().isEmpty());
    // The move onto the target must come before the release: on entering, DropTarget gives the
    // session the handler that then receives the drop.
    window->dispatchMouseMove({150, 20});
    window->dispatchMouseUp({150, 20});
    EXPECT_EQ(zone->handler->dropped, std::vector<IUnknown*>{static_cast<IObject*>(item.get())});
    EXPECT_FALSE(window->getDrag());
}

TEST_F(DragControlGestureTest, APressOffTheGrabAreaOrAMoveWithinTheThresholdDragsNothing)
{
    window->dispatchMouseDown({5, 20}); // below the grab area
    window->dispatchMouseMove({60, 20});
    EXPECT_FALSE(window->getDrag());
    // The button is released over the target, so an unwanted drag would show up in dropped as
    // well.
    window->dispatchMouseUp({150, 20});
    window->dispatchMouseDown({5, 5});
    // This ends exactly on the threshold, the longest way that still starts no drag.
    window->dispatchMouseMove({5 + Window::kDefaultDragThreshold, 5});
    window->dispatchMouseUp({5 + Window::kDefaultDragThreshold, 5});
    EXPECT_FALSE(window->getDrag());
    EXPECT_TRUE(zone->handler->dropped.empty());
}

TEST_F(DragControlGestureTest, LeavingTheViewClearsItsMouseOverStateAndGivesItsTooltipBack)
{
    window->dispatchMouseMove({5, 5});
    EXPECT_EQ(ViewBox(view.get()).getMouseState(), DragControl::kMouseOver);
    EXPECT_EQ(host->getTooltip(), "Drag the preset");
    // y stays at 5, where isOverGrabArea would still say yes. The reset therefore has to come from
    // leaving the view and not from the area check.
    window->dispatchMouseMove({150, 5});
    EXPECT_EQ(ViewBox(view.get()).getMouseState(), DragControl::kMouseNormal);
    EXPECT_FALSE(grip->isHovering());
    EXPECT_EQ(host->getTooltip(), "Preset 1");
    EXPECT_EQ(window->getCursorName(), "");
}

TEST(DragControlCursor, TheFrameworkThemesGrabCursorShowsOverTheGrabArea)
{
    // Being declared first, the theme goes last at the end of the test, after the window and the
    // view that use it.
    const ScopedFrameworkTheme frameworkTheme;
    auto* grip = new Grip(Rect{0, 0, 100, 40});
    auto view = SharedPtr<IView>::adopt(grip->getView());
    auto window = makeShared<HeadlessWindow>(100, 40);
    window->setContent(View::fromIView(view.get()));
    window->dispatchMouseMove({5, 5});
    Point hotspot;
    SharedPtr<Image> image = window->getCursorImage(hotspot);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 24);
    // The hotspot lies in the middle of the 24 pixel wide image, as 24 / 2 = 12.
    EXPECT_EQ(hotspot, (Point{12, 12}));
    window->dispatchMouseMove({5, 30}); // below the grab area
    EXPECT_FALSE(window->getCursorImage(hotspot));
    window->setContent(nullptr);
}

TEST(DragControlKeys, EveryRequiredModifierMustBeHeldAndButtonsDoNotCount)
{
    struct Case
    {
        int32 required;
        int32 held;
        bool match;
    };
    // A case matches when each required bit is also held. Shift required with Shift and Command
    // held passes, while Shift and Command required with only Shift held fails. With nothing
    // required, extra keys and buttons do no harm.
    const Case cases[] = {
        {0, 0, true},
        {0, kShiftKey | kLButton, true},
        {kShiftKey, kShiftKey, true},
        {kShiftKey, kShiftKey | kCommandKey, true},
        {kShiftKey | kCommandKey, kShiftKey, false},
        {kOptionKey, kCommandKey, false},
        {0x08, 0x08, true},
        // Button bits are masked off the event: a control cannot require them.
        {kLButton, kLButton, false},
    };
    // One control serves all the cases, because setRequiredKeys replaces the earlier value instead
    // of adding to it.
    auto* grip = new Grip(Rect{0, 0, 10, 10});
    auto view = SharedPtr<IView>::adopt(grip->getView());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.required) + " with " + std::to_string(c.held));
        grip->setRequiredKeys(c.required);
        EXPECT_EQ(grip->keysMatch(pointerAt(0, c.held)), c.match);
    }
}

// A theme whose grip image is 10 by 10 per frame: "normal" red above, "mouseover" blue below.
SharedPtr<Theme> loadGripTheme()
{
    const std::filesystem::path root = makeThemeFolder("grip");
    // The unnamed stream closes at the end of the statement, so the XML is complete before
    // loadThemeFolder reads it.
    std::ofstream(root / "theme.xml") << R"(<Theme name="grips">
  <Images> <Image name="Grip" file="images/grip.png" frames="normal mouseover"/> </Images>
  <Styles> <Style name="Grip" background="Grip"/> <Style name="Plain" image="Grip"/> </Styles>
</Theme>)";
    // The frames attribute names two frames of 10 rows each, stacked in one image: 2 * 10 = 20.
    Bitmap image(10, 20);
    Graphics(image).fillRect({0, 0, 10, 10}, SolidBrush{Color(255, 0, 0)});
    Graphics(image).fillRect({0, 10, 10, 20}, SolidBrush{Color(0, 0, 255)});
    // EXPECT_TRUE is needed here, since the ASSERT macros only work in functions that return void.
    EXPECT_TRUE(image.writePng((root / "images" / "grip.png").string().c_str()));
    return loadThemeFolder(root);
}

TEST(DragControlLook, TheBackgroundImageIsCentredInTheFrameThePointerPicksAndWithoutItNothingIsAdded)
{
    SharedPtr<Theme> theme = loadGripTheme();
    ASSERT_TRUE(theme);
    struct Case
    {
        const char* style;
        bool pointerOver;
        uint32 inside;  // the colour at (7, 7) and (16, 16)
        uint32 outside; // at (6, 6) and (17, 17)
    };
    const Case cases[] = {
        {"Grip", false, 0xFF0000u, 0u},
        {"Grip", true, 0x0000FFu, 0u},
        {"Plain", false, 0u, 0u}, // only what the view draws itself: nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.style) + (c.pointerOver ? " with the pointer over it" : ""));
        // A 10 pixel frame in a 25 pixel view leaves 15 pixels, and 15 / 2 rounds down to 7, so
        // the image covers 7 to 16 in both directions. The samples at 7 and 16 lie on its first
        // and last pixel, those at 6 and 17 just outside.
        auto* grip = new Grip(Rect{0, 0, 25, 25});
        auto view = SharedPtr<IView>::adopt(grip->getView());
        View* host = View::fromIView(view.get());
        host->setStyle(static_cast<VisualStyle*>(theme->getVisualStyle(c.style)));
        auto window = makeShared<HeadlessWindow>(25, 25);
        window->setContent(host);
        // y 20 is below the grip's ten grab rows, so the "mouseover" frame follows the pointer
        // being over the view and not over the grab area.
        if (c.pointerOver)
            window->dispatchMouseMove({20, 20});
        // The bitmap is read only after this call, which draws the view in the state the pointer
        // has given it.
        window->render();
        const Bitmap& drawn = window->getBitmap();
        // The mask drops the top byte, so only the colour counts: a pixel left untouched at 0 and
        // an opaque black one both compare as 0.
        auto colour = [&](int32 x, int32 y) { return drawn.getPixel(x, y) & 0x00FFFFFFu; };
        EXPECT_EQ(colour(7, 7), c.inside);
        EXPECT_EQ(colour(16, 16), c.inside);
        EXPECT_EQ(colour(6, 6), c.outside);
        EXPECT_EQ(colour(17, 17), c.outside);
        window->setContent(nullptr);
    }
}

TEST(DragControlLife, IsNotMadeByName)
{
    // The class object gives null when asked for an instance; the tests here make their control
    // through a constructor.
    EXPECT_EQ(DragControl::kClass.createObject(), nullptr);
}

// Makes a menu by its class id, so the tests need no implementing class. made starts as null, so a
// failed creation that writes nothing gives an empty pointer; otherwise adopt takes over the
// reference that createInstance hands out.
SharedPtr<IMenu> newMenu()
{
    IMenu* made = nullptr;
    GetPlugInManager().createInstance(kMenuClassID, IMenu::iid, reinterpret_cast<void**>(&made));
    return SharedPtr<IMenu>::adopt(made);
}

TEST(MenuAttributesTest, AMenuFromACommandListKeepsItsItemsSeparatorsAndContextId)
{
    // As a server writes a parameter menu into its "UpdateMenu" reply.
    Attributes reply;
    reply.setAttribute(CString("contextId"), Variant(String("Param:/mixer/scene")), 0);
    auto items = makeShared<Attributes>();
    // The columns are title, category and name. A row of nulls stands for a separator, which the
    // loop writes as an entry holding only the "separator" attribute.
    const char* rows[][3] = {
        {"Recall", "Scene", "Recall"}, {nullptr, nullptr, nullptr}, {"Store", "Scene", "Store"}};
    for (int32 i = 0; i < 3; ++i)
    {
        auto item = makeShared<Attributes>();
        if (rows[i][0])
        {
            item->setAttribute(CString("title"), Variant(String(rows[i][0])), 0);
            item->setAttribute(CString("category"), Variant(String(rows[i][1])), 0);
            item->setAttribute(CString("name"), Variant(String(rows[i][2])), 0);
        }
        else
            item->setAttribute(CString("separator"), Variant(1), 0);
        // Entries are keyed by their position as text, "0", "1" and "2". item goes out of scope
        // with each turn, so the list needs a reference of its own, which kShare asks for.
        items->setObject(CString(std::to_string(i).c_str()), item.get(), IAttributes::kShare);
    }
    reply.setObject(CString("items"), items.get(), IAttributes::kShare);

    SharedPtr<IMenu> menu = newMenu();
    ASSERT_TRUE(menu);
    // The same menu is used through two interfaces: loadMenu fills it as an IContextMenu, and the
    // checks read it as an IMenu.
    UnknownPtr<IContextMenu> context(menu.get());
    ASSERT_TRUE(MenuAttributes::loadMenu(*context.get(), reply));
    EXPECT_STREQ(context->getContextId(), "Param:/mixer/scene");
    ASSERT_EQ(menu->countItems(), 3);
    EXPECT_EQ(menu->getItemKind(1), IMenu::kSeparatorItem);
    // Wrapping the title in a u16string makes this compare the characters and not two pointers.
    EXPECT_EQ(std::u16string(menu->getItemTitle(2)), u"Store");
    EXPECT_STREQ(menu->getItemCategory(0), "Scene");

    // Written out again, it reads back the same.
    Attributes copy;
    MenuAttributes::saveMenu(copy, *menu);
    // The second menu starts empty, so whatever it holds after loading can only come from copy.
    SharedPtr<IMenu> again = newMenu();
    UnknownPtr<IContextMenu> againContext(again.get());
    ASSERT_TRUE(MenuAttributes::loadMenu(*againContext.get(), copy));
    EXPECT_STREQ(againContext->getContextId(), "Param:/mixer/scene");
    ASSERT_EQ(again->countItems(), 3);
    for (int32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(again->getItemKind(i), menu->getItemKind(i)) << i;
        EXPECT_STREQ(again->getItemName(i), menu->getItemName(i)) << i;
    }

    Attributes empty;
    // A list without menu attributes makes loadMenu return false, even for a menu that already has
    // entries.
    EXPECT_FALSE(MenuAttributes::loadMenu(*againContext.get(), empty));
}

// Takes "Scene" commands; "Store" cannot run, "Recall" reports a check mark.
class SceneCommands final : public RefCounted<ICommandHandler>
{
public:
    bool checkCommandCategory(const CommandMsg& message) override
    {
        // The category alone decides here, so both entries are claimed and interpretCommand tells
        // them apart by name.
        return message.category == CString("Scene");
    }
    bool interpretCommand(const CommandMsg& message) override
    {
        // This comes before the look at checkOnly, so "Store" is refused both when the menu asks
        // for its state and when it is really run.
        if (message.name == CString("Store"))
            return false;
        // The mark is set only while the menu is asking for the state, on the item named as the
        // invoker.
        if (message.checkOnly())
            SetMenuItemChecked(message.invoker, true);
        return true;
    }
};

TEST(MenuAttributesTest, CheckMarksDisabledEntriesAndSubMenusTravelAndDeepNestingIsLeftOut)
{
    SharedPtr<IMenu> menu = newMenu();
    auto handler = makeShared<SceneCommands>();
    menu->setCommandHandler(handler.get());
    UnknownPtr<IContextMenu> context(menu.get());
    context->addCommandItem(u"Recall", "Scene", "Recall", nullptr);
    IContextMenu* level = context->addSubMenu(u"More");
    level->addCommandItem(u"Store", "Scene", "Store", nullptr);
    // Together with "More" this makes kMaxDepth + 1 nested menus, one level beyond the bound.
    for (int32 depth = 1; depth <= MenuAttributes::kMaxDepth; ++depth)
        level = level->addSubMenu(u"Deeper");

    Attributes written;
    MenuAttributes::saveMenu(written, *menu);
    // A client's menu runs everything through one handler that takes every command.
    SharedPtr<IMenu> client = newMenu();
    UnknownPtr<IContextMenu> clientContext(client.get());
    ASSERT_TRUE(MenuAttributes::loadMenu(*clientContext.get(), written));
    ASSERT_EQ(client->countItems(), 2);
    // The client menu has no command handler of its own, so both bits must have travelled in the
    // written attributes.
    EXPECT_EQ(client->getItemState(0), IMenu::kItemEnabled | IMenu::kItemChecked);
    ASSERT_EQ(client->getItemKind(1), IMenu::kSubMenuItem);
    IMenu* more = client->getSubMenu(1);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->getItemState(0), 0); // "Store" cannot run
    EXPECT_FALSE(more->invokeItem(0, false));
    // The nesting stops at the bound.
    int32 depth = 0;
    // Each level is followed through its last entry, since "More" holds its sub-menu after the
    // command. The walk ends at null or at a menu without entries, so an empty innermost menu is
    // not counted.
    for (IMenu* nested = more; nested && nested->countItems() > 0;
         nested = nested->getSubMenu(nested->countItems() - 1))
        ++depth;
    EXPECT_LE(depth, MenuAttributes::kMaxDepth);
}

TEST(AboutBoxTest, TheAboutBoxIsTheThemesFormRunAsAModalDialog)
{
    const ScopedFrameworkTheme frameworkTheme;
    // The dialog script is shared by the process. Emptying it first makes the single request
    // counted below the about box's own.
    GetHeadlessDialogScript().resetScript();
    auto* application =
        new Application("zyk.abouttest", String("Vantorin"), String("About Test"), String("1.6.0.30286"), 0);
    EXPECT_EQ(application->getApplicationTheme(),
              static_cast<IUnknown*>(RuntimeEnvironment::instance().getTheme()));
    application->about(false);
    ASSERT_EQ(GetHeadlessDialogScript().countRequests(), 1);
    int32 kind = -1;
    EXPECT_EQ(requestText(GetHeadlessDialogScript(), 0, kind), "AboutApplication");
    EXPECT_EQ(kind, kHeadlessDialogView);
    // The application is released only if removeChild reports that it took it out, so the
    // environment never keeps a released child.
    if (RuntimeEnvironment::instance().removeChild(application))
        application->release();
    GetHeadlessDialogScript().resetScript();
}

} // namespace
