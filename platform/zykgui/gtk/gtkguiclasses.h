// The GTK back end's forms of the GUI classes made by class UID: one factory, given to the GUI
// library at start (AddGuiBackendFactory), asked before the headless forms; a class it has no
// row for keeps its headless form. The desktop's file types go to the system library's file
// type registry here too. Main thread only.
#pragma once

namespace Zyk::GtkGuiClasses
{

// Offers the table's classes; again changes nothing.
void install();

} // namespace Zyk::GtkGuiClasses
