// The GTK back end's forms of the GUI library's classes and services: once GTK has started,
// the plug-in manager makes the GTK form of each GUI class that has one (through a back-end
// factory, AddGuiBackendFactory), and alerts and the clipboard go to the desktop. Main thread.
#pragma once

namespace Zyk::GtkBackend
{

// Installs every GTK form; again changes nothing. The back end's start calls it.
void registerGuiClasses();

} // namespace Zyk::GtkBackend
