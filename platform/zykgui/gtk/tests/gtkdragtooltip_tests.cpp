// What the pointer finds over a GTK window's views: their tooltips (a dragged fader's value
// beside the pointer), and a drag of the program's walking its session over the views it passes
// to the drop.
#include "platform/zykgui/gtk/gtkdragdrop.h"
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/gtk/gtkscreenshot.h"
#include "platform/zykgui/gtk/gtktooltippopup.h"
#include "platform/zykgui/gtk/gtkviewtooltips.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/isprite.h"
#include "platform/zyksystem/ipluginmanager.h"

using namespace GtkTest;

namespace
{

// Records each step as "<type> <view> x,y"; refuses drops over the view named refused.
struct StepRecorder final : RefCounted<IDragHandler>
{
    // Compared as a whole by the drag tests, so a missing, extra or reordered callback shows up as
    // a difference.
    std::vector<std::string> steps;
    // Empty means no view is refused, as the fixture's views all have names.
    std::string refused;

    // Reads the view from the session, not from the event, so a step shows what the session holds
    // as current when the callback runs. On a leave there is no view any more and the name becomes
    // "-", while the coordinates are still those of the view just left.
    bool record(const char* type, const GUIDragEvent& event)
    {
        auto* session = static_cast<DragSession*>(event.session);
        View* view = session->getCurrentView();
        const std::string name = view ? view->getName() : "-";
        steps.push_back(std::string(type) + " " + name + " " + std::to_string(event.where.x) + "," +
                        std::to_string(event.where.y));
        // The verdict travels through the session's result. The return value stays true even over
        // the refused view, since the handler did take the event.
        session->setResult(name == refused ? IDragSession::kDropNone : IDragSession::kDropCopy);
        return true;
    }
    bool dragEnter(const GUIDragEvent& event) override { return record("enter", event); }
    bool dragOver(const GUIDragEvent& event) override { return record("over", event); }
    bool dragLeave(const GUIDragEvent& event) override { return record("leave", event); }
    bool drop(const GUIDragEvent& event) override { return record("drop", event); }
    // Not recorded, so an accepted drag ends its list with the drop step.
    bool afterDrop(const GUIDragEvent&) override { return true; }
    bool hasSprite() override { return false; }
    bool isNullHandler() override { return false; }
};

// What a sprite builder would compose: here one red rectangle.
struct RedDrawable final : RefCounted<IDrawable>
{
    void draw(Graphics& graphics, const Rect& update) override
    {
        // Fills the rectangle it is asked to update, so whatever part is drawn comes out red.
        graphics.fillRect(update, SolidBrush{Color(255, 0, 0)});
    }
    // The screenshot test still expects the fully opaque 0xFFFF0000, so this opacity must not be
    // blended into the pixels of the popup.
    float getOpacity() const override { return 0.8f; }
};

// The rectangle is left, top, right, bottom in the parent's coordinates: {100, 0, 200, 100} is 100
// wide and starts at 100. An empty tooltip means the view has none of its own.
SharedPtr<View> makeView(const char* name, Rect rect, const char* tooltip = "")
{
    auto view = makeShared<View>();
    view->setName(name);
    view->setRect(rect);
    view->setTooltip(tooltip);
    return view;
}

// Shows a 200 by 100 window split into two halves, presets on the left and trash on the right.
// Because trash starts at 100, a point in the window and the same point in that view differ by 100
// in x, which lets the tests tell the two coordinate systems apart.
class GtkPointerTest : public testing::Test
{
protected:
    GtkPointerTest()
    {
        root = makeView("root", {0, 0, 200, 100}, "Channel strip");
        presets = makeView("presets", {0, 0, 100, 100}, "Preset list");
        trash = makeView("trash", {100, 0, 200, 100});
        root->addChild(presets.get());
        root->addChild(trash.get());
        host = GtkHostWindow::createToplevel(root.get(), "Pointer");
        host->show();
        // The tests ask for the area's GdkWindow, which exists once the widget is realized, so the
        // pending events run first.
        flushEvents();
    }
    ~GtkPointerTest() override
    {
        // The current drag is static state shared by all tests. Clearing it here keeps a test that
        // stopped halfway from handing its session to the next one.
        GtkDragDrop::setCurrent(nullptr);
        // Takes the views out of the window before the members holding them are released.
        host->setContent(nullptr);
    }

