// Drag and drop in the GTK back end: a drag the program starts is a GTK drag (GTK follows the
// pointer, across the program's windows, with its own grab), and the core's drag session walks
// along: over each host window's drawing area the view under the pointer hears enter, over and
// leave, and the drop, through the session's handler (DragSession). A drop is accepted where
// the handler leaves a result other than kDropNone. Drags stay inside the program: the
// session is not offered to other programs. Main thread only.
#pragma once

#include "platform/zykgui/views/graphics.h"

typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;
typedef struct _GdkDragContext GdkDragContext;

namespace Zyk
{

class DragSession;
class Window;

namespace GtkDragDrop
{

// Makes the host's area a drop target. The host window calls it for its area.
void attach(GtkWidget* area);

// Starts a GTK drag of session from source (a host's area) with the mouse button of trigger
// (the press or motion event that starts it); the session follows until the drop or the end of
// the drag, and its drag image is the drag's icon, held at its hotspot. The drag's GTK context
// (GTK's), or null, and no drag, without a session or a source.
GdkDragContext* begin(GtkWidget* source, DragSession* session, const GdkEvent* trigger);

// The session the pointer's steps go to now (retained until the drag ends), or null.
DragSession* getCurrent();
void setCurrent(DragSession* session);

// The steps GTK reports over a host window, in window coordinates. over answers whether a drop
// there would be accepted; drop answers whether it was.
bool over(Window& window, Point where);
void leave();
bool drop(Window& window, Point where);

} // namespace GtkDragDrop

} // namespace Zyk
