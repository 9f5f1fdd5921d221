// The GTK back end as an application uses it: a main window from a form with the menu bar, its
// items and key bindings running commands, the about box, quitting, clicks reaching controls,
// repaints of what changed, and screenshots at the display's scale.
#include "platform/zykgui/gtk/gtkaboutbox.h"
#include "platform/zykgui/gtk/gtkscreenshot.h"
#include "platform/zykgui/gtk/tests/gtktestapp.h"
#include "platform/zykgui/views/cairoaccess.h"
#include "platform/zykgui/views/clipboard.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/windowmanager.h"

#include <cstring>

using namespace GtkTest;

namespace
{

// Where the strip form has its mute toggle (window coordinates).
constexpr Point kMuteCentre{20, 180};
constexpr Rect kMuteRect{0, 170, 40, 190};
// And its pan knob.
constexpr Rect kPanRect{20, 40, 60, 80};

} // namespace

TEST_F(GtkAppTest, AWindowFromAFormShowsItsMenuBarAndTheAboutBoxAndBothAreKeptAsScreenshots)
{
    GtkWidget* bar = window->getMenuBarWidget();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(gtk_widget_get_mapped(bar));
    EXPECT_EQ(menuLabels(bar), (std::vector<std::string>{"File", "View", "Help"}));
    GtkScreenshot::Size size;
    ASSERT_TRUE(
        GtkScreenshot::saveToplevelPng(window->getArea(), screenshotPath("window.png").c_str(), &size));
    EXPECT_EQ(size.width, gtk_widget_get_allocated_width(window->getToplevel()));
    EXPECT_GE(size.height, 200 + gtk_widget_get_allocated_height(bar));

    GtkScreenshot::Size aboutSize;
    bool aboutShot = false;
    std::string aboutTitle;
    app->whileAboutOpen = [&]
    {
        GtkWidget* dialog = AboutBox::getOpenDialog();
        if (!dialog)
            return;
        flushEvents();
        aboutTitle = gtk_window_get_title(GTK_WINDOW(dialog));
        aboutShot = GtkScreenshot::saveToplevelPng(dialog, screenshotPath("about.png").c_str(), &aboutSize);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    };
    GtkWidget* about = findMenuItem(bar, "About Test App");
    ASSERT_TRUE(about);
    gtk_menu_item_activate(GTK_MENU_ITEM(about));
    EXPECT_EQ(app->commands, std::vector<std::string>{"Help/About"});
    EXPECT_TRUE(aboutShot);
    EXPECT_EQ(aboutTitle, "About");
    EXPECT_GE(aboutSize.width, 240); // the form's width, inside the dialog
    EXPECT_EQ(app->aboutResult, IDialogRunner::kResultConfirmed);
    EXPECT_FALSE(AboutBox::getOpenDialog());
}

TEST_F(GtkAppTest, AMenuItemFoundByItsLabelRunsItsCommandWhenGtkActivatesIt)
{
    GtkWidget* bar = window->getMenuBarWidget();
    GtkWidget* item = findMenuItem(bar, "Show All Devices"); // titled by its command's name
    ASSERT_TRUE(item);
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    EXPECT_EQ(app->commands, std::vector<std::string>{"View/Show All Devices"});

    // The key bound to it shows beside it.
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))), &key, &modifiers);
    EXPECT_EQ(key, guint(GDK_KEY_t));
    EXPECT_EQ(modifiers, GDK_CONTROL_MASK);

    // Opening the menu enables what some handler takes and nothing else.
    GtkWidget* menu = gtk_widget_get_parent(item);
    gtk_widget_show(menu);
    EXPECT_TRUE(gtk_widget_get_sensitive(item));
    EXPECT_FALSE(gtk_widget_get_sensitive(findMenuItem(bar, "Unhandled")));
    gtk_widget_hide(menu);
}