    SharedPtr<View> root, presets, trash;
    SharedPtr<GtkHostWindow> host;
};

TEST_F(GtkPointerTest, TooltipIsTheViewsOwnOrItsNearestParents)
{
    Rect rect;
    // Besides the text, the call fills in the rectangle of the view that supplied it. Over trash
    // the search climbs to root, so the rectangle becomes the whole 0 to 200 width and not trash's
    // half.
    EXPECT_EQ(GtkViewTooltips::tooltipAt(*host, {20, 20}, rect), "Preset list");
    EXPECT_EQ(rect, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(GtkViewTooltips::tooltipAt(*host, {150, 20}, rect), "Channel strip"); // trash has none
    EXPECT_EQ(rect, (Rect{0, 0, 200, 100}));
    // GTK emits its tooltip query only for widgets with this property set.
    EXPECT_TRUE(gtk_widget_get_has_tooltip(host->getArea()));
}

TEST_F(GtkPointerTest, TooltipPopupIsPlacedRelativeToItsOwnerView)
{
    void* object = nullptr;
    // The instance comes back through a void pointer with a reference for the caller, which adopt
    // takes over.
    ASSERT_EQ(GetPlugInManager().createInstance(kTooltipPopupClassID, ITooltipPopup::iid, &object),
              kResultOk);
    auto popup = SharedPtr<ITooltipPopup>::adopt(static_cast<ITooltipPopup*>(object));
    popup->setOwner(trash.get());
    popup->setText(String("-6.0 dB"));
    popup->moveTo({5, 8});
    popup->show();
    flushEvents();
    int areaX = 0, areaY = 0, popupX = 0, popupY = 0;
    // Measures from the area's position on the screen, so the result holds wherever the window was
    // placed and whatever decoration surrounds the area.
    gdk_window_get_origin(gtk_widget_get_window(host->getArea()), &areaX, &areaY);
    gtk_window_get_position(GTK_WINDOW(static_cast<GtkTooltipPopup*>(popup.get())->getWidget()), &popupX,
                            &popupY);
    // Owner offset plus popup offset: trash starts at x 100 and the popup was moved to 5, so it
    // stands 105 right of the area's edge.
    EXPECT_EQ(popupX, areaX + 100 + 5);
    EXPECT_EQ(popupY, areaY + 8);
    popup->close(0);
    popup->afterClose();
}

namespace
{

// A pointer event of the primary button at a point of the window's area, through GTK's own
// dispatch: a move with the button held, or the release.
void sendPointer(GtkHostWindow& window, GdkEventType type, Point at)
{
    GdkEvent* event = gdk_event_new(type);
    // The event owns a reference to its window, which gdk_event_free drops. Without the extra
    // reference the area's own window would lose one with every event sent.
    GdkWindow* area = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window.getArea())));
    // GdkEvent is a union, so the fields to fill depend on the type. Anything but a motion is laid
    // out as a button event, so pass no other kinds.
    if (type == GDK_MOTION_NOTIFY)
    {
        event->motion.window = area;
        event->motion.x = at.x;
        event->motion.y = at.y;
        event->motion.time = GDK_CURRENT_TIME;
        event->motion.state = GDK_BUTTON1_MASK;
    }
    else
    {
        event->button.window = area;
        event->button.x = at.x;
        event->button.y = at.y;
        event->button.time = GDK_CURRENT_TIME;
        event->button.button = GDK_BUTTON_PRIMARY;
        // The state describes the buttons just before the event, so a release still carries the
        // primary button's mask.
        event->button.state = GDK_BUTTON1_MASK;
    }
    // GTK looks up device grabs by the event's device, so it has to be set before the dispatch.
    gdk_event_set_device(event,
                         gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// The text of the shown tooltip popup (a popup window holding one label); empty while none shows.
std::string shownPopupText()
{
    std::string text;
    GList* windows = gtk_window_list_toplevels();
    for (GList* each = windows; each; each = each->next)
    {
        GtkWindow* window = GTK_WINDOW(each->data);
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        // The type hint keeps menus and other popups out, and the label check keeps out tooltip
        // windows with other content. If several match, the last in the list wins.
        if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP &&
            gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_TOOLTIP &&
            gtk_widget_get_visible(GTK_WIDGET(window)) && child && GTK_IS_LABEL(child))
            text = gtk_label_get_text(GTK_LABEL(child));
    }
    // Frees the list alone; the windows in it are not referenced by it.
    g_list_free(windows);
    return text;
}

} // namespace

