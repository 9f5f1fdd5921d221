#include "platform/zykgui/gtk/gtkviewtooltips.h"

#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/views/tooltippopup.h"

#include <gtk/gtk.h>

namespace Zyk::GtkViewTooltips
{

namespace
{

gboolean onQueryTooltip(GtkWidget* area, gint x, gint y, gboolean keyboardMode, GtkTooltip* tooltip, gpointer)
{
    GtkHostWindow* host = GtkHostWindow::fromWidget(area);
    // While a view holds the pointer (a knob or fader dragged) it shows its value in a popup of
    // its own; GTK goes on asking on each motion, and its tooltip would cover that popup.
    if (!host || keyboardMode || host->getMouseCapture())
        return FALSE;
    Rect viewRect;
    const std::string text = tooltipAt(*host, {x, y}, viewRect);
    if (text.empty())
        return FALSE;
    gtk_tooltip_set_text(tooltip, text.c_str());
    // Moving onto another view asks again instead of keeping this text.
    const GdkRectangle tipArea{viewRect.left, viewRect.top, viewRect.getWidth(), viewRect.getHeight()};
    gtk_tooltip_set_tip_area(tooltip, &tipArea);
    return TRUE;
}

} // namespace

void attach(GtkWidget* area)
{
    gtk_widget_set_has_tooltip(area, TRUE);
    g_signal_connect(area, "query-tooltip", G_CALLBACK(onQueryTooltip), nullptr);
}

std::string tooltipAt(Window& window, Point where, Rect& viewRect)
{
    View* content = window.getContent();
    return content ? TooltipAt(*content, where, &viewRect) : std::string();
}

} // namespace Zyk::GtkViewTooltips
