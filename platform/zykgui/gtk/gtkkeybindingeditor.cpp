/*
 * Shows the command table's bound commands in a modal GTK list and returns once the dialog closes.
 * runModal fills a list store from the table before the dialog runs, so the rows are a snapshot of
 * the bindings at that moment. Each key text passes through GtkInput to become the label GTK would
 * show, and nothing is written back to the table.
 */
#include "platform/zykgui/gtk/gtkkeybindingeditor.h"

#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/gtk/gtkdialogsupport.h"
#include "platform/zykgui/gtk/gtkinput.h"
#include "platform/zykgui/zykgui.h"

#include <gtk/gtk.h>

#include <string>

namespace Zyk
{

namespace
{

// These values index the store's columns, so they must stay in step with the types given to
// gtk_list_store_new and the values set for each row.
enum Column
{
    kCategoryColumn,
    kNameColumn,
    kKeysColumn,
    kColumnCount
};

constexpr int kListWidthPixels = 480;
constexpr int kListHeightPixels = 320;

// The keys of a command as the menus show them, separated by commas.
std::string keyLabels(ICommandTable& table, const char* category, const char* name)
{
    std::string labels;
    char key[ICommandTable::kMaxCommandTextBytes + 1];
    for (int32 i = 0; i < table.countKeys(category, name); ++i)
    {
        if (table.getKey(category, name, i, key, int32(sizeof(key))) != kResultOk)
            continue;
        guint keyval = 0;
        GdkModifierType modifiers = GdkModifierType(0);
        // Both branches return a newly allocated string, so one g_free serves either. "Command+T"
        // becomes GTK's label for Ctrl and T; a text that cannot be parsed is shown as it stands.
        gchar* label = GtkInput::acceleratorFromKeyText(key, keyval, modifiers)
                           ? gtk_accelerator_get_label(keyval, modifiers)
                           : g_strdup(key);
        labels += (labels.empty() ? "" : ", ") + std::string(label);
        g_free(label);
    }
    return labels;
}

// The caller receives the store's one reference and must release it.
GtkListStore* listBoundCommands(ICommandTable& table)
{
    GtkListStore* store = gtk_list_store_new(kColumnCount, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
    char category[ICommandTable::kMaxCommandTextBytes + 1];
    char name[ICommandTable::kMaxCommandTextBytes + 1];
    for (int32 i = 0; i < table.countBoundCommands(); ++i)
    {
        // Skipping comes before the append, so a command that cannot be read leaves no blank row.
        if (table.getBoundCommand(i, category, int32(sizeof(category)), name, int32(sizeof(name))) !=
            kResultOk)
            continue;
        GtkTreeIter row;
        gtk_list_store_append(store, &row);
        // The store copies its strings, which lets the buffers be reused for the next row and the
        // temporary label text go away after the call. The -1 ends the column list.
        gtk_list_store_set(store, &row, kCategoryColumn, category, kNameColumn, name, kKeysColumn,
                           keyLabels(table, category, name).c_str(), -1);
    }
    return store;
}

void addColumn(GtkWidget* view, const char* title, int column)
{
    // The "text" attribute ties the renderer to a store column, so each cell draws the string held
    // there for its row.
    gtk_tree_view_append_column(GTK_TREE_VIEW(view),
                                gtk_tree_view_column_new_with_attributes(title, gtk_cell_renderer_text_new(),
                                                                         "text", column, nullptr));
}

} // namespace

int32 GtkKeyBindingEditor::runModal()
{
    GtkWidget* dialog =
        gtk_dialog_new_with_buttons("Keyboard Shortcuts", GetActiveGtkWindow(),
                                    GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                    "_Close", GTK_RESPONSE_CLOSE, nullptr);
    GtkListStore* store = listBoundCommands(GetCommandTable());
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store); // the view holds the model
    addColumn(view, "Category", kCategoryColumn);
    addColumn(view, "Command", kNameColumn);
    addColumn(view, "Keys", kKeysColumn);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    // The size is requested on the scrolled window, so a long list scrolls instead of stretching
    // the dialog.
    gtk_widget_set_size_request(scrolled, kListWidthPixels, kListHeightPixels);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), scrolled);
    gtk_widget_show_all(dialog);
    // Blocks in a nested main loop until the dialog is answered; the response is ignored because
    // closing is the only choice.
    gtk_dialog_run(GTK_DIALOG(dialog));
    // Destroying the dialog takes its child widgets along, and with the view goes its reference to
    // the store.
    gtk_widget_destroy(dialog);
    return kNothingChanged;
}

IUnknown* createGtkKeyBindingEditor()
{
    return new GtkKeyBindingEditor;
}

} // namespace Zyk