namespace
{

// Whether GTK would show its own tooltip at a point of the window's area, and its text.
bool nativeTooltipAt(GtkHostWindow& window, Point at, std::string& text)
{
    GtkTooltip* tooltip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    gboolean shown = FALSE;
    // Emits the signal as GTK does when the pointer rests. The coordinates are cast because the
    // variable arguments must be exactly int, and the handler's answer lands in the last argument.
    g_signal_emit_by_name(window.getArea(), "query-tooltip", gint(at.x), gint(at.y), FALSE, tooltip, &shown);
    g_object_unref(tooltip);
    // GtkTooltip offers no way to read its text back, so the text is looked up in the view tree at
    // the same point.
    text = shown ? TooltipAt(*window.getContent(), at) : std::string();
    return shown;
}

} // namespace

// A fader dragged in a GTK window shows its value beside the pointer at each step, and GTK's own
// tooltip, which GTK keeps asking for on each motion, stays away so it cannot cover the value,
// until the release.
TEST(GtkDragTooltipTest, ADraggedFaderShowsItsValueBesideThePointerUntilReleased)
{
    auto gain = makeShared<TestParam>("gain", 0, 100, true, nullptr);
    SharedPtr<Control> fader = createControl("Slider");
    fader->setRect({0, 0, 40, 200});
    fader->getBinding().bind(gain.get());
    SharedPtr<View> root = makeView("root", {0, 0, 40, 200});
    root->addChild(fader.get());
    SharedPtr<GtkHostWindow> host = GtkHostWindow::createToplevel(root.get(), "Fader");
    host->show();
    // Input is sent only once the window is really mapped.
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(host->getToplevel()); }));
    EXPECT_EQ(shownPopupText(), "");

    // Pressing near the bottom of the 200 high fader must already show the value, before any
    // motion.
    pressButton(*host, GDK_BUTTON_PRIMARY, {20, 190});
    flushEvents();
    EXPECT_EQ(shownPopupText(), fader->displayText());
    // Moves upwards in steps. Each position must give a value above 0, so the check cannot pass on
    // a fader that never moved from its minimum.
    for (const int32 y : {150, 90, 20})
    {
        sendPointer(*host, GDK_MOTION_NOTIFY, {20, y});
        flushEvents();
        Variant value;
        gain->getValue(value);
        EXPECT_GT(value.asInt(), 0) << y;
        EXPECT_EQ(shownPopupText(), fader->displayText()) << y;
        // Compares with the parameter as well as with the fader's text, so a popup and a fader
        // that are both out of date would not pass.
        EXPECT_EQ(shownPopupText(), std::to_string(value.asInt())) << y;
        std::string native;
        EXPECT_FALSE(nativeTooltipAt(*host, {20, y}, native)) << native;
    }
    sendPointer(*host, GDK_BUTTON_RELEASE, {20, 20});
    flushEvents();
    EXPECT_EQ(shownPopupText(), "");
    std::string hovered;
    // With the drag over, the query at the same point is answered again, now with the fader's
    // value as the text.
    EXPECT_TRUE(nativeTooltipAt(*host, {20, 20}, hovered));
    EXPECT_EQ(hovered, fader->displayText());
    host->setContent(nullptr);
}

TEST_F(GtkPointerTest, DragWalksTheViewsUnderThePointerToTheDrop)
{
    auto session = makeShared<DragSession>();
    auto handler = makeShared<StepRecorder>();
    session->setDragHandler(handler.get());
    GtkDragDrop::setCurrent(session.get());

    EXPECT_TRUE(GtkDragDrop::over(*host, {20, 30}));
    EXPECT_TRUE(GtkDragDrop::over(*host, {120, 40}));
    EXPECT_TRUE(GtkDragDrop::drop(*host, {130, 40}));
    // Coordinates are relative to the view: 120 in the window is 20 in trash. Crossing the border
    // gives a leave, measured from presets, then an enter and an over in one call. The drop at 130
    // first sends one more over at 30, so the handler can judge the final position before it gets
    // the drop.
    EXPECT_EQ(handler->steps,
              (std::vector<std::string>{"enter presets 20,30", "over presets 20,30", "leave - 120,40",
                                        "enter trash 20,40", "over trash 20,40", "over trash 30,40",
                                        "drop trash 30,40"}));
    EXPECT_EQ(GtkDragDrop::getCurrent(), nullptr); // the drop ends the drag
}

