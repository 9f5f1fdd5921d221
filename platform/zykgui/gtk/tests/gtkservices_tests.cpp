// The desktop's services once the GTK back end has started: the clipboard is GTK's, and the GUI
// classes the framework makes by UID (notification icon, progress window, tooltip popup) are
// their GTK forms.
#include "platform/zykgui/dialogs/headlessprogress.h"
#include "platform/zykgui/gtk/gtknotifyicon.h"
#include "platform/zykgui/gtk/tests/gtkdialogresponder.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"
#include "platform/zykgui/views/clipboard.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/guiclasses.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iprogressnotify.h"

using namespace GtkTest;

namespace
{

// A GUI class made through the plug-in manager, as the framework makes it.
template <typename Interface>
SharedPtr<Interface> createGuiClass(const UIDBytes& classID)
{
    // The object is asked for by the interface's own iid, which makes the cast from void* valid.
    // The reference that createInstance hands over is adopted without adding another. A failed
    // creation gives an empty pointer, for the caller to test.
    void* object = nullptr;
    if (GetPlugInManager().createInstance(classID, Interface::iid, &object) != kResultOk)
        return {};
    return SharedPtr<Interface>::adopt(static_cast<Interface*>(object));
}

// Finds a visible toplevel whose title matches exactly, or returns null. A hidden window counts as
// absent, so the tests use this both to find a window and to show that it is closed.
GtkWidget* findToplevel(const char* title)
{
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = toplevels; item && !found; item = item->next)
    {
        // GTK gives null for a window without a title, and a std::string must not be built from
        // that.
        const char* shown = gtk_window_get_title(GTK_WINDOW(item->data));
        if (shown && std::string(shown) == title && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    }
    // Only the list belongs to the caller; the windows in it are borrowed and are not released.
    g_list_free(toplevels);
    return found;
}

// The first widget under root of the type whose text (a label's, or a button's label) is text.
GtkWidget* findWidgetByText(GtkWidget* root, GType type, const std::string& text)
{
    return DialogResponder::findDescendant(
        root,
        [&](GtkWidget* widget)
        {
            if (!G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
                return false;
            // Any other kind of widget has no text here and does not match. A button's label may
            // be null too, hence the test below.
            const char* shown = GTK_IS_LABEL(widget)    ? gtk_label_get_text(GTK_LABEL(widget))
                                : GTK_IS_BUTTON(widget) ? gtk_button_get_label(GTK_BUTTON(widget))
                                                        : nullptr;
            return shown && text == shown;
        });
}

std::string systemClipboardText()
{
    // GTK runs the main loop while it waits for the clipboard's owner, so other events may be
    // handled during this call. The text is a new UTF-8 copy to be freed, or null, which is
    // returned as empty text.
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

class GtkServicesTest : public testing::Test
{
protected:
    void SetUp() override { flushEvents(); }
};

TEST_F(GtkServicesTest, ClipboardTextIsReadBackThroughGtk)
{
    // UTF-16 inside, UTF-8 on the desktop: characters beyond ASCII and beyond the BMP survive.
    for (const char* text : {"Channel 1", "Kanal 3 – Pegel ±3 dB, Höhen", "Fader \xF0\x9F\x8E\x9A 12", ""})
    {
        // Set through the framework, read once through GTK and once through the framework, so an
        // error that cancels itself out in the round trip still shows in the middle step. The
        // four-byte character needs two UTF-16 units.
        GetClipboard().setText(String::fromUTF8(text));
        EXPECT_EQ(systemClipboardText(), text);
        String readBack;
        // Empty text that was set still counts as text and gives true, unlike the cleared
        // clipboard in the next test.
        EXPECT_TRUE(GetClipboard().getText(readBack));
        EXPECT_EQ(MutableCString(readBack, kEncodingUTF8).str(), std::string(text));
    }
}

TEST_F(GtkServicesTest, ClipboardReadsTextCopiedThroughGtkAndClearsIt)
{
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "copied elsewhere", -1);
    String text;
    EXPECT_TRUE(GetClipboard().getText(text));
    EXPECT_EQ(MutableCString(text, kEncodingUTF8).str(), std::string("copied elsewhere"));

    GetClipboard().clear();
    // The variable still holds the earlier text, so a failed read has to empty it as well as
    // return false.
    EXPECT_FALSE(GetClipboard().getText(text));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(GtkServicesTest, NotificationIconIsMadeOrAbsentWithoutError)
{
    // Other tests may have left headless icons alive, so the count is compared with its value
    // before the creation and not with zero.
    const int32 headlessIcons = GetHeadlessGuiLog().notifyIconsLive;
    auto icon = createGuiClass<INotifyIcon>(kNotifyIconClassID);
    ASSERT_TRUE(icon);
    EXPECT_EQ(GetHeadlessGuiLog().notifyIconsLive, headlessIcons); // the GTK form, not the headless one
    icon->setTitle(u"Consolo NX");
    // A theme image (here 16 by 16, two frames stacked) shows its first frame.
    Bitmap frames(16, 32);
    std::vector<uint8> png;
    // loadPng takes encoded bytes, so the bitmap goes through PNG to become an Image.
    ASSERT_TRUE(frames.encodePng(png));
    std::string error;
    SharedPtr<Image> image = Image::loadPng(png.data(), int64(png.size()), 1.f, error);
    ASSERT_TRUE(image) << error;
    // Divides the 32 rows into two frames of 16, the height expected of the icon's pixbuf below.
    image->setFrameCount(2);
    icon->setImage(image.get());
    icon->setVisible(true);
    icon->setSecondFormVisible(true);
    flushEvents();
    // The cast holds only for the GTK form of the class, which the unchanged headless count above
    // points to.
    auto* gtkIcon = static_cast<GtkNotifyIcon*>(icon.get());
    // On X11 the icon exists; Xvfb runs no tray, so nothing shows it and nothing fails.
    EXPECT_TRUE(gtkIcon->hasIcon());
    // GTK marks GtkStatusIcon as deprecated; the warnings are silenced for these few calls only.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkStatusIcon* statusIcon = gtkIcon->getStatusIcon();
    // The pixbuf getter is valid only for an icon that stores a pixbuf, so the test stops here if
    // it holds something else.
    ASSERT_EQ(gtk_status_icon_get_storage_type(statusIcon), GTK_IMAGE_PIXBUF);
    EXPECT_EQ(gdk_pixbuf_get_height(gtk_status_icon_get_pixbuf(statusIcon)), 16);
    EXPECT_STREQ(gtk_status_icon_get_title(statusIcon), "Consolo NX");
    G_GNUC_END_IGNORE_DEPRECATIONS
    EXPECT_FALSE(gtkIcon->isShownInTray());
    icon->setVisible(false);
}

TEST_F(GtkServicesTest, ProgressWindowShowsWhileWorkIsBegunAndItsCancelButtonStopsTheWork)
{
    const int32 headlessMade = GetHeadlessProgressLog().created;
    auto progress = createGuiClass<IProgressNotify>(kProgressNotifyClassID);
    ASSERT_TRUE(progress);
    EXPECT_EQ(GetHeadlessProgressLog().created, headlessMade); // the GTK form, not the headless one
    // A second interface of the same object: the level count belongs to the dialog, the texts and
    // the progress to IProgressNotify.
    UnknownPtr<IProgressDialog> dialog(progress.get());
    ASSERT_TRUE(dialog);
    progress->setTitle(String("Copying presets"));
    dialog->setLevelCount(2, 2);
    // Creating the object and giving it a title opens nothing; only beginProgress does.
    EXPECT_EQ(findToplevel("Copying presets"), nullptr);

    progress->beginProgress();
    flushEvents();
    GtkWidget* window = findToplevel("Copying presets");
    ASSERT_NE(window, nullptr);
    progress->setProgressText(String("File 1 of 2"));
    progress->updateProgress(0.5, 0);
    auto part = SharedPtr<IProgressNotify>::adopt(progress->createSubProgress());
    part->setProgressText(String("Copying Scene A"));
    // The text of the whole work and that of its part are in the same window at the same time; the
    // second does not replace the first.
    EXPECT_NE(findWidgetByText(window, GTK_TYPE_LABEL, "File 1 of 2"), nullptr);
    EXPECT_NE(findWidgetByText(window, GTK_TYPE_LABEL, "Copying Scene A"), nullptr);

    // The underscore is GTK's mark for the mnemonic letter. It is not shown, but the button's
    // label keeps it.
    GtkWidget* cancel = findWidgetByText(window, GTK_TYPE_BUTTON, "_Cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(part->isCanceled());
    // The click's handlers run within this call, so the cancel can be read at once from both the
    // work and its part.
    gtk_button_clicked(GTK_BUTTON(cancel));
    EXPECT_TRUE(progress->isCanceled());
    EXPECT_TRUE(part->isCanceled());

    progress->endProgress();
    flushEvents();
    EXPECT_EQ(findToplevel("Copying presets"), nullptr);
}

TEST_F(GtkServicesTest, WorkOnTheMainThreadHearsTheCancelButtonWithoutReturningToTheLoop)
{
    auto progress = createGuiClass<IProgressNotify>(kProgressNotifyClassID);
    ASSERT_TRUE(progress);
    progress->setTitle(String("Exporting presets"));
    progress->beginProgress();
    // Looked up without flushing events, so the window has to be visible as soon as beginProgress
    // returns.
    GtkWidget* window = findToplevel("Exporting presets");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(window))); // the rest of the program waits
    GtkWidget* cancel = findWidgetByText(window, GTK_TYPE_BUTTON, "_Cancel");
    ASSERT_NE(cancel, nullptr);
    // The user's click waits in GTK's loop while the work runs on.
    g_idle_add(
        [](gpointer button) -> gboolean
        {
            gtk_button_clicked(GTK_BUTTON(button));
            // Removes the source after one run, so the button is clicked once.
            return G_SOURCE_REMOVE;
        },
        cancel);
    auto part = SharedPtr<IProgressNotify>::adopt(progress->createSubProgress());
    // The loop is not run by the test between queueing the click and reading the cancel. This call
    // therefore has to let GTK handle waiting events itself, or a long job on the main thread
    // could not be stopped.
    part->updateProgress(0.25, 0);
    EXPECT_TRUE(part->isCanceled());
    progress->endProgress();
    flushEvents();
}

TEST_F(GtkServicesTest, HiddenProgressWindowNeverOpensWhileTheWorkGoesOn)
{
    auto progress = createGuiClass<IProgressNotify>(kProgressNotifyClassID);
    ASSERT_TRUE(progress);
    // Comes before beginProgress, which would otherwise open the window.
    UnknownPtr<IProgressDialog>(progress.get())->showWindow(false);
    progress->setTitle(String("Importing presets"));
    progress->beginProgress();
    flushEvents();
    EXPECT_EQ(findToplevel("Importing presets"), nullptr);
    EXPECT_FALSE(progress->isCanceled());
    progress->endProgress();
}

TEST_F(GtkServicesTest, TooltipPopupShowsItsTextAndKeepsOthersClosedWhileOpen)
{
    auto popup = createGuiClass<ITooltipPopup>(kTooltipPopupClassID);
    auto other = createGuiClass<ITooltipPopup>(kTooltipPopupClassID);
    ASSERT_TRUE(popup && other);
    popup->setText(String("-12.5 dB"));
    popup->moveToDefault();
    popup->show();
    flushEvents();
    // isActive tells whether a different popup is open: with popup showing, it is true for other
    // and false for popup itself.
    EXPECT_TRUE(other->isActive());
    EXPECT_FALSE(popup->isActive());

    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* shown = nullptr;
    // Searched by the label's text, as findToplevel goes by title and the popup was given none.
    for (GList* item = toplevels; item && !shown; item = item->next)
        if (gtk_widget_get_visible(GTK_WIDGET(item->data)))
            shown = findWidgetByText(GTK_WIDGET(item->data), GTK_TYPE_LABEL, "-12.5 dB");
    g_list_free(toplevels);
    EXPECT_NE(shown, nullptr);

    popup->close(0);
    // Read right after close with no events flushed, so a delay of 0 has to release the other
    // popups at once.
    EXPECT_FALSE(other->isActive());
    EXPECT_FALSE(shown && gtk_widget_get_visible(gtk_widget_get_toplevel(shown)));
}

TEST_F(GtkServicesTest, FileTypesComeFromTheSharedMimeDatabaseAndTheirIconsFromTheIconTheme)
{
    const FileTypeInfo* flac = GetFileTypeRegistry().findByExtension("flac");
    ASSERT_NE(flac, nullptr);
    // Looking backwards from position 0 can match only at the start, so this tests for the prefix
    // "audio/". The rest of the name is left open, as it comes from the installed database.
    EXPECT_EQ(std::string(flac->mimeType).rfind("audio/", 0), 0u) << flac->mimeType;
    EXPECT_STRNE(flac->description, "");
    EXPECT_EQ(GetFileTypeRegistry().findByExtension("zyk-no-such-type"), nullptr);

    SharedPtr<IFileTypeIcons> icons = createGuiClass<IFileTypeIcons>(kFileTypeIconsClassID);
    ASSERT_TRUE(icons);
    for (float scale : {1.f, 2.f})
    {
        // The caller owns the returned icon, so it is adopted; the cast below then gives null if
        // it is missing or is not an Image.
        auto icon = SharedPtr<IUnknown>::adopt(icons->getMimeTypeIcon(flac->mimeType, 16, scale));
        auto* image = dynamic_cast<Image*>(icon.get());
        ASSERT_TRUE(image) << "scale " << scale;
        EXPECT_EQ(image->getWidth(), 16);
        // The width stays 16 units while the pixels grow with the scale: 16 at scale 1 and 32 at
        // scale 2.
        EXPECT_EQ(image->getPixelWidth(), int32(16 * scale));
    }
    EXPECT_EQ(icons->getMimeTypeIcon("", 16, 1.f), nullptr);
}

} // namespace
