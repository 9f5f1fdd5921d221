// Inside the GTK back end: what its dialogs share. Texts cross to GTK as UTF-8; a dialog is
// made transient for the window the user works in, so the window manager keeps it on top.
// Main thread only.
#pragma once

#include "platform/base/types.h"

#include <string>

typedef struct _GtkWindow GtkWindow;

namespace Zyk
{

class String;
class View;

std::string ToGtkText(const uchar16* text);
std::string ToGtkText(const String& text);
String FromGtkText(const char* text);

// Where the view's top left is on the screen, in GTK's units; false when its window does not
// show on the desktop.
bool GetViewScreenOrigin(View& view, int& x, int& y);

// The toplevel window that has the focus, else the last visible one; null when none shows.
GtkWindow* GetActiveGtkWindow();

} // namespace Zyk