TEST_F(GtkAppTest, AKeyBindingOfTheCommandFileSentWithGdkTestEventsRunsItsCommand)
{
    struct Case
    {
        guint key;
        GdkModifierType modifiers;
        const char* command; // empty: none runs
    };
    const Case cases[] = {
        {GDK_KEY_t, GDK_CONTROL_MASK, "View/Show All Devices"}, // "Command" is Ctrl
        {GDK_KEY_y, GDK_CONTROL_MASK, "View/Close All Devices"},
        {GDK_KEY_t, GDK_MOD1_MASK, ""}, // Alt is "Option"
        {GDK_KEY_u, GDK_CONTROL_MASK, ""},
    };
    GtkWidget* toplevel = window->getToplevel();
    GdkWindow* target = gtk_widget_get_window(toplevel);
    // The release comes after the press: once the window saw it, the press was handled.
    int releases = 0;
    const gulong watch = g_signal_connect(toplevel, "key-release-event",
                                          G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer count) -> gboolean
                                                     {
                                                         ++*static_cast<int*>(count);
                                                         return FALSE;
                                                     }),
                                          &releases);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        app->commands.clear();
        const int seen = releases;
        ASSERT_TRUE(gdk_test_simulate_key(target, -1, -1, c.key, c.modifiers, GDK_KEY_PRESS));
        ASSERT_TRUE(gdk_test_simulate_key(target, -1, -1, c.key, c.modifiers, GDK_KEY_RELEASE));
        ASSERT_TRUE(iterateUntil([&] { return releases > seen; }));
        if (*c.command)
            EXPECT_EQ(app->commands, std::vector<std::string>{c.command});
        else
            EXPECT_TRUE(app->commands.empty());
    }
    g_signal_handler_disconnect(toplevel, watch);
}

// With a text box focused it has the first go at every key: Ctrl+C copies its text and runs no
// command, Ctrl+T, which it does not use, still runs the command bound to it.
TEST_F(GtkAppTest, AFocusedTextBoxKeepsCtrlCForItsTextAndLeavesCtrlTToItsCommand)
{
    app->controller->findParameter("isValueEditing")->setValue(Variant(1), false);
    app->controller->findParameter("fader")->setValue(Variant(-12.0), false);
    ASSERT_TRUE(iterateUntil([&] { return window->getContent()->findChild("editValue")->isVisible(); }));
    GdkWindow* area = gtk_widget_get_window(window->getArea());
    ASSERT_TRUE(gdk_test_simulate_button(area, 40, 24, 1, GdkModifierType(0), GDK_BUTTON_PRESS));
    ASSERT_TRUE(gdk_test_simulate_button(area, 40, 24, 1, GdkModifierType(0), GDK_BUTTON_RELEASE));
    ASSERT_TRUE(
        iterateUntil([&] { return window->getFocusView() == window->getContent()->findChild("editValue"); }));
    GetClipboard().clear();

    GdkWindow* target = gtk_widget_get_window(window->getToplevel());
    for (guint key : {guint(GDK_KEY_c), guint(GDK_KEY_t)})
    {
        app->commands.clear();
        ASSERT_TRUE(gdk_test_simulate_key(target, -1, -1, key, GDK_CONTROL_MASK, GDK_KEY_PRESS));
        ASSERT_TRUE(gdk_test_simulate_key(target, -1, -1, key, GDK_CONTROL_MASK, GDK_KEY_RELEASE));
        if (key == GDK_KEY_c)
        {
            String copied;
            ASSERT_TRUE(iterateUntil([&] { return GetClipboard().getText(copied); }));
            EXPECT_EQ(copied.toUtf8().rfind("-12", 0), 0u) << copied.toUtf8();
            flushEvents();
            EXPECT_TRUE(app->commands.empty());
        }
        else
        {
            ASSERT_TRUE(iterateUntil([&] { return !app->commands.empty(); }));
            EXPECT_EQ(app->commands, std::vector<std::string>{"View/Show All Devices"});
        }
    }
    EXPECT_EQ(window->getFocusView(), window->getContent()->findChild("editValue"));
    GetClipboard().clear();
}

TEST_F(GtkAppTest, QuitFromTheMenuOrTheCloseButtonLeavesTheRunLoop)
{
    const std::function<void(GtkHostWindow&)> quits[] = {
        [](GtkHostWindow& main)
        { gtk_menu_item_activate(GTK_MENU_ITEM(findMenuItem(main.getMenuBarWidget(), "Quit"))); },
        [](GtkHostWindow& main) { gtk_window_close(GTK_WINDOW(main.getToplevel())); },
    };
    for (const auto& quit : quits)
    {
        app->commands.clear();
        struct Pending
        {
            const std::function<void(GtkHostWindow&)>* quit;
            GtkHostWindow* window;
        } pending{&quit, window.get()};
        g_idle_add(
            [](gpointer data) -> gboolean
            {
                auto* what = static_cast<Pending*>(data);
                (*what->quit)(*what->window);
                return G_SOURCE_REMOVE;
            },
            &pending);
        EXPECT_EQ(GetDesktop().runLoop(), 0);
        EXPECT_EQ(app->commands, std::vector<std::string>{"File/Quit"});
        EXPECT_FALSE(GetDesktop().isQuitting(0));
    }
}