TEST_F(GtkPointerTest, RefusedDropLeavesTheViewAndDropsNothing)
{
    auto session = makeShared<DragSession>();
    auto handler = makeShared<StepRecorder>();
    handler->refused = "trash";
    session->setDragHandler(handler.get());
    GtkDragDrop::setCurrent(session.get());

    EXPECT_FALSE(GtkDragDrop::over(*host, {150, 50}));
    EXPECT_FALSE(GtkDragDrop::drop(*host, {150, 50}));
    ASSERT_FALSE(handler->steps.empty());
    // The refused drop turns into a leave, at 150 - 100 = 50 in trash's coordinates.
    EXPECT_EQ(handler->steps.back(), "leave - 50,50");
    // rfind with position 0 matches at the start only, so this tests whether a step begins with
    // "drop".
    for (const std::string& step : handler->steps)
        EXPECT_NE(step.rfind("drop", 0), 0u) << step;
    // A refused drop ends the drag just as an accepted one does.
    EXPECT_EQ(GtkDragDrop::getCurrent(), nullptr);
}

TEST_F(GtkPointerTest, GtkDragCarriesTheSessionUntilItEnds)
{
    auto session = makeShared<DragSession>();
    // Without a source widget no drag starts and null comes back.
    EXPECT_EQ(GtkDragDrop::begin(nullptr, session.get(), nullptr), nullptr);
    GdkDragContext* context = GtkDragDrop::begin(host->getArea(), session.get(), nullptr);
    ASSERT_NE(context, nullptr);
    // Nothing in this test calls setCurrent: begin itself makes the session the current one.
    EXPECT_EQ(GtkDragDrop::getCurrent(), session.get());
    gtk_drag_cancel(context); // as Escape does
    flushEvents();
    EXPECT_EQ(GtkDragDrop::getCurrent(), nullptr);
}

TEST_F(GtkPointerTest, DragImageIsAPopupDrawingItsContentBesideTheSourceView)
{
    void* object = nullptr;
    ASSERT_EQ(GetPlugInManager().createInstance(kSpriteImageClassID, ISpriteImage::iid, &object), kResultOk);
    auto sprite = SharedPtr<ISpriteImage>::adopt(static_cast<ISpriteImage*>(object));
    auto content = makeShared<RedDrawable>();
    ASSERT_EQ(sprite->setup(trash.get(), {0, 0, 60, 20}, content.get(), ISpriteImage::kUpdateNow), kResultOk);
    // Asks the same object for its second interface; the pointer is empty if the object does not
    // offer it.
    UnknownPtr<IDragSprite> dragSprite(sprite.get());
    ASSERT_TRUE(dragSprite);
    dragSprite->moveTo({10, 30}, true);
    dragSprite->show(true);
    flushEvents();

    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* popup = nullptr;
    for (GList* item = toplevels; item; item = item->next)
        if (gtk_window_get_window_type(GTK_WINDOW(item->data)) == GTK_WINDOW_POPUP &&
            gtk_widget_get_visible(GTK_WIDGET(item->data)))
            popup = GTK_WIDGET(item->data);
    g_list_free(toplevels);
    ASSERT_NE(popup, nullptr);
    int areaX = 0, areaY = 0, popupX = 0, popupY = 0;
    gdk_window_get_origin(gtk_widget_get_window(host->getArea()), &areaX, &areaY);
    gtk_window_get_position(GTK_WINDOW(popup), &popupX, &popupY);
    EXPECT_EQ(popupX, areaX + 100 + 10); // the trash view starts at 100
    EXPECT_EQ(popupY, areaY + 30);

    const std::string path = screenshotPath("drag-image.png");
    GtkScreenshot::Size size;
    ASSERT_TRUE(GtkScreenshot::saveToplevelPng(popup, path.c_str(), &size));
    // The screenshot is in device pixels, so a 60 wide sprite gives 120 on a display scaled by 2.
    EXPECT_EQ(size.width, 60 * gtk_widget_get_scale_factor(popup));
    // The pixel is read as alpha, red, green, blue. Point 5,5 lies inside the 60 by 20 image at
    // any scale.
    EXPECT_EQ(pngPixel(path, 5, 5), 0xFFFF0000u);

    dragSprite->hide(true);
    // Reads the widget after hiding, so hide has to keep the popup alive and not destroy it.
    EXPECT_FALSE(gtk_widget_get_visible(popup));
}

} // namespace
