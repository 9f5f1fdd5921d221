// The pointer on a GTK window, moved through the X server: a press on a list row carried past
// GTK's drag threshold starts a GTK drag whose icon is the row, and a view that names a theme
// cursor sets the window's cursor while the pointer is over it.
#include "platform/zykgui/gtk/gtkdragdrop.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zyktext/variant.h"

#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>

using namespace GtkTest;

namespace
{

constexpr Color kRowColor{40, 200, 40};

struct RowData final : RefCounted<IUnknown>
{
};

// Two rows of one colour, each carrying its RowData.
class GreenRows final : public RefCounted<IItemModel>
{
public:
    SharedPtr<RowData> data[2] = {makeShared<RowData>(), makeShared<RowData>()};

    void viewAttached(IItemView*) override {}
    void viewDetached(IItemView*) override {}
    int32 countFlatItems() override { return 2; }
    bool getItemTitle(String&, const ItemIndex&) override { return false; }
    bool isItemEnabled(const ItemIndex&) override { return true; }
    bool openItem(const ItemIndex&) override { return false; }
    bool onColumnClick(const ItemIndex&, int32, const ColumnClick&) override { return false; }
    bool drawCell(const ItemIndex&, int32, const ItemDrawInfo& info) override
    {
        info.graphics->fillRect(info.rect, SolidBrush{kRowColor});
        return true;
    }
    String getItemTooltip(const ItemIndex&) override { return String(); }
    IColumnHeaderList* getColumnHeaders() override { return nullptr; }
    bool getSortColumn(MutableCString&, bool&) override { return false; }
    IUnknown* getItemObject(const ItemIndex& index) override
    {
        const int32 row = index.getRow();
        if (row < 0 || row > 1)
            return nullptr;
        data[row]->retain();
        return data[row].get();
    }
    bool appendItemMenu(IContextMenu&, const ItemIndex&, IItemView*) override { return false; }
    bool interpretCommand(const CommandMsg&, const ItemIndex&, IItemView*) override { return false; }
};

// The drop target's handler: accepts and counts the drops of the first row's data.
struct DropCounter final : RefCounted<IDragHandler>
{
    IUnknown* expected = nullptr;
    int32 drops = 0;
    bool dragEnter(const GUIDragEvent& event) override { return dragOver(event); }
    bool dragOver(const GUIDragEvent& event) override
    {
        event.session->setResult(IDragSession::kDropCopy);
        return true;
    }
    bool dragLeave(const GUIDragEvent&) override { return true; }
    bool drop(const GUIDragEvent& event) override
    {
        if (event.session->countItems() == 1 && event.session->getItem(0) == expected)
            ++drops;
        return true;
    }
    bool afterDrop(const GUIDragEvent&) override { return true; }
    bool hasSprite() override { return false; }
    bool isNullHandler() override { return false; }
};

// Gives the session its handler when a drag enters, as drop targets do.
struct DropZone final : RefCounted<IUserControl>
{
    SharedPtr<DropCounter> handler = makeShared<DropCounter>();
    bool handleEvent(GUIEvent& event) override
    {
        if (event.category == GUIEvent::kDragEvent && event.type == GUIDragEvent::kDragEnter)
            static_cast<GUIDragEvent&>(event).session->setDragHandler(handler.get());
        return event.category == GUIEvent::kDragEvent;
    }
    IMouseHandler* createMouseHandler(const GUIMouseEvent&) override { return nullptr; }
};

// The cursor the X server shows now: its hotspot and its pixel there (ARGB); false when the
// server cannot tell.
bool shownCursor(Point& hotspot, unsigned long& pixel)
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image)
        return false;
    hotspot = {image->xhot, image->yhot};
    pixel = image->pixels[image->yhot * image->width + image->xhot];
    XFree(image);
    return true;
}

GdkDevice* pointer()
{
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

// The list (0,0)-(100,60), two rows of 18 pixels, beside the drop zone (100,0)-(200,60) and
// a grip (0,60)-(200,100) that shows the theme's grab cursor.
class GtkDragStartTest : public testing::Test
{
protected:
    GtkDragStartTest()
    {
        writeTestTheme(folder);
        SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder.getUrl());
        std::string error;
        theme = Theme::load(source.get(), "en", error);
        EXPECT_TRUE(theme) << error;

        root->setRect({0, 0, 200, 100});
        list->setRect({0, 0, 100, 60});
        list->setModel(model.get());
        zone->setRect({100, 0, 200, 60});
        zone->setUserControl(zoneControl.get());
        zoneControl->handler->expected = model->data[0].get();
        grip->setRect({0, 60, 200, 100});
        grip->setViewAttribute(IUserControlHost::kTheme,
                               Variant::borrowedObject(static_cast<ITheme*>(theme.get())));
        grip->setViewAttribute(IUserControlHost::kCursor, Variant(String("GrabCursor")));
        root->addChild(list.get());
        root->addChild(zone.get());
        root->addChild(grip.get());
        window = GtkHostWindow::createToplevel(root.get(), "Drag start");
        window->show();
        iterateUntil([&] { return gtk_widget_get_mapped(window->getArea()); });
        flushEvents();
        gdk_window_get_origin(gtk_widget_get_window(window->getArea()), &originX, &originY);
    }
    ~GtkDragStartTest() override
    {
        GtkDragDrop::setCurrent(nullptr);
        window->setContent(nullptr);
    }

    // Moves the pointer through the X server to a point of the area.
    void warp(Point at)
    {
        gdk_device_warp(pointer(), gdk_screen_get_default(), originX + at.x, originY + at.y);
        gdk_display_flush(gdk_display_get_default());
    }
    bool button(Point at, GdkEventType type)
    {
        return gdk_test_simulate_button(gtk_widget_get_window(window->getArea()), at.x, at.y, 1,
                                        GdkModifierType(0), type);
    }

    ThemeFolder folder{"dragstart.theme"};
    SharedPtr<Theme> theme;
    SharedPtr<GreenRows> model = makeShared<GreenRows>();
    SharedPtr<View> root = makeShared<View>();
    SharedPtr<ListView> list = makeShared<ListView>();
    SharedPtr<HostView> zone = makeShared<HostView>();
    SharedPtr<DropZone> zoneControl = makeShared<DropZone>();
    SharedPtr<HostView> grip = makeShared<HostView>();
    SharedPtr<GtkHostWindow> window;
    gint originX = 0, originY = 0;
};