// GDK's simulated click moves the display's pointer onto the control. Left there, the next
// click at that place (the next repetition of the run, in a window opened at the same place)
// moves nothing, GDK does not see the pointer enter the new window and sends the press
// elsewhere: the pointer goes back where it was.
namespace
{

class PointerPlaceKept
{
public:
    PointerPlaceKept()
        : pointer(gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())))
    {
        gdk_device_get_position(pointer, &screen, &x, &y);
    }
    ~PointerPlaceKept()
    {
        gdk_device_warp(pointer, screen, x, y);
        flushEvents();
    }
    PointerPlaceKept(const PointerPlaceKept&) = delete;
    PointerPlaceKept& operator=(const PointerPlaceKept&) = delete;

private:
    GdkDevice* pointer;
    GdkScreen* screen = nullptr;
    gint x = 0;
    gint y = 0;
};

} // namespace

TEST_F(GtkAppTest, AClickOnTheDrawingAreaReachesTheControlUnderIt)
{
    const PointerPlaceKept pointerPlace;
    GdkWindow* area = gtk_widget_get_window(window->getArea());
    ASSERT_TRUE(gdk_test_simulate_button(area, kMuteCentre.x, kMuteCentre.y, 1, GdkModifierType(0),
                                         GDK_BUTTON_PRESS));
    ASSERT_TRUE(gdk_test_simulate_button(area, kMuteCentre.x, kMuteCentre.y, 1, GdkModifierType(0),
                                         GDK_BUTTON_RELEASE));
    Variant value;
    iterateUntil(
        [&]
        {
            mute->getValue(value);
            return value.asInt() == 1;
        });
    EXPECT_EQ(value.asInt(), 1);
}

