// GTK's loop driving the system library's main loop: a GLib source on the default main context
// that watches the main loop's wake-up descriptor (readable when another thread posts or a
// message is deferred) and sleeps no longer than the next timed item, so deferred and posted
// messages, the GUI's idle tick and timer tasks are all delivered by GLib's dispatch on the main
// thread, whether gtk_main, a modal dialog's nested loop or a test's iteration runs it.
#pragma once

namespace Zyk::GtkLoop
{

// Adds the source to GLib's default main context; again changes nothing. Main thread.
void attach();
// Takes the source away again (tests; a program keeps it until it ends).
void detach();
bool isAttached();

} // namespace Zyk::GtkLoop
