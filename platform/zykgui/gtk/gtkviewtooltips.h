// The views' own tooltips in the GTK back end's windows: GTK asks a host's drawing area for a
// tooltip when the pointer rests, and gets the tooltip text of the view under the pointer (or
// of its nearest parent that has one), shown until the pointer leaves that view's rectangle.
// Main thread only.
#pragma once

#include "platform/zykgui/views/graphics.h"

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace Zyk
{

class Window;

namespace GtkViewTooltips
{

// Makes the host's area ask for its views' tooltips. The host window calls it for its area.
void attach(GtkWidget* area);

// The tooltip text (UTF-8) at where (window coordinates), with the rectangle of the view it
// belongs to in window coordinates; empty when no view there has one.
std::string tooltipAt(Window& window, Point where, Rect& viewRect);

} // namespace GtkViewTooltips

} // namespace Zyk