namespace
{

// An event of the drawing area made here and handed to GTK's dispatch, so its time is ours.
void sendToArea(GtkHostWindow& window, GdkEventType type, Point at, guint32 time)
{
    GdkEvent* event = gdk_event_new(type);
    GdkWindow* target = gtk_widget_get_window(window.getArea());
    if (type == GDK_SCROLL)
    {
        event->scroll = {};
        event->scroll.type = type;
        event->scroll.window = GDK_WINDOW(g_object_ref(target));
        event->scroll.x = at.x;
        event->scroll.y = at.y;
        event->scroll.time = time;
        event->scroll.direction = GDK_SCROLL_UP;
    }
    else
    {
        event->button = {};
        event->button.type = type;
        event->button.window = GDK_WINDOW(g_object_ref(target));
        event->button.x = at.x;
        event->button.y = at.y;
        event->button.time = time;
        event->button.button = GDK_BUTTON_PRIMARY;
    }
    gdk_event_set_device(event,
                         gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

} // namespace

TEST_F(GtkAppTest, TheWheelStepsTheControlUnderThePointerAndAQuickSecondPressResetsIt)
{
    constexpr Point kFader{40, 130};
    IParameter* fader = app->controller->findParameter(CString("fader"));
    Variant value;
    auto faderValue = [&]
    {
        fader->getValue(value);
        return value.asDouble();
    };
    sendToArea(*window, GDK_SCROLL, kFader, 10);
    EXPECT_GT(faderValue(), 0.0);

    struct Case
    {
        guint32 secondPress; // the first is at 1000
        bool reset;
    };
    const Case cases[] = {{5000, false}, {1100, true}}; // GTK's double-click time is 400 ms
    for (const Case& c : cases)
    {
        fader->setValue(Variant(5.0), false);
        for (guint32 time : {guint32(1000), c.secondPress})
        {
            sendToArea(*window, GDK_BUTTON_PRESS, kFader, time);
            sendToArea(*window, GDK_BUTTON_RELEASE, kFader, time + 10);
        }
        EXPECT_EQ(faderValue(), c.reset ? -60.0 : 5.0) << c.secondPress;
    }
}

TEST_F(GtkAppTest, AChangedControlAsksGtkToRedrawItsRectangleAndGtksLoopPaintsIt)
{
    flushEvents();
    mute->setValue(Variant(1), false);
    deliver();
    ASSERT_TRUE(window->isDirty());
    GdkWindow* area = gtk_widget_get_window(window->getArea());
    cairo_region_t* queued = gdk_window_get_update_area(area); // takes it: given back below
    ASSERT_TRUE(queued);
    const cairo_rectangle_int_t toggle{kMuteRect.left, kMuteRect.top, kMuteRect.getWidth(),
                                       kMuteRect.getHeight()};
    EXPECT_EQ(cairo_region_contains_rectangle(queued, &toggle), CAIRO_REGION_OVERLAP_IN);
    gdk_window_invalidate_region(area, queued, FALSE);
    cairo_region_destroy(queued);

    ASSERT_TRUE(iterateUntil([&] { return !window->isDirty(); }));
    Rect painted;
    for (const Rect& rect : window->getLastPainted())
        painted = rectUnion(painted, rect);
    EXPECT_EQ(rectIntersect(painted, kMuteRect), kMuteRect);
}

TEST_F(GtkAppTest, TwoChangesFarApartArePaintedAsTheirOwnRectanglesLeavingTheViewsBetweenAlone)
{
    // The pan knob at the top and the mute toggle at the bottom change together: GTK's clip
    // is their two rectangles, and the fader between them is not drawn again. The X server may
    // expose the new window whole at any time while it settles: such a frame draws everything
    // and is followed by another pair of changes.
    constexpr Rect kFaderRect{24, 100, 56, 160};
    IParameter* pan = app->controller->findParameter(CString("pan"));
    auto paintedApart = [&]
    {
        const std::vector<Rect>& painted = window->getLastPainted();
        Rect bounds;
        for (const Rect& rect : painted)
        {
            if (!rectIsEmpty(rectIntersect(rect, kFaderRect)))
                return false;
            bounds = rectUnion(bounds, rect);
        }
        return painted.size() >= 2 && rectIntersect(bounds, kMuteRect) == kMuteRect &&
               rectIntersect(bounds, kPanRect) == kPanRect;
    };
    bool apart = false;
    for (int attempt = 0; attempt < 10 && !apart; ++attempt)
    {
        ASSERT_TRUE(iterateUntil([&] { return !window->isDirty(); }));
        pan->setValue(Variant(attempt % 2 ? 0.2 : 0.8), false);
        mute->setValue(Variant(attempt % 2 ? 0 : 1), false);
        deliver();
        ASSERT_TRUE(window->isDirty());
        ASSERT_TRUE(iterateUntil([&] { return !window->isDirty(); }));
        apart = paintedApart();
    }
    EXPECT_TRUE(apart);
}

TEST_F(GtkAppTest, AWindowThatKeepsChangingDrawsEveryChangeAtTheStreamsFrames)
{
    // Paints in a row, each soon after the last, make a stream: from then on a change waits for
    // the stream's next frame, which the GUI tick queues; none of them is left undrawn.
    IParameter* pan = app->controller->findParameter(CString("pan"));
    ASSERT_TRUE(iterateUntil([&] { return !window->isDirty(); }));
    for (int change = 0; change < 12; ++change)
    {
        pan->setValue(Variant(change % 2 ? 0.2 : 0.8), false);
        mute->setValue(Variant((change + 1) % 2), false);
        deliver();
        ASSERT_TRUE(window->isDirty()) << change;
        ASSERT_TRUE(iterateUntil([&] { return !window->isDirty(); })) << change;
        Rect painted;
        for (const Rect& rect : window->getLastPainted())
            painted = rectUnion(painted, rect);
        EXPECT_EQ(rectIntersect(painted, kMuteRect), kMuteRect) << change;
        EXPECT_EQ(rectIntersect(painted, kPanRect), kPanRect) << change;
    }
}

TEST_F(GtkAppTest, ABitmapDrawnOnTheXServerAgainShowsWhatWasDrawnIntoItOrWrittenToItsPixelsSince)
{
    // A frame draws on a surface of the X server, as GTK gives it; the bitmap's copy kept on
    // the server must follow every change of the bitmap.
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_realized(window->getArea()); }));
    cairo_surface_t* frame = gdk_window_create_similar_surface(gtk_widget_get_window(window->getArea()),
                                                               CAIRO_CONTENT_COLOR, 20, 10);
    ASSERT_EQ(cairo_surface_get_type(frame), CAIRO_SURFACE_TYPE_XLIB);
    auto pixelOfFrame = [&](int x, int y)
    {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 10);
        cairo_t* copying = cairo_create(image);
        cairo_set_source_surface(copying, frame, 0, 0);
        cairo_paint(copying);
        cairo_destroy(copying);
        cairo_surface_flush(image);
        uint32_t pixel = 0;
        std::memcpy(&pixel,
                    cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image) + x * 4,
                    4);
        cairo_surface_destroy(image);
        return pixel & 0xFFFFFFu;
    };
    cairo_t* context = cairo_create(frame);
    Graphics port = CairoAccess::makeGraphics(context);
    cairo_destroy(context);
    Bitmap bitmap(10, 10);
    auto fill = [&](Color color)
    {
        Graphics into(bitmap);
        into.fillRect({0, 0, 10, 10}, SolidBrush{color});
    };
    fill(Color(255, 0, 0));
    port.drawBitmap(bitmap, {0, 0, 10, 10});
    port.drawBitmap(bitmap, {10, 0, 20, 10}); // from the copy
    EXPECT_EQ(pixelOfFrame(2, 2), 0xFF0000u);
    EXPECT_EQ(pixelOfFrame(12, 2), 0xFF0000u);
    fill(Color(0, 255, 0));
    port.drawBitmap(bitmap, {0, 0, 10, 10});
    EXPECT_EQ(pixelOfFrame(2, 2), 0x00FF00u);
    {
        Bitmap::PixelAccess pixels(bitmap);
        const uint32_t blue = 0xFF0000FFu;
        std::memcpy(pixels.getData(), &blue, 4);
    }
    port.drawBitmap(bitmap, {0, 0, 10, 10});
    EXPECT_EQ(pixelOfFrame(0, 0), 0x0000FFu);
    EXPECT_EQ(pixelOfFrame(2, 2), 0x00FF00u);
    cairo_surface_destroy(frame);
}

