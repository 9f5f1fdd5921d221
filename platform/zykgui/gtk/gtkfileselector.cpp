/*
 * Gathers a title, filters, a folder and a name, and turns them into a GTK file chooser only when
 * run is called. Each run builds its own dialog from the stored settings and destroys it before
 * returning, so settings must be made before run, and one selector can run more than once.
 */
#include "platform/zykgui/gtk/gtkfileselector.h"

#include "platform/zykgui/gtk/gtkdialogsupport.h"

#include <gtk/gtk.h>

namespace Zyk
{

namespace
{

GtkFileChooserAction chooserAction(GtkFileSelector::Mode mode)
{
    switch (mode)
    {
    case GtkFileSelector::Mode::kSaveFile:
        return GTK_FILE_CHOOSER_ACTION_SAVE;
    case GtkFileSelector::Mode::kChooseFolder:
        return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    default:
        return GTK_FILE_CHOOSER_ACTION_OPEN;
    }
}

// The underscore marks the letter that works as the button's mnemonic.
const char* acceptLabel(GtkFileSelector::Mode mode)
{
    switch (mode)
    {
    case GtkFileSelector::Mode::kSaveFile:
        return "_Save";
    case GtkFileSelector::Mode::kChooseFolder:
        return "_Select";
    default:
        return "_Open";
    }
}

} // namespace

GtkFileSelector::GtkFileSelector(Mode mode, const String& title) : mode(mode), title(title) {}

void GtkFileSelector::addFilter(const String& name, std::vector<std::string> patterns)
{
    filters.push_back({name, std::move(patterns)});
}

bool GtkFileSelector::run(std::string& path)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new(ToGtkText(title).c_str(), GetActiveGtkWindow(),
                                                    chooserAction(mode), "_Cancel", GTK_RESPONSE_CANCEL,
                                                    acceptLabel(mode), GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    // Saving over a file asks first: the user's file is never replaced by accident.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // Limits the choice to local files, because the answer is read as a file name and a remote
    // location may have none.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    for (const Filter& filter : filters)
    {
        // A new filter has a floating reference, which the chooser takes over when it is added, so
        // it is not released here.
        GtkFileFilter* gtkFilter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtkFilter, ToGtkText(filter.name).c_str());
        for (const std::string& pattern : filter.patterns)
            gtk_file_filter_add_pattern(gtkFilter, pattern.c_str());
        gtk_file_chooser_add_filter(chooser, gtkFilter);
    }
    if (!folder.empty())
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    if (mode == Mode::kSaveFile && !fileName.isEmpty())
        gtk_file_chooser_set_current_name(chooser, ToGtkText(fileName).c_str());

    bool chosen = false;
    // Cancel, Escape and closing the window give other responses, so they skip the block and leave
    // path untouched.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT)
        if (gchar* chosenPath = gtk_file_chooser_get_filename(chooser))
        {
            // Copied before GTK's string is freed; path is written nowhere else.
            path = chosenPath;
            chosen = true;
            g_free(chosenPath);
        }
    // gtk_dialog_run leaves the dialog alive after an answer, so it is destroyed here, whatever
    // the answer was.
    gtk_widget_destroy(dialog);
    return chosen;
}

} // namespace Zyk
