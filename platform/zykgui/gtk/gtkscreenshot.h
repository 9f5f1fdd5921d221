// Screenshots of the GTK back end: the pixels of a widget's toplevel window (its menu bar,
// views and buttons, without the window manager's frame) drawn at the window's scale and
// saved as a PNG. Tests keep them in the build folder. Main thread only.
#pragma once

typedef struct _GtkWidget GtkWidget;

namespace Zyk::GtkScreenshot
{

struct Size
{
    int width = 0; // device pixels: the window's size times its scale
    int height = 0;
};

// Writes the PNG to a native path; false (size empty) when the window has no size yet or the
// file cannot be written. The window must be shown and laid out (its allocation is used).
bool saveToplevelPng(GtkWidget* widget, const char* path, Size* size = nullptr);

} // namespace Zyk::GtkScreenshot