class GtkScaleTest : public GtkAppTest
{
protected:
    // The screenshot of the strip with its mute toggle on, at the display's scale: the
    // window's size times the scale, the toggle drawn from the image file of that scale.
    void checkScreenshot(int scale, Color muteColor, const char* file)
    {
        GtkWidget* toplevel = window->getToplevel();
        ASSERT_EQ(gtk_widget_get_scale_factor(toplevel), scale);
        EXPECT_EQ(window->getContentScale(), float(scale));
        mute->setValue(Variant(1), false);
        deliver();
        flushEvents();
        const std::string path = screenshotPath(file);
        GtkScreenshot::Size size;
        ASSERT_TRUE(GtkScreenshot::saveToplevelPng(toplevel, path.c_str(), &size));
        EXPECT_EQ(size.width, gtk_widget_get_allocated_width(toplevel) * scale);
        EXPECT_EQ(size.height, gtk_widget_get_allocated_height(toplevel) * scale);
        int x = 0, y = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(window->getArea(), toplevel, kMuteCentre.x,
                                                     kMuteCentre.y, &x, &y));
        EXPECT_EQ(pngPixel(path, x * scale, y * scale), argb(muteColor));
    }
};

TEST_F(GtkScaleTest, AtScale1TheScreenshotHasTheWindowsSizeAndTheSingleResolutionImage)
{
    checkScreenshot(1, kMuteOn, "strip-scale1.png");
}

// Runs in its own CTest entry, with GDK_SCALE=2.
TEST_F(GtkScaleTest, Scale2ScreenshotIsTwiceTheSizeAndDrawsTheDoubleResolutionImage)
{
    checkScreenshot(2, kMuteOn2x, "strip-scale2.png");
}

// A window manager's windows (a plug-in's editor windows) are toplevel GTK windows once the back
// end started: opened they show, opened again for another controller they show its form in the
// same window, closed by the user they show again when opened, and closing the class hides them.
TEST_F(GtkAppTest, AWindowManagersWindowIsAToplevelThatShowsAgainWhenOpenedAndFollowsItsRoot)
{
    WindowManager manager(app->theme.get());
    Window* opened = manager.openWindow("StripWindow", app->controller.get());
    flushEvents();
    auto* host = dynamic_cast<GtkHostWindow*>(opened);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->getToplevel(), nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(host->getToplevel()));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(host->getToplevel())), "Consolo NX Strip");
    GtkScreenshot::Size size;
    ASSERT_TRUE(GtkScreenshot::saveToplevelPng(host->getToplevel(),
                                               screenshotPath("windowmanager-strip.png").c_str(), &size));
    EXPECT_GE(size.width, 80);

    auto other = SharedPtr<TestController>::adopt(new TestController);
    TestParam* otherMute = other->add("mute");
    other->add("fader", -60, 10, false);
    other->add("pan", 0, 1, false);
    other->add("isValueEditing");
    gtk_widget_hide(host->getToplevel()); // the user closes it
    flushEvents();
    EXPECT_EQ(manager.openWindow("StripWindow", other.get()), opened);
    flushEvents();
    EXPECT_TRUE(gtk_widget_get_visible(host->getToplevel()));
    bool boundToOther = false;
    std::function<void(View&)> walk = [&](View& view)
    {
        if (auto* control = dynamic_cast<Control*>(&view); control && control->getParameter() == otherMute)
            boundToOther = true;
        for (int32 i = 0; i < view.countChildren(); i++)
            walk(*view.getChild(i));
    };
    walk(*opened->getContent());
    EXPECT_TRUE(boundToOther);

    EXPECT_TRUE(manager.closeWindow("StripWindow"));
    EXPECT_EQ(manager.findWindow("StripWindow"), nullptr);
}
