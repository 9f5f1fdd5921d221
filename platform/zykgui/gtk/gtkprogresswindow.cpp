#include "platform/zykgui/gtk/gtkprogresswindow.h"

#include "platform/base/sharedptr.h"
#include "platform/zykgui/gtk/gtkdialogsupport.h"
#include "platform/zyktext/string.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace Zyk
{

namespace
{

constexpr int kWindowWidthPixels = 400;
constexpr int kBorderPixels = 12;
// Enough for a repaint and a click between two reports; the work goes on after that many.
constexpr int kMaxTurnsPerReport = 50;

// A part of the work, one level down: its line and bar are the window's second ones, and its
// cancel answer is the window's. Deeper levels share the second line.
class GtkProgressLevel final : public RefCounted<IProgressNotify>
{
public:
    explicit GtkProgressLevel(GtkProgressWindow* owner) : owner(owner) {}

    void setTitle(const String&) override {}
    void setProgressText(const String& text) override { owner->setLine(1, text); }
    void updateProgress(double value, int32 flags) override { owner->setFraction(1, value, flags); }
    bool isCanceled() override { return owner->isCanceled(); }
    void beginProgress() override {}
    void endProgress() override {}
    IProgressNotify* createSubProgress() override { return new GtkProgressLevel(owner.get()); }

private:
    SharedPtr<GtkProgressWindow> owner;
};

void onCancelClicked(GtkButton*, gpointer data)
{
    static_cast<GtkProgressWindow*>(data)->cancel();
}

// Closing the window by its frame asks the work to stop, like the button; the window stays
// until the work ends.
gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<GtkProgressWindow*>(data)->cancel();
    return TRUE;
}

} // namespace

GtkProgressWindow::GtkProgressWindow() = default;

GtkProgressWindow::~GtkProgressWindow()
{
    closeWindow();
}

void GtkProgressWindow::setTitle(const String& text)
{
    title = ToGtkText(text);
    if (window)
        gtk_window_set_title(GTK_WINDOW(window), title.c_str());
}

void GtkProgressWindow::setLine(int32 level, const String& text)
{
    if (level < 0 || level >= kMaxLevels)
        return;
    levels[level].text = ToGtkText(text);
    showLevel(levels[level]);
}

void GtkProgressWindow::setFraction(int32 level, double value, int32 flags)
{
    if (level < 0 || level >= kMaxLevels)
        return;
    levels[level].indeterminate = (flags & kIndeterminate) != 0;
    levels[level].fraction = std::clamp(value, 0., 1.);
    showLevel(levels[level]);
    letWindowRespond();
}

bool GtkProgressWindow::isCanceled()
{
    letWindowRespond();
    return canceled;
}

void GtkProgressWindow::letWindowRespond()
{
    if (!window || responding)
        return;
    // Work that runs on the main thread keeps GTK's loop from running: while the window shows,
    // each report lets the loop take what is pending, so the window paints and its Cancel button
    // is heard. The window is modal, so nothing else of the program takes input meanwhile.
    responding = true;
    for (int turn = 0; turn < kMaxTurnsPerReport && g_main_context_pending(nullptr); ++turn)
        g_main_context_iteration(nullptr, FALSE);
    responding = false;
}

void GtkProgressWindow::showLevel(Level& level)
{
    if (!level.label)
        return;
    gtk_label_set_text(GTK_LABEL(level.label), level.text.c_str());
    if (level.indeterminate)
        gtk_progress_bar_pulse(GTK_PROGRESS_BAR(level.bar));
    else
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(level.bar), level.fraction);
}

void GtkProgressWindow::beginProgress()
{
    apply(nesting.begin());
}

void GtkProgressWindow::endProgress()
{
    apply(nesting.end());
}

IProgressNotify* GtkProgressWindow::createSubProgress()
{
    return new GtkProgressLevel(this);
}

void GtkProgressWindow::setLevelCount(int32 count, int32)
{
    levelCount = std::clamp(count, 1, kMaxLevels);
    for (int32 level = 0; level < kMaxLevels; ++level)
        if (levels[level].label)
        {
            gtk_widget_set_visible(levels[level].label, level < levelCount);
            gtk_widget_set_visible(levels[level].bar, level < levelCount);
        }
}

void GtkProgressWindow::showWindow(bool show)
{
    apply(nesting.show(show));
}

void GtkProgressWindow::apply(ProgressNesting::Change change)
{
    if (change == ProgressNesting::Change::kOpen)
        openWindow();
    else if (change == ProgressNesting::Change::kClose)
        closeWindow();
}

void GtkProgressWindow::openWindow()
{
    if (window)
        return;
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidthPixels, -1);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    if (GtkWindow* parent = GetActiveGtkWindow())
        gtk_window_set_transient_for(GTK_WINDOW(window), parent);
    g_signal_connect(window, "delete-event", G_CALLBACK(onDeleteEvent), this);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(box), kBorderPixels);
    for (Level& level : levels)
    {
        level.label = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(level.label), 0);
        gtk_label_set_ellipsize(GTK_LABEL(level.label), PANGO_ELLIPSIZE_MIDDLE);
        level.bar = gtk_progress_bar_new();
        gtk_box_pack_start(GTK_BOX(box), level.label, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), level.bar, FALSE, FALSE, 0);
    }
    GtkWidget* cancelButton = gtk_button_new_with_mnemonic("_Cancel");
    g_signal_connect(cancelButton, "clicked", G_CALLBACK(onCancelClicked), this);
    gtk_widget_set_halign(cancelButton, GTK_ALIGN_END);
    gtk_box_pack_end(GTK_BOX(box), cancelButton, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);
    for (Level& level : levels)
        showLevel(level);
    setLevelCount(levelCount, levelCount);
}

void GtkProgressWindow::closeWindow()
{
    if (!window)
        return;
    for (Level& level : levels)
        level.label = level.bar = nullptr;
    gtk_widget_destroy(window);
    g_object_unref(window);
    window = nullptr;
}

IUnknown* createGtkProgressWindow()
{
    return static_cast<IProgressNotify*>(new GtkProgressWindow);
}

} // namespace Zyk