// The visible window GTK shows as a drag's icon, or null.
GtkWidget* findDragIcon()
{
    GtkWidget* icon = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next)
        if (gtk_window_get_type_hint(GTK_WINDOW(item->data)) == GDK_WINDOW_TYPE_HINT_DND &&
            gtk_widget_get_visible(GTK_WIDGET(item->data)))
            icon = GTK_WIDGET(item->data);
    g_list_free(toplevels);
    return icon;
}

TEST_F(GtkDragStartTest, APressOnARowCarriedPastTheThresholdStartsAGtkDragShowingTheRow)
{
    gint threshold = 0;
    g_object_get(gtk_widget_get_settings(window->getArea()), "gtk-dnd-drag-threshold", &threshold, nullptr);
    EXPECT_EQ(window->getDragThreshold(), threshold);

    const Point press{20, 9}; // row 0
    ASSERT_TRUE(button(press, GDK_BUTTON_PRESS));
    ASSERT_TRUE(iterateUntil([&] { return !list->getSelectedRows().empty(); }));
    warp({press.x + threshold / 2, press.y}); // within the threshold: no drag yet
    flushEvents();
    EXPECT_EQ(GtkDragDrop::getCurrent(), nullptr);
    warp({press.x + threshold + 4, press.y});
    ASSERT_TRUE(iterateUntil([] { return GtkDragDrop::getCurrent() != nullptr; }));
    DragSession* session = GtkDragDrop::getCurrent();
    ASSERT_EQ(session->countItems(), 1);
    EXPECT_EQ(session->getItem(0), model->data[0].get());

    // GTK shows the row as the drag's icon. The icon window is mapped before GTK has sized and
    // drawn it, so the test waits for the row's width and colour to show.
    Color shownColor;
    int shownWidth = 0;
    const auto rowShown = [&]
    {
        GtkWidget* icon = findDragIcon();
        if (!icon || !gtk_widget_get_mapped(icon))
            return false;
        shownWidth = gtk_widget_get_allocated_width(icon);
        if (shownWidth != 100)
            return false;
        const int scale = gtk_widget_get_scale_factor(icon);
        GdkPixbuf* shown = gdk_pixbuf_get_from_window(gtk_widget_get_window(icon), 0, 0, 100, 18);
        if (!shown)
            return false;
        const guchar* pixel = gdk_pixbuf_get_pixels(shown) + 9 * scale * gdk_pixbuf_get_rowstride(shown) +
                              50 * scale * gdk_pixbuf_get_n_channels(shown);
        shownColor = Color{pixel[0], pixel[1], pixel[2]};
        g_object_unref(shown);
        return shownColor == kRowColor;
    };
    EXPECT_TRUE(iterateUntil(rowShown))
        << "icon " << shownWidth << " wide, its row pixel " << int(shownColor.red) << ","
        << int(shownColor.green) << "," << int(shownColor.blue);

    // Let go over the drop zone: its handler takes the row's data.
    warp({150, 30});
    flushEvents();
    warp({152, 30});
    ASSERT_TRUE(button({152, 30}, GDK_BUTTON_RELEASE));
    EXPECT_TRUE(iterateUntil([&] { return zoneControl->handler->drops == 1; }));
    EXPECT_TRUE(iterateUntil([] { return GtkDragDrop::getCurrent() == nullptr; }));
}

TEST_F(GtkDragStartTest, AViewNamingAThemeCursorSetsTheWindowsCursorWhileThePointerIsOverIt)
{
    GdkWindow* area = gtk_widget_get_window(window->getArea());
    EXPECT_EQ(gdk_window_get_cursor(area), nullptr);
    warp({30, 80});
    ASSERT_TRUE(iterateUntil([&] { return gdk_window_get_cursor(area) != nullptr; }));
    EXPECT_EQ(gdk_cursor_get_cursor_type(gdk_window_get_cursor(area)), GDK_CURSOR_IS_PIXMAP);
    // The server shows the theme's image (white) held at its hotspot.
    Point hotspot;
    unsigned long pixel = 0;
    ASSERT_TRUE(shownCursor(hotspot, pixel));
    EXPECT_EQ(hotspot, (Point{8, 8}));
    EXPECT_EQ(pixel & 0xFFFFFFFFu, 0xFFFFFFFFu);
    warp({30, 30});
    EXPECT_TRUE(iterateUntil([&] { return gdk_window_get_cursor(area) == nullptr; }));
}

} // namespace
